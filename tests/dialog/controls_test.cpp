// The controls: edits (password, limit, editing keys, notifications),
// check boxes, icons, and the numbers of dialog items.
#include "dialog_fixture.h"
#include "platform/src/gdi/system_objects.h"

using namespace dlgtest;

namespace {
// Reduces one control's recorded commands to their notification codes, kept in the order
// CommandsFrom gives them, so that a test can compare a whole sequence or count one code.
std::vector<WORD> CodesFrom(WORD id) {
    std::vector<WORD> codes;
    for (const Command& c : CommandsFrom(id)) codes.push_back(c.code);
    return codes;
}
}  // namespace

TEST_F(DialogTest, PasswordEditTakesAtMostItsLimitAndShowsStars) {
    Scenario().onInit = [](HWND d) {
        // Posted, as the program's prompts do: it arrives through the modal loop.
        PostMessage(GetDlgItem(d, kSecretEdit), EM_LIMITTEXT, 5, 0);
        SetFocus(GetDlgItem(d, kSecretEdit));
    };
    // FALSE tells the dialog to keep the focus that onInit has set. With TRUE the first tab stop,
    // the name edit, would take it and the typing below would miss the password edit.
    Scenario().initResult = FALSE;
    Start();
    // Eight keys against a limit of 5: "abcde" goes in with five EN_CHANGE, and f, g and h are
    // refused with one EN_MAXTEXT apiece.
    S().Type("abcdefgh");
    EXPECT_EQ(ItemText(kSecretEdit), "abcde");
    std::vector<WORD> codes = CodesFrom(kSecretEdit);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), WORD(EN_CHANGE)), 5);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), WORD(EN_MAXTEXT)), 3);
    std::string dump = S().WindowsJson();
    EXPECT_TRUE(Contains(dump, "\"*****\"")) << dump;
    EXPECT_FALSE(Contains(dump, "abc")) << "the dump never holds a typed password";
    // What shows on the screen is stars too: the same pixels as a plain edit showing "*****".
    S().Key(VK_TAB, plat::ShiftMod);
    // Shift+Tab has moved the focus back to the name edit, where real stars are typed as the
    // picture to compare with.
    S().Type("*****");
    S().Key(VK_TAB);    // both edits now unfocused, both hold five stars
    S().Key(VK_TAB);
    RECT name{}, secret{};
    // Both rectangles are in screen coordinates, which is what the pixel reads from the screen
    // surface below need.
    S().Call([&] {
        GetWindowRect(GetDlgItem(Scenario().dialog, kNameEdit), &name);
        GetWindowRect(GetDlgItem(Scenario().dialog, kSecretEdit), &secret);
    });
    const plat::Surface& screen = S().Screen();
    // same counts the pixels that agree between the two edits; inked counts those of the name edit
    // that are not white. Without inked, two blank edits would pass as equal.
    int same = 0, inked = 0;
    for (int y = 0; y < name.bottom - name.top; ++y) {
        for (int x = 0; x < name.right - name.left; ++x) {
            uint32_t a = screen.at(name.left + x, name.top + y), b = screen.at(secret.left + x, secret.top + y);
            same += a == b;
            inked += a != 0xFFFFFF;
        }
    }
    // The loops run over the name edit's size, so this asks for agreement on its full area,
    // borders included.
    EXPECT_EQ(same, (name.right - name.left) * (name.bottom - name.top));
    EXPECT_GT(inked, 20);
}

TEST_F(DialogTest, EditingKeysAndTheLimitDefault) {
    Start();
    S().Type("hello");
    S().Key(VK_HOME);
    S().Key(VK_DELETE);        // "ello"
    S().Key(VK_END);
    S().Key(VK_BACK);          // "ell"
    S().Key(VK_LEFT);
    S().Type("X");             // "elXl"
    EXPECT_EQ(ItemText(kNameEdit), "elXl");
    // From the start of "elXl", two Shift+Right select "el". EM_GETSEL returns the start in the
    // low word and the end in the high word, hence 0 and 2.
    S().Key(VK_HOME);
    S().Key(VK_RIGHT, plat::ShiftMod);
    S().Key(VK_RIGHT, plat::ShiftMod);
    EXPECT_EQ(InProgram([] { return SendDlgItemMessage(Scenario().dialog, kNameEdit, EM_GETSEL, 0, 0); }),
              MAKELONG(0, 2));
    S().Key(VK_BACK);          // removes the selection
    EXPECT_EQ(ItemText(kNameEdit), "Xl");
    // EM_SETSEL, and a limit of 0 meaning the largest one.
    S().Call([] {
        HWND e = GetDlgItem(Scenario().dialog, kNameEdit);
        // The range travels packed in lParam, start low and end high: 1 to 2 selects the "l" of
        // "Xl".
        SendMessage(e, EM_SETSEL, 0, MAKELONG(1, 2));
        EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(1, 2));
        // Were 0 taken literally, the edit would refuse the typing that follows.
        SendMessage(e, EM_LIMITTEXT, 0, 0);
    });
    // The first key replaces the selected "l" and the second goes in after it: "Xl", "Xy", "Xyz".
    S().Type("yz");
    EXPECT_EQ(ItemText(kNameEdit), "Xyz");
}

TEST_F(DialogTest, EditNotificationsCarryIdHandleAndCode) {
    Start();
    S().Type("a");
    S().Key(VK_TAB);
    HWND edit = Item(kNameEdit);
    std::vector<WORD> codes = CodesFrom(kNameEdit);
    // The focus arrives when the dialog starts, the key gives EN_UPDATE before EN_CHANGE, and Tab
    // takes the focus away. The order is part of the check.
    EXPECT_EQ(codes, (std::vector<WORD>{EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_KILLFOCUS}));
    for (const Command& c : CommandsFrom(kNameEdit)) EXPECT_EQ(c.control, edit);
    // Setting the text is a change the parent hears of too; GetDlgItemText cuts to the buffer.
    Scenario().commands.clear();
    S().Call([] { SetDlgItemText(Scenario().dialog, kNameEdit, "longer text"); });
    EXPECT_EQ(CodesFrom(kNameEdit), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    S().Call([] {
        // Five bytes hold four characters and the terminator; the returned 4 leaves the terminator
        // out.
        char small[5];
        EXPECT_EQ(GetDlgItemText(Scenario().dialog, kNameEdit, small, sizeof small), 4);
        EXPECT_STREQ(small, "long");
    });
}

TEST_F(DialogTest, DisabledEditIgnoresTyping) {
    // The edit is disabled during WM_INITDIALOG, before the dialog picks its first focus, so the
    // choice must pass over it.
    Scenario().onInit = [](HWND d) { EnableWindow(GetDlgItem(d, kNameEdit), FALSE); };
    Start();
    EXPECT_EQ(FocusId(), kSecretEdit) << "the first tab stop that can take the focus";
    // Asking for the focus directly must not open a disabled edit to typing either.
    S().Call([] { SetFocus(GetDlgItem(Scenario().dialog, kNameEdit)); });
    S().Type("abc");
    EXPECT_EQ(ItemText(kNameEdit), "");
}

TEST_F(DialogTest, CheckMarksOfPlainAndAutomaticBoxes) {
    // Static, so that the lambdas below can use it without capturing it.
    static HWND plain = 0;
    Scenario().onInit = [](HWND d) {
        // BS_CHECKBOX, unlike BS_AUTOCHECKBOX, leaves the mark to the parent. For a child window
        // the menu argument carries the control id, here 30.
        plain = CreateWindow("BUTTON", "&Plain", WS_CHILD | WS_VISIBLE | BS_CHECKBOX | WS_TABSTOP, 8, 160, 100, 20,
                             d, HMENU(30), Scenario().instance, nullptr);
    };
    Start();
    ASSERT_NE(plain, 0);
    // Alt+P reaches the box through the "&P" in its caption. The parent gets BN_CLICKED and does
    // nothing with it, so the mark stays off.
    S().Key('P', plat::AltMod);    // a plain box only reports the click
    EXPECT_EQ(InProgram([] { return IsDlgButtonChecked(Scenario().dialog, 30); }), 0u);
    ASSERT_EQ(CodesFrom(30), (std::vector<WORD>{BN_CLICKED}));
    struct Case { UINT set; UINT expected; };
    // A two-state box takes any nonzero value as checked: 5 and 2 both read back as 1. The 0 comes
    // after a 1, so that clearing a set mark is tested too.
    for (Case c : {Case{1, 1}, Case{0, 0}, Case{5, 1}, Case{2, 1}}) {
        S().Call([&] { CheckDlgButton(Scenario().dialog, 30, c.set); });
        EXPECT_EQ(InProgram([] { return IsDlgButtonChecked(Scenario().dialog, 30); }), c.expected) << c.set;
    }
    std::string dump = S().WindowsJson();
    // The last value set was 2, so the box is still checked. Either spacing after the colon is
    // accepted.
    EXPECT_TRUE(Contains(dump, "\"checked\": 1") || Contains(dump, "\"checked\":1")) << dump;
}

TEST_F(DialogTest, IconControlTakesTheSizeOfItsIcon) {
    Start();
    // The module has no icon 100: the control starts empty; a system icon sizes it.
    EXPECT_EQ(InProgram([] { return LoadIcon(Scenario().instance, MAKEINTRESOURCE(100)); }), 0);
    EXPECT_EQ(InProgram([] { return SendDlgItemMessage(Scenario().dialog, kIcon, STM_GETICON, 0, 0); }), 0);
    HICON hand = InProgram([] { return LoadIcon(0, IDI_HAND); });
    ASSERT_NE(hand, 0);
    // Different handles show that the system icons are told apart, not answered with one shared
    // icon.
    EXPECT_NE(hand, InProgram([] { return LoadIcon(0, IDI_EXCLAMATION); }));
    S().Call([&] { SendDlgItemMessage(Scenario().dialog, kIcon, STM_SETICON, hand, 0); });
    RECT r{};
    S().Call([&] { GetWindowRect(GetDlgItem(Scenario().dialog, kIcon), &r); });
    EXPECT_EQ(r.right - r.left, 32);
    EXPECT_EQ(r.bottom - r.top, 32);
    EXPECT_EQ(InProgram([] { return SendDlgItemMessage(Scenario().dialog, kIcon, STM_GETICON, 0, 0); }), hand);
    // Drawn: red shows in the middle of it.
    uint32_t centre = S().Screen().at(r.left + 8, r.top + 16);
    // Red is in bits 16 to 23 of the pixel. The sample lies 8 pixels in and halfway down the
    // 32-pixel icon.
    EXPECT_GT((centre >> 16) & 0xFF, 0x80u) << std::hex << centre;
}

TEST_F(DialogTest, DialogItemNumbers) {
    Start();
    S().Call([] {
        HWND d = Scenario().dialog;
        struct Case { const char* text; BOOL isSigned; UINT value; BOOL ok; };
        // Blanks around the number are allowed, trailing letters are not. A signed -12 comes back
        // as its 16-bit pattern, 65524, and 65536 is one more than 16 bits hold. A failure gives
        // the value 0, so the flag is what tells it from a real zero.
        for (Case c : {Case{"42", FALSE, 42, TRUE}, Case{" 7 ", FALSE, 7, TRUE}, Case{"-12", TRUE, UINT(-12) & 0xFFFF, TRUE},
                       Case{"-12", FALSE, 0, FALSE}, Case{"65536", FALSE, 0, FALSE}, Case{"12ab", FALSE, 0, FALSE},
                       Case{"", FALSE, 0, FALSE}}) {
            SetDlgItemText(d, kNameEdit, c.text);
            // 2 is neither TRUE nor FALSE, so a call that leaves the flag unwritten fails the
            // comparison.
            BOOL ok = 2;
            UINT v = GetDlgItemInt(d, kNameEdit, &ok, c.isSigned);
            EXPECT_EQ(ok, c.ok) << c.text;
            EXPECT_EQ(v, c.value) << c.text;
        }
        SetDlgItemInt(d, kNameEdit, UINT(-5), TRUE);
        char text[16];
        GetDlgItemText(d, kNameEdit, text, sizeof text);
        EXPECT_STREQ(text, "-5");
        EXPECT_EQ(GetDlgCtrlID(GetDlgItem(d, kApply)), kApply);
        EXPECT_EQ(GetDlgItem(d, 999), 0);
        // Four horizontal units make one base width and eight vertical units one base height, so
        // left 4 and top 8 must give exactly the font's base units, with no rounding.
        RECT r{4, 8, 8, 16};
        MapDialogRect(d, &r);
        SIZE bu = plat::gdi::FontBaseUnits(plat::gdi::FontFor("MS Sans Serif", 8));
        EXPECT_EQ(r.left, bu.cx);
        EXPECT_EQ(r.top, bu.cy);
    });
}
