// Showing the code in the game over RCON: the packets, the command, the exchange against the
// stand-in server (itself checked against Debian's python3-rcon client), and the staff routes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "rcon.h"
#include "rcon_fixture.h"
#include "test_client.h"

namespace {

using json = nlohmann::json;
using namespace std::string_literals;

TEST(Rcon, PacketsAreLittleEndianWithTwoNulBytes) {
    EXPECT_EQ(encodeRconPacket({1, rconLogin, "pw"}), "\x0c\0\0\0\x01\0\0\0\x03\0\0\0pw\0\0"s);
    EXPECT_EQ(encodeRconPacket({-1, rconCommand, ""}), "\x0a\0\0\0\xff\xff\xff\xff\x02\0\0\0\0\0"s);
    rconPacket p;
    const std::string bytes = encodeRconPacket({7, rconResponse, "No player was found"}) + "next";
    EXPECT_EQ(decodeRconPacket(bytes, p), static_cast<long>(bytes.size() - 4));
    EXPECT_EQ(p.id, 7);
    EXPECT_EQ(p.type, rconResponse);
    EXPECT_EQ(p.payload, "No player was found");
    EXPECT_EQ(decodeRconPacket(bytes.substr(0, 13), p), 0);  // not whole yet
    EXPECT_EQ(decodeRconPacket("\x09\0\0\0\0\0\0\0\0\0\0\0\0"s, p), -1);
    EXPECT_EQ(decodeRconPacket("\xff\xff\xff\x7f"s, p), -1);
}

TEST(Rcon, TheCommandShowsTheCodeBoldAndCopiedOnAClick) {
    EXPECT_EQ(tellrawCommand("Mehmet_K", "012345"),
              R"(tellraw Mehmet_K ["",{"text":"Velmora kontrol kodun: "},{"bold":true,)"
              R"("clickEvent":{"action":"copy_to_clipboard","value":"012345"},)"
              R"("click_event":{"action":"copy_to_clipboard","value":"012345"},"text":"012345"}])");
    // Only a player's name goes into a command: 3 to 16 of A-Z, a-z, 0-9 and "_".
    for (const char* name : {"ab", "abcdefghijklmnopq", "Mehmet K", "Çağrı", "a;b", "@a", "", "x\ny", "Ali\"]}"})
        EXPECT_EQ(tellrawCommand(name, "012345"), "") << name;
    for (const char* name : {"abc", "abcdefghijklmnop", "___", "A_1"}) EXPECT_NE(tellrawCommand(name, "012345"), "") << name;
    EXPECT_LE(tellrawCommand("abcdefghijklmnop", "999999").size(), maxRconPayload);
    // A command that would not fit in one packet is none: the longest code that still fits gives a
    // command of at most maxRconPayload bytes, one more digit gives nothing.
    std::size_t fits = 0;
    while (fits < maxRconPayload && !tellrawCommand("Mehmet_K", std::string(fits + 1, '7')).empty()) ++fits;
    ASSERT_LT(fits, maxRconPayload);
    const std::string longest = tellrawCommand("Mehmet_K", std::string(fits, '7'));
    EXPECT_LE(longest.size(), maxRconPayload);
    EXPECT_GT(longest.size() + 3, maxRconPayload);  // the code stands in it three times
}

// A long answer of the stand-in: the first 4,096 characters are one packet, the rest the next ones.
const std::string longAnswer = std::string(4096, 'a') + std::string(4096, 'b') + std::string(1808, 'c');

std::string answerOf(const std::string& command) {
    if (command == "velmora uzun") return longAnswer;
    if (command.starts_with("tellraw Mehmet_K ")) return "";
    if (command.starts_with("tellraw ")) return "No player was found";
    return "Unknown or incomplete command, see below for error";
}

// Debian's python3-rcon, a client written apart from this one, logs in, runs commands (joining
// the pieces of a long answer) and is refused a wrong password by the stand-in.
TEST(RconFixture, SpeaksTheProtocolToPython3Rcon) {
    ASSERT_EQ(std::system("/usr/bin/python3 -c 'import rcon.source' 2>/dev/null"), 0)
        << "python3-rcon is missing (scripts/setup-deps.sh installs it)";
    rconFixture server("gizli-parola", {}, answerOf);
    ASSERT_NE(server.port(), 0);
    tempDir dir;
    const std::string script = (dir.path / "check.py").string();
    std::ofstream(script) << R"(import json, sys
from rcon.source import Client
from rcon.exceptions import WrongPassword
port = int(sys.argv[1])
out = {}
with Client("127.0.0.1", port, passwd="gizli-parola", timeout=10) as c:
    out["online"] = c.run("tellraw", "Mehmet_K", '{"text":"x"}')
    out["offline"] = c.run("tellraw", "Baska_Biri", '{"text":"x"}')
    out["long"] = c.run("velmora", "uzun")
try:
    with Client("127.0.0.1", port, passwd="yanlis", timeout=10) as c:
        out["wrong"] = "logged in"
except WrongPassword:
    out["wrong"] = "refused"
print(json.dumps(out))
)";
    const std::string command = "/usr/bin/python3 " + script + " " + std::to_string(server.port());
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char chunk[4096];
    while (const std::size_t n = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    ASSERT_EQ(pclose(pipe), 0) << output;
    const json out = json::parse(output, nullptr, false);
    ASSERT_TRUE(out.is_object()) << output;
    EXPECT_EQ(out["online"], "");
    EXPECT_EQ(out["offline"], "No player was found");
    EXPECT_EQ(out["long"], longAnswer);
    EXPECT_EQ(out["wrong"], "refused");
    EXPECT_EQ(server.dropped(), 0);
}

// The stand-in is as strict as the vanilla server: two packets in one read end the connection.
TEST(RconFixture, DropsAConnectionThatSendsTwoPacketsAtOnce) {
    rconFixture server("gizli-parola", {"Mehmet_K"});
    const int fd = openIdleConnection(server.port());
    ASSERT_GE(fd, 0);
    const std::string both =
        encodeRconPacket({1, rconLogin, "gizli-parola"}) + encodeRconPacket({2, rconCommand, "list"});
    ASSERT_EQ(::send(fd, both.data(), both.size(), MSG_NOSIGNAL), static_cast<ssize_t>(both.size()));
    char byte = 0;
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);  // closed without a word
    ::close(fd);
    EXPECT_EQ(server.dropped(), 1);
    EXPECT_TRUE(server.commands().empty());
    // An empty password disables RCON: nothing listens.
    EXPECT_EQ(rconFixture("", {"Mehmet_K"}).port(), 0);
}

// A port where nothing listens: taken and given back.
std::uint16_t closedPort() {
    rconFixture gone("x", {});
    return gone.port();
}

TEST(Rcon, ShowsTheCodeAndTellsHowItWent) {
    rconFixture server("gizli-parola", {"Mehmet_K"});
    const rconSettings settings{"127.0.0.1", server.port(), "gizli-parola", std::chrono::milliseconds(5000)};
    EXPECT_EQ(showCode(settings, "Mehmet_K", "012345"), rconDelivery::shown);
    EXPECT_EQ(showCode(settings, "Baska_Biri", "012345"), rconDelivery::offline);
    EXPECT_EQ(server.commands(), (std::vector<std::string>{tellrawCommand("Mehmet_K", "012345"),
                                                           tellrawCommand("Baska_Biri", "012345")}));
    EXPECT_EQ(server.dropped(), 0);  // one packet at a time, each after the answer to the one before

    // A name that is not a player's sends nothing.
    EXPECT_EQ(showCode(settings, "Mehmet K", "012345"), rconDelivery::unreachable);
    EXPECT_EQ(server.commands().size(), 2u);

    rconSettings wrong = settings;
    wrong.password = "yanlis";
    EXPECT_EQ(showCode(wrong, "Mehmet_K", "012345"), rconDelivery::unreachable);
    EXPECT_EQ(server.unauthenticatedCommands(), 0);  // after a refused login no command is sent
    rconSettings refused = settings;
    refused.port = closedPort();
    EXPECT_EQ(showCode(refused, "Mehmet_K", "012345"), rconDelivery::unreachable);
    EXPECT_EQ(server.commands().size(), 2u);

    // Any text is not delivered, a long one too (its first piece is enough).
    rconFixture chatty("gizli-parola", {}, answerOf);
    const rconSettings toChatty{"127.0.0.1", chatty.port(), "gizli-parola", std::chrono::milliseconds(5000)};
    EXPECT_EQ(runRconCommand(toChatty, "velmora uzun"), longAnswer.substr(0, 4096));
    EXPECT_EQ(showCode(toChatty, "Mehmet_K", "012345"), rconDelivery::shown);
}

// A server that takes the connection and never answers: the exchange ends at the timeout.
TEST(Rcon, ASilentServerTimesOut) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size), 0);
    const rconSettings settings{"127.0.0.1", ntohs(addr.sin_port), "gizli-parola", std::chrono::milliseconds(200)};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(showCode(settings, "Mehmet_K", "012345"), rconDelivery::unreachable);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(190));  // the whole timeout, give or take the clock's grain
    EXPECT_LT(took, std::chrono::seconds(3));
    ::close(listener);
}

// The staff route: with RCON a code needs the player's name, is issued and shown in the game, and
// its state says how that went.
class RconRoutes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(initCrypto()); }
    rconFixture server{"gizli-parola", {"Mehmet_K"}};
    rconSettings settings{"127.0.0.1", server.port(), "gizli-parola", std::chrono::milliseconds(5000)};
    runningPanel panel;
    std::string cookie;

    void SetUp() override {
        panel.ctx->showInGame = [this](const std::string& player, const std::string& code) {
            return std::string(deliveryName(showCode(settings, player, code)));
        };
        std::string error;
        ASSERT_TRUE(panel.store->setStaff("ayse", *hashPassword("parola-1234"), error)) << error;
        const clientAnswer a = call(panel.port(), {"POST", "/staff/login", R"({"name":"ayse","password":"parola-1234"})"});
        ASSERT_EQ(a.status, 200u) << a.body;
        cookie = cookieOf(a);
    }
    clientAnswer issue(const std::string& body) { return call(panel.port(), {"POST", "/staff/codes", body, cookie}); }
};

TEST_F(RconRoutes, EachOutcomeIsShownWithTheCode) {
    EXPECT_EQ(json::parse(call(panel.port(), {"GET", "/staff/me", "", cookie}).body)["rcon"], true);
    const json shown = json::parse(issue(R"({"player":"Mehmet_K"})").body);
    EXPECT_EQ(shown["delivery"], "shown");
    EXPECT_EQ(server.commands().back(), tellrawCommand("Mehmet_K", shown["code"].get<std::string>()));
    const json offline = json::parse(issue(R"({"player":"Baska_Biri"})").body);
    EXPECT_EQ(offline["delivery"], "offline");
    EXPECT_EQ(offline["code"].get<std::string>().size(), 6u);  // still there, to be handed out by hand
    settings.port = closedPort();
    const json unreachable = json::parse(issue(R"({"player":"Mehmet_K"})").body);
    EXPECT_EQ(unreachable["delivery"], "unreachable");
    // The state of a code says it again.
    const json again = json::parse(
        call(panel.port(), {"GET", "/staff/codes/" + std::to_string(offline["id"].get<std::int64_t>()), "", cookie}).body);
    EXPECT_EQ(again["delivery"], "offline");
}

TEST_F(RconRoutes, ANameIsRequiredAndCheckedBeforeAnythingIsSent) {
    struct row {
        const char* body;
        const char* answer;
    };
    const row rows[] = {
        {"", "oyuncu adı gerekli"},
        {R"({"player":""})", "oyuncu adı gerekli"},
        {R"({"player":"  "})", "oyuncu adı gerekli"},
        {R"({"player":"ab"})", "geçersiz oyuncu adı"},
        {R"({"player":"Mehmet K"})", "geçersiz oyuncu adı"},
        {R"({"player":"@a"})", "geçersiz oyuncu adı"},
        {R"({"player":"abcdefghijklmnopq"})", "geçersiz oyuncu adı"},
    };
    for (const row& r : rows) {
        const clientAnswer a = issue(r.body);
        EXPECT_EQ(a.status, 400u) << r.body;
        EXPECT_EQ(a.body, r.answer) << r.body;
    }
    EXPECT_TRUE(server.commands().empty());
    EXPECT_TRUE(panel.store->list("", 10).empty());
}

TEST(RconPanel, WithoutRconTheNameStaysOptional) {
    ASSERT_TRUE(initCrypto());
    runningPanel panel;
    std::string error;
    ASSERT_TRUE(panel.store->setStaff("ayse", *hashPassword("parola-1234"), error));
    const clientAnswer a = call(panel.port(), {"POST", "/staff/login", R"({"name":"ayse","password":"parola-1234"})"});
    const std::string cookie = cookieOf(a);
    EXPECT_EQ(json::parse(call(panel.port(), {"GET", "/staff/me", "", cookie}).body)["rcon"], false);
    const json c = json::parse(call(panel.port(), {"POST", "/staff/codes", "", cookie}).body);
    EXPECT_EQ(c["delivery"], "");
    EXPECT_EQ(c["state"], "waiting");
}

}  // namespace
