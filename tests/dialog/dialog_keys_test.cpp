// The dialog manager's keyboard and mouse: Enter and the default button,
// Escape, Tab order, mnemonics, WM_NEXTDLGCTL, clicks.
#include <ostream>
#include "dialog_fixture.h"

using namespace dlgtest;

// One row of the Enter test. The -99 matches the value ScenarioState::result starts with, which
// the test takes to mean that Enter must not close the dialog, and an expectedDefault of 0 skips
// the look at the window dump.
struct EnterCase {
    const char* name;
    std::function<void(HWND)> setUp;    // in WM_INITDIALOG
    int tabs;                           // Tab presses before Enter
    INT expectedResult;                 // -99: the dialog stays open
    WORD expectedDefault;               // the button the dump calls default (0: none checked)
};
// Its name in the test listing, instead of its bytes.
void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

class Enter : public DialogTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(Enter, PressesTheDefaultButton) {
    const EnterCase& c = GetParam();
    // Apply is not among the ids that end the dialog by default. It is added so that whichever
    // button Enter presses shows up as the dialog's result.
    Scenario().endOn = {IDOK, IDCANCEL, kApply};
    // A null setUp is an empty std::function, which TestDialogProc tests for before calling.
    Scenario().onInit = c.setUp;
    Start();
    for (int i = 0; i < c.tabs; ++i) S().Key(VK_TAB);
    if (c.expectedDefault) {
        HWND def = Item(c.expectedDefault);
        std::string dump = S().WindowsJson();
        // The dump is searched as plain text, so the key is tried both with and without a space
        // after the colon.
        size_t at = dump.find("\"hwnd\": " + std::to_string(def));
        if (at == std::string::npos) at = dump.find("\"hwnd\":" + std::to_string(def));
        ASSERT_NE(at, std::string::npos);
        // The offset 6 is the length of "hwnd" with its quotes, so the search starts after this
        // entry's own key and finds the next window's. For the last window it gives npos, and
        // substr then takes the rest of the dump.
        size_t next = dump.find("\"hwnd\"", at + 6);
        std::string entry = dump.substr(at, next - at);
        EXPECT_TRUE(Contains(entry, "\"default\": true") || Contains(entry, "\"default\":true")) << entry;
    }
    // The handle has to be fetched before Enter, because once the dialog has ended GetDlgItem can
    // no longer find the button. The value -99 is not positive, so that case looks nothing up.
    HWND pressed = c.expectedResult > 0 ? Item(WORD(c.expectedResult)) : 0;
    S().Key(VK_RETURN);
    if (c.expectedResult == -99) {
        EXPECT_FALSE(Ended());
        for (WORD id : {WORD(IDOK), WORD(IDCANCEL), kApply})
            EXPECT_TRUE(CommandsFrom(id).empty()) << "a greyed default button does nothing";
    } else {
        ASSERT_TRUE(Ended());
        EXPECT_EQ(Scenario().result, c.expectedResult);
        // Exactly one command is expected, so a button pressed twice by one Enter also fails the
        // test.
        std::vector<Command> clicks = CommandsFrom(WORD(c.expectedResult));
        ASSERT_EQ(clicks.size(), 1u);
        EXPECT_EQ(clicks[0].code, BN_CLICKED);
        EXPECT_EQ(clicks[0].control, pressed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Enter,
    ::testing::Values(
        EnterCase{"TemplateDefault", nullptr, 0, IDOK, IDOK},
        EnterCase{"SetDefIdMovesIt", [](HWND d) { SendMessage(d, DM_SETDEFID, kApply, 0); }, 0, kApply, kApply},
        EnterCase{"GreyedDefaultDoesNothing", [](HWND d) { EnableWindow(GetDlgItem(d, IDOK), FALSE); }, 0, -99, 0},
        // Tab from the name edit to the secret edit, the check box, OK and then Cancel: a focused
        // push button takes the default look and Enter presses it.
        EnterCase{"FocusedPushButton", nullptr, 4, IDCANCEL, IDCANCEL}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, DefIdIsReadBackAndNoDefaultSendsOk) {
    Scenario().endOn = {IDOK};
    Scenario().onInit = [](HWND d) {
        // DM_GETDEFID packs the button id into the low word and the DC_HASDEFID flag into the high
        // word. With the default cleared, the whole result is 0, flag included.
        EXPECT_EQ(SendMessage(d, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
        SendMessage(d, DM_SETDEFID, 0, 0);
        EXPECT_EQ(SendMessage(d, DM_GETDEFID, 0, 0), 0);
    };
    Start();
    // With no default button left, Enter still sends IDOK. As endOn holds nothing else, only that
    // command can end the dialog.
    S().Key(VK_RETURN);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Scenario().result, IDOK);
}

TEST_F(DialogTest, EscapeSendsCancelWithNoControl) {
    Start();
    S().Type("abc");
    S().Key(VK_ESCAPE);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Scenario().result, IDCANCEL);
    std::vector<Command> cancels = CommandsFrom(IDCANCEL);
    ASSERT_EQ(cancels.size(), 1u);
    const Command& last = cancels[0];
    // BN_CLICKED is 0 as well, so the code alone could not tell this from a click on the Cancel
    // button. The zero handle does: a real click carries the button's window handle.
    EXPECT_EQ(last.control, 0);
    EXPECT_EQ(last.code, 0);
}

// Ctrl+Esc is the system's task-list key: neither the key as the user
// presses it nor an Escape key-down that reaches the dialog while Ctrl is
// held is Cancel.
TEST_F(DialogTest, EscapeWithCtrlHeldIsNotCancel) {
    Start();
    S().Key(VK_ESCAPE, plat::CtrlMod);
    EXPECT_FALSE(Ended());
    S().KeyDown(VK_CONTROL);
    // Posting puts the key-down straight into the program's queue, past the system's own handling
    // of Ctrl+Esc. It must happen between KeyDown and KeyUp, since the dialog has to find Ctrl
    // held when it handles the message.
    S().Call([] { PostMessage(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0); });
    S().KeyUp(VK_CONTROL);
    EXPECT_FALSE(Ended());
    EXPECT_TRUE(CommandsFrom(IDCANCEL).empty());
    // The same key without Ctrl does cancel, which shows that the earlier checks did not pass
    // merely because the dialog had stopped responding.
    S().Key(VK_ESCAPE);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Scenario().result, IDCANCEL);
}

TEST_F(DialogTest, TabAndShiftTabWalkTheTabStopsInTemplateOrder) {
    Scenario().onInit = [](HWND d) { EnableWindow(GetDlgItem(d, kApply), FALSE); };
    Start();
    // The list starts with the focus the dialog gives itself on opening, so five Tab presses make
    // six entries and the last one shows the wrap from Cancel back to the name edit.
    std::vector<int> forward{FocusId()};
    for (int i = 0; i < 5; ++i) {
        S().Key(VK_TAB);
        forward.push_back(FocusId());
    }
    EXPECT_EQ(forward, (std::vector<int>{kNameEdit, kSecretEdit, kCheck, IDOK, IDCANCEL, kNameEdit}))
        << "statics, the group box and the greyed Apply are skipped; the order wraps";
    // Going backwards from the first tab stop wraps to the end of the template. Apply is the last
    // button there but is greyed, so the focus lands on Cancel.
    S().Key(VK_TAB, plat::ShiftMod);
    EXPECT_EQ(FocusId(), IDCANCEL);
    S().Key(VK_TAB, plat::ShiftMod);
    EXPECT_EQ(FocusId(), IDOK);
}

TEST_F(DialogTest, TabIntoAnEditSelectsAllOfIt) {
    Start();
    S().Type("hello");
    S().Key(VK_TAB);
    // Leaving and coming back is needed because the selection is made when Tab enters the edit,
    // not while typing in it.
    S().Key(VK_TAB, plat::ShiftMod);
    EXPECT_EQ(FocusId(), kNameEdit);
    // EM_GETSEL returns the start in the low word and the end in the high word, so 0 and 5 cover
    // the five letters of "hello".
    EXPECT_EQ(InProgram([] { return SendDlgItemMessage(Scenario().dialog, kNameEdit, EM_GETSEL, 0, 0); }),
              MAKELONG(0, 5));
    S().Type("x");
    EXPECT_EQ(ItemText(kNameEdit), "x") << "typing replaces the selection";
}

TEST_F(DialogTest, MnemonicsClickButtonsAndLabelsPassTheFocusOn) {
    Scenario().endOn = {kApply};
    Start();
    S().Key('S', plat::AltMod);
    EXPECT_EQ(FocusId(), kSecretEdit) << "a label's mnemonic focuses the control after it";
    // Alt+C can only mean the check box, since the Cancel button's text has no ampersand. Unlike a
    // label's mnemonic, this one both focuses the control and clicks it.
    S().Key('C', plat::AltMod);
    EXPECT_EQ(FocusId(), kCheck);
    EXPECT_EQ(InProgram([] { return IsDlgButtonChecked(Scenario().dialog, kCheck); }), 1u);
    ASSERT_EQ(CommandsFrom(kCheck).size(), 1u);
    EXPECT_EQ(CommandsFrom(kCheck)[0].code, BN_CLICKED);
    S().Key('A', plat::AltMod);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Scenario().result, kApply);
}

TEST_F(DialogTest, NextDlgCtlByHandleAndByDirection) {
    Start();
    HWND cancel = Item(IDCANCEL);
    // A nonzero lParam makes wParam the handle of the control to focus. With lParam 0, wParam is a
    // direction: 0 goes to the next tab stop and nonzero to the previous one, so the focus goes
    // from Cancel to Apply and back.
    S().Call([&] { SendMessage(Scenario().dialog, WM_NEXTDLGCTL, cancel, 1); });
    EXPECT_EQ(FocusId(), IDCANCEL);
    S().Call([] { SendMessage(Scenario().dialog, WM_NEXTDLGCTL, 0, 0); });
    EXPECT_EQ(FocusId(), kApply);
    S().Call([] { SendMessage(Scenario().dialog, WM_NEXTDLGCTL, 1, 0); });
    EXPECT_EQ(FocusId(), IDCANCEL);
}

TEST_F(DialogTest, MouseClickPressesOnlyWhenReleasedInside) {
    Scenario().endOn = {kApply};
    Start();
    ASSERT_TRUE(S().At(kApply));
    // Pressing already moves the focus to the button, but the command is sent on release, and only
    // if the pointer is still over the button.
    S().Press(plat::Button::Left);
    EXPECT_EQ(FocusId(), kApply);
    S().Move(5, 5);    // off the button
    S().Release(plat::Button::Left);
    EXPECT_FALSE(Ended());
    EXPECT_TRUE(CommandsFrom(kApply).empty());
    ASSERT_TRUE(S().At(kApply));
    S().Click(plat::Button::Left);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Scenario().result, kApply);
}

TEST_F(DialogTest, SpaceClicksTheFocusedButtonAndCheckBoxesToggle) {
    Start();
    S().Key(VK_TAB);
    S().Key(VK_TAB);
    EXPECT_EQ(FocusId(), kCheck);
    S().Key(VK_SPACE);
    EXPECT_EQ(InProgram([] { return IsDlgButtonChecked(Scenario().dialog, kCheck); }), 1u);
    S().Key(VK_SPACE);
    EXPECT_EQ(InProgram([] { return IsDlgButtonChecked(Scenario().dialog, kCheck); }), 0u);
    // A disabled control takes no input at all.
    S().Call([] { EnableWindow(GetDlgItem(Scenario().dialog, kCheck), FALSE); });
    ASSERT_TRUE(S().At(kCheck));
    S().Click(plat::Button::Left);
    // The box was unchecked before the click, so a click that got through would have made this 1.
    EXPECT_EQ(InProgram([] { return IsDlgButtonChecked(Scenario().dialog, kCheck); }), 0u);
}

TEST_F(DialogTest, ArrowsMoveWithinTheGroupAndCheckAutomaticRadioButtons) {
    // The template is named RADIOS in the script, so this also relies on resource names matching
    // regardless of case.
    Scenario().main = [](HINSTANCE instance) { return RunTestDialog(instance, 0, "Radios"); };
    Start();
    EXPECT_EQ(FocusId(), 20);
    // Reads the three check marks in template order, so {0, 1, 0} means that only Green is
    // checked.
    auto checked = [&] {
        return InProgram([] {
            std::vector<UINT> marks;
            for (INT id : {20, 21, 22}) marks.push_back(IsDlgButtonChecked(Scenario().dialog, id));
            return marks;
        });
    };
    S().Key(VK_DOWN);
    EXPECT_EQ(FocusId(), 21);
    EXPECT_EQ(checked(), (std::vector<UINT>{0, 1, 0}));
    S().Key(VK_DOWN);
    // From Green, the two presses go to Blue and then back to Red. The group ends before OK
    // because OK carries WS_GROUP itself.
    S().Key(VK_DOWN);    // wraps inside the group, never reaching OK
    EXPECT_EQ(FocusId(), 20);
    EXPECT_EQ(checked(), (std::vector<UINT>{1, 0, 0}));
    S().Key(VK_UP);
    EXPECT_EQ(FocusId(), 22);
    EXPECT_EQ(checked(), (std::vector<UINT>{0, 0, 1}));
    S().Key(VK_TAB);
    EXPECT_EQ(FocusId(), IDOK);
}

TEST_F(DialogTest, DrivenByAHeadlessScript) {
    Scenario().endOn = {kApply};
    Start();
    std::string error;
    // The script clicks control 15, which is kApply. That id ends the dialog, is returned by
    // RunTestDialog and TestEntry, and so comes out as the script's status.
    int status = plat::RunScript(S(), "type Ann\nkey Tab\ntype pw\nat 15\nclick left\n", error);
    EXPECT_EQ(status, kApply) << error;
    EXPECT_EQ(Scenario().result, kApply);
}
