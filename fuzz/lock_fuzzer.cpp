// lock_fuzzer.cpp - random input against a password-protected saver.
//
// Each input is a list of actions (moves, presses, keys, typed text,
// waits, focus changes, clicks on the active dialog's controls) given to
// the saver started with "/s", protection on and a stored password.  After
// every action:
//   - the saver window is still shown, unless a prompt held the right
//     password just before the action that closed it;
//   - no two password prompts are open at once;
//   - a system key (Ctrl+Esc, Alt+Tab, Alt+Shift+Tab, Alt+Esc, Alt+F4)
//     closes neither the prompt nor, except Alt+F4 (its Close is its OK),
//     the incorrect-password notice;
//   - while no dialog is open, the program holds no more drawing objects
//     than it did when it started.
// Any crash or sanitizer finding fails as well.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/include/system16.h"
#include "platform/include/tessaly/harness.h"
#include "platform/include/tessaly/module_image.h"
#include "platform/src/gdi/system_objects.h"
#include "saver/saver.h"
#include "shell/shell.h"
#include "resources/resource.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kMaxActions = 48;
constexpr const char* kPassword = "Secret";

const int kKeys[] = {VK_RETURN, VK_ESCAPE, VK_TAB, VK_SPACE, VK_BACK, 'A', 'S', VK_F1,
                     VK_F4,     VK_LEFT,   VK_UP,  VK_MENU,  VK_SHIFT, VK_CONTROL};
const int kControls[] = {IDOK, IDCANCEL, ID_PASSWORD_EDIT, ID_PROMPT_ICON, ID_PASSWORD_LABEL, -1};

// The desktop's keys for switching away from a window or closing it.
struct SystemKey {
    int vk;
    unsigned mods;
    bool closesNotice;
};
const SystemKey kSystemKeys[] = {
    {VK_ESCAPE, plat::CtrlMod, false},
    {VK_ESCAPE, plat::CtrlMod | plat::ShiftMod, false},
    {VK_TAB, plat::AltMod, false},
    {VK_TAB, plat::AltMod | plat::ShiftMod, false},
    {VK_ESCAPE, plat::AltMod, false},
    {VK_ESCAPE, plat::AltMod | plat::ShiftMod, false},
    {VK_F4, plat::AltMod, true},
};
const char kAlphabet[] = "secrtSECRTxy 1";

// The program's own globals hold what the previous run left; each run
// starts as the program would at its start.
void ResetProgramState() {
    SaverInstance = 0;
    HelpMessage = 0;
    HelpHookProc = 0;
    NextHook = 0;
    SaverWindow = 0;
    MouseOrigin = POINT{0, 0};
    MouseOriginSet = FALSE;
    WakeCheckActive = FALSE;
    NoticeOpen = FALSE;
    NoticeEnding = FALSE;
    HelpStarted = FALSE;
    ProtectionFlag = 0;
    DemoFolder[0] = '\0';
    EraseOnceFlag = 1;
    LastFrameTick = 0;
}

std::string ScrambledPassword() {
    char buffer[32] = {};
    std::strncpy(buffer, kPassword, sizeof buffer - 1);
    ScramblePassword(buffer);
    return buffer;
}

bool HasChild(HWND dlg, int id) { return GetDlgItem(dlg, id) != 0; }

struct Look {
    bool saverShown = false;
    int prompts = 0;              // top-level windows with the password edit
    int notices = 0;              // incorrect-password notices while a prompt is open
    bool dialogOpen = false;      // any top-level window beside the saver's
    bool rightTextTyped = false;  // a prompt holds the right password
    int liveObjects = 0;
};

Look LookAt(plat::Session& s, const std::string& stored) {
    Look look;
    if (s.Exited()) return look;
    s.Call([&] {
        look.saverShown = SaverWindow && IsWindow(SaverWindow) && IsWindowVisible(SaverWindow);
        for (HWND w = GetWindow(SaverWindow, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
            if (w == SaverWindow || !IsWindowVisible(w)) continue;
            look.dialogOpen = true;
            if (!HasChild(w, ID_PASSWORD_EDIT)) {
                if (HasChild(w, IDOK) && HasChild(w, ID_NOTICE_ICON)) ++look.notices;   // not a menu
                continue;
            }
            ++look.prompts;
            char typed[256] = {};
            GetDlgItemText(w, ID_PASSWORD_EDIT, typed, sizeof typed);
            if (std::strlen(typed) <= PASSWORD_LIMIT) {
                ScramblePassword(typed);
                if (lstrcmpi(typed, stored.c_str()) == 0) look.rightTextTyped = true;
            }
        }
        look.liveObjects = plat::gdi::LiveGdiObjects();
    });
    if (look.prompts == 0) look.notices = 0;
    return look;
}

[[noreturn]] void Fail(const char* what, int action) {
    std::fprintf(stderr, "lock broken at action %d: %s\n", action, what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetProgramState();
    plat::SessionOptions options;
    options.commandLine = "/s";
    options.screenWidth = kWidth;
    options.screenHeight = kHeight;
    plat::Session s(plat::ProgramImage(), options);
    const std::string stored = ScrambledPassword();
    std::ofstream(s.WindowsDir() + "/control.ini", std::ios::binary)
        << "[Screen Saver.Tessaly]\r\nPWProtected=1\r\nDemoPath=C:\\no such folder\r\n"
        << "[ScreenSaver]\r\nPassword=" << stored << "\r\n";
    s.Start();
    Look before = LookAt(s, stored);
    if (!before.saverShown) Fail("the saver did not start", 0);
    const int baseline = before.liveObjects;

    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    for (int action = 1; action <= kMaxActions && at < size && !s.Exited(); ++action) {
        const uint8_t op = next();
        const SystemKey* systemKey = nullptr;
        switch (op % 13) {
        case 0: s.Move(next() % kWidth, next() % kHeight); break;
        case 1: {   // a small nudge, within or just past the wake distance
            POINT p{};
            s.Call([&] { GetCursorPos(&p); });
            s.Move(p.x + (next() % 7) - 3, p.y + (next() % 7) - 3);
            break;
        }
        case 2: s.Press(plat::Button(next() % 3)); break;
        case 3: s.Release(plat::Button(next() % 3)); break;
        case 4: s.Click(plat::Button(next() % 3)); break;
        case 5: {
            const int vk = kKeys[next() % (sizeof kKeys / sizeof kKeys[0])];
            s.Key(vk, next() % 8);
            break;
        }
        case 6: {
            std::string text;
            for (int n = next() % 8; n > 0; --n) text += kAlphabet[next() % (sizeof kAlphabet - 1)];
            s.Type(text);
            break;
        }
        case 7: s.Type(kPassword); break;
        case 8: s.Wait(uint32_t(next()) * 8); break;
        case 9:
            if (s.At(kControls[next() % (sizeof kControls / sizeof kControls[0])])) s.Click(plat::Button::Left);
            break;
        case 10: s.Deactivate(); break;
        case 11: s.Activate(); break;
        case 12:
            systemKey = &kSystemKeys[next() % (sizeof kSystemKeys / sizeof kSystemKeys[0])];
            s.Key(systemKey->vk, systemKey->mods);
            break;
        }
        const Look now = LookAt(s, stored);
        if (before.saverShown && !now.saverShown && !before.rightTextTyped)
            Fail("the saver was hidden without the right password", action);
        if (now.prompts > 1) Fail("two password prompts are open", action);
        if (systemKey && before.prompts == 1 && before.notices == 0 && now.prompts != 1)
            Fail("a system key closed the password prompt", action);
        if (systemKey && !systemKey->closesNotice && before.notices == 1 && now.notices != 1)
            Fail("a system key closed the incorrect-password notice", action);
        if (!s.Exited() && now.saverShown && !now.dialogOpen && now.liveObjects > baseline)
            Fail("drawing objects leaked", action);
        before = now;
    }
    return 0;
}
