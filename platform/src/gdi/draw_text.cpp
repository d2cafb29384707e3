// draw_text.cpp - DrawText: text laid out in a rectangle, in lines broken
// at line ends and (with DT_WORDBREAK) between words, aligned, with '&'
// marking the mnemonic character that is underlined.
#include <cstring>
#include <string>
#include <vector>

#include <algorithm>

#include "region.h"
#include "text_run.h"

using namespace plat;
using namespace plat::gdi;

namespace {

// DrawText first lets ApplyPrefixes remove the '&' marks, then has Layout cut the characters into
// measured lines, through MakeLine directly or through Wrap. The same lines then serve either to
// compute the rectangle for DT_CALCRECT or to be drawn one by one, so measuring and drawing break
// the text alike. Layout works in device units: the rectangle is mapped on entry, and measured
// results are mapped back to logical units.
constexpr int kTabColumns = 8;

struct Line {
    std::string text;
    int underline = -1;    // index into text
    // Measured after tabs are expanded; used for alignment and for the widest line.
    int width = 0;
};

// One character as shown, and whether it is the mnemonic.
struct Shown {
    char c;
    bool mnemonic;
};

// With prefixes on, "&Save && E&xit" becomes "Save & Exit" with the S and the x marked as
// mnemonics.
std::vector<Shown> ApplyPrefixes(const char* text, int count, bool prefixes) {
    std::vector<Shown> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        char c = text[i];
        if (prefixes && c == '&') {
            if (i + 1 >= count) break;           // a lone '&' at the end shows nothing
            ++i;
            out.push_back(Shown{text[i], text[i] != '&'});
            continue;
        }
        out.push_back(Shown{c, false});
    }
    return out;
}

Line MakeLine(const std::vector<Shown>& chars, size_t from, size_t to, const FontFace& face, bool expandTabs) {
    Line line;
    for (size_t i = from; i < to; ++i) {
        if (expandTabs && chars[i].c == '\t') {
            // Tab stops are counted in characters, not pixels: after "ab" a tab adds 6 spaces, and
            // at column 8 it adds a full 8.
            size_t spaces = kTabColumns - line.text.size() % kTabColumns;
            line.text.append(spaces, ' ');
            continue;
        }
        // Only the first mnemonic of a line is underlined. The index refers to the expanded text,
        // which tabs can shift away from the position in chars.
        if (chars[i].mnemonic && line.underline < 0) line.underline = int(line.text.size());
        line.text.push_back(chars[i].c);
    }
    line.width = face.Width(line.text.data(), int(line.text.size()));
    return line;
}

int WidthOf(const std::vector<Shown>& chars, size_t from, size_t to, const FontFace& face) {
    int w = 0;
    // The cast keeps characters above 127 from turning into negative glyph indexes.
    for (size_t i = from; i < to; ++i) w += face.GlyphOf((unsigned char)chars[i].c).advance;
    return w;
}

// Greedy word wrap of one paragraph [from, to): a line takes words while
// they fit; the blanks where it breaks are dropped.  A word wider than the
// whole rectangle gets a line of its own.
void Wrap(const std::vector<Shown>& chars, size_t from, size_t to, int width, const FontFace& face, bool tabs,
          std::vector<Line>& out) {
    // If every glyph advances 10 and the width is 70, "one two three" gives "one two", which fits
    // exactly, and then "three".
    size_t start = from;
    while (true) {
        size_t end = start;        // end of the line's last word
        size_t scan = start;
        while (scan < to) {
            size_t wordEnd = scan;
            while (wordEnd < to && chars[wordEnd].c == ' ') ++wordEnd;
            while (wordEnd < to && chars[wordEnd].c != ' ') ++wordEnd;
            // The first word is taken without regard to width because end still equals start. This
            // also guarantees that each line consumes something, so the outer loop ends.
            if (end > start && WidthOf(chars, start, wordEnd, face) > width) break;
            end = wordEnd;
            scan = wordEnd;
        }
        // An empty paragraph reaches this with start equal to end and still adds one empty line,
        // which keeps blank lines in the text.
        out.push_back(MakeLine(chars, start, end, face, tabs));
        start = end;
        while (start < to && chars[start].c == ' ') ++start;
        // Blanks left over at the end of the paragraph are skipped above and do not produce
        // another line.
        if (start >= to) return;
    }
}

std::vector<Line> Layout(const std::vector<Shown>& chars, UINT format, int width, const FontFace& face) {
    const bool tabs = format & DT_EXPANDTABS;
    std::vector<Line> lines;
    // Line ends are not looked for in this mode; such characters stay in the line's text.
    if (format & DT_SINGLELINE) {
        lines.push_back(MakeLine(chars, 0, chars.size(), face, tabs));
        return lines;
    }
    size_t start = 0;
    // The loop runs one step past the last character so that the end of the text closes a line
    // too. Empty text therefore gives one line, and text ending in a line end gives a final empty
    // one.
    for (size_t i = 0; i <= chars.size(); ++i) {
        bool end = i == chars.size();
        bool lineEnd = !end && (chars[i].c == '\n' || chars[i].c == '\r');
        if (!end && !lineEnd) continue;
        if (format & DT_WORDBREAK) Wrap(chars, start, i, width, face, tabs, lines);
        else lines.push_back(MakeLine(chars, start, i, face, tabs));
        if (end) break;
        // A carriage return followed by a line feed is one break; either alone is also a break.
        if (chars[i].c == '\r' && i + 1 < chars.size() && chars[i + 1].c == '\n') ++i;
        start = i + 1;
    }
    return lines;
}

}  // namespace

INT DrawText(HDC hdc, LPCSTR text, INT count, LPRECT rect, UINT format) {
    Dc* dc = FindDc(hdc);
    // Null text is accepted with a count of 0 and is laid out as one empty line.
    if (!dc || !rect || (!text && count != 0)) return 0;
    int n = count < 0 ? int(std::strlen(text)) : count;
    GdiObject* fontObject = FindObject(dc->attrs.font, ObjectKind::Font);
    const FontFace& face = (fontObject && fontObject->face) ? *fontObject->face : SystemFace();
    const int lineHeight = face.metrics.tmHeight;

    Rect box = ToDeviceRect(dc->attrs, rect->left, rect->top, rect->right, rect->bottom);
    std::vector<Shown> chars = ApplyPrefixes(text ? text : "", n, !(format & DT_NOPREFIX));
    std::vector<Line> lines = Layout(chars, format, box.width(), face);
    const int total = lineHeight * int(lines.size());

    // Measuring returns before a Canvas is opened, so it needs no drawing target. The rectangle's
    // left and top are left as they are.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& l : lines) widest = std::max(widest, l.width);
        // The corner is computed in device units from the mapped box, then converted, so the
        // caller gets logical coordinates back.
        POINT corner = ToLogical(dc->attrs, box.left + widest, box.top + total);
        rect->right = corner.x;
        rect->bottom = corner.y;
        return INT(total);
    }

    Canvas c(hdc);
    if (!c.ok()) return 0;
    // The box so far lacks the DC's origin; adding it gives the surface pixels that drawing works
    // in.
    Rect limit = Offset(box, c.target().originX, c.target().originY);
    int y = limit.top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = limit.top + (limit.height() - lineHeight) / 2;
        else if (format & DT_BOTTOM) y = limit.bottom - lineHeight;
    }
    const bool clip = !(format & DT_NOCLIP);
    for (const Line& l : lines) {
        int x = limit.left;
        // A line wider than the box starts left of it: 120 in a width of 100 begins 10 before the
        // edge, and the overhang is cut at both sides unless DT_NOCLIP is set.
        if (format & DT_CENTER) x = limit.left + (limit.width() - l.width) / 2;
        else if (format & DT_RIGHT) x = limit.right - l.width;
        DrawRun(c, x, y, l.text.data(), int(l.text.size()), l.underline, clip ? &limit : nullptr);
        y += lineHeight;
    }
    // The result is the height of all lines in device units, even where the box is shorter.
    return INT(total);
}
