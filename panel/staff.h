// Staff accounts and their sessions: passwords kept only as crypto_pwhash strings, sessions as
// random tokens that live in memory (a restart logs everyone out).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "store.h"

// Initialises libsodium; false when it cannot be used.
bool initCrypto();

// The crypto_pwhash string of password, or nothing when hashing failed (out of memory).
std::optional<std::string> hashPassword(std::string_view password);
bool passwordMatches(const std::string& hash, std::string_view password);

// Checks name and password against the stored accounts. An unknown name costs the same hashing
// work as a wrong password.
bool checkLogin(reportStore& store, const std::string& name, std::string_view password);

using wallClock = std::function<std::int64_t()>;  // Unix milliseconds
std::int64_t unixMillis();

// Failed logins per staff name and address: after maxFailures within the window, that address may
// not try that name again until the window since its first failure has passed.
class loginThrottle {
public:
    explicit loginThrottle(wallClock now = unixMillis, int maxFailures = 5, std::int64_t windowMs = 15 * 60 * 1000)
        : now_(std::move(now)), maxFailures_(maxFailures), windowMs_(windowMs) {}

    bool allowed(const std::string& remote, const std::string& name);
    void failed(const std::string& remote, const std::string& name);
    void succeeded(const std::string& remote, const std::string& name);

private:
    struct record {
        int failures;
        std::int64_t first;
    };
    std::mutex mu_;
    std::map<std::string, record> records_;
    wallClock now_;
    int maxFailures_;
    std::int64_t windowMs_;
};

class sessionTable {
public:
    explicit sessionTable(wallClock now = unixMillis, std::int64_t lifetimeMs = 12 * 3600 * 1000)
        : now_(std::move(now)), lifetimeMs_(lifetimeMs) {}

    // A new session for the staff member; returns its token for the cookie.
    std::string open(const std::string& staffName);
    // The staff member of a live session, or nothing.
    std::optional<std::string> who(std::string_view token);
    void close(std::string_view token);
    std::int64_t lifetimeMs() const { return lifetimeMs_; }

private:
    struct session {
        std::string staffName;
        std::int64_t expires;
    };
    std::mutex mu_;
    std::map<std::string, session> sessions_;  // keyed by a digest of the token
    wallClock now_;
    std::int64_t lifetimeMs_;
};
