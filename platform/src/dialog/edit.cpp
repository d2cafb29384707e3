// edit.cpp - the EDIT class, single line: typing with a length limit,
// Backspace, Delete, Home, End and the arrows (with Shift to select), the
// mouse, a caret, password edits that show '*', and the notifications to
// the parent.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../user/window_table.h"
#include "dialog_internal.h"

namespace plat::dialog {
namespace {

// The limit is checked only in TypeChar, so text set at creation or by WM_SETTEXT may be longer
// than it.
constexpr UINT kDefaultLimit = 30000;
constexpr UINT kMaxLimit = 0x7FFE;      // what a limit of 0 means
constexpr int kMargin = 2;              // pixels left and right of the text
constexpr int kGuessCharWidth = 8;      // before the first paint has measured
constexpr char kPasswordChar = '*';

// One edit's whole state. MoveCaret and EM_SETSEL keep anchor and caret within 0..text.size(), and
// either may be the larger, so code that needs the range in order goes through SelMin and SelMax.
// Positions count bytes of text, and they fit the starred form too, because Shown gives one star
// per byte.
struct EditState {
    std::string text;
    UINT limit = kDefaultLimit;
    size_t anchor = 0;         // the fixed end of the selection
    size_t caret = 0;          // the moving end, where the caret is
    size_t scroll = 0;         // first character shown
    char passwordChar = 0;     // 0: the text itself is shown
    bool modified = false;
    bool focused = false;
    bool tracking = false;
    HFONT font = 0;
    // Holds one entry more than the shown text has characters. HitTest compares the sizes to tell
    // whether these positions belong to the current length or are still missing or out of date.
    std::vector<int> offsets;  // x of each character boundary of the shown text, from the last paint
};

user::WindowTable<EditState>& Edits() {
    static user::WindowTable<EditState> edits;
    return edits;
}

// The window text the rest of the system sees: a password edit shows only
// its stars there, so neither the windows dump nor a trace can hold it.
char g_shownText[kMaxLimit + 2];

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLong(hwnd, GWL_STYLE)); }

std::string Shown(const EditState& e) {
    return e.passwordChar ? std::string(e.text.size(), e.passwordChar) : e.text;
}

// Hands the shown form straight to DefWindowProc. Sending WM_SETTEXT to the window instead would
// come back to SetText and replace the real text of a password edit with its stars. It must run
// after each change to the text or to the password character.
void SyncWindowText(HWND hwnd, const EditState& e) {
    std::string shown = Shown(e);
    // The buffer is shared by all edits and has a fixed size, so the copy is cut to leave room for
    // the closing zero.
    size_t n = std::min(shown.size(), sizeof g_shownText - 1);
    memcpy(g_shownText, shown.data(), n);
    g_shownText[n] = 0;
    DefWindowProc(hwnd, WM_SETTEXT, 0, LPARAM(FarAddress(g_shownText)));
}

size_t SelMin(const EditState& e) { return std::min(e.anchor, e.caret); }
size_t SelMax(const EditState& e) { return std::max(e.anchor, e.caret); }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// After a change by the user: the parent hears of it, first that the
// display is about to change, then that it has.
void Changed(HWND hwnd, EditState& e) {
    e.modified = true;
    SyncWindowText(hwnd, e);
    Redraw(hwnd);
    // The state is complete before the parent is told, so a handler that asks for the text or the
    // modified flag gets the new values. That handler may also destroy the window, which is why
    // EN_CHANGE needs the IsWindow test and e is left alone from here on.
    NotifyParent(hwnd, EN_UPDATE);
    if (IsWindow(hwnd)) NotifyParent(hwnd, EN_CHANGE);
}

// With "abcdef", anchor 4 and caret 1, putting in "X" removes "bcd" and gives "aXef" with both
// ends at 2. An empty selection makes this a plain insertion, an empty string a deletion. The
// caller checks the limit and calls Changed.
void ReplaceSelection(EditState& e, const std::string& with) {
    size_t from = SelMin(e), to = SelMax(e);
    e.text.replace(from, to - from, with);
    e.anchor = e.caret = from + with.size();
}

// Clamps to the end of the text, so callers may pass caret + 1 without a test. With extend the
// anchor stays and the selection grows or shrinks; without it the selection collapses at the new
// place.
void MoveCaret(EditState& e, size_t to, bool extend) {
    e.caret = std::min(to, e.text.size());
    if (!extend) e.anchor = e.caret;
}

// Turns a client x into the nearest character boundary, using the positions stored by the last
// Paint.
size_t HitTest(const EditState& e, int x) {
    std::string shown = Shown(e);
    if (e.offsets.size() != shown.size() + 1) {
        // Adding half a width rounds to the nearest boundary: with scroll 0, x = 13 gives 15 / 8 =
        // 1 and x = 14 gives 16 / 8 = 2. The clamp takes care of points outside the text.
        long guess = long(e.scroll) + (x - kMargin + kGuessCharWidth / 2) / kGuessCharWidth;
        return size_t(std::clamp(guess, 0L, long(shown.size())));
    }
    int base = e.offsets[e.scroll] - kMargin;
    for (size_t i = 0; i < shown.size(); ++i) {
        // A character's left half belongs to the boundary before it, its right half to the one
        // after. With widths of 8 and no scroll, the first midpoint is 4 + 2 = 6, so x = 5 gives 0
        // and x = 6 gives 1. Points left of the control give the first character shown, and points
        // past the last midpoint give the end.
        int mid = (e.offsets[i] + e.offsets[i + 1]) / 2 - base;
        if (i >= e.scroll && x < mid) return i;
    }
    return shown.size();
}

// Besides drawing, this refreshes offsets and scroll, on which the next HitTest depends. The order
// is fixed: measure with the control's font selected, then scroll, then draw from the scrolled
// origin.
void Paint(HWND hwnd, EditState& e) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    HFONT old = SelectControlFont(hwnd, hdc);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH background = ControlColors(hwnd, hdc, kCtlColorEdit);
    FillRect(hdc, &rc, background);

    std::string shown = Shown(e);
    // Character by character, each width measured once per paint.
    int widths[256];
    for (int& w : widths) w = -1;
    // Running sums of the widths: characters 8, 8 and 7 wide give 0, 8, 16, 23. The extra last
    // entry is the end of the text, where the caret may stand.
    e.offsets.assign(shown.size() + 1, 0);
    for (size_t i = 0; i < shown.size(); ++i) {
        BYTE c = BYTE(shown[i]);
        if (widths[c] < 0) widths[c] = LOWORD(GetTextExtent(hdc, &shown[i], 1));
        e.offsets[i + 1] = e.offsets[i] + widths[c];
    }
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    int lineH = tm.tmHeight > 0 ? tm.tmHeight : 16;
    // If 40 pixels are free, each character is 8 wide and the caret is at 10, scroll moves from 0
    // to 5, where the distance 80 - 40 just fits. A caret left of the view pulls scroll back to
    // itself.
    int width = rc.right - 2 * kMargin;
    // Scrolls so that the caret shows.
    if (e.scroll > e.caret) e.scroll = e.caret;
    while (e.scroll < e.caret && e.offsets[e.caret] - e.offsets[e.scroll] > width) ++e.scroll;
    if (e.scroll > shown.size()) e.scroll = shown.size();

    int y = rc.bottom > lineH ? (rc.bottom - lineH) / 2 : 0;
    auto xAt = [&](size_t i) { return kMargin + e.offsets[i] - e.offsets[e.scroll]; };
    bool enabled = IsWindowEnabled(hwnd);
    bool showSel = (e.focused || (StyleOf(hwnd) & ES_NOHIDESEL)) && SelMin(e) != SelMax(e);
    // Cuts the selection at the left edge of the view: 2..8 with scroll 5 becomes 5..8. One that
    // lies wholly to the left becomes empty, and run then draws nothing for it.
    size_t s0 = std::max(SelMin(e), e.scroll), s1 = std::max(SelMax(e), e.scroll);
    SetBkMode(hdc, TRANSPARENT);
    auto run = [&](size_t from, size_t to, INT color) {
        if (to <= from) return;
        SetTextColor(hdc, GetSysColor(color));
        TextOut(hdc, xAt(from), y, shown.c_str() + from, INT(to - from));
    };
    INT textColor = enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
    if (showSel) {
        run(e.scroll, s0, textColor);
        FillSolid(hdc, xAt(s0), y, xAt(s1), y + lineH, COLOR_HIGHLIGHT);
        run(s0, s1, COLOR_HIGHLIGHTTEXT);
        run(s1, shown.size(), textColor);
    } else {
        run(e.scroll, shown.size(), textColor);
    }
    if (e.focused) {
        // Keeps the one-pixel caret inside the client area even when the control is narrower than
        // its margin.
        int cx = std::min(xAt(e.caret), int(rc.right) - 1);
        FillSolid(hdc, cx, y, cx + 1, y + lineH, COLOR_WINDOWTEXT);
    }
    SelectObject(hdc, old);
    EndPaint(hwnd, &ps);
}

void TypeChar(HWND hwnd, EditState& e, BYTE c) {
    DWORD style = StyleOf(hwnd);
    if (style & ES_READONLY) return;
    if (c == '\b') {
        if (SelMin(e) == SelMax(e)) {
            if (e.caret == 0) return;
            // Selects the character before the caret, so that one deletion path serves both cases:
            // caret 3 gives the range 2..3, and the caret ends at 2.
            e.anchor = e.caret - 1;
        }
        ReplaceSelection(e, "");
        Changed(hwnd, e);
        return;
    }
    if (c < 0x20 || c == 0x7F) return;    // other control characters are not text
    // AnsiUpper and AnsiLower take a zero-terminated string, hence the second byte.
    char ch[2] = {char(c), 0};
    if (style & ES_UPPERCASE) AnsiUpper(ch);
    if (style & ES_LOWERCASE) AnsiLower(ch);
    // The selected characters leave as the new one comes in: 10 characters with 3 selected give 8,
    // which a limit of 8 still accepts. The test comes before any change, so a refused character
    // leaves text and selection as they were.
    size_t newLength = e.text.size() - (SelMax(e) - SelMin(e)) + 1;
    if (newLength > e.limit) {
        NotifyParent(hwnd, EN_MAXTEXT);
        return;
    }
    ReplaceSelection(e, std::string(1, ch[0]));
    Changed(hwnd, e);
}

void KeyDown(HWND hwnd, EditState& e, WPARAM vk) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool hasSel = SelMin(e) != SelMax(e);
    switch (vk) {
    case VK_LEFT:
        // Without Shift an arrow first collapses a selection to its own side and moves no further:
        // for 2..6, Left goes to 2 and Right to 6.
        if (!shift && hasSel) MoveCaret(e, SelMin(e), false);
        else MoveCaret(e, e.caret ? e.caret - 1 : 0, shift);
        break;
    case VK_RIGHT:
        if (!shift && hasSel) MoveCaret(e, SelMax(e), false);
        else MoveCaret(e, e.caret + 1, shift);
        break;
    case VK_HOME: MoveCaret(e, 0, shift); break;
    case VK_END: MoveCaret(e, e.text.size(), shift); break;
    case VK_DELETE:
        if (StyleOf(hwnd) & ES_READONLY) return;
        if (!hasSel) {
            if (e.caret >= e.text.size()) return;
            // Only the anchor moves, so the caret stays where it is once the character after it is
            // gone.
            e.anchor = e.caret + 1;
        }
        ReplaceSelection(e, "");
        Changed(hwnd, e);
        return;
    default:
        return;
    }
    Redraw(hwnd);
}

void SetText(HWND hwnd, EditState& e, const char* text) {
    e.text = text ? text : "";
    e.anchor = e.caret = 0;
    e.scroll = 0;
    e.modified = false;
    SyncWindowText(hwnd, e);
    InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace

// Follows the current password character, so EM_SETPASSWORDCHAR changes the answer after creation.
// A window with no entry in the table gives false.
bool EditIsPassword(HWND hwnd) {
    auto it = Edits().find(hwnd);
    return it != Edits().end() && it->second.passwordChar != 0;
}

// Input messages change the EditState and invalidate the window; the WM_PAINT that follows
// measures the text, and later mouse messages use those measurements. A notification or a focus
// change can run the parent's code, which may destroy the window, so after one of these e is not
// used again unless it is looked up anew.
LRESULT CALLBACK EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    EditState& e = Edits()[hwnd];
    switch (msg) {
    case WM_CREATE: {
        if (StyleOf(hwnd) & ES_PASSWORD) e.passwordChar = kPasswordChar;
        auto* cs = static_cast<CREATESTRUCT*>(FarPointer(DWORD(lParam)));
        e.text = (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) ? cs->lpszName : WindowText(hwnd);
        // Keeps the starting text short enough for SyncWindowText to copy it whole.
        if (e.text.size() > kMaxLimit) e.text.resize(kMaxLimit);
        SyncWindowText(hwnd, e);
        return 0;
    }
    case WM_PAINT:
        Paint(hwnd, e);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, because Paint fills the whole client area itself;
        // erasing first would only flicker.
        return 1;
    case WM_GETDLGCODE:
        // Asks the dialog to leave characters and arrow keys to this control, since arrows would
        // otherwise move the focus.
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT:
        SetText(hwnd, e, static_cast<const char*>(FarPointer(DWORD(lParam))));
        // A new text is a change the parent hears of like any other.
        NotifyParent(hwnd, EN_UPDATE);
        if (IsWindow(hwnd)) NotifyParent(hwnd, EN_CHANGE);
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = static_cast<char*>(FarPointer(DWORD(lParam)));
        // wParam counts the closing zero, so 0 must be turned away before the subtraction wraps. A
        // size of 5 with "abcdef" copies 4 characters and returns 4.
        if (!buffer || wParam == 0) return 0;
        // Copies the real text, also for a password edit; the stars exist only in the window text
        // and on the screen.
        size_t n = std::min(e.text.size(), size_t(wParam) - 1);
        memcpy(buffer, e.text.data(), n);
        buffer[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(e.text.size());
    case WM_CHAR:
        if (!IsWindowEnabled(hwnd)) return 0;
        TypeChar(hwnd, e, BYTE(wParam));
        return 0;
    case WM_KEYDOWN:
        if (!IsWindowEnabled(hwnd)) return 0;
        KeyDown(hwnd, e, wParam);
        return 0;
    case WM_SETFOCUS:
        e.focused = true;
        Redraw(hwnd);
        NotifyParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        e.focused = false;
        if (e.tracking) {
            e.tracking = false;
            ReleaseCapture();
        }
        Redraw(hwnd);
        NotifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        if (!IsWindowEnabled(hwnd)) return 0;
        if (GetFocus() != hwnd) SetFocus(hwnd);
        if (!IsWindow(hwnd)) return 0;
        // SetFocus has run the focus handlers, so the state is fetched again rather than used
        // through e.
        EditState& now = Edits()[hwnd];
        // While the mouse is captured x can lie left of the window, and the signed cast keeps it
        // negative: 0xFFFB is -5, not 65531.
        MoveCaret(now, HitTest(now, int16_t(LOWORD(lParam))), (wParam & MK_SHIFT) != 0);
        now.tracking = true;
        SetCapture(hwnd);
        Redraw(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (!e.tracking) return 0;
        MoveCaret(e, HitTest(e, int16_t(LOWORD(lParam))), true);
        Redraw(hwnd);
        return 0;
    case WM_LBUTTONUP:
        if (!e.tracking) return 0;
        e.tracking = false;
        ReleaseCapture();
        return 0;
    case EM_LIMITTEXT:
        // Text already longer than the new limit is not cut.
        e.limit = wParam ? std::min(UINT(wParam), kMaxLimit) : kMaxLimit;
        return 0;
    case EM_SETSEL: {
        WORD from = LOWORD(lParam), to = HIWORD(lParam);
        size_t len = e.text.size();
        // 0xFFFF stands for the end of the text, so 0 and 0xFFFF select everything. The ends are
        // not put in order: a first value above the second leaves the caret at the left end.
        e.anchor = from == 0xFFFF ? len : std::min(size_t(from), len);
        e.caret = to == 0xFFFF ? len : std::min(size_t(to), len);
        Redraw(hwnd);
        return TRUE;
    }
    case EM_GETSEL:
        return MAKELONG(SelMin(e), SelMax(e));
    case EM_GETMODIFY:
        return e.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        e.modified = wParam != 0;
        return 0;
    case EM_SETPASSWORDCHAR:
        e.passwordChar = char(wParam);
        // The window text must change form together with the screen; a character of 0 puts the
        // real text there.
        SyncWindowText(hwnd, e);
        Redraw(hwnd);
        return 0;
    case EM_GETRECT: {
        auto* r = static_cast<RECT*>(FarPointer(DWORD(lParam)));
        if (!r) return 0;
        GetClientRect(hwnd, r);
        InflateRect(r, -kMargin, 0);
        return 0;
    }
    case WM_ENABLE:
        Redraw(hwnd);
        return 0;
    case WM_SETFONT:
        e.font = HFONT(wParam);
        if (lParam) Redraw(hwnd);
        return 0;
    case WM_GETFONT:
        return LRESULT(e.font);
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace plat::dialog
