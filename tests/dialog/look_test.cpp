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
