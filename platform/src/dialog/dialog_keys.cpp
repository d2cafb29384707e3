// dialog_keys.cpp - the dialog manager's keyboard: Tab and Shift+Tab among
// tab stops, arrows within a group, Enter for the default button, Escape
// for Cancel, mnemonics; the focus moves it makes and the default-button
// look that follows the focus.
#include <algorithm>

#include "dialog_internal.h"

namespace plat::dialog {
namespace {

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLong(hwnd, GWL_STYLE)); }

// A control the keyboard can reach: shown (its own flag: the dialog itself
// may still be hidden) and enabled.
bool Reachable(HWND hwnd) {
    DWORD style = StyleOf(hwnd);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Asks a control which keys it wants for itself. With a message, the control can judge that very
// key; without one, lParam is 0 and the answer is about the control in general.
UINT DlgCode(HWND hwnd, const MSG* msg) {
    static MSG record;    // the 32-bit address a control may read the message from
    if (msg) record = *msg;
    return UINT(SendMessage(hwnd, WM_GETDLGCODE, 0, msg ? LPARAM(FarAddress(&record)) : 0));
}

int IndexOf(const std::vector<HWND>& list, HWND hwnd) {
    auto it = std::find(list.begin(), list.end(), hwnd);
    return it == list.end() ? -1 : int(it - list.begin());
}

// Looks for the control whose marked letter is key, from the one after the focus and round to the
// focus itself. With the focus at 2 of 5 the order is 3, 4, 0, 1, 2, so repeated presses walk
// through controls that share a letter. A focus outside the list counts as -1 and the search
// starts at 0.
bool Mnemonic(HWND dialog, char key) {
    char upper[2] = {key, 0};
    AnsiUpper(upper);
    if (!upper[0]) return false;
    std::vector<HWND> list = DialogChildren(dialog);
    if (list.empty()) return false;
    int start = IndexOf(list, GetFocus());
    int n = int(list.size());
    for (int step = 1; step <= n; ++step) {
        HWND c = list[size_t((start + step + n) % n)];
        if (!Reachable(c)) continue;
        bool isStatic = IsClass(c, kStaticClass);
        // With SS_NOPREFIX an ampersand is plain text, and an icon's text is no label, so neither
        // can have a mnemonic.
        if (isStatic && (StyleOf(c) & SS_NOPREFIX)) continue;
        if (isStatic && (StyleOf(c) & 0x0F) == SS_ICON) continue;
        if (MnemonicOf(WindowText(c).c_str()) != upper[0]) continue;
        UINT code = DlgCode(c, nullptr);
        if (isStatic || (code & DLGC_STATIC)) {
            // A label hands the focus to the control after it.
            HWND next = GetNextDlgTabItem(dialog, c, FALSE);
            // GetNextDlgTabItem hands back the label itself when there is no tab stop. The key
            // still counts as used.
            if (next && next != c) SetDialogFocus(dialog, next);
            return true;
        }
        // The focus moves before the click, so the button's command arrives with the focus already
        // on it. Controls that are not buttons just get the focus.
        SetDialogFocus(dialog, c);
        if (code & DLGC_BUTTON) ClickButton(c);
        return true;
    }
    return false;
}

}  // namespace

// Tab order cannot follow the stacking, which KeepGroupBoxesBelow rearranges. Template controls
// that still exist come first, in template order, then children added later, in stacking order. A
// window without dialog state gives its children as stacked.
std::vector<HWND> DialogChildren(HWND dialog) {
    std::vector<HWND> enumerated;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) enumerated.push_back(c);
    DialogState* s = FindDialog(dialog);
    if (!s) return enumerated;
    std::vector<HWND> ordered;
    for (HWND c : s->controls)
        if (IndexOf(enumerated, c) >= 0) ordered.push_back(c);
    for (HWND c : enumerated)
        if (IndexOf(ordered, c) < 0) ordered.push_back(c);
    return ordered;
}

void SetDialogFocus(HWND dialog, HWND control) {
    if (!control || !IsWindow(control)) return;
    // An edit is selected in full, from 0 to 0xFFFF, so that typing replaces its text.
    if (DlgCode(control, nullptr) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
    SetFocus(control);
    // Remembered so that the dialog can give the focus back to this control when it is activated
    // again.
    if (DialogState* s = FindDialog(dialog)) s->focusSave = control;
    UpdateDefaultLook(dialog, control);
}

// At most one push button gets the default look: the focused one, or else the one with the default
// id. This leaves defId alone, so the look returns to that button when the focus moves to, say, an
// edit.
void UpdateDefaultLook(HWND dialog, HWND focus) {
    DialogState* s = FindDialog(dialog);
    if (!s) return;
    HWND target = 0;
    if (focus && IsChild(dialog, focus) && IsPushButton(focus)) {
        target = focus;
    } else if (s->defId) {
        HWND def = GetDlgItem(dialog, s->defId);
        if (def && IsPushButton(def)) target = def;
    }
    for (HWND c : DialogChildren(dialog)) {
        if (!IsPushButton(c)) continue;
        DWORD kind = StyleOf(c) & 0x0F;
        DWORD want = (c == target) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        // Sent just on a change, as the TRUE asks the button to redraw.
        if (kind != want) SendMessage(c, BM_SETSTYLE, WPARAM(want), TRUE);
    }
}

void PressDefault(HWND dialog) {
    HWND focus = GetFocus();
    // A focused push button takes Enter ahead of the default button.
    if (focus && IsChild(dialog, focus) && IsPushButton(focus) && IsWindowEnabled(focus)) {
        SendMessage(dialog, WM_COMMAND, WPARAM(GetDlgCtrlID(focus)), MAKELONG(focus, BN_CLICKED));
        return;
    }
    // Asked by message, so the program's procedure can answer in place of the stored id. A reply
    // without DC_HASDEFID in its high word, such as 0, means IDOK. The command is sent even if no
    // control has that id, with 0 as the handle.
    LONG def = LONG(SendMessage(dialog, DM_GETDEFID, 0, 0));
    WORD id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : WORD(IDOK);
    HWND button = GetDlgItem(dialog, INT(id));
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);     // a greyed default button does nothing
        return;
    }
    SendMessage(dialog, WM_COMMAND, id, MAKELONG(button, BN_CLICKED));
}

}  // namespace plat::dialog

using namespace plat::dialog;

// Walks the tab order in a circle. With n = 4 and no starting control, forward starts at 3 and
// first tests 0; backward starts at 0 and first tests 3. The last step comes back to the start, so
// a lone tab stop finds itself; with no stop at all, control is returned as given, even if 0.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> list = DialogChildren(dialog);
    int n = int(list.size());
    if (n == 0) return 0;
    auto isStop = [](HWND c) { return Reachable(c) && (StyleOf(c) & WS_TABSTOP); };
    int start = IndexOf(list, control);
    if (start < 0) start = previous ? 0 : n - 1;    // so the first step lands on an end
    for (int step = 1; step <= n; ++step) {
        int i = previous ? (start - step + 2 * n) % n : (start + step) % n;
        if (isStop(list[size_t(i)])) return list[size_t(i)];
    }
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> list = DialogChildren(dialog);
    int at = IndexOf(list, control);
    if (at < 0) return control;
    // A group runs from a control with WS_GROUP up to, but not including, the next one that has
    // it. The ends of the list close it where no such control is found.
    int first = at;
    while (first > 0 && !(StyleOf(list[size_t(first)]) & WS_GROUP)) --first;
    int last = at + 1;
    while (last < int(list.size()) && !(StyleOf(list[size_t(last)]) & WS_GROUP)) ++last;
    int n = last - first;
    for (int step = 1; step < n; ++step) {
        // Wraps inside the group. For a group at 3 to 5, forward from 5 is 3 + (2 + 1) % 3 = 3,
        // and backward from 3 is 3 + (0 - 1 + 6) % 3 = 5.
        int i = first + (previous ? (at - first - step + 2 * n) % n : (at - first + step) % n);
        if (Reachable(list[size_t(i)])) return list[size_t(i)];
    }
    return control;
}

// TRUE means the message is finished with, either used as a dialog key or dispatched at the end,
// so the caller must not dispatch it again. FALSE leaves a message for another window to the
// caller.
BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
    if (!msg || !dialog || !IsWindow(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    switch (msg->message) {
    case WM_KEYDOWN: {
        UINT code = DlgCode(msg->hwnd, msg);
        // Leaving the switch sends the key on to the control, as happens for every key the dialog
        // does not use.
        if (code & DLGC_WANTMESSAGE) break;
        HWND focus = GetFocus();
        switch (msg->wParam) {
        case VK_TAB: {
            if (code & DLGC_WANTTAB) break;
            HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0);
            if (next) SetDialogFocus(dialog, next);
            return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS) break;
            bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(dialog, focus, back);
            if (next && next != focus) {
                SetDialogFocus(dialog, next);
                // Arrows that reach an automatic radio button also choose it, so the choice
                // follows the focus.
                if ((StyleOf(next) & 0x0F) == BS_AUTORADIOBUTTON && IsClass(next, kButtonClass))
                    ClickButton(next);
            }
            return TRUE;
        }
        case VK_RETURN:
            PressDefault(dialog);
            return TRUE;
        case VK_ESCAPE: {
            if (GetKeyState(VK_CONTROL) < 0) break;   // Ctrl+Esc is the system's, never Cancel
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            if (cancel && !IsWindowEnabled(cancel)) {
                MessageBeep(0);
                return TRUE;
            }
            SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        }
        default:
            break;
        }
        break;
    }
    case WM_CHAR: {
        UINT code = DlgCode(msg->hwnd, msg);
        if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
        // Tab, Enter and Escape act on key-down, so their characters are dropped here. Other
        // characters work as mnemonics without Alt when the control wants no text, as on a button.
        if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 0x1B) return TRUE;
        if (Mnemonic(dialog, char(msg->wParam))) return TRUE;
        break;
    }
    case WM_SYSCHAR:
        // With Alt held, the control is not asked first, so mnemonics work from inside an edit
        // too.
        if (Mnemonic(dialog, char(msg->wParam))) return TRUE;
        break;
    default:
        break;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}
