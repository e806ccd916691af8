#include "test_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <cstdlib>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <stdexcept>

#include "web/json_write.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct panelClient::impl {
    asio::io_context io;
    tcp::socket socket{io};
    beast::flat_buffer buffer;
};

panelClient::panelClient(std::uint16_t port, const std::string& from) : impl_(std::make_unique<impl>()) {
    beast::error_code ec;
    impl_->socket.open(tcp::v4(), ec);
    if (!ec) impl_->socket.bind(tcp::endpoint(asio::ip::make_address_v4(from), 0), ec);
    if (!ec) impl_->socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), ec);
}

panelClient::~panelClient() {
    beast::error_code ec;
    impl_->socket.shutdown(tcp::socket::shutdown_both, ec);
}

namespace {

template <typename Stream>
clientAnswer exchange(Stream& stream, beast::flat_buffer& buffer, const clientRequest& req) {
    http::request<http::string_body> r{http::string_to_verb(req.method), req.target, 11};
    r.set(http::field::host, req.host);
    if (!req.forwardedFor.empty()) r.set("X-Forwarded-For", req.forwardedFor);
    if (!req.cookie.empty()) r.set(http::field::cookie, req.cookie);
    if (!req.origin.empty()) r.set(http::field::origin, req.origin);
    if (!req.contentType.empty()) r.set(http::field::content_type, req.contentType);
    r.body() = req.body;
    r.keep_alive(true);
    r.prepare_payload();
    beast::error_code ec;
    http::write(stream, r, ec);
    clientAnswer answer;
    if (ec) return answer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(16 * 1024 * 1024);
    http::read(stream, buffer, parser, ec);
    if (ec) return answer;
    const auto& res = parser.get();
    answer.status = res.result_int();
    answer.body = res.body();
    answer.contentType = std::string(res[http::field::content_type]);
    for (auto it = res.find(http::field::set_cookie); it != res.end() && it->name() == http::field::set_cookie; ++it)
        answer.setCookies.emplace_back(it->value());
    return answer;
}

}  // namespace

clientAnswer panelClient::send(const clientRequest& req) { return exchange(impl_->socket, impl_->buffer, req); }

clientAnswer call(std::uint16_t port, const clientRequest& req) { return panelClient(port).send(req); }

clientAnswer callFrom(const std::string& from, std::uint16_t port, const clientRequest& req) {
    return panelClient(port, from).send(req);
}

std::string cookieOf(const clientAnswer& login) {
    if (login.setCookies.empty()) return {};
    const std::string& c = login.setCookies.front();
    return c.substr(0, c.find(';'));
}

int openIdleConnection(std::uint16_t port, const std::string& from) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

clientAnswer callTls(std::uint16_t port, const std::string& caFile, const clientRequest& req) {
    namespace ssl = asio::ssl;
    asio::io_context io;
    ssl::context tls(ssl::context::tls_client);
    tls.load_verify_file(caFile);
    ssl::stream<tcp::socket> stream(io, tls);
    stream.set_verify_mode(ssl::verify_peer);
    stream.set_verify_callback(ssl::host_name_verification("127.0.0.1"));
    beast::error_code ec;
    stream.next_layer().connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), ec);
    if (!ec) stream.handshake(ssl::stream_base::client, ec);
    if (ec) return {};
    beast::flat_buffer buffer;
    clientAnswer answer = exchange(stream, buffer, req);
    stream.shutdown(ec);
    return answer;
}

tempDir::tempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-panel-test.XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

tempDir::~tempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string reportBody(const reportFields& f) {
    std::vector<std::string> findings = f.findings;
    if (!f.extraFinding.empty()) findings.push_back(f.extraFinding);
    jsonObject o;
    o.add("code", f.code)
        .add("findings", findings)
        .add("mc", f.mc)
        .add("mods", std::optional<std::vector<std::string>>())
        .add("name", f.name)
        .add("notes", std::optional<std::vector<std::string>>())
        .add("os", f.os)
        .add("token", f.token)
        .add("verdict", f.verdict)
        .add("version", f.version);
    if (f.evidence) o.addRaw("evidence", *f.evidence);
    return o.text();
}

void padTo(reportFields& f, std::size_t bodyBytes) {
    for (;;) {
        const std::size_t size = reportBody(f).size();
        if (size >= bodyBytes) return;
        const std::size_t diff = bodyBytes - size;
        const std::size_t overhead = f.findings.empty() ? 2 : 3;  // the quotes, and a comma
        if (diff > 500 + 2 * overhead) {
            f.findings.push_back(std::string(500, 'a'));
        } else if (diff > overhead) {
            f.findings.push_back(std::string(diff - overhead, 'a'));
        } else {
            f.findings.back().append(diff, 'a');
        }
    }
}

runningPanel::runningPanel(msClock now, listenSettings listen, const std::function<void(panelConfig&)>& adjust,
                           msClock mono) {
    config.database = (dir.path / "reports.db").string();
    config.tokens = {"test-token-123", "other-token-45"};
    config.minVersion = "2.1";
    config.latestVersion = "2.2";
    config.downloadURL = "https://shop.velmora.example/tarsk/";
    config.message = "Yeni sürüm çıktı.";
    if (adjust) adjust(config);
    std::string error;
    store = reportStore::open(config.database, config.databasePassword, error, config.databaseWaitSeconds);
    if (!store) throw std::runtime_error("cannot open the test database: " + error);
    guard = makeIntakeGuard(config, now, [this](const std::string& line) {
        std::lock_guard lock(logMu);
        log.push_back(line);
    });
    ctx = std::make_unique<panelContext>(panelContext{config, *store, sessions, throttle, *guard, hashing, now, mono ? mono : now});
    ctx->streams = &streams;
    accounts = std::make_unique<accountWatch>(*store, streams, std::chrono::milliseconds(20));
    sessions.share(store->shared());
    throttle.share(store->shared());
    if (store->shared()) guard->perCode.share(store->shared(), "code\n", now);
    otherPanels = listenToOtherPanels(*store, streams);
    if (store->shared()) ctx->sharedPoll = std::chrono::seconds(2);
    if (!listen.staffSession)
        listen.staffSession = [this](const std::string& cookie) { return staffConnection(*ctx, cookie); };
    server = panelServer::listen(listen, error);
    if (!server) throw std::runtime_error("cannot listen: " + error);
    thread = std::thread([this] { server->serve([this](const panelRequest& req) { return handleRequest(*ctx, req); }); });
}

runningPanel::~runningPanel() {
    streams.close();
    server->stop();
    thread.join();
}

panelProgram startPanelProgram(const std::string& conf, const std::vector<std::pair<std::string, std::string>>& env) {
    panelProgram program;
    int out[2];
    if (pipe(out) != 0) return program;
    const pid_t test = getpid();
    program.pid = fork();
    if (program.pid == 0) {
        // The panel ends with the test binary, also when that is killed (its deadline, CTest's limit).
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != test) _exit(127);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        execl(VELMORA_PANEL_BINARY, VELMORA_PANEL_BINARY, "--config", conf.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char c = 0;
    while (program.pid > 0 && read(out[0], &c, 1) == 1 && c != '\n') program.firstLine += c;
    close(out[0]);
    const std::string listening = "velmora-panel: listening on http://127.0.0.1:";
    if (program.firstLine.starts_with(listening))
        program.port = static_cast<std::uint16_t>(std::stoi(program.firstLine.substr(listening.size())));
    return program;
}
