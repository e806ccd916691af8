#include "scan/keywords.h"

#include <cstddef>

// Defined constexpr so that the rules below are checked when the program is built.
constexpr std::array<std::string_view, 61> cheatWords = {
    "nursultan", "nur sultan", "wurst", "meteor", "impact", "liquidbounce", "sigma", "aristois",
    "inertia", "future client", "futureclient", "novoline", "rise client", "riseclient", "moon client",
    "vape", "vapev4", "vapelite", "vape lite", "entropy", "nitro client", "flux", "wwe", "rusherhack",
    "rusher hack", "baritone", "forge hack", "jigsaw", "konas", "zeroday", "kami", "kamiblue",
    "doomsday", "slinky", "augustus", "exhibition", "prestige client", "raven b", "wolfram", "nodus",
    "huzuni", "flight-client", "flightclient", "orion2", "orion client", "autoclicker", "auto clicker",
    "auto-clicker", "op autoclicker", "gs auto clicker", "jitterclick", "jitter click",
    "freedom autoclicker", "speedautoclicker", "clickermann", "x-ray", "xray ", "cheatengine",
    "cheat engine", "injector", "dll injector",
};

constexpr std::array<std::string_view, 35> pureClients = {
    "nursultan", "nur sultan", "wurst", "meteor", "impact", "liquidbounce", "sigma", "aristois",
    "inertia", "future client", "futureclient", "novoline", "rise client", "riseclient", "moon client",
    "vape", "vapev4", "vapelite", "vape lite", "entropy", "nitro client", "rusherhack", "rusher hack",
    "doomsday", "slinky", "augustus", "exhibition", "prestige client", "wolfram", "nodus", "huzuni",
    "flight-client", "flightclient", "orion2", "orion client",
};

constexpr std::array<std::string_view, 5> macroWords = {
    "autohotkey", "ahk", "macro recorder", "macrorecorder", "pulover",
};

namespace {

// Every keyword is lower-case ASCII and at least three bytes long: the matcher searches the
// lower-cased text bytewise and filters positions by their first three bytes.
template <std::size_t N>
constexpr bool allLowerAscii(const std::array<std::string_view, N>& table) {
    for (std::string_view word : table) {
        if (word.size() < 3) return false;
        for (char c : word) {
            const auto b = static_cast<unsigned char>(c);
            if (b >= 0x80 || (b >= 'A' && b <= 'Z')) return false;
        }
    }
    return true;
}

// The client names are rows of the cheat table, in the same relative order.
constexpr bool clientsAreOrderedCheatRows() {
    std::size_t next = 0;
    for (std::string_view client : pureClients) {
        while (next < cheatWords.size() && cheatWords[next] != client) ++next;
        if (next == cheatWords.size()) return false;
        ++next;
    }
    return true;
}

static_assert(allLowerAscii(cheatWords) && allLowerAscii(pureClients) && allLowerAscii(macroWords));
static_assert(clientsAreOrderedCheatRows());
static_assert(cheatWords[56] == "xray " && cheatWords[55] == "x-ray");

}  // namespace
