#include "staff.h"

#include <sodium.h>

#include <chrono>
#include <semaphore>

namespace {

std::string tokenKey(std::string_view token) {
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

// A hash of a random password, verified against when the name is unknown, so that both failures
// take the same time.
const std::string& decoyHash() {
    static const std::string hash = [] {
        unsigned char random[32];
        randombytes_buf(random, sizeof random);
        return hashPassword(std::string_view(reinterpret_cast<const char*>(random), sizeof random)).value_or("");
    }();
    return hash;
}

}  // namespace

bool initCrypto() { return sodium_init() >= 0; }

std::int64_t unixMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::optional<std::string> hashPassword(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    return std::string(out);
}

bool passwordMatches(const std::string& hash, std::string_view password) {
    if (hash.empty()) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

namespace {

// Each verification takes tens of megabytes for a moment: only a few run at once.
std::counting_semaphore<4> verifySlots(4);

}  // namespace

bool checkLogin(reportStore& store, const std::string& name, std::string_view password) {
    const std::optional<std::string> hash = store.staffHash(name);
    verifySlots.acquire();
    struct release {
        ~release() { verifySlots.release(); }
    } releaseSlot;
    if (!hash) {
        passwordMatches(decoyHash(), password);
        return false;
    }
    return passwordMatches(*hash, password);
}

namespace {

std::string throttleKey(const std::string& remote, const std::string& name) { return remote + '\n' + name; }

}  // namespace

bool loginThrottle::allowed(const std::string& remote, const std::string& name) {
    std::lock_guard lock(mu_);
    const auto it = records_.find(throttleKey(remote, name));
    if (it == records_.end()) return true;
    if (now_() - it->second.first >= windowMs_) {
        records_.erase(it);
        return true;
    }
    return it->second.failures < maxFailures_;
}

void loginThrottle::failed(const std::string& remote, const std::string& name) {
    std::lock_guard lock(mu_);
    const std::int64_t now = now_();
    if (records_.size() > 10000)
        std::erase_if(records_, [&](const auto& entry) { return now - entry.second.first >= windowMs_; });
    auto [it, added] = records_.try_emplace(throttleKey(remote, name), record{0, now});
    if (now - it->second.first >= windowMs_) it->second = {0, now};
    ++it->second.failures;
}

void loginThrottle::succeeded(const std::string& remote, const std::string& name) {
    std::lock_guard lock(mu_);
    records_.erase(throttleKey(remote, name));
}

std::string sessionTable::open(const std::string& staffName) {
    unsigned char random[32];
    randombytes_buf(random, sizeof random);
    char hex[sizeof random * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, random, sizeof random);
    const std::string token(hex);
    std::lock_guard lock(mu_);
    const std::int64_t now = now_();
    std::erase_if(sessions_, [now](const auto& entry) { return entry.second.expires <= now; });
    sessions_[tokenKey(token)] = {staffName, now + lifetimeMs_};
    return token;
}

std::optional<std::string> sessionTable::who(std::string_view token) {
    if (token.empty()) return std::nullopt;
    std::lock_guard lock(mu_);
    const auto it = sessions_.find(tokenKey(token));
    if (it == sessions_.end()) return std::nullopt;
    if (it->second.expires <= now_()) {
        sessions_.erase(it);
        return std::nullopt;
    }
    return it->second.staffName;
}

void sessionTable::close(std::string_view token) {
    std::lock_guard lock(mu_);
    sessions_.erase(tokenKey(token));
}
