// The Wayland display's keyboard on its own: keymaps of real layouts (from
// the system's xkeyboard-config, as a compositor builds them), keys by
// their kernel codes, and what the system is handed for them.
#include <ostream>
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <string>
#include <vector>

#include "platform/include/system16.h"
#include "platform/src/internal/backend.h"

#ifdef TESSALY_HAVE_WAYLAND
#include "platform/src/backend/wayland/wayland_keyboard.h"

namespace {

using plat::InputEvent;
using Kind = plat::InputEvent::Kind;
using plat::backend::wayland::Keyboard;

constexpr int kNoKey = 0xFF;

// The events as text, one word each: "down:41", "up:41", "char:e4";
// a repeat is "down*:41".
std::string Words(const std::vector<InputEvent>& events) {
    std::string out;
    char word[32];
    for (const InputEvent& e : events) {
        switch (e.kind) {
        case Kind::KeyDown: std::snprintf(word, sizeof word, "down%s:%x", e.repeat ? "*" : "", e.vk); break;
        case Kind::KeyUp: std::snprintf(word, sizeof word, "up:%x", e.vk); break;
        case Kind::Char: std::snprintf(word, sizeof word, "char:%x", unsigned(e.codepoint)); break;
        default: std::snprintf(word, sizeof word, "other"); break;
        }
        out += (out.empty() ? "" : " ") + std::string(word);
    }
    return out;
}

struct Stroke {
    const char* layout;
    std::vector<int> keys;   // pressed in order, then let go in reverse
    const char* presses;     // the events of the presses (the releases are checked apart)
};
// Its name in the test listing, instead of its bytes.
void PrintTo(const Stroke& c, std::ostream* os) { *os << c.layout << ": " << c.presses; }

// What each layout's keys make: the virtual key whose US translation makes
// the character typed, or "no key" and the character itself.
const Stroke kStrokes[] = {
    {"us", {KEY_A}, "down:41"},
    {"us", {KEY_LEFTSHIFT, KEY_1}, "down:10 down:31"},              // "!" is Shift+1 on both
    {"us", {KEY_LEFTCTRL, KEY_C}, "down:11 down:43"},               // Ctrl+C: a key, no text
    {"us", {KEY_ENTER}, "down:d"},
    {"de", {KEY_Y}, "down:5a"},                                     // the key right of T types z
    {"de", {KEY_Z}, "down:59"},                                     // the key right of Shift types y
    {"de", {KEY_APOSTROPHE}, "down:ff char:e4"},                    // ä
    {"de", {KEY_LEFTSHIFT, KEY_APOSTROPHE}, "down:10 down:ff char:c4"},   // Ä
    {"de", {KEY_LEFTSHIFT, KEY_7}, "down:10 down:ff char:2f"},      // "/", where US Shift+7 is "&"
    {"de", {KEY_RIGHTALT, KEY_Q}, "down:ff down:ff char:40"},       // AltGr+Q: "@"
    {"de", {KEY_RIGHTALT, KEY_E}, "down:ff down:ff char:20ac"},     // AltGr+E: the euro sign
    {"de", {KEY_MINUS}, "down:ff char:df"},                         // ß
    {"fr", {KEY_Q}, "down:41"},                                     // AZERTY's A
    {"fr", {KEY_1}, "down:ff char:26"},                             // "&" unshifted
};

class WaylandKeyboardTest : public ::testing::TestWithParam<Stroke> {};

TEST_P(WaylandKeyboardTest, KeysTypeWhatTheLayoutShows) {
    const Stroke& s = GetParam();
    Keyboard keyboard;
    if (!keyboard.UseKeymapNamed(s.layout)) GTEST_SKIP() << "xkbcommon has no keymap for '" << s.layout << "' (xkb-data)";
    std::vector<InputEvent> presses, releases;
    for (int key : s.keys) keyboard.Key(uint32_t(key), true, presses);
    EXPECT_EQ(Words(presses), s.presses);
    for (auto it = s.keys.rbegin(); it != s.keys.rend(); ++it) keyboard.Key(uint32_t(*it), false, releases);
    // Every key goes up as the very key that went down.
    std::vector<InputEvent> downs;
    for (const InputEvent& e : presses)
        if (e.kind == Kind::KeyDown) downs.insert(downs.begin(), e);
    ASSERT_EQ(releases.size(), downs.size());
    for (size_t i = 0; i < releases.size(); ++i) {
        EXPECT_EQ(releases[i].kind, Kind::KeyUp);
        EXPECT_EQ(releases[i].vk, downs[i].vk);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, WaylandKeyboardTest, ::testing::ValuesIn(kStrokes));

TEST(WaylandKeyboard, DeadKeyComposesWithTheNextLetter) {
    Keyboard keyboard;
    if (!keyboard.UseKeymapNamed("de")) GTEST_SKIP() << "xkbcommon has no German keymap (xkb-data)";
    std::vector<InputEvent> out;
    keyboard.Key(KEY_EQUAL, true, out);   // the German acute, a dead key
    keyboard.Key(KEY_EQUAL, false, out);
    EXPECT_EQ(Words(out), "down:ff up:ff") << "a dead key types nothing of its own";
    out.clear();
    keyboard.Key(KEY_E, true, out);
    EXPECT_EQ(Words(out), "down:ff char:e9");   // é
}

TEST(WaylandKeyboard, CharactersOutsideTheCodePageGoAsTheyAre) {
    // The system refuses them itself, aloud; the backend does not drop them.
    Keyboard keyboard;
    if (!keyboard.UseKeymapNamed("ru")) GTEST_SKIP() << "xkbcommon has no Russian keymap (xkb-data)";
    std::vector<InputEvent> out;
    keyboard.Key(KEY_F, true, out);
    EXPECT_EQ(Words(out), "down:ff char:430");   // Cyrillic a
}

TEST(WaylandKeyboard, HeldKeyRepeatsAsTheSeatSays) {
    Keyboard keyboard;
    ASSERT_TRUE(keyboard.UseKeymapNamed("us"));
    keyboard.RepeatInfo(10, 300);   // 10 a second, after 300 ms
    const auto t0 = Keyboard::Clock::now();
    std::vector<InputEvent> out;
    keyboard.Key(KEY_A, true, out, t0);
    EXPECT_EQ(keyboard.MsToRepeat(t0), 300);
    out.clear();
    keyboard.Repeat(out, t0 + std::chrono::milliseconds(299));
    EXPECT_TRUE(out.empty());
    keyboard.Repeat(out, t0 + std::chrono::milliseconds(300));
    keyboard.Repeat(out, t0 + std::chrono::milliseconds(400));
    EXPECT_EQ(Words(out), "down*:41 down*:41");
    // A look long after repeats once, not for every period missed.
    out.clear();
    keyboard.Repeat(out, t0 + std::chrono::milliseconds(2000));
    EXPECT_EQ(Words(out), "down*:41");
    keyboard.Key(KEY_A, false, out, t0 + std::chrono::milliseconds(2001));
    EXPECT_EQ(keyboard.MsToRepeat(), -1);

    // Shift does not repeat, and a rate of 0 turns repeat off.
    keyboard.Key(KEY_LEFTSHIFT, true, out, t0);
    EXPECT_EQ(keyboard.MsToRepeat(t0), -1);
    keyboard.Key(KEY_LEFTSHIFT, false, out, t0);
    keyboard.RepeatInfo(0, 300);
    keyboard.Key(KEY_B, true, out, t0);
    EXPECT_EQ(keyboard.MsToRepeat(t0), -1);
}

TEST(WaylandKeyboard, KeysLetGoWhenTheKeyboardLeaves) {
    Keyboard keyboard;
    ASSERT_TRUE(keyboard.UseKeymapNamed("us"));
    std::vector<InputEvent> out;
    keyboard.Key(KEY_LEFTSHIFT, true, out);
    keyboard.Key(KEY_X, true, out);
    out.clear();
    keyboard.Leave(out);
    EXPECT_EQ(Words(out), "up:10 up:58");
    EXPECT_EQ(keyboard.MsToRepeat(), -1);
}

TEST(WaylandKeyboard, AKeymapThatCantBeReadLeavesTheOldOne) {
    Keyboard keyboard;
    ASSERT_TRUE(keyboard.UseKeymapNamed("de"));
    EXPECT_FALSE(keyboard.UseKeymap("xkb_keymap { this is not one }"));
    std::vector<InputEvent> out;
    keyboard.Key(KEY_Y, true, out);
    EXPECT_EQ(Words(out), "down:5a");
}

}  // namespace

#else

TEST(WaylandKeyboard, NeedsWayland) { GTEST_SKIP() << "this build has no Wayland display"; }

#endif
