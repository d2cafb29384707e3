// dialog_items.cpp - reaching a dialog's controls by id: items, their text
// and numbers, check marks.
#include <cstdlib>

#include "dialog_internal.h"

using namespace plat::dialog;

// Searches the direct children in stacking order, and the first match wins. Ids compare as 16-bit
// words, so -1 finds a control whose id is 65535.
HWND GetDlgItem(HWND dialog, INT id) {
    if (!dialog || !IsWindow(dialog)) return 0;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowWord(c, GWW_ID) == WORD(id)) return c;
    return 0;
}

INT GetDlgCtrlID(HWND hwnd) {
    if (!hwnd || !IsWindow(hwnd)) return 0;
    return INT(GetWindowWord(hwnd, GWW_ID));
}

void SetDlgItemText(HWND dialog, INT id, LPCSTR text) {
    if (HWND c = GetDlgItem(dialog, id)) SetWindowText(c, text ? text : "");
}

INT GetDlgItemText(HWND dialog, INT id, LPSTR buffer, INT size) {
    if (!buffer || size <= 0) return 0;
    // Set before the search, so a missing control leaves an empty string and not old contents.
    buffer[0] = 0;
    HWND c = GetDlgItem(dialog, id);
    if (!c) return 0;
    return INT(SendMessage(c, WM_GETTEXT, WPARAM(size), LPARAM(FarAddress(buffer))));
}

void SetDlgItemInt(HWND dialog, INT id, UINT value, BOOL isSigned) {
    char text[16];
    wsprintf(text, isSigned ? "%d" : "%u", value);
    SetDlgItemText(dialog, id, text);
}

// Accepts spaces around one run of digits, with a minus sign if isSigned. " -12 " gives -12 when
// signed and fails when unsigned. Failure returns 0 like a real zero, so translated is what tells
// them apart.
UINT GetDlgItemInt(HWND dialog, INT id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    char text[64];
    if (!GetDlgItemText(dialog, id, text, sizeof text)) return 0;
    const char* p = text;
    while (*p == ' ') ++p;
    bool negative = false;
    if (isSigned && *p == '-') {
        negative = true;
        ++p;
    }
    if (*p < '0' || *p > '9') return 0;
    long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Stopping here keeps a long run of digits from overflowing: "9999999999" ends at 99999.
        // The exact range is tested after the sign is applied.
        if (value > 0x10000) return 0;     // out of range: not translated
    }
    while (*p == ' ') ++p;
    if (*p) return 0;
    if (negative) value = -value;
    if (isSigned ? (value < -32768 || value > 32767) : value > 65535) return 0;
    if (translated) *translated = TRUE;
    return UINT(value);
}

// A missing control answers 0, so IsDlgButtonChecked reports it as not checked.
LONG SendDlgItemMessage(HWND dialog, INT id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) return 0;
    return SendMessage(c, message, wParam, lParam);
}

void CheckDlgButton(HWND dialog, INT id, UINT check) {
    SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0);
}

UINT IsDlgButtonChecked(HWND dialog, INT id) {
    return UINT(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}
