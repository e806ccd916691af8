#include "routes.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "core/unicode.h"
#include "admin_routes.h"
#include "audit.h"
#include "decision_route.h"
#include "intake.h"
#include "report_route.h"
#include "panel_files.h"
#include "web/http_types.h"
#include "web/json_read.h"
#include "web/json_write.h"
#include "web/routes.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

panelResponse versionReply(const panelConfig& config) {
    jsonObject reply;
    reply.add("Min", config.minVersion)
        .add("Latest", config.latestVersion)
        .add("URL", config.downloadURL)
        .add("Message", config.message);
    return jsonAnswer(reply.text());
}

// What the list, a code's state and a detail show of a report: who, what, from where and when,
// and how many reports its issued code has (more than one: staff decide which is the player's).
void addSummary(jsonObject& o, const storedReport& r) {
    o.add("id", r.id)
        .add("received", r.received)
        .add("remote", r.remote)
        .add("name", r.name)
        .add("code", r.code)
        .add("verdict", r.verdict)
        .add("mc", r.mc)
        .add("os", r.os)
        .add("findingCount", static_cast<std::int64_t>(r.findings.size()))
        .add("mark", r.mark)
        .add("issuer", r.issuer)
        .add("codeReports", r.codeReports)
        .add("decision", r.decision)
        .add("decidedBy", r.decidedBy)
        .add("decidedAt", r.decidedAt);
}

// "waiting" while the code is in use without a report, "reported" once it has one, "expired" when
// its lifetime ran out without one.
std::string codeState(panelContext& ctx, const issuedCode& c) {
    if (c.report) return "reported";
    return codeInUse(c, ctx.instant(), ctx.store.boot()) ? "waiting" : "expired";
}

// A code's state with every report that named it while it was issued, in the order they arrived
// ("report" is the first).
std::string codeJson(panelContext& ctx, const issuedCode& c) {
    const std::vector<storedReport> reports = ctx.store.reportsOfCode(c.id);
    jsonObject o;
    o.add("id", c.id)
        .add("code", c.code)
        .add("staff", c.staff)
        .add("player", c.player)
        .add("issued", c.issued)
        .add("expires", c.expires)
        .add("state", codeState(ctx, c))
        .add("delivery", c.delivery)
        .addRaw("report", reports.empty() ? "null" : summaryJson(reports.front()))
        .addRaw("reports", summariesJson(reports));
    return o.text();
}

bool plainText(const std::string& s) { return !hasControlRune(s); }

// With RCON the code is shown to the player in the game, so the player's name is required and
// must be a player's name; the code is issued either way, to be handed out by hand when the game
// did not show it.
panelResponse issueCode(panelContext& ctx, const panelRequest& req, const std::string& staff) {
    std::string player;
    if (!req.body.empty() && !readJsonFields(req.body, {{"player", &player}}, jsonTypeRule::strict))
        return plainAnswer(400, "eksik bilgi");
    while (!player.empty() && player.back() == ' ') player.pop_back();
    while (!player.empty() && player.front() == ' ') player.erase(0, 1);
    if (player.size() > 64 || !plainText(player)) return plainAnswer(400, "geçersiz oyuncu adı");
    if (ctx.showInGame && player.empty()) return plainAnswer(400, "oyuncu adı gerekli");
    if (ctx.showInGame && !okName(player)) return plainAnswer(400, "geçersiz oyuncu adı");
    const std::int64_t lifetimeMs = std::int64_t{ctx.config.codeLifetimeMinutes} * 60 * 1000;
    std::string error;
    auto code = ctx.store.issueCode(staff, player, ctx.instant(), lifetimeMs, ctx.draw, error);
    if (!code) return plainAnswer(503, "kod verilemedi");
    if (!recordAction(ctx, req, staff, "code", code->code + (player.empty() ? "" : " " + player)))
        return plainAnswer(503, "kaydedilemedi");
    if (ctx.showInGame) {
        code->delivery = ctx.showInGame(player, code->code);
        ctx.store.setDelivery(code->id, code->delivery, error);
    }
    return jsonAnswer(codeJson(ctx, *code));
}

// How long until the code's lifetime ends, on the clock its boot allows.
std::int64_t untilExpiry(panelContext& ctx, const issuedCode& c) {
    const panelInstant at = ctx.instant();
    if (!ctx.store.boot().empty() && c.boot == ctx.store.boot()) return c.monoExpires - at.mono;
    return c.expires - at.wall;
}

// The code's state as server-sent events: one event now and one at each change (each report that
// names it), until its lifetime is over; a comment every heartbeat, whatever else is sent. The
// stream ends at once when its session ends (logged out, idle, its account removed or given another
// password): the stream's subscription is woken for that, and at the session's idle deadline.
panelResponse codeEvents(panelContext& ctx, std::int64_t id, const std::string& token) {
    if (!ctx.store.findCode(id)) return plainAnswer(404, "bulunamadı");
    if (!ctx.streams) return plainAnswer(503, "akış yok");
    struct progress {
        streamHub::subscription events;
        std::string last;
        bool done = false;
        std::int64_t nextBeat;
        progress(streamHub& hub, std::int64_t code, const std::string& session, std::int64_t beat)
            : events(hub, code, session), nextBeat(beat) {}
    };
    const std::int64_t beatMs = ctx.heartbeat.count();
    auto state = std::make_shared<progress>(*ctx.streams, id, token, ctx.sessions.now() + beatMs);
    panelResponse r;
    r.contentType = "text/event-stream; charset=utf-8";
    r.headers.emplace_back("Cache-Control", "no-store");
    r.headers.emplace_back("X-Accel-Buffering", "no");  // nginx would otherwise hold the events back
    r.stream = [&ctx, id, state, token, beatMs](std::string& piece) {
        if (state->done) return false;
        const auto code = ctx.store.findCode(id);
        if (!code) return false;
        // The time left is read before the state: a clock that passes the end between the two reads
        // then shows in the state, and the stream never ends on an end that its last event did not say.
        const std::int64_t expiry = untilExpiry(ctx, *code);
        std::string body = codeJson(ctx, *code);
        if (body != state->last) {
            state->done = expiry <= 0;
            piece = (state->last.empty() ? "retry: 2000\n" : "") + std::string("data: ") + body + "\n\n";
            state->last = std::move(body);
            return true;
        }
        if (expiry <= 0) return false;
        // Waits for a report of this code, the session's end, the expiry or the next heartbeat.
        const std::int64_t now = ctx.sessions.now();
        const std::optional<std::int64_t> sessionEnd = ctx.sessions.endsAt(token);
        if (!sessionEnd) return false;
        std::int64_t wait = std::max<std::int64_t>(1, std::min({state->nextBeat - now, expiry, *sessionEnd - now}));
        if (ctx.sharedPoll.count() > 0) wait = std::min<std::int64_t>(wait, ctx.sharedPoll.count());
        const streamHub::wake woke = state->events.wait(std::chrono::milliseconds(wait));
        if (woke == streamHub::wake::closed) return false;
        if (woke == streamHub::wake::session && !sessionStillHeld(ctx.sessions, ctx.store, token)) return false;
        piece.clear();
        if (ctx.sessions.now() >= state->nextBeat) {
            if (!sessionStillHeld(ctx.sessions, ctx.store, token)) return false;
            piece = ":\n\n";
            state->nextBeat += beatMs;
        }
        return true;
    };
    return r;
}

std::string evidenceJson(const std::optional<std::vector<evidenceItem>>& evidence) {
    if (!evidence) return "null";
    std::string out = "[";
    for (std::size_t i = 0; i < evidence->size(); ++i) {
        const evidenceItem& e = (*evidence)[i];
        out += (i > 0 ? "," : "") + jsonObject().add("finding", e.finding).add("source", e.source).add("text", e.text).text();
    }
    return out + "]";
}

// How many earlier checks and other names of the same PC a report's detail shows.
constexpr int historyLimit = 50;

std::string machineNamesJson(const std::vector<machineName>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i > 0 ? "," : "") + jsonObject()
                                        .add("name", names[i].name)
                                        .add("checks", names[i].checks)
                                        .add("lastReport", names[i].lastReport)
                                        .add("lastReceived", names[i].lastReceived)
                                        .text();
    return out + "]";
}

// A report whole, with the other reports of its issued code beside it when there are any, its
// decisions, and the player's history: the same name's earlier checks, the PC's other names.
std::string detailJson(panelContext& ctx, const storedReport& r) {
    jsonObject o;
    addSummary(o, r);
    o.add("findings", r.findings)
        .addRaw("evidence", evidenceJson(r.evidence))
        .add("mods", r.mods)
        .add("notes", r.notes)
        .add("version", r.version)
        .addRaw("sameCode", summariesJson(r.issue && r.codeReports > 1 ? ctx.store.reportsOfCode(*r.issue)
                                                                       : std::vector<storedReport>{}))
        .addRaw("decisions", decisionsJson(ctx.store.decisions(r.id)))
        .addRaw("history", summariesJson(ctx.store.earlierChecks(r, historyLimit)))
        .addRaw("sameMachine", machineNamesJson(ctx.store.namesOfMachine(r, historyLimit)));
    return o.text();
}

std::string cookieHeader(const panelRequest& req, bool publicSecure, const std::string& value,
                         std::int64_t maxAgeSeconds) {
    std::string c = std::string(sessionCookie) + "=" + value + "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" +
                    std::to_string(maxAgeSeconds);
    if (req.secure || publicSecure) c += "; Secure";
    return c;
}

// A state-changing request from another site's page is refused even before SameSite does its work.
bool sameOrigin(const panelConfig& config, const panelRequest& req) {
    if (req.origin.empty()) return true;
    if (!config.publicOrigin.empty()) return equalIgnoringAsciiCase(req.origin, config.publicOrigin);
    return req.origin == std::string(req.secure ? "https://" : "http://") + req.host;
}

// With a public origin, the page and the staff requests answer only under its host name, so that
// a page on another name that resolves here (DNS rebinding) cannot read them.
bool rightHost(const panelConfig& config, const panelRequest& req) {
    return config.publicHost.empty() || equalIgnoringAsciiCase(req.host, config.publicHost);
}

panelResponse login(panelContext& ctx, const panelRequest& req) {
    std::string name;
    std::string password;
    if (!readJsonFields(req.body, {{"name", &name}, {"password", &password}}, jsonTypeRule::lenient) ||
        name.empty() || password.empty() || name.size() > 64 || password.size() > 1024)
        return plainAnswer(400, "eksik bilgi");
    const std::string address = addressKey(req.remote);
    if (!ctx.throttle.attempt(address, name)) return plainAnswer(429, "Çok fazla hatalı deneme, biraz sonra tekrar dene.");
    // The addresses with the fewest failed logins go first for a hashing slot.
    const loginOutcome outcome = checkLogin(ctx.store, ctx.hashing, name, password,
                                            [&] { return ctx.throttle.addressFailures(address); }, req.waiting);
    if (outcome == loginOutcome::busy) return plainAnswer(503, "Sunucu meşgul, biraz sonra tekrar dene.");
    if (outcome == loginOutcome::refused) return plainAnswer(401, "Kullanıcı adı veya şifre hatalı.");
    const std::optional<std::string> hash = ctx.store.staffHash(name);
    if (!hash) return plainAnswer(401, "Kullanıcı adı veya şifre hatalı.");  // removed in the meantime
    ctx.throttle.succeeded(address, name);
    if (!recordAction(ctx, req, name, "login", "")) return plainAnswer(503, "kaydedilemedi");
    const std::string token = ctx.sessions.open(name, credentialStamp(*hash));
    if (token.empty()) return plainAnswer(503, storeUnavailable);
    panelResponse r = jsonAnswer(jsonObject().add("name", name).add("role", ctx.store.staffRole(name).value_or("")).text());
    r.headers.emplace_back("Set-Cookie", cookieHeader(req, ctx.config.publicSecure, token, ctx.sessions.lifetimeMs() / 1000));
    return r;
}

panelResponse pageFile(const std::string& name, const std::string& type) {
    const auto file = panelFile(name);
    if (!file) return plainAnswer(404, "bulunamadı");
    panelResponse r;
    r.contentType = type;
    r.body = std::string(*file);
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
}

std::optional<std::int64_t> parseId(const std::string& digits) {
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    return id;
}

// POST /staff/reports/ID/decision: a path the caller has matched.
std::optional<std::int64_t> decisionPath(const std::string& path) {
    const std::string prefix = "/staff/reports/";
    const std::string suffix = "/decision";
    if (!path.starts_with(prefix) || !path.ends_with(suffix) || path.size() <= prefix.size() + suffix.size())
        return std::nullopt;
    return parseId(path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
}

panelResponse staffRoutes(panelContext& ctx, const panelRequest& req, const std::string& path) {
    const bool post = req.method == "POST";
    if (post && !sameOrigin(ctx.config, req)) return plainAnswer(403, "yasak");
    if (path == "/staff/login") return post ? login(ctx, req) : plainAnswer(405, "yöntem yok");

    const std::string token = cookieValue(req.cookie, sessionCookie);
    const std::optional<std::string> staff = sessionStaff(ctx.sessions, ctx.store, token);
    if (!staff) return plainAnswer(401, "oturum yok");
    const std::string role = ctx.store.staffRole(*staff).value_or("");
    if (path.starts_with("/staff/admin/")) {
        if (role != roleAdmin) return plainAnswer(403, "yetki yok");
        return adminRoutes(ctx, req, path, *staff);
    }

    if (path == "/staff/logout") {
        if (!post) return plainAnswer(405, "yöntem yok");
        if (!recordAction(ctx, req, *staff, "logout", "")) return plainAnswer(503, "kaydedilemedi");
        ctx.sessions.close(token);
        if (ctx.streams) ctx.streams->sessionEnded(token);
        panelResponse r = plainAnswer(200, "ok");
        r.headers.emplace_back("Set-Cookie", cookieHeader(req, ctx.config.publicSecure, "", 0));
        return r;
    }
    if (path == "/staff/codes") return post ? issueCode(ctx, req, *staff) : plainAnswer(405, "yöntem yok");
    if (const auto decided = decisionPath(path))
        return post ? decide(ctx, req, *staff, *decided) : plainAnswer(405, "yöntem yok");
    if (req.method != "GET") return plainAnswer(405, "yöntem yok");
    if (path == "/staff/me") {
        // The page asks this with each refresh: whether codes are shown in the game, and whether
        // reports are being refused for want of room.
        return jsonAnswer(jsonObject()
                              .add("name", *staff)
                              .add("role", role)
                              .add("rcon", static_cast<bool>(ctx.showInGame))
                              .add("storageFull", ctx.guard.full())
                              .text());
    }
    const std::string codePrefix = "/staff/codes/";
    if (path.starts_with(codePrefix)) {
        std::string rest = path.substr(codePrefix.size());
        const bool events = rest.ends_with("/events");
        if (events) rest.resize(rest.size() - std::string_view("/events").size());
        const auto id = parseId(rest);
        if (!id) return plainAnswer(404, "bulunamadı");
        if (events) return codeEvents(ctx, *id, token);
        const auto code = ctx.store.findCode(*id);
        if (!code) return plainAnswer(404, "bulunamadı");
        return jsonAnswer(codeJson(ctx, *code));
    }
    if (path == "/staff/reports") {
        // The next page: the reports older than the last one shown ("before" is its id).
        const std::string before = queryParam(req.target, "before");
        std::int64_t beforeId = 0;
        if (!before.empty()) {
            const auto [end, ec] = std::from_chars(before.data(), before.data() + before.size(), beforeId);
            if (ec != std::errc() || end != before.data() + before.size() || beforeId < 1) return plainAnswer(400, "hatalı sayfa");
        }
        const std::string filter = queryParam(req.target, "q");
        if (filter.size() > 64) return plainAnswer(400, "hatalı süzgeç");
        return jsonAnswer(summariesJson(ctx.store.list(trimSpace(filter), listLimit, beforeId)));
    }
    const std::string prefix = "/staff/reports/";
    if (path.starts_with(prefix)) {
        const auto id = parseId(path.substr(prefix.size()));
        if (!id) return plainAnswer(404, "bulunamadı");
        const auto report = ctx.store.find(*id);
        if (!report) return plainAnswer(404, "bulunamadı");
        if (!recordAction(ctx, req, *staff, "report", report->name + " " + report->code, report->id))
            return plainAnswer(503, "kaydedilemedi");
        return jsonAnswer(detailJson(ctx, *report));
    }
    return plainAnswer(404, "bulunamadı");
}

void addCommonHeaders(const panelConfig& config, const panelRequest& req, panelResponse& r) {
    if (req.secure || config.publicSecure) r.headers.emplace_back("Strict-Transport-Security", "max-age=31536000");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("Referrer-Policy", "no-referrer");
    r.headers.emplace_back("X-Frame-Options", "DENY");
    r.headers.emplace_back("Content-Security-Policy",
                           "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                           "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
}

panelResponse route(panelContext& ctx, const panelRequest& req) {
    const std::string path = requestPath(req.target);
    if (path == "/api/tarsk") {
        if (req.method == "GET" || req.method == "HEAD") return versionReply(ctx.config);
        if (req.method == "POST") return ctx.store.reachable() ? takeReport(ctx, req) : plainAnswer(503, storeUnavailable);
        return plainAnswer(405, "yöntem yok");
    }
    if (!rightHost(ctx.config, req)) return plainAnswer(421, "yanlış adres");
    if (path.starts_with("/staff/"))
        return ctx.store.reachable() ? staffRoutes(ctx, req, path) : plainAnswer(503, storeUnavailable);
    if (req.method != "GET" && req.method != "HEAD") return plainAnswer(405, "yöntem yok");
    if (path == "/") return pageFile("index.html", "text/html; charset=utf-8");
    if (path == "/staff.css") return pageFile("staff.css", "text/css; charset=utf-8");
    if (path == "/staff.js") return pageFile("staff.js", "text/javascript; charset=utf-8");
    if (path == "/logo.webp") return pageFile("logo.webp", "image/webp");
    return plainAnswer(404, "bulunamadı");
}

}  // namespace

std::string summaryJson(const storedReport& r) {
    jsonObject o;
    addSummary(o, r);
    return o.text();
}

std::string summariesJson(const std::vector<storedReport>& reports) {
    std::string out = "[";
    for (std::size_t i = 0; i < reports.size(); ++i) out += (i > 0 ? "," : "") + summaryJson(reports[i]);
    return out + "]";
}

std::string queryParam(const std::string& target, const std::string& name) {
    const std::size_t q = target.find('?');
    if (q == std::string::npos) return {};
    std::string_view rest = std::string_view(target).substr(q + 1);
    rest = rest.substr(0, rest.find('#'));
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        if (percentDecode(pair.substr(0, eq)) == name)
            return eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1));
    }
    return {};
}

std::string cookieValue(const std::string& header, const std::string& name) {
    std::string_view rest = header;
    while (!rest.empty()) {
        const std::size_t semi = rest.find(';');
        std::string_view part = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        if (part.size() > name.size() && part.substr(0, name.size()) == name && part[name.size()] == '=')
            return std::string(part.substr(name.size() + 1));
    }
    return {};
}

std::string clientAddress(const std::string& peer, const std::string& forwardedFor,
                          const std::vector<std::string>& trustedProxies) {
    const auto trusted = [&](const std::string& a) {
        return std::find(trustedProxies.begin(), trustedProxies.end(), a) != trustedProxies.end();
    };
    std::string client = canonicalAddress(peer);
    if (client.empty()) client = peer;
    std::string_view rest = forwardedFor;
    while (trusted(client) && !rest.empty()) {
        const std::size_t comma = rest.rfind(',');
        const std::string_view entry = trimSpace(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
        const std::string address = canonicalAddress(entry);
        if (address.empty()) break;
        client = address;
    }
    return client;
}

std::string reportLink(const panelConfig& config, std::int64_t id) {
    const std::string origin = !config.publicOrigin.empty()
                                   ? config.publicOrigin
                                   : (config.tlsCert.empty() ? "http://" : "https://") + config.listenHost + ":" +
                                         std::to_string(config.listenPort);
    return origin + "/#rapor-" + std::to_string(id);
}

bool staffConnection(panelContext& ctx, const std::string& cookieHeader) {
    const std::string token = cookieValue(cookieHeader, sessionCookie);
    return !token.empty() && sessionStillHeld(ctx.sessions, ctx.store, token);
}

panelResponse handleRequest(panelContext& ctx, const panelRequest& req) {
    panelResponse r;
    if (ctx.config.trustedProxies.empty()) {
        r = route(ctx, req);
    } else {
        panelRequest fromClient = req;
        fromClient.remote = clientAddress(req.remote, req.forwardedFor, ctx.config.trustedProxies);
        r = route(ctx, fromClient);
    }
    addCommonHeaders(ctx.config, req, r);
    return r;
}
