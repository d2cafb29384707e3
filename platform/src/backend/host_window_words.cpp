// host_window_words.cpp - the words with which a saver host hands over its
// window, taken out of the command line before the program sees it.
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "host_window.h"

namespace plat::backend {
namespace {

// Sorts the command line into host words and the rest, then settles which window is meant: an id
// given there comes before the environment's, and the root window is left for when neither names
// one. The caller's words are replaced only on success, so a refusal leaves them as they were.
constexpr unsigned long kLargestXid = 0x1FFFFFFF;   // X ids have 29 bits

bool IsSaverWord(const std::string& word) {
    std::string w = word;
    for (auto& c : w) c = char(std::tolower(static_cast<unsigned char>(c)));
    return w == "/s" || w == "-s" || w == "s";
}

// A window id as hosts write it: decimal, or hexadecimal with 0x.
bool ParseXid(const std::string& text, unsigned long* id) {
    // strtoul would accept leading spaces and a sign, turning "-1" into a huge number; demanding a
    // digit first rules both out.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char* end = nullptr;
    // The base is chosen here so that "010" means ten, not octal eight. A bare "0x" is read as
    // decimal, stops at the x and is refused.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const unsigned long v = std::strtoul(text.c_str(), &end, hex ? 16 : 10);
    if (errno || *end || v == 0 || v > kLargestXid) return false;
    *id = v;
    return true;
}

bool IsWord(const std::string& w, const char* name) { return w == std::string("-") + name || w == std::string("--") + name; }

}  // namespace

bool TakeHostWindowWords(std::vector<std::string>& words, const char* environmentWindow, HostWindowRequest& out,
                         std::string& error) {
    out = HostWindowRequest{};
    bool idGiven = false;
    std::vector<std::string> rest;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (IsWord(w, "root")) {
            out.wanted = true;
            continue;
        }
        std::string value;
        if (IsWord(w, "window-id")) {
            if (i + 1 >= words.size()) {
                error = "-window-id needs the id of the window to draw in";
                return false;
            }
            // The next word is taken whatever it is, so "-window-id -root" fails as a bad id.
            value = words[++i];
        } else if (w.rfind("-window-id=", 0) == 0 || w.rfind("--window-id=", 0) == 0) {
            value = w.substr(w.find('=') + 1);
        } else {
            rest.push_back(w);
            continue;
        }
        if (!ParseXid(value, &out.id)) {
            error = "-window-id takes a window id (decimal, or hexadecimal with 0x), not '" + value + "'";
            return false;
        }
        out.wanted = idGiven = true;
    }
    const bool onlySaverWords = rest.empty() || (rest.size() == 1 && IsSaverWord(rest[0]));
    if (out.wanted && !onlySaverWords) {
        error = "-root and -window-id run the saver in a host's window; they can't go with '" + rest[0] + "'";
        return false;
    }
    // A plain -root doesn't set idGiven, so an id in the environment still wins over it.
    const bool useEnvironment = !idGiven && environmentWindow && *environmentWindow && onlySaverWords;
    if (useEnvironment) {
        if (!ParseXid(environmentWindow, &out.id)) {
            error = std::string("XSCREENSAVER_WINDOW must be a window id, not '") + environmentWindow + "'";
            return false;
        }
        out.wanted = idGiven = true;
    }
    out.root = out.wanted && !idGiven;
    // An empty command line with XSCREENSAVER_WINDOW=0x10 ends up as id 16 and the single word
    // "/s".
    words = out.wanted ? std::vector<std::string>{"/s"} : rest;
    return true;
}

}  // namespace plat::backend
