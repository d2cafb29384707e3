// message_box.cpp - MessageBox: a modal dialog of its own, built in
// memory: the icon, the text broken at line feeds and between words, and a
// row of buttons; centred on the screen.
#include <algorithm>
#include <string>
#include <vector>

#include "../internal/backend.h"
#include "../kernel/resources.h"
#include "../user/cursor.h"
#include "../user/window_table.h"
#include "dialog_internal.h"

namespace plat::dialog {
namespace {

constexpr int kMargin = 16;            // around the icon and the text
constexpr int kButtonGap = 12;         // between the text and the buttons, and between buttons
constexpr int kMinButtonWidth = 80;
constexpr int kButtonHeight = 28;
constexpr int kIconSize = 32;
constexpr UINT kButtonMask = 0x000F;
constexpr UINT kIconMask = 0x00F0;
constexpr UINT kDefaultMask = 0x0F00;
constexpr WORD kTextId = 0xFFFF;
constexpr WORD kIconId = 0xFFFE;

// The order of ids is the order on the screen from left to right, and the default button's number
// counts along it.
struct ButtonSet {
    std::vector<INT> ids;
    INT onCancel;          // what Escape and Close give; 0: they do nothing
};

// A type that matches no case gets the single OK button, and there Escape also answers IDOK. Sets
// with onCancel 0 can only be left through one of their buttons.
ButtonSet ButtonsFor(UINT type) {
    switch (type & kButtonMask) {
    case MB_OKCANCEL: return {{IDOK, IDCANCEL}, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, 0};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, IDCANCEL};
    case MB_YESNO: return {{IDYES, IDNO}, 0};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL}, IDCANCEL};
    default: return {{IDOK}, IDOK};
    }
}

const char* ButtonText(INT id) {
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    default: return "";
    }
}

// The results are system icon numbers as LoadIcon takes them. 0 means no icon, and the layout then
// reserves no room for one.
WORD IconFor(UINT type) {
    switch (type & kIconMask) {
    case MB_ICONHAND: return 32513;
    case MB_ICONQUESTION: return 32514;
    case MB_ICONEXCLAMATION: return 32515;
    case MB_ICONASTERISK: return 32516;
    default: return 0;
    }
}

struct BoxInfo {
    ButtonSet buttons;
    INT defaultId;
};
user::WindowTable<BoxInfo>& Boxes() {
    static user::WindowTable<BoxInfo> boxes;
    return boxes;
}
// Carries the button set from MessageBox to WM_INITDIALOG, which has no other way to get it. It is
// copied into the table under the box's own handle, so a second box opened while the first is up
// may overwrite it.
BoxInfo g_pendingInfo;

BOOL CALLBACK MessageBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        Boxes()[hwnd] = g_pendingInfo;
        const BoxInfo& info = Boxes()[hwnd];
        // With no answer for Close, the system menu's item is greyed to show that it does nothing.
        if (info.buttons.onCancel == 0) EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_GRAYED);
        if (HWND def = GetDlgItem(hwnd, info.defaultId)) SetDialogFocus(hwnd, def);
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
        // focus to its own choice.
        return FALSE;
    }
    case WM_COMMAND: {
        auto it = Boxes().find(hwnd);
        if (it == Boxes().end()) return TRUE;
        const ButtonSet& set = it->second.buttons;
        INT id = INT(wParam);
        bool isButton = std::find(set.ids.begin(), set.ids.end(), id) != set.ids.end();
        // An OK box has no Cancel button, so IDCANCEL becomes IDOK. For Yes/No it becomes 0 and
        // the box stays open. Ids of other controls, such as the text, also become 0.
        if (id == IDCANCEL && !isButton) id = set.onCancel;   // Escape or Close
        else if (!isButton) id = 0;
        if (id) EndDialog(hwnd, id);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// The text's lines and the size they take, in the system font.
SIZE MeasureText(const std::string& text, int maxWidth) {
    HDC hdc = CreateCompatibleDC(0);
    if (!hdc) return SIZE{INT(std::min<int>(maxWidth, int(text.size()) * 8)), 16};
    HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    SIZE size = MeasureWrapped(hdc, text, maxWidth);
    SelectObject(hdc, old);
    DeleteDC(hdc);
    return size;
}

}  // namespace
}  // namespace plat::dialog

using namespace plat::dialog;

// Works out the whole layout in pixels first, then fills a dialog template from it, creates the
// box and runs it until MessageBoxProc ends it with a button's id. Null text counts as empty, an
// owner that is no longer a window as none, and 0 comes back when the box can't be created.
INT MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (owner && !IsWindow(owner)) owner = 0;
    // A child may be given as owner; its top-level window is what the box and the modal loop work
    // with.
    HWND top = owner ? plat::user::TopLevelOf(owner) : 0;
    std::string body = text ? text : "";
    int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // Text wraps at five eighths of the screen, 400 pixels of 640, but not below 120.
    int maxText = std::max(120, screenW * 5 / 8);
    SIZE textSize = MeasureText(body, maxText);

    ButtonSet set = ButtonsFor(type);
    // The default button's number sits in the third hex digit: 0x100 gives index 1. A number past
    // the last button falls back to the last, so the index can be used on ids directly.
    size_t defIndex = std::min<size_t>((type & kDefaultMask) >> 8, set.ids.size() - 1);
    WORD icon = IconFor(type);

    int textLeft = icon ? kMargin + kIconSize + kMargin : kMargin;
    int contentH = std::max<int>(textSize.cy, icon ? kIconSize : 0);
    // The lower of icon and text is centred against the taller: 16-pixel text beside an icon has
    // contentH 32 and starts at 16 + 8 = 24.
    int textTop = kMargin + (contentH - textSize.cy) / 2;
    // Three buttons need 3 * 80 + 2 * 12 = 264 pixels, so with both margins the client area is at
    // least 296 wide before the screen cap.
    int buttonsW = int(set.ids.size()) * kMinButtonWidth + int(set.ids.size() - 1) * kButtonGap;
    int clientW = std::max(textLeft + textSize.cx + kMargin, buttonsW + 2 * kMargin);
    std::string title = caption ? caption : "Error";
    clientW = std::max<int>(clientW, int(title.size()) * 8 + 64);
    // The cap comes last so that a long caption can't push the box past the screen: 640 pixels
    // allow 624.
    clientW = std::min(clientW, std::max(200, screenW - 16));
    int buttonsTop = kMargin + contentH + kButtonGap;
    int clientH = buttonsTop + kButtonHeight + kMargin;

    plat::kernel::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_ABSALIGN;
    t.cx = INT(clientW);
    t.cy = INT(clientH);
    t.caption = title;
    if (icon) {
        plat::kernel::DialogItemTemplate item;
        item.id = kIconId;
        item.className = kStaticClass;
        item.style = WS_CHILD | WS_VISIBLE | SS_ICON;
        item.x = kMargin;
        item.y = INT(kMargin + (contentH - kIconSize) / 2);
        item.cx = item.cy = kIconSize;
        item.iconByNumber = true;
        item.iconNumber = icon;
        t.items.push_back(item);
    }
    plat::kernel::DialogItemTemplate label;
    label.id = kTextId;
    label.className = kStaticClass;
    // SS_NOPREFIX shows an ampersand in the caller's text as it is instead of underlining the next
    // letter.
    label.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
    label.x = INT(textLeft);
    label.y = INT(textTop);
    label.cx = INT(textSize.cx + 1);
    label.cy = INT(textSize.cy);
    label.text = body;
    t.items.push_back(label);
    int bx = (clientW - buttonsW) / 2;
    for (size_t i = 0; i < set.ids.size(); ++i) {
        plat::kernel::DialogItemTemplate b;
        b.id = WORD(set.ids[i]);
        b.className = kButtonClass;
        // Only the first button starts a group, so the row forms one group for the arrow keys.
        b.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                  (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        b.x = INT(bx + int(i) * (kMinButtonWidth + kButtonGap));
        b.y = INT(buttonsTop);
        b.cx = kMinButtonWidth;
        b.cy = kButtonHeight;
        b.text = ButtonText(set.ids[i]);
        t.items.push_back(b);
    }

    // Must be filled before the dialog is created, because WM_INITDIALOG reads it during that
    // call.
    g_pendingInfo = BoxInfo{set, set.ids[defIndex]};
    HWND box = CreateDialogFrom(t, 0, top, 0, 0, true, true, MessageBoxProc);
    if (!box) return 0;
    RECT wr;
    GetWindowRect(box, &wr);
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    // The frame and caption add to the client size, so centring waits until the real window can be
    // measured; a box 300 wide on a 640 screen goes to x = 170.
    MoveWindow(box, INT(screenW / 2 - w / 2), INT(screenH / 2 - h / 2), INT(w), INT(h), FALSE);
    return RunModalLoop(box, top);
}

// The kind of beep is ignored, so all of them sound alike, and without a backend the call does
// nothing.
void MessageBeep(UINT) {
    // The host display's bell; the headless screen has none.
    if (plat::Backend* host = plat::user::HostBackend()) host->Beep();
}
