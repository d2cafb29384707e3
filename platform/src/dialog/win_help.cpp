// win_help.cpp - the help engine's stand-in: a top-level help window that
// names the help file, tells whether the file is in the Windows directory,
// and shows the topic asked for.  HELP_QUIT closes it.
#include <string>
#include <sys/stat.h>

#include "../kernel/environment.h"
#include "../kernel/faults.h"
#include "../kernel/reset.h"
#include "../user/metrics.h"
#include "dialog_internal.h"

namespace plat::dialog {
namespace {

constexpr const char* kHelpClass = "TessalyHelp";
constexpr WORD kBodyId = 100;
constexpr int kBodyMargin = 8;

HWND g_helpWindow = 0;
std::string g_helpFile;

void ResetHelp() {
    g_helpWindow = 0;
    g_helpFile.clear();
}
kernel::ResetHook g_reset(ResetHelp);

// Only the file's own name counts: help files live in the Windows
// directory, and a path in the request must not reach outside it.
std::string BaseName(const std::string& path) {
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool FoundInWindowsDirectory(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    std::string dir = kernel::WindowsDirectory();
    std::string path = dir.empty() ? name : dir + "/" + name;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return true;
    // The old system's names ignore case; try the lower-case spelling too.
    std::string lower = name;
    AnsiLower(lower.data());
    path = dir.empty() ? lower : dir + "/" + lower;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

LRESULT CALLBACK HelpWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SIZE: {
        if (HWND body = GetDlgItem(hwnd, kBodyId)) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            MoveWindow(body, kBodyMargin, kBodyMargin, INT(rc.right - 2 * kBodyMargin),
                       INT(rc.bottom - 2 * kBodyMargin), TRUE);
        }
        return 0;
    }
    case WM_CTLCOLOR:
        SetTextColor(HDC(wParam), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(HDC(wParam), GetSysColor(COLOR_WINDOW));
        return LRESULT(user::SysColorBrush(COLOR_WINDOW));
    case WM_DESTROY:
        if (hwnd == g_helpWindow) g_helpWindow = 0;
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

bool EnsureHelpClass() {
    WNDCLASS existing;
    if (GetClassInfo(0, kHelpClass, &existing)) return true;
    WNDCLASS wc{};
    wc.lpfnWndProc = HelpWndProc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);    // a system colour, as class brushes name them
    wc.lpszClassName = kHelpClass;
    return RegisterClass(&wc) != 0;
}

std::string BodyText(const std::string& file, UINT command, DWORD data) {
    std::string text = "Help file: " + file + "\n";
    text += FoundInWindowsDirectory(file) ? "Found in the Windows directory.\n"
                                          : "Not found in the Windows directory.\n";
    char line[64];
    switch (command) {
    case HELP_CONTEXT:
    case HELP_CONTEXTPOPUP:
        wsprintf(line, "Topic: %lu", (unsigned long)data);
        break;
    case HELP_KEY:
        wsprintf(line, "Keyword search");
        break;
    case HELP_HELPONHELP:
        wsprintf(line, "How to use Help");
        break;
    default:
        wsprintf(line, "Contents");
        break;
    }
    return text + line;
}

bool ShowHelp(const std::string& file, UINT command, DWORD data) {
    std::string title = "Help - " + file;
    std::string body = BodyText(file, command, data);
    if (g_helpWindow && IsWindow(g_helpWindow)) {
        SetWindowText(g_helpWindow, title.c_str());
        SetDlgItemText(g_helpWindow, kBodyId, body.c_str());
        ShowWindow(g_helpWindow, SW_SHOWNA);
        return true;
    }
    if (!EnsureClasses() || !EnsureHelpClass()) return false;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Beside the dialog that asked, not over it: the right half of the screen.
    HWND hwnd = CreateWindowEx(0, kHelpClass, title.c_str(), WS_OVERLAPPEDWINDOW, INT(sw / 2), 0, INT(sw / 2),
                               INT(sh * 2 / 3), 0, 0, 0, nullptr);
    if (!hwnd) return false;
    RECT rc;
    GetClientRect(hwnd, &rc);
    HWND bodyWindow = CreateWindowEx(0, kStaticClass, body.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                     kBodyMargin, kBodyMargin, INT(rc.right - 2 * kBodyMargin),
                                     INT(rc.bottom - 2 * kBodyMargin), hwnd, HMENU(kBodyId), 0, nullptr);
    if (!bodyWindow) {
        DestroyWindow(hwnd);
        return false;
    }
    g_helpWindow = hwnd;
    // Shown without taking the activation: the dialog that asked keeps the keyboard.
    ShowWindow(hwnd, SW_SHOWNA);
    return true;
}

}  // namespace
}  // namespace plat::dialog

using namespace plat::dialog;

BOOL WinHelp(HWND, LPCSTR helpFile, UINT command, DWORD data) {
    // Every request is a use of the help engine, the quit request too.
    if (plat::kernel::ShouldFail(plat::kernel::Fault::WinHelp)) return FALSE;
    if (command == HELP_QUIT) {
        if (g_helpWindow && IsWindow(g_helpWindow)) DestroyWindow(g_helpWindow);
        g_helpWindow = 0;
        return TRUE;
    }
    std::string file = BaseName(helpFile ? helpFile : "");
    if (file.empty()) return FALSE;
    g_helpFile = file;
    return ShowHelp(file, command, data) ? TRUE : FALSE;
}
