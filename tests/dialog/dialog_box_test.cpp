// Dialog boxes from templates: creation, the focus after WM_INITDIALOG,
// the owner while a dialog runs, placement in dialog units, and the ends
// of the modal loop.
#include <ostream>
#include "dialog_fixture.h"
#include "platform/src/gdi/system_objects.h"

using namespace dlgtest;

// One way for WM_INITDIALOG to settle the focus: a TRUE result hands the choice to the dialog,
// FALSE keeps what the procedure did. A procFocus of 0 means that the procedure sets none.
struct InitFocusCase {
    const char* name;
    BOOL initResult;
    WORD procFocus;        // where the procedure itself puts the focus
    int expectedFocus;     // control id, 0 for none of the controls
};
// Its name in the test listing, instead of its bytes.
void PrintTo(const InitFocusCase& c, std::ostream* os) { *os << c.name; }

// Joins the dialog fixture with a parameter, so that each case runs as a test of its own with a
// fresh fixture object.
class InitFocus : public DialogTest, public ::testing::WithParamInterface<InitFocusCase> {};

TEST_P(InitFocus, FollowsTheProcedureResult) {
    const InitFocusCase& c = GetParam();
    Scenario().initResult = c.initResult;
    // Both settings must be in place before Start, because WM_INITDIALOG is handled while the
    // dialog is being created.
    Scenario().initFocusId = c.procFocus;
    Start();
    EXPECT_FALSE(Scenario().visibleAtInit) << "a dialog without WS_VISIBLE is hidden during WM_INITDIALOG";
    EXPECT_EQ(Scenario().initWParam, Item(kNameEdit)) << "wParam names the first tab stop";
    EXPECT_TRUE(InProgram([] { return IsWindowVisible(Scenario().dialog); })) << "the dialog box shows itself";
    EXPECT_EQ(S().ActiveWindow(), Scenario().dialog);
    EXPECT_EQ(FocusId(), c.expectedFocus);
}

// The first and third cases expect the same control by different ways: in the first the dialog
// sets the focus because of TRUE, in the third nothing does until the activation.
INSTANTIATE_TEST_SUITE_P(Cases, InitFocus,
                         ::testing::Values(InitFocusCase{"TrueGivesFirstTabStop", TRUE, 0, kNameEdit},
                                           InitFocusCase{"FalseKeepsProcedureFocus", FALSE, kSecretEdit, kSecretEdit},
                                           InitFocusCase{"FalseWithoutFocusFallsToFirstOnActivation", FALSE, 0, kNameEdit}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, OwnerIsDisabledWhileTheDialogRunsAndActiveAfterwards) {
    // Static, so that the lambdas that run in the program can reach it without a capture.
    static HWND owner = 0;
    static bool ownerEnabledDuring = true;
    Scenario().main = [](HINSTANCE instance) {
        owner = MakeOwner(instance);
        INT r = RunTestDialog(instance, owner);
        return r;
    };
    Start();
    ownerEnabledDuring = InProgram([] { return IsWindowEnabled(owner) != 0; });
    EXPECT_FALSE(ownerEnabledDuring);
    // Placed in dialog units from the owner's client origin.
    RECT dialogClient{};
    POINT dialogOrigin{0, 0}, ownerOrigin{0, 0};
    SIZE units{};
    S().Call([&] {
        GetClientRect(Scenario().dialog, &dialogClient);
        ClientToScreen(Scenario().dialog, &dialogOrigin);
        ClientToScreen(owner, &ownerOrigin);
        units = plat::gdi::FontBaseUnits(plat::gdi::FontFor("MS Sans Serif", 8));
    });
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height. Adding half the divisor rounds to the nearest pixel: with a base width of 7, 10
    // units are 17.5 pixels and (70 + 2) / 4 gives 18, where plain division gives 17.
    EXPECT_EQ(dialogClient.right, (160 * units.cx + 2) / 4);
    EXPECT_EQ(dialogClient.bottom, (100 * units.cy + 4) / 8);
    // Measured from client origin to client origin, so the owner's caption and borders are not
    // part of the distance.
    EXPECT_EQ(dialogOrigin.x - ownerOrigin.x, (10 * units.cx + 2) / 4);
    EXPECT_EQ(dialogOrigin.y - ownerOrigin.y, (10 * units.cy + 4) / 8);
    // A control's rectangle converts the same way.
    RECT apply{};
    S().Call([&] {
        GetWindowRect(GetDlgItem(Scenario().dialog, kApply), &apply);
        apply.left -= dialogOrigin.x;
        apply.top -= dialogOrigin.y;
    });
    EXPECT_EQ(apply.left, (110 * units.cx + 2) / 4);
    EXPECT_EQ(apply.top, (76 * units.cy + 4) / 8);

    // Escape arrives as IDCANCEL. The owner has to be enabled again before the dialog goes away,
    // since a disabled window is not given the activation that is checked below.
    S().Key(VK_ESCAPE);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Scenario().result, IDCANCEL);
    EXPECT_TRUE(InProgram([] { return IsWindowEnabled(owner) != 0; }));
    EXPECT_EQ(S().ActiveWindow(), owner);
    EXPECT_FALSE(InProgram([] { return IsWindow(Scenario().dialog) != 0; })) << "the ended dialog is destroyed";
}

TEST_F(DialogTest, MissingTemplateOrInjectedFailureReturnsMinusOne) {
    // They start at 0, so a -1 found later must have come from the calls.
    static INT missing = 0, faulted = 0, byName = 0;
    Scenario().endOn = {IDOK};
    Scenario().main = [](HINSTANCE instance) {
        missing = RunTestDialog(instance, 0, MAKEINTRESOURCE(4242));
        // The fault has to hit the next dialog box and then be spent, because the third run in
        // this same function must succeed.
        plat::kernel::ArmFault(plat::kernel::Fault::DialogBox, plat::kernel::FaultPlan{});
        faulted = RunTestDialog(instance, 0);
        // Names match whatever their case; this one ends on Enter.
        byName = RunTestDialog(instance, 0, "smallONE");
        return 0;
    };
    Start();
    // The two failing calls return without entering a modal loop, so both results are known while
    // the third dialog is still waiting for its Enter.
    EXPECT_EQ(missing, -1);
    EXPECT_EQ(faulted, -1);
    S().Key(VK_RETURN);
    EXPECT_EQ(byName, IDOK);
    EXPECT_TRUE(S().Exited());
}

TEST_F(DialogTest, OtherWindowsKeepReceivingMessagesDuringTheModalLoop) {
    static int ticks = 0;
    // A lambda without captures converts to a plain function pointer, which is what a window
    // procedure must be.
    static LRESULT (CALLBACK *timerOwner)(HWND, UINT, WPARAM, LPARAM) = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_TIMER) ++ticks;
        return DefWindowProc(h, m, w, l);
    };
    Scenario().main = [](HINSTANCE instance) {
        HWND owner = MakeOwner(instance, timerOwner);
        // With no timer procedure given, the ticks come as WM_TIMER to the owner's window
        // procedure, and the dialog's modal loop has to dispatch them there.
        SetTimer(owner, 1, 100, 0);
        return RunTestDialog(instance, owner);
    };
    Start();
    S().Wait(1000);
    // 1000 ms at 100 ms a tick makes 10; asking for 9 allows for one tick at the edge of the wait.
    EXPECT_GE(ticks, 9);
    EXPECT_FALSE(Ended());
}

TEST_F(DialogTest, QuitMessageEndsTheLoopAndReachesTheProgramLoop) {
    static UINT seen = 0;
    static WPARAM code = 0;
    // With no command that ends the dialog, the quit message is what is left to stop the modal
    // loop.
    Scenario().endOn = {};
    Scenario().extra = [](HWND, UINT msg, WPARAM wParam, LPARAM, BOOL*) {
        if (msg == WM_COMMAND && wParam == kApply) PostQuitMessage(7);
        return false;
    };
    Scenario().main = [](HINSTANCE instance) {
        INT r = RunTestDialog(instance, 0);
        MSG msg{};
        // GetMessage returns 0 for WM_QUIT but still fills in msg, so the exit code can be read
        // from wParam. The modal loop must post the quit again when it meets it, or this call
        // would find none.
        seen = GetMessage(&msg, 0, 0, 0) ? msg.message : WM_QUIT;
        code = msg.wParam;
        return r;
    };
    Start();
    S().Key('A', plat::AltMod);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Scenario().result, 0);
    EXPECT_EQ(seen, UINT(WM_QUIT));
    EXPECT_EQ(code, 7u);
}

TEST_F(DialogTest, ModelessDialogFromCreateDialog) {
    static HWND modeless = 0;
    Scenario().main = [](HINSTANCE instance) {
        modeless = CreateDialog(instance, "SMALLONE", 0, MakeProcInstance(TestDialogProc, instance));
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
            // IsDialogMessage turns keys such as Enter into dialog commands. A message it has
            // handled must not be dispatched a second time.
            if (!IsDialogMessage(modeless, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            // Ending a modeless dialog posts no quit message, so its visibility, looked at after
            // each message, is what ends this loop.
            if (!IsWindowVisible(modeless)) break;
        }
        return 5;
    };
    Start();
    ASSERT_NE(modeless, 0);
    EXPECT_TRUE(InProgram([] { return IsWindowVisible(modeless) != 0; })) << "WS_VISIBLE in its template";
    S().Key(VK_RETURN);    // EndDialog hides a modeless dialog
    EXPECT_TRUE(S().Exited());
    EXPECT_EQ(S().ExitCode(), 5);
}

TEST_F(DialogTest, FocusComesBackToItsControlWithTheActivation) {
    Start();
    // Tab first moves the focus off the name edit, so that a focus restored to its control can be
    // told from one that falls back to the first tab stop.
    S().Key(VK_TAB);
    EXPECT_EQ(FocusId(), kSecretEdit);
    S().Deactivate();
    S().Activate();
    EXPECT_EQ(S().ActiveWindow(), Scenario().dialog);
    EXPECT_EQ(FocusId(), kSecretEdit);
}
