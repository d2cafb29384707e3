// win_help.cpp - the help engine's stand-in: WinHelp reads a help file of
// Tessaly's own format (help_file.h) and shows the topic asked for in a
// top-level window of its own, beside the program's windows.  The window
// scrolls (the arrow and page keys, a click in its bar) and closes on
// Escape; HELP_QUIT, the program's quit request, closes it too.
//
// A help file is looked for in the Windows directory, where the old system
// kept them, then among the installation's own files (share/tessaly).  A
// file that is missing or damaged fails the request, which the program
// reports in its own words.
#include <algorithm>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "../kernel/environment.h"
#include "../kernel/faults.h"
#include "../kernel/reset.h"
#include "../gdi/system_objects.h"
#include "dialog_internal.h"
#include "help_file.h"

namespace plat::dialog {
namespace {

constexpr const char* kHelpClass = "TessalyHelp";
constexpr int kMargin = 8;
constexpr int kParagraphGap = 6;
constexpr int kBarWidth = 16;
constexpr INT kBodyPoints = 10;
constexpr UINT kWrap = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;

// The one help window of the session and what it shows.
struct HelpView {
    HWND window = 0;
    HelpTopic topic;
    int contentHeight = 0;   // the topic's height at the window's width
    int scrollTop = 0;       // the content's row at the client's top
};
HelpView g_view;

void ResetHelp() { g_view = HelpView{}; }
kernel::ResetHook g_reset(ResetHelp);

// Only the file's own name counts: a path in the request must not reach
// outside the folders help files live in.
std::string BaseName(const std::string& path) {
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file's path in the first folder that holds it, under its own name
// or (the old system's names ignore case) in lower case; empty when none does.
std::string FindHelpFile(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return {};
    std::string lower = name;
    AnsiLower(lower.data());
    for (const std::string& folder : {kernel::WindowsDirectory(), kernel::SystemFilesDirectory()}) {
        const std::string dir = folder.empty() ? "." : folder;
        if (IsFile(dir + "/" + name)) return dir + "/" + name;
        if (IsFile(dir + "/" + lower)) return dir + "/" + lower;
    }
    return {};
}

HFONT BodyFont() { return gdi::FontFor("MS Sans Serif", kBodyPoints); }

// The text's part of the client area: all but the scroll bar, less the margins.
RECT TextArea(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    return RECT{INT(kMargin), INT(kMargin), INT(std::max(kMargin + 1, rc.right - kBarWidth - kMargin)), rc.bottom};
}

// Draws the topic with its first row at top (or only measures it, when
// draw is false); returns its height.
int LayOutTopic(HDC hdc, const RECT& area, int top, bool draw) {
    int y = top;
    auto block = [&](const std::string& text) {
        RECT r{area.left, INT(y), area.right, INT(y + 0x3FFF)};
        RECT measured = r;
        DrawText(hdc, text.c_str(), -1, &measured, kWrap | DT_CALCRECT);
        if (draw) {
            r.bottom = measured.bottom;
            DrawText(hdc, text.c_str(), -1, &r, kWrap);
        }
        y = measured.bottom + kParagraphGap;
    };
    HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    block(g_view.topic.title);
    SelectObject(hdc, BodyFont());
    for (const std::string& paragraph : g_view.topic.paragraphs) block(paragraph);
    SelectObject(hdc, old);
    return y - top;
}

int PageHeight(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    return std::max(1, int(rc.bottom) - kMargin);
}

int MaxScroll(HWND hwnd) { return std::max(0, g_view.contentHeight + kMargin - PageHeight(hwnd)); }

void ScrollTo(HWND hwnd, int top) {
    top = std::clamp(top, 0, MaxScroll(hwnd));
    if (top == g_view.scrollTop) return;
    g_view.scrollTop = top;
    InvalidateRect(hwnd, nullptr, TRUE);
}

void Measure(HWND hwnd) {
    HDC hdc = GetDC(hwnd);
    g_view.contentHeight = LayOutTopic(hdc, TextArea(hwnd), 0, false);
    ReleaseDC(hwnd, hdc);
    g_view.scrollTop = std::clamp(g_view.scrollTop, 0, MaxScroll(hwnd));
}

int LineHeight(HWND hwnd) {
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(hdc, BodyFont());
    const int height = TextLineHeight(hdc);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    return std::max(1, height);
}

// The bar's thumb: the part of the topic in view, to scale.
RECT Thumb(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    const int track = std::max(1, int(rc.bottom));
    const int total = std::max(PageHeight(hwnd), g_view.contentHeight + kMargin);
    const int top = g_view.scrollTop * track / total;
    const int height = std::max(kBarWidth / 2, PageHeight(hwnd) * track / total);
    return RECT{INT(rc.right - kBarWidth), INT(top), rc.right, INT(std::min(track, top + height))};
}

void PaintHelp(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkMode(hdc, TRANSPARENT);
    LayOutTopic(hdc, TextArea(hwnd), kMargin - g_view.scrollTop, true);
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillSolid(hdc, rc.right - kBarWidth, 0, rc.right, rc.bottom, COLOR_SCROLLBAR);
    RECT thumb = Thumb(hwnd);
    FillSolid(hdc, thumb.left, thumb.top, thumb.right, thumb.bottom, COLOR_BTNFACE);
    DrawBevel(hdc, thumb, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, 1);
    EndPaint(hwnd, &ps);
}

bool ScrollByKey(HWND hwnd, WPARAM key) {
    switch (key) {
    case VK_UP: ScrollTo(hwnd, g_view.scrollTop - LineHeight(hwnd)); return true;
    case VK_DOWN: ScrollTo(hwnd, g_view.scrollTop + LineHeight(hwnd)); return true;
    case VK_PRIOR: ScrollTo(hwnd, g_view.scrollTop - PageHeight(hwnd)); return true;
    case VK_NEXT: ScrollTo(hwnd, g_view.scrollTop + PageHeight(hwnd)); return true;
    case VK_HOME: ScrollTo(hwnd, 0); return true;
    case VK_END: ScrollTo(hwnd, MaxScroll(hwnd)); return true;
    default: return false;
    }
}

// A click in the bar above its thumb pages up, below it pages down.
void ClickInBar(HWND hwnd, int x, int y) {
    RECT thumb = Thumb(hwnd);
    if (x < thumb.left) return;
    if (y < thumb.top) ScrollTo(hwnd, g_view.scrollTop - PageHeight(hwnd));
    else if (y >= thumb.bottom) ScrollTo(hwnd, g_view.scrollTop + PageHeight(hwnd));
}

LRESULT CALLBACK HelpWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SIZE:
        Measure(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_PAINT:
        PaintHelp(hwnd);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            DestroyWindow(hwnd);
            return 0;
        }
        if (ScrollByKey(hwnd, wParam)) return 0;
        break;
    case WM_LBUTTONDOWN:
        ClickInBar(hwnd, INT(LOWORD(lParam)), INT(HIWORD(lParam)));
        return 0;
    case WM_DESTROY:
        if (hwnd == g_view.window) g_view = HelpView{};
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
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

// The topic a request asks for: its number for a context, else the file's
// first topic, its contents.  A number the file lacks shows the contents too.
const HelpTopic& TopicFor(const HelpFile& file, UINT command, DWORD data) {
    const bool context = command == HELP_CONTEXT || command == HELP_CONTEXTPOPUP;
    return context ? file.TopicOr(uint32_t(data)) : file.topics.front();
}

bool ShowTopic(const HelpTopic& topic) {
    const std::string title = "Help - " + topic.title;
    if (g_view.window && IsWindow(g_view.window)) {
        g_view.topic = topic;
        g_view.scrollTop = 0;
        SetWindowText(g_view.window, title.c_str());
        Measure(g_view.window);
        InvalidateRect(g_view.window, nullptr, TRUE);
        ShowWindow(g_view.window, SW_SHOWNA);
        return true;
    }
    if (!EnsureClasses() || !EnsureHelpClass()) return false;
    g_view.topic = topic;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Beside the dialog that asked, not over it: the right half of the screen.
    HWND hwnd = CreateWindowEx(0, kHelpClass, title.c_str(), WS_OVERLAPPEDWINDOW, INT(sw / 2), 0, INT(sw / 2),
                               INT(sh * 2 / 3), 0, 0, 0, nullptr);
    if (!hwnd) return false;
    g_view.window = hwnd;
    Measure(hwnd);
    // Shown without taking the activation: the dialog that asked keeps the
    // keyboard; a click in the help window makes it the active one.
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
        if (g_view.window && IsWindow(g_view.window)) DestroyWindow(g_view.window);
        g_view = HelpView{};
        return TRUE;
    }
    const std::string path = FindHelpFile(BaseName(helpFile ? helpFile : ""));
    if (path.empty()) return FALSE;
    std::optional<HelpFile> file = ReadHelpFile(path);
    if (!file) return FALSE;
    return ShowTopic(TopicFor(*file, command, data)) ? TRUE : FALSE;
}
