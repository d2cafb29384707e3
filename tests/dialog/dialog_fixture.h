// dialog_fixture.h - a small test program with dialogs of its own, run as a
// task of the platform and driven through the harness.
//
// The program's entry runs Scenario().main (by default: dialog 100 as a
// modal dialog box without owner).  The dialog procedure records every
// WM_COMMAND and ends the dialog on the ids in endOn, with the id as the
// result; onInit and extra let a test add its own steps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "system16.h"
#include "tessaly/harness.h"
#include "tessaly/module_image.h"
#include "platform/src/kernel/faults.h"
#include "platform/src/internal/surface.h"

namespace dlgtest {

inline constexpr WORD kTestDialog = 100;
inline constexpr WORD kNameLabel = 10, kNameEdit = 11, kSecretLabel = 12, kSecretEdit = 13, kCheck = 14,
                      kApply = 15, kIcon = 16;

inline const char* kScript = R"(
100 DIALOG 10, 10, 160, 100
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
CAPTION "Test Dialog"
FONT 8, "MS Sans Serif"
BEGIN
    CONTROL "&Name:", 10, "STATIC", SS_LEFT | WS_GROUP, 4, 4, 40, 10
    CONTROL "", 11, "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP, 50, 4, 100, 12
    CONTROL "&Secret:", 12, "STATIC", SS_LEFT | WS_GROUP, 4, 20, 40, 10
    CONTROL "", 13, "EDIT", ES_LEFT | ES_PASSWORD | WS_BORDER | WS_TABSTOP, 50, 20, 100, 12
    CONTROL "Options", -1, "BUTTON", BS_GROUPBOX, 4, 36, 100, 30
    CONTROL "&Check me", 14, "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 8, 46, 90, 12
    CONTROL "OK", 1, "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 110, 40, 40, 14
    CONTROL "Cancel", 2, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 110, 58, 40, 14
    CONTROL "&Apply", 15, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 110, 76, 40, 14
    CONTROL "#100", 16, "STATIC", SS_ICON, 4, 70, 0, 0
END

RADIOS DIALOG 20, 20, 100, 80
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Radios"
BEGIN
    CONTROL "&Red", 20, "BUTTON", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 4, 4, 60, 10
    CONTROL "&Green", 21, "BUTTON", BS_AUTORADIOBUTTON, 4, 16, 60, 10
    CONTROL "&Blue", 22, "BUTTON", BS_AUTORADIOBUTTON, 4, 28, 60, 10
    CONTROL "OK", 1, "BUTTON", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 4, 50, 40, 14
END

SmallOne DIALOG 0, 0, 80, 40
STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION
CAPTION ""
BEGIN
    CONTROL "OK", 1, "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, 4, 4, 40, 14
END
)";

struct Command {
    WORD id;
    HWND control;
    WORD code;
};

struct ScenarioState {
    // Set by the test before the session starts.
    BOOL initResult = TRUE;
    WORD initFocusId = 0;                      // with initResult FALSE: where the procedure puts the focus
    std::vector<WORD> endOn{IDOK, IDCANCEL};
    std::function<void(HWND)> onInit;
    std::function<bool(HWND, UINT, WPARAM, LPARAM, BOOL*)> extra;   // true: answered with *result
    std::function<INT(HINSTANCE)> main;
    // Filled in by the program.
    HINSTANCE instance = 0;
    HWND dialog = 0;
    WPARAM initWParam = 0;
    bool visibleAtInit = false;
    std::vector<Command> commands;
    INT result = -99;
    bool returned = false;
};

inline ScenarioState& Scenario() {
    static ScenarioState state;
    return state;
}

inline BOOL CALLBACK TestDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ScenarioState& s = Scenario();
    BOOL answer = FALSE;
    if (s.extra && s.extra(hwnd, msg, wParam, lParam, &answer)) return answer;
    switch (msg) {
    case WM_INITDIALOG:
        s.dialog = hwnd;
        s.initWParam = wParam;
        s.visibleAtInit = IsWindowVisible(hwnd) != 0;
        if (s.onInit) s.onInit(hwnd);
        if (!s.initResult && s.initFocusId) SetFocus(GetDlgItem(hwnd, s.initFocusId));
        return s.initResult;
    case WM_COMMAND:
        s.commands.push_back(Command{WORD(wParam), HWND(LOWORD(lParam)), WORD(HIWORD(lParam))});
        if (std::find(s.endOn.begin(), s.endOn.end(), WORD(wParam)) != s.endOn.end()) {
            EndDialog(hwnd, INT(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

inline INT RunTestDialog(HINSTANCE instance, HWND owner, LPCSTR name = MAKEINTRESOURCE(kTestDialog)) {
    FARPROC proc = MakeProcInstance(TestDialogProc, instance);
    INT result = DialogBox(instance, name, owner, proc);
    FreeProcInstance(proc);
    Scenario().result = result;
    Scenario().returned = true;
    return result;
}

inline INT PASCAL TestEntry(HINSTANCE instance, HINSTANCE, LPSTR, INT) {
    Scenario().instance = instance;
    if (Scenario().main) return Scenario().main(instance);
    return RunTestDialog(instance, 0);
}

inline const plat::ModuleImage& TestImage() {
    static plat::ModuleImage image{"DLGTEST", "Dialog tests", &TestEntry, kScript, nullptr, 0, nullptr, 0};
    return image;
}

// A plain top-level window to own dialogs, as the saver window does.
inline LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

inline HWND MakeOwner(HINSTANCE instance, WNDPROC proc = OwnerProc, DWORD exStyle = 0) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "DlgTestOwner";
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(exStyle, "DlgTestOwner", "Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 100, 50,
                               400, 300, 0, 0, instance, nullptr);
    SetActiveWindow(hwnd);
    return hwnd;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scenario() = ScenarioState{};
        plat::kernel::DisarmAllFaults();
    }
    void Start() {
        plat::SessionOptions o;
        session_ = std::make_unique<plat::Session>(TestImage(), o);
        session_->Start();
    }
    plat::Session& S() { return *session_; }

    // Runs f in the program's task.
    template <typename F>
    auto InProgram(F f) {
        decltype(f()) value{};
        S().Call([&] { value = f(); });
        return value;
    }
    HWND Item(WORD id) { return InProgram([&] { return GetDlgItem(Scenario().dialog, id); }); }
    int FocusId() { return InProgram([] { return int(GetDlgCtrlID(GetFocus())); }); }
    std::string ItemText(WORD id) {
        return InProgram([&] {
            char buffer[256] = {};
            GetDlgItemText(Scenario().dialog, id, buffer, sizeof buffer);
            return std::string(buffer);
        });
    }
    bool Ended() { return Scenario().returned; }

    std::unique_ptr<plat::Session> session_;
};

// The commands the dialog received from one control (or with one id).
inline std::vector<Command> CommandsFrom(WORD id) {
    std::vector<Command> out;
    for (const Command& c : Scenario().commands)
        if (c.id == id) out.push_back(c);
    return out;
}

inline bool Contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

}  // namespace dlgtest
