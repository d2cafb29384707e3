// MessageBox: its text, caption, icon and buttons, the owner while it
// runs, and what each way of closing it returns.
#include <ostream>
#include "dialog_fixture.h"

using namespace dlgtest;

namespace {
// Shared between the test body and the program's task. They keep their values from one test to the
// next, so each test sets g_type and g_answer before Start.
HWND g_owner = 0;
INT g_answer = -1;
UINT g_type = 0;
bool g_ownerEnabledDuring = true;

// MessageBox does not return until the box is closed, so g_answer keeps the -1 set by the test for
// as long as the box is open.
void RunBox(HINSTANCE instance) {
    g_owner = MakeOwner(instance);
    g_answer = MessageBox(g_owner, "First line\nSecond line", "Box Caption", g_type);
}
}  // namespace

TEST_F(DialogTest, MessageBoxShowsItsTextAndReturnsOk) {
    g_type = MB_OK | MB_ICONHAND;
    g_answer = -1;
    Scenario().main = [](HINSTANCE instance) {
        RunBox(instance);
        return 0;
    };
    Start();
    std::string dump = S().WindowsJson();
    EXPECT_TRUE(Contains(dump, "\"Box Caption\"")) << dump;
    // The dump is JSON, so the line feed in the text appears as a backslash and an n.
    EXPECT_TRUE(Contains(dump, "First line\\nSecond line")) << dump;
    EXPECT_TRUE(Contains(dump, "\"OK\""));
    HWND box = S().ActiveWindow();
    ASSERT_NE(box, g_owner);
    g_ownerEnabledDuring = InProgram([] { return IsWindowEnabled(g_owner) != 0; });
    EXPECT_FALSE(g_ownerEnabledDuring);
    // Centred on the screen.
    RECT r{};
    S().Call([&] { GetWindowRect(box, &r); });
    // The screen is 640 by 480, so its centre is 320, 240. One pixel of slack allows for the
    // rounding when the box has an odd size.
    EXPECT_LE(std::abs((r.left + r.right) / 2 - 320), 1);
    EXPECT_LE(std::abs((r.top + r.bottom) / 2 - 240), 1);
    // The text breaks at the line feed: its static is two lines high.
    S().Call([&] {
        HWND text = 0;
        // The static is found by its text, as the test does not depend on the ids the box gives
        // its controls.
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char t[64];
            GetWindowText(c, t, sizeof t);
            if (lstrcmp(t, "First line\nSecond line") == 0) text = c;
        }
        ASSERT_NE(text, 0);
        RECT tr;
        GetClientRect(text, &tr);
        HDC dc = CreateCompatibleDC(0);
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        DeleteDC(dc);
        // Measured with the system font rather than a fixed number: a font with 16-pixel lines and
        // no external leading, for example, needs a height of 32.
        EXPECT_EQ(tr.bottom, 2 * (tm.tmHeight + tm.tmExternalLeading));
    });
    S().Key(VK_RETURN);
    EXPECT_EQ(g_answer, IDOK);
    EXPECT_TRUE(S().Exited());
}

// One way of closing a box. The -1 in expected is also the value g_answer starts with, so it means
// that MessageBox has not returned.
struct CloseCase {
    const char* name;
    UINT type;
    int key;
    unsigned mods;
    INT expected;     // -1: the box stays open
};
// Its name in the test listing, instead of its bytes.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxClose : public DialogTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(MessageBoxClose, Returns) {
    const CloseCase& c = GetParam();
    g_type = c.type;
    g_answer = -1;
    Scenario().main = [](HINSTANCE instance) {
        RunBox(instance);
        return 0;
    };
    Start();
    S().Key(c.key, c.mods);
    EXPECT_EQ(g_answer, c.expected);
    if (c.expected != -1) {
        // Closing the box must undo what opening it did to the owner: it is enabled again and gets
        // the activation back.
        EXPECT_TRUE(InProgram([] { return IsWindowEnabled(g_owner) != 0; }));
        EXPECT_EQ(S().ActiveWindow(), g_owner);
    }
}

// Escape gives IDOK in a box with just an OK button, IDCANCEL where there is a Cancel button, and
// nothing in a Yes/No box. The N key works without Alt, and MB_DEFBUTTON2 makes Enter choose No,
// the second of the three buttons.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBoxClose,
    ::testing::Values(CloseCase{"OkEscape", MB_OK, VK_ESCAPE, plat::NoMods, IDOK},
                      CloseCase{"OkAltF4", MB_OK | MB_ICONEXCLAMATION, VK_F4, plat::AltMod, IDOK},
                      CloseCase{"OkCancelEscape", MB_OKCANCEL, VK_ESCAPE, plat::NoMods, IDCANCEL},
                      CloseCase{"YesNoMnemonic", MB_YESNO | MB_ICONQUESTION, 'N', plat::NoMods, IDNO},
                      CloseCase{"YesNoEscapeDoesNothing", MB_YESNO, VK_ESCAPE, plat::NoMods, -1},
                      CloseCase{"SecondDefault", MB_YESNOCANCEL | MB_DEFBUTTON2, VK_RETURN, plat::NoMods, IDNO}),
    [](const auto& info) { return std::string(info.param.name); });
