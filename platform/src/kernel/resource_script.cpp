// resource_script.cpp - reads a module's resource script.
//
//   STRINGTABLE BEGIN 1000, "text" ... END
//   2003 DIALOG 22, 45, 143, 83
//   STYLE WS_POPUP | WS_CAPTION
//   CAPTION "Options"
//   FONT 8, "System"
//   BEGIN
//       CONTROL "OK", IDOK, "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 60, 40, 14
//       LTEXT "Name:", -1, 4, 4, 40, 8
//   END
//   VEXAL BITMAP "vexal.bmp"
//
// BEGIN/END and { } are the same.  Style expressions join numbers and
// names with '|'; NOT name removes a bit from what the statement has by
// default (CONTROL and the short forms start from WS_CHILD | WS_VISIBLE).
// Names a #define gives (in the script or a header it includes) stand for
// their numbers wherever a number may stand: ids, styles, an icon's number.
#include "resources.h"
#include "ansi.h"
#include "script_defines.h"
#include "script_lexer.h"

namespace plat::kernel {
namespace {

// Bounds the recursion between Expression and Primary, which goes one level deeper for each open
// parenthesis. Sixteen nested ones are accepted and the seventeenth is an error, so a long run of
// '(' can't exhaust the stack.
constexpr int kMaxParentheses = 16;
constexpr DWORD kControlBase = WS_CHILD | WS_VISIBLE;
// Holds only while a dialog has no STYLE statement: STYLE starts from 0 and replaces all of these
// bits.
constexpr DWORD kDefaultDialogStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;

// Only a bare name can be a keyword. A quoted "END" is a text token, so a string or caption with
// that content does not close its block.
bool Is(const Token& t, const char* keyword) { return t.kind == TokenKind::Name && AnsiEqualNoCase(t.text, keyword); }
bool IsPunct(const Token& t, char c) { return t.kind == TokenKind::Punct && t.punct == c; }
bool IsBegin(const Token& t) { return Is(t, "BEGIN") || IsPunct(t, '{'); }
bool IsEnd(const Token& t) { return Is(t, "END") || IsPunct(t, '}'); }
// These words are accepted and dropped; nothing about them is stored with the resource.
bool IsMemoryOption(const Token& t) {
    for (const char* o : {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE", "PURE", "IMPURE"})
        if (Is(t, o)) return true;
    return false;
}

std::string Upper(std::string s) {
    // The cast keeps bytes above 0x7F from turning negative where char is signed.
    for (char& c : s) c = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(c)));
    return s;
}

// The short forms of controls: class, default style, and whether they
// start with a text.
struct ShortForm {
    const char* keyword;
    const char* className;
    DWORD style;
    // When false, the statement goes straight from its keyword to the id, as EDITTEXT does.
    bool hasText;
};
// The styles leave out WS_CHILD | WS_VISIBLE, which Control adds to each form. Keywords are
// compared whole, so the order of the rows does not matter.
constexpr ShortForm kShortForms[] = {
    {"DEFPUSHBUTTON", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
    {"PUSHBUTTON", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, true},
    {"CHECKBOX", "BUTTON", BS_CHECKBOX | WS_TABSTOP, true},
    {"AUTOCHECKBOX", "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, true},
    {"RADIOBUTTON", "BUTTON", BS_RADIOBUTTON, true},
    {"AUTORADIOBUTTON", "BUTTON", BS_AUTORADIOBUTTON, true},
    {"GROUPBOX", "BUTTON", BS_GROUPBOX, true},
    {"LTEXT", "STATIC", SS_LEFT | WS_GROUP, true},
    {"CTEXT", "STATIC", SS_CENTER | WS_GROUP, true},
    {"RTEXT", "STATIC", SS_RIGHT | WS_GROUP, true},
    {"ICON", "STATIC", SS_ICON, true},
    {"EDITTEXT", "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
};

// A recursive descent parser with one token of lookahead. A parsing method is entered with tok_ on
// its first token and, on success, leaves tok_ on the first token after its part. A false result
// means error_ already holds the message, so callers return at once and must not go on reading.
// Value and Run are the two entry points, and both hand error_ out through Failed.
class Parser {
public:
    Parser(const std::string& text, const ModuleFile* files, size_t fileCount, ModuleResources& out,
           ScriptDefines& defines)
        : lexer_(text), files_(files), fileCount_(fileCount), out_(out), defines_(defines) {
        // Directives go to defines_ as the lexer meets them, between the parser's tokens. The
        // callback holds this, so a Parser must stay where it was constructed: a copy's lexer
        // would still call back into the first object.
        lexer_.OnDirective([this](std::string_view d, int line, std::string& error) {
            return defines_.Directive(d, "line " + std::to_string(line), error);
        });
    }

    // A #define's value: one expression and nothing after it.
    bool Value(DWORD& value, std::string& error) {
        // The text "1 | 2" gives 3, while "4 5" fails because 5 is left over after the expression.
        if (!Advance() || !Expression(0, value)) return Failed(error);
        if (tok_.kind == TokenKind::End) return true;
        error = "found " + Shown() + " after the value";
        return false;
    }

    // Stops at the first error. Resources stored by earlier statements stay in out_, so after a
    // failure the caller holds a partial result.
    bool Run(std::string& error) {
        if (!Advance()) return Failed(error);
        while (tok_.kind != TokenKind::End) {
            if (!Statement()) return Failed(error);
        }
        return true;
    }

private:
    bool Failed(std::string& error) {
        error = error_;
        return false;
    }
    bool Advance() {
        if (!lexer_.Next(tok_, error_)) {
            // The lexer has set error_ itself; the token is cleared so that no later test matches
            // a stale one.
            tok_ = Token{};
            return false;
        }
        return true;
    }
    // Reports the line of the current token, so it has to be called before reading on. Checks made
    // after a whole entry or dialog has been read build their message from a line saved earlier.
    bool Fail(const std::string& what) {
        error_ = "line " + std::to_string(tok_.line) + ": " + what;
        return false;
    }
    std::string Shown() const {
        switch (tok_.kind) {
        case TokenKind::End: return "the end of the script";
        case TokenKind::Name: return "'" + tok_.text + "'";
        case TokenKind::Number: return std::to_string(tok_.number);
        case TokenKind::Text: return "a text";
        case TokenKind::Punct: return std::string("'") + tok_.punct + "'";
        }
        return "?";
    }
    bool Expect(char punct) {
        if (!IsPunct(tok_, punct)) return Fail(std::string("expected '") + punct + "' but found " + Shown());
        return Advance();
    }
    // A comma between arguments; the statement's end when optional and absent.
    bool Comma() { return Expect(','); }
    bool SkipMemoryOptions() {
        while (IsMemoryOption(tok_))
            if (!Advance()) return false;
        return true;
    }

    // A resource starts with its id and the type comes second, so the id is read in full before
    // the type chooses Dialog or Bitmap. STRINGTABLE has no id and is tested first.
    bool Statement() {
        if (Is(tok_, "STRINGTABLE")) return StringTable();
        if (tok_.kind != TokenKind::Name && tok_.kind != TokenKind::Number && tok_.kind != TokenKind::Text)
            return Fail("expected a resource but found " + Shown());
        ResourceId id;
        // This must come before the plain name case. With a #define of IDD_MAIN as 2003, "IDD_MAIN
        // DIALOG" is then stored under number 2003, the same key as "2003 DIALOG", and not under
        // the text IDD_MAIN.
        if (tok_.kind == TokenKind::Name && defines_.Defined(tok_.text)) {
            DWORD number;
            if (!Primary(number, 0)) return false;   // reads the name
            // Also catches negative values: a name defined as -1 arrives here as 0xFFFFFFFF.
            if (number > 0xFFFF) return Fail("resource number larger than 65535");
            id.isNumber = true;
            id.number = static_cast<WORD>(number);
            if (Is(tok_, "DIALOG")) return Dialog(id);
            if (Is(tok_, "BITMAP")) return Bitmap(id);
            return Fail("unknown resource type " + Shown());
        }
        if (tok_.kind == TokenKind::Number) {
            if (tok_.number > 0xFFFF) return Fail("resource number larger than 65535");
            id.isNumber = true;
            id.number = static_cast<WORD>(tok_.number);
        } else {
            id.isNumber = false;
            // Upper case makes "vexal" and "VEXAL" one key, so a second resource that differs only
            // in case counts as defined twice.
            id.name = Upper(tok_.text);
            if (id.name.empty()) return Fail("empty resource name");
        }
        if (!Advance()) return false;
        if (Is(tok_, "DIALOG")) return Dialog(id);
        if (Is(tok_, "BITMAP")) return Bitmap(id);
        return Fail("unknown resource type " + Shown());
    }

    bool StringTable() {
        if (!Advance() || !SkipMemoryOptions()) return false;
        if (!IsBegin(tok_)) return Fail("expected BEGIN after STRINGTABLE but found " + Shown());
        if (!Advance()) return false;
        while (!IsEnd(tok_)) {
            if (tok_.kind == TokenKind::End) return Fail("STRINGTABLE is not closed with END");
            // Kept for the duplicate message: by the time the insertion fails, tok_ has moved past
            // the text, perhaps to a later line.
            const int line = tok_.line;
            DWORD id;
            if (!Expression(0, id)) return false;
            if (id > 0xFFFF) return Fail("string id larger than 65535");
            // The comma may be left out: 1000 "text" reads the same as 1000, "text".
            if (IsPunct(tok_, ',') && !Advance()) return false;
            if (tok_.kind != TokenKind::Text) return Fail("expected the string's text but found " + Shown());
            std::string text = tok_.text;
            if (!Advance()) return false;
            while (tok_.kind == TokenKind::Text) {   // adjacent texts join
                text += tok_.text;
                if (!Advance()) return false;
            }
            // Every STRINGTABLE in the script fills the same map, so an id repeated in another
            // table is an error too. emplace leaves the first text in place.
            if (!out_.strings.emplace(static_cast<UINT>(id), std::move(text)).second) {
                error_ = "line " + std::to_string(line) + ": string " + std::to_string(id) + " is defined twice";
                return false;
            }
        }
        return Advance();
    }

    bool Bitmap(const ResourceId& id) {
        if (!Advance() || !SkipMemoryOptions()) return false;
        if (tok_.kind != TokenKind::Text) return Fail("expected the bitmap's file name but found " + Shown());
        // The search runs to the end without stopping, so when several files match the name, the
        // last one is used.
        const ModuleFile* file = nullptr;
        for (size_t i = 0; files_ && i < fileCount_; ++i)
            if (files_[i].name && AnsiEqualNoCase(files_[i].name, tok_.text)) file = &files_[i];
        if (!file) return Fail("no file '" + tok_.text + "' for the bitmap");
        std::vector<unsigned char> bytes;
        // The bytes are copied, so the resource does not depend on the module file's memory. A
        // file without data gives an empty bitmap instead of an error.
        if (file->data) bytes.assign(file->data, file->data + file->size);
        if (!out_.bitmaps.emplace(id, std::move(bytes)).second) return Fail("bitmap defined twice");
        return Advance();
    }

    bool Dialog(const ResourceId& id) {
        // Saved for the duplicate check, which comes only after the whole dialog has been read.
        const int line = tok_.line;
        DialogTemplate dialog;
        dialog.style = kDefaultDialogStyle;
        if (!Advance() || !SkipMemoryOptions()) return false;
        if (!Coordinates(dialog.x, dialog.y, dialog.cx, dialog.cy)) return false;
        // The statements before BEGIN may come in any order, and a repeated one overwrites what
        // the earlier one set.
        while (!IsBegin(tok_)) {
            if (Is(tok_, "STYLE")) {
                // The base is 0, not the default style, so NOT can only remove bits named earlier
                // in the same expression.
                if (!Advance() || !Expression(0, dialog.style)) return false;
            } else if (Is(tok_, "EXSTYLE")) {
                if (!Advance() || !Expression(0, dialog.exStyle)) return false;
            } else if (Is(tok_, "CAPTION")) {
                if (!Advance()) return false;
                if (tok_.kind != TokenKind::Text) return Fail("expected the caption's text but found " + Shown());
                dialog.caption = tok_.text;
                if (!Advance()) return false;
            } else if (Is(tok_, "FONT")) {
                if (!Advance()) return false;
                // A local, so the template receives the size only once the comma and the face name
                // have proved valid.
                INT points;
                if (!SignedNumber(points) || !Comma()) return false;
                if (tok_.kind != TokenKind::Text) return Fail("expected the font's face name but found " + Shown());
                dialog.pointSize = points;
                dialog.fontName = tok_.text;
                sawFont_ = true;
                if (!Advance()) return false;
            } else if (Is(tok_, "CLASS")) {
                if (!Advance()) return false;
                if (tok_.kind != TokenKind::Text && tok_.kind != TokenKind::Name)
                    return Fail("expected the class name but found " + Shown());
                dialog.className = tok_.text;
                if (!Advance()) return false;
            } else if (Is(tok_, "MENU")) {   // dialogs here have no menus; the name is read and dropped
                if (!Advance()) return false;
                if (tok_.kind != TokenKind::Name && tok_.kind != TokenKind::Number && tok_.kind != TokenKind::Text)
                    return Fail("expected the menu's name but found " + Shown());
                if (!Advance()) return false;
            } else {
                return Fail("expected a dialog statement or BEGIN but found " + Shown());
            }
        }
        // Added after the loop because STYLE assigns the whole style: with FONT before STYLE, a
        // bit set at once would be lost.
        if (sawFont_) dialog.style |= DS_SETFONT;
        // The flag belongs to the parser, not to the dialog, so without this the next dialog would
        // get DS_SETFONT even with no FONT of its own.
        sawFont_ = false;
        if (!Advance()) return false;
        while (!IsEnd(tok_)) {
            if (tok_.kind == TokenKind::End) return Fail("dialog is not closed with END");
            DialogItemTemplate item;
            if (!Control(item)) return false;
            // Items keep the order of the script.
            dialog.items.push_back(std::move(item));
        }
        if (!out_.dialogs.emplace(id, std::move(dialog)).second) {
            error_ = "line " + std::to_string(line) + ": dialog defined twice";
            return false;
        }
        return Advance();
    }

    // Reads one control in either the general CONTROL form or a short form. They differ in where
    // the style stands: CONTROL has it before the coordinates and requires it, while a short form
    // takes its style from the table and may change it after them.
    bool Control(DialogItemTemplate& item) {
        if (Is(tok_, "CONTROL")) {
            if (!Advance() || !ItemText(item) || !Comma() || !ItemId(item) || !Comma()) return false;
            if (tok_.kind != TokenKind::Text && tok_.kind != TokenKind::Name)
                return Fail("expected the control's class but found " + Shown());
            item.className = ClassName(tok_.text);
            item.style = kControlBase;
            // Starting from kControlBase makes a bare NOT WS_VISIBLE give a hidden child:
            // WS_VISIBLE is removed and WS_CHILD stays.
            if (!Advance() || !Comma() || !Expression(kControlBase, item.style) || !Comma()) return false;
            if (!Coordinates(item.x, item.y, item.cx, item.cy)) return false;
            if (!OptionalExStyle()) return false;
            // Must follow the class and the style, since it reads both to tell an icon from other
            // controls.
            MarkIcon(item);
            return true;
        }
        for (const ShortForm& form : kShortForms) {
            if (!Is(tok_, form.keyword)) continue;
            // Noted before Advance, which replaces the keyword in tok_.
            const bool icon = Is(tok_, "ICON");
            item.className = form.className;
            item.style = form.style | kControlBase;
            if (!Advance()) return false;
            if (form.hasText && (!ItemText(item) || !Comma())) return false;
            if (!ItemId(item) || !Comma()) return false;
            if (icon) {   // ICON text, id, x, y [, cx, cy [, style]]
                if (!SignedNumber(item.x) || !Comma() || !SignedNumber(item.y)) return false;
                // The size may be left out, and then cx and cy keep the template's initial values.
                // Once a comma follows y, both must be given, even if only a style is wanted after
                // them.
                if (IsPunct(tok_, ',')) {
                    if (!Advance() || !SignedNumber(item.cx) || !Comma() || !SignedNumber(item.cy)) return false;
                }
            } else if (!Coordinates(item.x, item.y, item.cx, item.cy)) {
                return false;
            }
            if (IsPunct(tok_, ',')) {
                // The base is the form's complete style, so LTEXT with NOT WS_GROUP loses that bit
                // and keeps the rest. Plain terms only add bits; they do not replace the form's
                // own.
                if (!Advance() || !Expression(item.style, item.style)) return false;
                if (!OptionalExStyle()) return false;
            }
            MarkIcon(item);
            return true;
        }
        return Fail("expected a control but found " + Shown());
    }

    // The standard classes by their usual upper-case names; a program's
    // own class as written.
    static std::string ClassName(const std::string& name) {
        // The fixed spelling matters later: MarkIcon compares the class with "STATIC" exactly, so
        // "static" in a script would otherwise not be recognised as an icon's class.
        for (const char* standard : {"BUTTON", "STATIC", "EDIT", "LISTBOX", "SCROLLBAR", "COMBOBOX"})
            if (AnsiEqualNoCase(name, standard)) return standard;
        return name;
    }

    // A number as a control's text names an icon resource: "#100".
    static void ByNumber(DialogItemTemplate& item, WORD number) {
        item.iconByNumber = true;
        item.iconNumber = number;
        item.text = std::string(1, '#').append(std::to_string(number));
    }

    // Accepts a quoted text, a bare name or a number. A bare name counts as a number only if a
    // #define gives it; others, built-in constants included, are taken as the text itself, so an
    // unquoted IDOK here is the text "IDOK".
    bool ItemText(DialogItemTemplate& item) {
        if (tok_.kind == TokenKind::Name && defines_.Defined(tok_.text)) {
            DWORD number;
            // Primary also steps past the name, so this branch returns without the Advance that
            // the others share.
            if (!Primary(number, 0)) return false;
            if (number > 0xFFFF) return Fail("resource number larger than 65535");
            ByNumber(item, static_cast<WORD>(number));
            return true;
        }
        if (tok_.kind == TokenKind::Text || tok_.kind == TokenKind::Name) {
            item.text = tok_.text;
        } else if (tok_.kind == TokenKind::Number) {
            if (tok_.number > 0xFFFF) return Fail("resource number larger than 65535");
            ByNumber(item, static_cast<WORD>(tok_.number));
        } else {
            return Fail("expected the control's text but found " + Shown());
        }
        return Advance();
    }

    // "#100" as the text of an icon names icon resource 100.
    static void MarkIcon(DialogItemTemplate& item) {
        // Only the low four bits are compared, so window flags such as WS_GROUP don't hide the
        // icon type. Items already marked by ByNumber are left alone.
        if (item.iconByNumber || item.className != "STATIC" || (item.style & 0x0F) != SS_ICON) return;
        // At least one digit and at most five: "#" alone stays a text, and five digits reach 99999
        // at most, so value can't overflow.
        if (item.text.size() < 2 || item.text[0] != '#' || item.text.size() > 6) return;
        unsigned value = 0;
        for (size_t i = 1; i < item.text.size(); ++i) {
            // One other character makes the whole text ordinary: "#12a" is not an icon number.
            if (item.text[i] < '0' || item.text[i] > '9') return;
            value = value * 10 + static_cast<unsigned>(item.text[i] - '0');
        }
        // Five digits can still be too large: "#65535" is accepted, while "#70000" stays a plain
        // text without an error.
        if (value > 0xFFFF) return;
        item.iconByNumber = true;
        item.iconNumber = static_cast<WORD>(value);
    }

    bool ItemId(DialogItemTemplate& item) {
        DWORD value;
        if (!Expression(0, value)) return false;
        // Read as signed so that -1, which Expression returns as 0xFFFFFFFF, passes the range
        // check. Both signed and unsigned 16-bit ids are allowed, and they share values: -2 and
        // 65534 are both stored as 0xFFFE.
        const int32_t id = static_cast<int32_t>(value);
        if (id < -32768 || id > 0xFFFF) return Fail("control id out of range");
        item.id = static_cast<WORD>(id);   // -1 is 0xFFFF: no id
        return true;
    }

    // The value is parsed although it is dropped, so an unknown name in it still fails the script.
    bool OptionalExStyle() {
        if (!IsPunct(tok_, ',')) return true;
        DWORD ignored;   // item templates carry no extended style
        return Advance() && Expression(0, ignored);
    }

    bool Coordinates(INT& x, INT& y, INT& cx, INT& cy) {
        // The chain stops at the first failure, leaving the values already read in place; the
        // callers then give up the whole item or dialog.
        return SignedNumber(x) && Comma() && SignedNumber(y) && Comma() && SignedNumber(cx) && Comma() &&
               SignedNumber(cy);
    }

    // For coordinates and sizes, which take a literal with an optional sign. Names, parentheses
    // and '|' are handled only by Expression.
    bool SignedNumber(INT& out) {
        bool negative = false;
        if (IsPunct(tok_, '-') || IsPunct(tok_, '+')) {
            negative = tok_.punct == '-';
            if (!Advance()) return false;
        }
        if (tok_.kind != TokenKind::Number) return Fail("expected a number but found " + Shown());
        const int64_t value = negative ? -tok_.number : tok_.number;
        // Checked after the sign is applied, so -32768 is accepted while 32768 is not.
        if (value < -32768 || value > 32767) return Fail("number out of range");
        out = static_cast<INT>(value);
        return Advance();
    }

    // term ('|' term)*, where term is [NOT] primary; a plain term adds its
    // bits to base, a NOT term removes them.
    bool Expression(DWORD base, DWORD& out, int depth = 0) {
        // Terms apply from left to right, so order matters. From base 0, "3 | NOT 1" goes 3, then
        // 2; "NOT 1 | 3" removes a bit that is not there and ends as 3. out is written only on
        // success.
        DWORD value = base;
        for (;;) {
            bool invert = false;
            if (Is(tok_, "NOT")) {
                invert = true;
                if (!Advance()) return false;
            }
            DWORD term;
            if (!Primary(term, depth)) return false;
            value = invert ? (value & ~term) : (value | term);
            if (!IsPunct(tok_, '|')) break;
            if (!Advance()) return false;
        }
        out = value;
        return true;
    }

    bool Primary(DWORD& out, int depth) {
        if (IsPunct(tok_, '(')) {
            if (depth >= kMaxParentheses) return Fail("parentheses nested too deeply");
            // A group starts from 0, not from the outer base, and comes back as one term. With
            // base 7, "NOT (1 | 2)" removes 3 and leaves 4, while "(NOT 1)" is just 0 and changes
            // nothing.
            if (!Advance() || !Expression(0, out, depth + 1)) return false;
            return Expect(')');
        }
        bool negative = false;
        // A minus is taken only before a literal number; before a name it ends in the error at the
        // bottom.
        if (IsPunct(tok_, '-')) {
            negative = true;
            if (!Advance()) return false;
        }
        if (tok_.kind == TokenKind::Number) {
            out = static_cast<DWORD>(negative ? -tok_.number : tok_.number);
            return Advance();
        }
        if (tok_.kind == TokenKind::Name && !negative) {
            // The script's own definitions are looked up first, so a #define overrides a built-in
            // constant of the same name. One defined without a value is an error and does not fall
            // back to the constant.
            if (defines_.Defined(tok_.text)) {
                const std::optional<DWORD> value = defines_.Value(tok_.text);
                if (!value) return Fail("'" + tok_.text + "' is defined without a value");
                out = *value;
                return Advance();
            }
            const std::optional<DWORD> value = ResourceConstant(tok_.text);
            if (!value) return Fail("unknown name '" + tok_.text + "'");
            out = *value;
            return Advance();
        }
        return Fail("expected a number or a name but found " + Shown());
    }

    ScriptLexer lexer_;
    // Borrowed, like the two references below: the caller's files, resources and defines must
    // outlive the parser.
    const ModuleFile* files_;
    size_t fileCount_;
    ModuleResources& out_;
    // Shared by reference, so that a parser made for a #define's value sees the same names as the
    // one reading the script.
    ScriptDefines& defines_;
    Token tok_;
    std::string error_;
    // Set by FONT and consumed at the dialog's BEGIN.
    bool sawFont_ = false;
};

}  // namespace

// On false, error holds the message and out may already hold resources read before it; on true,
// error is empty.
bool ParseResourceScript(const std::string& text, const ModuleFile* files, size_t fileCount,
                         ModuleResources& out, std::string& error) {
    error.clear();
    ScriptDefines defines(files, fileCount);
    // Set before Run, which is what reads the directives. Each value gets a short-lived Parser
    // over the same defines, so definitions can build on each other: with A as 5, a B of (A | 2)
    // gives 7. The lambda refers to locals of this call, which is enough because defines ends with
    // it.
    defines.SetEvaluator([&](const std::string& value, DWORD& number, std::string& why) {
        // Fills the constructor's parameter only: Value evaluates an expression and stores no
        // resources.
        ModuleResources none;
        return Parser(value, files, fileCount, none, defines).Value(number, why);
    });
    Parser parser(text, files, fileCount, out, defines);
    return parser.Run(error);
}

}  // namespace plat::kernel
