// windows_json.cpp - every window as JSON (the `windows` script command).
// A password edit's text shows as one '*' per character.
#include <cstdio>
#include <string>

#include "../dialog/controls.h"
#include "../gdi/screen.h"
#include "../user/activation.h"
#include "../user/cursor.h"
#include "../user/window.h"
#include "../kernel/code_page.h"
#include "session_internal.h"

namespace plat::harness {
namespace {

// Writes the window system's current state as one JSON object: screen size, cursor, the active,
// focus and capture windows, then an entry for each window found. DescribeWindowsJson builds the
// text front to back in a single string, which the Append helpers extend in place, so the order of
// calls is the order of the output. Strings go through AppendString, which converts them to UTF-8
// and escapes them. FindControlOfActive is separate: it searches the active window's tree for a
// control id.
void AppendString(std::string& out, const std::string& ansi) {
    out += '"';
    for (char ch : kernel::Utf8FromAnsi(ansi)) {
        // Unsigned, so that UTF-8 bytes from 0x80 up don't compare as negative and get escaped
        // below as control characters.
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// The wide parameter keeps unsigned 32-bit values positive: 0x80000000 prints as 2147483648.
void AppendNumber(std::string& out, long long v) { out += std::to_string(v); }

// The control's description decides first; the class name, compared without case, and the style
// bit also catch an edit that has no description.
bool IsPassword(const user::Window& w, const dialog::ControlDescription& d, bool described) {
    if (described && d.isPassword) return true;
    return lstrcmpi(w.cls->name.c_str(), "EDIT") == 0 && (w.style & ES_PASSWORD);
}

void AppendWindow(std::string& out, const user::Window& w) {
    dialog::ControlDescription d;
    bool described = dialog::DescribeControl(w.hwnd, &d);
    Rect r = user::ScreenRect(w);
    out += "{\"hwnd\":";
    AppendNumber(out, w.hwnd);
    out += ",\"parent\":";
    AppendNumber(out, w.isChild() ? w.parent : 0);
    out += ",\"owner\":";
    AppendNumber(out, w.owner);
    out += ",\"class\":";
    AppendString(out, w.cls->name);
    out += ",\"id\":";
    AppendNumber(out, w.id);
    out += ",\"text\":";
    AppendString(out, IsPassword(w, d, described) ? std::string(w.text.size(), '*') : w.text);
    out += ",\"style\":";
    AppendNumber(out, w.style);
    out += ",\"exstyle\":";
    AppendNumber(out, w.exStyle);
    out += ",\"rect\":[";
    AppendNumber(out, r.left);
    out += ',';
    AppendNumber(out, r.top);
    out += ',';
    AppendNumber(out, r.right);
    out += ',';
    AppendNumber(out, r.bottom);
    out += "],\"visible\":";
    out += user::IsShown(w) ? "true" : "false";
    out += ",\"enabled\":";
    out += w.enabledBit() ? "true" : "false";
    // Both keys are left out for anything but a described button, so a reader must not expect them
    // in every entry.
    if (described && d.isButton) {
        out += ",\"checked\":";
        AppendNumber(out, d.checked);
        out += ",\"default\":";
        out += d.isDefault ? "true" : "false";
    }
    out += '}';
}

// Depth first, but all direct children are compared before any grandchild, so the nearer of two
// equal ids under one parent wins.
HWND FindById(HWND parent, int id) {
    user::Window* w = user::Find(parent);
    if (!w) return 0;
    for (HWND c : w->children) {
        user::Window* cw = user::Find(c);
        // Only the low 16 bits of the id are compared: -1 matches a control whose id is 65535.
        if (cw && cw->id == WORD(id)) return c;
    }
    for (HWND c : w->children)
        if (HWND found = FindById(c, id)) return found;
    return 0;
}

}  // namespace

HWND FindControlOfActive(int controlId) { return FindById(user::ActiveWindowNow(), controlId); }

std::string DescribeWindowsJson() {
    std::string out;
    const Surface& s = plat::gdi::TheScreen().surface;
    POINT p = user::CursorPosition();
    out += "{\"screen\":{\"width\":";
    AppendNumber(out, s.width);
    out += ",\"height\":";
    AppendNumber(out, s.height);
    out += "},\"cursor\":{\"x\":";
    AppendNumber(out, p.x);
    out += ",\"y\":";
    AppendNumber(out, p.y);
    out += ",\"shown\":";
    out += user::CursorShown() ? "true" : "false";
    out += "},\"active\":";
    AppendNumber(out, user::ActiveWindowNow());
    out += ",\"focus\":";
    AppendNumber(out, user::FocusWindowNow());
    out += ",\"capture\":";
    AppendNumber(out, user::CaptureWindowNow());
    out += ",\"windows\":[";
    bool first = true;
    for (HWND h : user::AllWindowsInOrder()) {
        user::Window* w = user::Find(h);
        if (!w) continue;
        if (!first) out += ',';
        // Cleared only once a window is written, so a skipped handle leaves no stray comma.
        first = false;
        out += "\n  ";
        AppendWindow(out, *w);
    }
    out += "\n]}\n";
    return out;
}

}  // namespace plat::harness
