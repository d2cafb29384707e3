// How dialogs look: the caption bar, the frame, grey bevelled buttons on
// the window colour.  With TESSALY_DIALOG_SHOTS set to a folder, the test
// also leaves screenshots there for a person to look at.
#include <cstdlib>

#include "dialog_fixture.h"

using namespace dlgtest;

namespace {

uint32_t Pixel(COLORREF c) { return plat::PixelFromColorRef(c); }

void MaybeShoot(plat::Session& s, const char* name) {
    const char* dir = std::getenv("TESSALY_DIALOG_SHOTS");
    if (dir && *dir) s.Shot(std::string(dir) + "/" + name);
}

}  // namespace

TEST_F(DialogTest, DialogHasACaptionBarAFrameAndBevelledButtons) {
    Scenario().onInit = [](HWND d) {
        SetDlgItemText(d, kNameEdit, "Some text");
        CheckDlgButton(d, kCheck, 1);
    };
    Scenario().main = [](HINSTANCE instance) { return RunTestDialog(instance, MakeOwner(instance)); };
    Start();
    S().Key(VK_TAB);
    S().Type("pass");
    MaybeShoot(S(), "dialog.png");
    RECT window{}, client{};
    POINT origin{0, 0};
    RECT ok{};
    COLORREF caption = 0, face = 0, background = 0, frame = 0, highlight = 0, shadow = 0;
    S().Call([&] {
        HWND d = Scenario().dialog;
        GetWindowRect(d, &window);
        GetClientRect(d, &client);
        ClientToScreen(d, &origin);
        GetWindowRect(GetDlgItem(d, IDOK), &ok);
        caption = GetSysColor(COLOR_ACTIVECAPTION);
        face = GetSysColor(COLOR_BTNFACE);
        background = GetSysColor(COLOR_WINDOW);
        frame = GetSysColor(COLOR_WINDOWFRAME);
        highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
        shadow = GetSysColor(COLOR_BTNSHADOW);
    });
    const plat::Surface& screen = S().Screen();
    // The caption: above the client area, right of the system-menu box, in the active colour.
    int captionY = origin.y - 4;
    EXPECT_EQ(screen.at(window.right - 20, captionY), Pixel(caption));
    EXPECT_EQ(screen.at(window.left, window.top), Pixel(frame)) << "a black outer line";
    // The owner lost the activation to the dialog: its caption is in the inactive colour.
    COLORREF inactive = InProgram([] { return GetSysColor(COLOR_INACTIVECAPTION); });
    EXPECT_EQ(screen.at(450, 55), Pixel(inactive));
    EXPECT_EQ(screen.at(origin.x + 2, origin.y + client.bottom - 2), Pixel(background));
    // The default OK button: black frame, a second black line, a light bevel, the grey face.
    int midY = (ok.top + ok.bottom) / 2;
    EXPECT_EQ(screen.at(ok.left, midY), Pixel(frame));
    EXPECT_EQ(screen.at(ok.left + 1, midY), Pixel(frame));
    EXPECT_EQ(screen.at(ok.left + 2, midY), Pixel(highlight));
    EXPECT_EQ(screen.at(ok.right - 3, midY), Pixel(shadow));
    EXPECT_EQ(screen.at(ok.left + 5, ok.top + 5), Pixel(face));
}

TEST_F(DialogTest, MessageBoxLook) {
    Scenario().main = [](HINSTANCE instance) {
        MakeOwner(instance);
        return MessageBox(GetActiveWindow(), "The password is not correct.\n\nTry again.", "Tessaly",
                          MB_OK | MB_ICONEXCLAMATION);
    };
    Start();
    MaybeShoot(S(), "message_box.png");
    S().Key(VK_RETURN);
    EXPECT_EQ(S().ExitCode(), IDOK);
}

// A window that paints its background once only, as the saver's window
// does: what showed under a dialog must come back when the dialog goes.
TEST_F(DialogTest, ScreenUnderADialogComesBackWhenItCloses) {
    static LRESULT (CALLBACK *paintsOnce)(HWND, UINT, WPARAM, LPARAM) = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        static bool painted = false;
        if (m == WM_ERASEBKGND) {
            if (!painted) {
                RECT r;
                GetClientRect(h, &r);
                FillRect(HDC(w), &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
                painted = true;
            }
            return 1;
        }
        return DefWindowProc(h, m, w, l);
    };
    Scenario().main = [](HINSTANCE instance) {
        WNDCLASS wc{};
        wc.lpfnWndProc = paintsOnce;
        wc.hInstance = instance;
        wc.lpszClassName = "PaintsOnce";
        RegisterClass(&wc);
        HWND cover = CreateWindowEx(WS_EX_TOPMOST, "PaintsOnce", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0,
                                    instance, nullptr);
        UpdateWindow(cover);
        INT r = RunTestDialog(instance, cover);
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
        return r;
    };
    Start();
    EXPECT_NE(S().Screen().at(100, 30), 0u) << "the dialog's caption shows";
    S().Key(VK_ESCAPE);
    EXPECT_TRUE(Ended());
    const plat::Surface& screen = S().Screen();
    long lit = 0;
    for (uint32_t p : screen.pixels) lit += p != 0;
    EXPECT_EQ(lit, 0) << "no trace of the dialog is left";
}

// A control that reaches past the dialog's client area is cut off there;
// the frame beside it is drawn as it is everywhere else.
TEST_F(DialogTest, AControlReachingOverTheFrameLeavesTheFrameWhole) {
    Scenario().onInit = [](HWND d) {
        RECT client{};
        GetClientRect(d, &client);
        MoveWindow(GetDlgItem(d, kApply), client.right - 20, 20, 60, 30, FALSE);
    };
    Scenario().main = [](HINSTANCE instance) { return RunTestDialog(instance, MakeOwner(instance)); };
    Start();
    RECT window{}, apply{};
    POINT clientEdge{0, 0};
    S().Call([&] {
        RECT client{};
        GetClientRect(Scenario().dialog, &client);
        clientEdge.x = client.right;
        ClientToScreen(Scenario().dialog, &clientEdge);
        GetWindowRect(Scenario().dialog, &window);
        GetWindowRect(GetDlgItem(Scenario().dialog, kApply), &apply);
    });
    ASSERT_GT(apply.right, window.right) << "the control reaches over the frame";
    const plat::Surface& screen = S().Screen();
    int besideY = (apply.top + apply.bottom) / 2;
    int clearY = apply.bottom + 4;
    ASSERT_LT(clientEdge.x, window.right);
    for (int x = clientEdge.x; x < window.right; ++x)
        EXPECT_EQ(screen.at(x, besideY), screen.at(x, clearY)) << "frame column " << x - window.right;
}
