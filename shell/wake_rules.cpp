// wake_rules.cpp - the saver window's default handling: what wakes the
// saver (keys, the task-list key among them, buttons, a mouse movement of
// more than a few pixels), the password gate in front of waking, and the
// commands it swallows.
#include "system16.h"
#include "shell/exports.h"
#include "shell/shell.h"
#include "resources/resource.h"

// A movement of this many pixels or less (|dx| + |dy| from the first seen
// position) keeps the saver running: a table knock is no wake-up.
#define WAKE_DISTANCE 3

POINT MouseOrigin;
BOOL  MouseOriginSet;
BOOL  WakeCheckActive;
UINT  StartProtection;

// What the settings say as the saver window is made.  A wake reads them
// afresh, and where the file no longer says (it, or its folder, has gone
// away), what it said here holds: a saver that started protected never
// wakes unprotected, nor to an empty password, for want of the file.
static void RememberStartSettings(void)
{
    StartProtection = GetPrivateProfileInt(SaverSection, ProtectedKey, 0, IniFileName);
    RememberStartPassword();
}

BOOL VerifyWakePassword(HWND hwnd)
{
    HINSTANCE instance = GetWindowWord(hwnd, GWW_HINSTANCE);

    // Read afresh at every wake: the options dialog may have changed it.
    if (GetPrivateProfileInt(SaverSection, ProtectedKey, StartProtection, IniFileName) == 0)
        return TRUE;

    FARPROC dialogProc = MakeProcInstance((DLGPROC)DLGGETPASSWORD, instance);
    if (!dialogProc)
        return FALSE;
    INT result = DialogBox(instance, MAKEINTRESOURCE(DLG_GET_PASSWORD), hwnd, dialogProc);
    FreeProcInstance(dialogProc);
    // Only the prompt's own "accepted" unlocks; a prompt that could not be
    // created at all (-1) is no correct password.
    return result == 1;
}

static LRESULT WakeCheck(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The prompt's modal loop still delivers our messages: no second prompt.
    if (WakeCheckActive)
        return 0;
    WakeCheckActive = TRUE;

    if (VerifyWakePassword(SaverWindow)) {
        // Stays set: the window is closing, later wake events do nothing.
        PostMessage(hwnd, WM_CLOSE, 0, 0);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }

    WakeCheckActive = FALSE;
    SetFocus(hwnd);
    if (msg == WM_MOUSEMOVE)
        MouseOriginSet = FALSE;    // the next move records a new origin
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

static LRESULT MouseMoveRules(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    POINT pt;

    // The message's own coordinates are not used: the cursor is read from
    // the system.  The origin is never moved by later moves.
    if (!MouseOriginSet) {
        GetCursorPos(&MouseOrigin);
        MouseOriginSet = TRUE;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    GetCursorPos(&pt);
    INT dx = (INT)(pt.x - MouseOrigin.x);
    INT dy = (INT)(pt.y - MouseOrigin.y);
    INT distance = (INT)((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy));
    if (distance <= WAKE_DISTANCE)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    return WakeCheck(hwnd, msg, wParam, lParam);
}

// Moves the cursor a pixel before a button wakes the saver.  It tries a
// pixel down and right first; where the screen's corner stops that both
// ways it goes a pixel up and left instead, and otherwise it ends a pixel
// up and right of where it was.
static void NudgeCursor(void)
{
    POINT before, after;

    GetCursorPos(&before);
    SetCursorPos(before.x + 1, before.y + 1);
    GetCursorPos(&after);
    if (after.x != before.x + 1 && after.y != before.y + 1)
        SetCursorPos(before.x - 1, before.y - 1);
    else
        SetCursorPos(before.x + 1, before.y - 1);
}

LRESULT SaverShellWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        RememberStartSettings();
        break;

    case WM_DESTROY:
        PostQuitMessage(0);
        break;

    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
        if (wParam)
            break;
        return MouseMoveRules(hwnd, msg, wParam, lParam);    // losing activation counts as a move

    case WM_MOUSEMOVE:
        return MouseMoveRules(hwnd, msg, wParam, lParam);

    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return WakeCheck(hwnd, msg, wParam, lParam);

    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        NudgeCursor();
        return WakeCheck(hwnd, msg, wParam, lParam);

    case WM_SETCURSOR:
        SetCursor(0);
        break;

    case WM_NCACTIVATE:
        if (wParam == 0 && !WakeCheckActive)
            return 0;    // refuse to be deactivated while nothing asks for the password
        break;

    case WM_SYSCOMMAND:
        // Escape with Ctrl held (still held, say, from a prompt cancelled
        // with the mouse) comes as the task-list command, and no key goes
        // down: it is a key press all the same.
        if (wParam == SC_TASKLIST)
            return WakeCheck(hwnd, msg, wParam, lParam);
        // Compared whole: the system sends exactly these two, and a value
        // with other low bits is left to the default handling.
        if (wParam == SC_SCREENSAVE || wParam == SC_CLOSE)
            return 0;
        break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
