// The change-password dialog, opened from the options dialog's
// "Set Password..." button.
#include "program_test.h"

using namespace progtest;
using plat::Button;
using plat::kernel::Fault;
using plat::Session;

namespace {

using progtest::operator<<;

// An empty password leaves out the whole [ScreenSaver] section, so StoredValue then reads
// "<absent>". PWProtected is 1 either way.
std::string IniWith(const std::string& password) {
    std::string ini = "[Screen Saver.Tessaly]\nPWProtected=1\n";
    if (!password.empty()) ini += "[ScreenSaver]\nPassword=" + Scrambled(password) + "\n";
    return ini;
}

// Starts configure mode and opens the change-password dialog.
HWND OpenChangePassword(Session& s) {
    // The INI must be written before this call, because the program starts here.
    s.Start();
    EXPECT_TRUE(s.At(ID_SET_PASSWORD));
    s.Click(Button::Left);
    HWND dlg = s.ActiveWindow();
    EXPECT_EQ(TextOf(s, dlg), "Change Password");
    return dlg;
}

// The raw text of the entry: "<absent>" when there is none, "" when a password was cleared. The
// tests depend on telling these two apart.
std::string StoredValue(Session& s) { return SavedValue(s, "ScreenSaver", "Password"); }

// OK and the default button change together: while New is empty, OK is disabled and Cancel is the
// default, so that Enter can't store an empty first password.
TEST(ChangePassword, WithNoneStoredOnlyNewIsOpenAndOkWaitsForIt) {
    Session s(SaverImage(), Options("/c"));
    WriteIni(s, IniWith(""));
    HWND dlg = OpenChangePassword(s);
    EXPECT_FALSE(Enabled(s, dlg, ID_OLD_EDIT));
    EXPECT_FALSE(Enabled(s, dlg, ID_OLD_LABEL));
    EXPECT_TRUE(Enabled(s, dlg, ID_NEW_EDIT));
    EXPECT_TRUE(Enabled(s, dlg, ID_RETYPE_EDIT));
    EXPECT_FALSE(Enabled(s, dlg, IDOK));
    EXPECT_EQ(DefaultId(s, dlg), IDCANCEL);
    EXPECT_EQ(s.FocusWindow(), Item(s, dlg, ID_NEW_EDIT));

    s.Type("a");
    EXPECT_TRUE(Enabled(s, dlg, IDOK));
    EXPECT_EQ(DefaultId(s, dlg), IDOK);
    // Emptying New again must undo both changes, not just the first keystroke set them.
    s.Key(VK_BACK);
    EXPECT_FALSE(Enabled(s, dlg, IDOK));
    EXPECT_EQ(DefaultId(s, dlg), IDCANCEL);

    // Enter with nothing typed is Cancel: nothing is written.
    s.Key(VK_RETURN);
    EXPECT_EQ(TextOf(s, s.ActiveWindow()), "Tessaly Screen Saver Options");
    EXPECT_EQ(StoredValue(s), "<absent>");
}

// OK starts enabled here although New is empty, unlike with no password stored, because an empty
// new password is a valid choice that clears the old one.
TEST(ChangePassword, WithOneStoredTheOldPasswordOpensTheNewFields) {
    Session s(SaverImage(), Options("/c"));
    WriteIni(s, IniWith("old"));
    HWND dlg = OpenChangePassword(s);
    for (int id : {ID_NEW_EDIT, ID_NEW_LABEL, ID_RETYPE_EDIT, ID_RETYPE_LABEL}) EXPECT_FALSE(Enabled(s, dlg, id)) << id;
    EXPECT_TRUE(Enabled(s, dlg, ID_OLD_EDIT));
    EXPECT_TRUE(Enabled(s, dlg, IDOK));
    EXPECT_EQ(DefaultId(s, dlg), IDOK);
    EXPECT_EQ(s.FocusWindow(), Item(s, dlg, ID_OLD_EDIT));

    // One letter of "old" is enough: the new fields open on any text in Old, and whether it is
    // right is checked only at OK.
    s.Type("o");
    for (int id : {ID_NEW_EDIT, ID_NEW_LABEL, ID_RETYPE_EDIT, ID_RETYPE_LABEL}) EXPECT_TRUE(Enabled(s, dlg, id)) << id;
    s.Key(VK_BACK);
    for (int id : {ID_NEW_EDIT, ID_NEW_LABEL, ID_RETYPE_EDIT, ID_RETYPE_LABEL}) EXPECT_FALSE(Enabled(s, dlg, id)) << id;
    EXPECT_TRUE(Enabled(s, dlg, IDOK));
}

// Types into the three fields by Tab and presses Enter.
void Fill(Session& s, const std::string& oldText, const std::string& newText, const std::string& retype,
          bool withOld = true) {
    // Typing starts wherever the focus is, so the dialog must be freshly opened. With none stored
    // the focus is already on New, and withOld must be false or the Tab would put newText into
    // Retype. With one stored, oldText must not be empty: its first letter enables New, which the
    // Tab then reaches.
    if (withOld) {
        s.Type(oldText);
        s.Key(VK_TAB);
    }
    s.Type(newText);
    s.Key(VK_TAB);
    s.Type(retype);
    s.Key(VK_RETURN);
}

TEST(ChangePassword, AWrongOldPasswordEmptiesAllThreeAndWritesNothing) {
    Session s(SaverImage(), Options("/c"));
    WriteIni(s, IniWith("old"));
    HWND dlg = OpenChangePassword(s);
    // New and Retype agree, so the wrong last letter of "olt" is the only reason to refuse.
    Fill(s, "olt", "new", "new");
    HWND box = s.ActiveWindow();
    ASSERT_NE(box, dlg);
    EXPECT_EQ(TextOf(s, box), "Change Password");
    s.Key(VK_RETURN);    // the message box
    EXPECT_EQ(s.ActiveWindow(), dlg);
    for (int id : {ID_OLD_EDIT, ID_NEW_EDIT, ID_RETYPE_EDIT}) EXPECT_EQ(ItemText(s, dlg, id), "") << id;
    EXPECT_EQ(s.FocusWindow(), Item(s, dlg, ID_OLD_EDIT));
    EXPECT_EQ(StoredValue(s), Scrambled("old"));
}

TEST(ChangePassword, AMismatchEmptiesNewAndRetypeOnly) {
    Session s(SaverImage(), Options("/c"));
    WriteIni(s, IniWith("old"));
    HWND dlg = OpenChangePassword(s);
    // "OLD" passes for the stored "old", since case is ignored; the refusal comes from the two new
    // texts. Old keeps its text, so only the new password has to be typed again.
    Fill(s, "OLD", "first", "second");
    ASSERT_NE(s.ActiveWindow(), dlg);
    s.Key(VK_RETURN);
    EXPECT_EQ(ItemText(s, dlg, ID_OLD_EDIT), "OLD");
    EXPECT_EQ(ItemText(s, dlg, ID_NEW_EDIT), "");
    EXPECT_EQ(ItemText(s, dlg, ID_RETYPE_EDIT), "");
    EXPECT_EQ(s.FocusWindow(), Item(s, dlg, ID_NEW_EDIT));
    EXPECT_EQ(StoredValue(s), Scrambled("old"));
}

// expected is the value as it stands in the INI, already scrambled. An empty stored means that no
// password exists and the Old field is skipped.
struct NewPasswordCase {
    const char* name;
    std::string stored, newText, retype, expected;
};

class NewPassword : public ::testing::TestWithParam<NewPasswordCase> {};

TEST_P(NewPassword, IsStoredScrambled) {
    const NewPasswordCase& c = GetParam();
    Session s(SaverImage(), Options("/c"));
    WriteIni(s, IniWith(c.stored));
    OpenChangePassword(s);
    Fill(s, c.stored, c.newText, c.retype, !c.stored.empty());
    // Back in the options dialog, with the focus on OK.
    HWND options = s.ActiveWindow();
    EXPECT_EQ(TextOf(s, options), "Tessaly Screen Saver Options");
    EXPECT_EQ(s.FocusWindow(), Item(s, options, IDOK));
    EXPECT_EQ(StoredValue(s), c.expected);
}

// First expects a literal, so the scrambling is also checked without the Scrambled helper. Changed
// and CaseOnlyDifference both type "Secret" into New, yet expect the scrambled "secret" and
// "SECRET": both can pass only if case is dropped. Cleared leaves an empty entry, not an absent
// one. In TwentyAtMost both fields cut 25 letters to 20, so they still match.
INSTANTIATE_TEST_SUITE_P(
    Table, NewPassword,
    ::testing::Values(NewPasswordCase{"First", "", "abc", "abc", "kiC"},
                      NewPasswordCase{"Changed", "old", "Secret", "Secret", Scrambled("secret")},
                      NewPasswordCase{"CaseOnlyDifference", "old", "Secret", "sECRET", Scrambled("SECRET")},
                      NewPasswordCase{"Cleared", "old", "", "", ""},
                      NewPasswordCase{"TwentyAtMost", "", std::string(25, 'w'), std::string(25, 'w'),
                                      Scrambled(std::string(20, 'w'))}),
    [](const auto& info) { return std::string(info.param.name); });

// What is typed into the old and new fields is a password in the clear:
// the dialog looks at each edit's text as it changes, and none of it stays
// in the program's buffers, whether the dialog goes on or is cancelled.
TEST(ChangePassword, TypedPasswordsLeaveNothingOfThemselvesBehind) {
    Session s(SaverImage(), Options("/c"));
    WriteIni(s, IniWith("Oldsecret"));
    OpenChangePassword(s);
    s.Type("Oldsecret");
    s.Key(VK_TAB);
    s.Type("Newsecret");
    EXPECT_FALSE(InStaticData("ldsecret"));
    EXPECT_FALSE(InStaticData("ewsecret"));
    s.Key(VK_ESCAPE);
    EXPECT_FALSE(InStaticData("ewsecret"));
}

TEST(ChangePassword, CancelWritesNothingAndGivesTheFocusToOk) {
    Session s(SaverImage(), Options("/c"));
    WriteIni(s, IniWith("old"));
    OpenChangePassword(s);
    // Even the right old password has no effect once the dialog is cancelled.
    s.Type("old");
    s.Key(VK_ESCAPE);
    HWND options = s.ActiveWindow();
    EXPECT_EQ(s.FocusWindow(), Item(s, options, IDOK));
    EXPECT_EQ(StoredValue(s), Scrambled("old"));
}

// A write that fails must not look like a changed password.
TEST(ChangePassword, AFailedWriteIsSaidAndKeepsTheDialogOpen) {
    Session s(SaverImage(), Options("/c"));
    WriteIni(s, IniWith(""));
    HWND dlg = OpenChangePassword(s);
    s.Call([] { plat::kernel::ArmFault(Fault::ProfileWrite, plat::kernel::FaultPlan{}); });
    Fill(s, "", "new", "new", false);
    HWND box = s.ActiveWindow();
    ASSERT_NE(box, dlg);
    EXPECT_EQ(TextOf(s, box), "Change Password");
    s.Key(VK_RETURN);
    EXPECT_EQ(s.ActiveWindow(), dlg);
    EXPECT_EQ(StoredValue(s), "<absent>");
    // The next try writes it.
    s.Key(VK_RETURN);
    EXPECT_EQ(TextOf(s, s.ActiveWindow()), "Tessaly Screen Saver Options");
    EXPECT_EQ(StoredValue(s), Scrambled("new"));
}

// F1 (also with Shift or Ctrl) starts help at topic 9000 of the shipped
// help file; OK or Cancel asks it to quit.  Alt+F1 and the release are
// passed on.
TEST(ChangePassword, F1StartsHelpAndTheEndQuitsIt) {
    Session s(SaverImage(), Options("/c"));
    WriteIni(s, IniWith(""));
    WriteHelpFile(s, ShippedHelpFile());
    HWND dlg = OpenChangePassword(s);
    int before = plat::kernel::FaultUses(Fault::WinHelp);
    s.Key(VK_F1);
    EXPECT_NE(HelpStarted, 0);
    EXPECT_EQ(plat::kernel::FaultUses(Fault::WinHelp), before + 1);
    s.Key(VK_F1, plat::ShiftMod);
    s.Key(VK_F1, plat::CtrlMod);
    EXPECT_EQ(plat::kernel::FaultUses(Fault::WinHelp), before + 3);
    s.Key(VK_F1, plat::AltMod);
    EXPECT_EQ(plat::kernel::FaultUses(Fault::WinHelp), before + 3);
    // Auto-repeat: each key-down posts once more.
    s.KeyDown(VK_F1);
    s.KeyDown(VK_F1);
    s.KeyUp(VK_F1);
    EXPECT_EQ(plat::kernel::FaultUses(Fault::WinHelp), before + 5);
    // The help command asks for help as well.
    s.Call([&] { SendMessage(dlg, WM_COMMAND, ID_HELP_COMMAND, 0); });
    EXPECT_EQ(plat::kernel::FaultUses(Fault::WinHelp), before + 6);

    const std::string helpTitle = "Help - The screen saver's password";
    EXPECT_NE(s.WindowsJson().find(helpTitle), std::string::npos) << s.WindowsJson();
    s.Key(VK_ESCAPE);
    EXPECT_EQ(s.WindowsJson().find(helpTitle), std::string::npos);    // asked to quit
    EXPECT_EQ(TextOf(s, s.ActiveWindow()), "Tessaly Screen Saver Options");
}

// Help that can't start (the engine fails, the help file is missing, cut
// short or damaged) is said in a box without caption, and no help window
// opens.
TEST(ChangePassword, HelpThatCannotStartIsSaidInABoxWithoutCaption) {
    const std::string shipped = ShippedHelpFile();
    const struct {
        const char* what;
        bool engineFails;
        std::string file;     // "-": none
    } cases[] = {
        {"the engine fails", true, shipped},
        {"no help file", false, "-"},
        {"the file cut short", false, shipped.substr(0, shipped.size() / 2)},
        {"a damaged file", false, "Help me\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s(SaverImage(), Options("/c"));
        WriteIni(s, IniWith(""));
        if (c.file != "-") WriteHelpFile(s, c.file);
        HWND dlg = OpenChangePassword(s);
        if (c.engineFails) s.Call([] { plat::kernel::ArmFault(Fault::WinHelp, plat::kernel::FaultPlan{}); });
        s.Key(VK_F1);
        HWND box = s.ActiveWindow();
        ASSERT_NE(box, dlg);
        EXPECT_EQ(TextOf(s, box), "");
        EXPECT_EQ(HelpStarted, 0);
        const std::string dump = s.WindowsJson();
        EXPECT_NE(dump.find("Not enough memory to start Help."), std::string::npos);
        EXPECT_EQ(dump.find("\"Help - "), std::string::npos) << "no help window";
        s.Key(VK_RETURN);
        EXPECT_EQ(s.ActiveWindow(), dlg);
    }
}

}  // namespace
