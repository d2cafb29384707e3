// script_defines.cpp - #define, #undef and #include in a resource script.
#include "script_defines.h"

#include "ansi.h"

namespace plat::kernel {
namespace {

// Ends the recursion of a header that includes itself: eight headers may be open inside each
// other, and the ninth is refused.
constexpr int kMaxIncludeDepth = 8;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool IsNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The line without a comment at its end.
std::string_view Uncommented(std::string_view s) {
    // find returns npos, the largest size_t, for a mark that is absent. The smaller result is
    // therefore the first comment, or the whole text when there is none.
    const size_t line = s.find("//"), block = s.find("/*");
    return s.substr(0, std::min(line, block));
}

// The word at the start of s (after blanks); s keeps what follows it.
std::string_view TakeWord(std::string_view& s) {
    s = Trim(s);
    size_t n = 0;
    while (n < s.size() && IsNameChar(s[n])) ++n;
    std::string_view word = s.substr(0, n);
    // The blanks after the word stay in s, and Define depends on that to tell "NAME(" from "NAME
    // (".
    s.remove_prefix(n);
    return word;
}

}  // namespace

std::optional<DWORD> ScriptDefines::Value(const std::string& name) const {
    auto it = values_.find(name);
    // nullopt comes back both for an unknown name and for one defined without a value; Defined
    // tells the two apart.
    return it == values_.end() ? std::nullopt : it->second;
}

bool ScriptDefines::Directive(std::string_view text, const std::string& where, std::string& error) {
    std::string_view rest = Uncommented(text);
    const std::string_view word = TakeWord(rest);
    if (word == "define") return Define(rest, where, error);
    if (word == "include") return Include(rest, where, error);
    // Undefining an unknown name does nothing. Other directives fall through to success, so the
    // lines between #ifdef and #endif are read whatever the condition says.
    if (word == "undef") values_.erase(std::string(TakeWord(rest)));
    return true;
}

bool ScriptDefines::Define(std::string_view rest, const std::string& where, std::string& error) {
    const std::string name(TakeWord(rest));
    // TakeWord accepts digits anywhere in a word, so a name that starts with one has to be refused
    // here.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) {
        error = where + ": #define needs a name";
        return false;
    }
    // Only a parenthesis directly after the name marks arguments. In "#define SIZE (4+1)" rest
    // begins with a blank, and "(4+1)" is read as the value.
    if (!rest.empty() && rest.front() == '(') {
        error = where + ": #define " + name + " takes arguments, which a resource script can't use";
        return false;
    }
    const std::string value(Trim(rest));
    if (value.empty()) {
        values_[name] = std::nullopt;   // a header's guard, a flag
        return true;
    }
    DWORD number = 0;
    std::string why;
    // Calling an empty std::function would throw, so a missing evaluator is tested first and gives
    // the same error, without a reason in parentheses.
    if (!evaluate_ || !evaluate_(value, number, why)) {
        error = where + ": can't read the value of " + name + (why.empty() ? "" : " (" + why + ")");
        return false;
    }
    // A later #define of the same name replaces the earlier value without an error.
    values_[name] = number;
    return true;
}

bool ScriptDefines::Include(std::string_view rest, const std::string& where, std::string& error) {
    rest = Trim(rest);
    if (!rest.empty() && rest.front() == '<') return true;
    // The search starts behind the opening quote. For "resource.h" in quotes close is 11, and the
    // name is the 10 characters from index 1. A missing quote at either end gives npos.
    const size_t close = rest.size() > 1 && rest.front() == '"' ? rest.find('"', 1) : std::string_view::npos;
    if (close == std::string_view::npos) {
        error = where + ": #include needs a file name in quotes";
        return false;
    }
    const std::string name(rest.substr(1, close - 1));
    for (size_t i = 0; files_ && i < fileCount_; ++i) {
        if (!files_[i].name || !AnsiEqualNoCase(files_[i].name, name)) continue;
        if (depth_ >= kMaxIncludeDepth) {
            error = where + ": #include nested too deeply";
            return false;
        }
        // A file without data is read as an empty header, whatever its size field says.
        const std::string_view text(reinterpret_cast<const char*>(files_[i].data), files_[i].data ? files_[i].size : 0);
        ++depth_;
        const bool ok = Header(name, text, error);
        // Lowered before the result is returned, so a header that fails doesn't leave the depth
        // raised.
        --depth_;
        return ok;
    }
    error = where + ": no file '" + name + "' for #include";
    return false;
}

// A resource compiler reads only the preprocessor lines of a C header.
bool ScriptDefines::Header(const std::string& name, std::string_view text, std::string& error) {
    bool inComment = false;
    int line = 1;
    // pos ends at size + 1 after the last line, which ends the loop whether or not the text closes
    // with a newline.
    for (size_t pos = 0; pos <= text.size(); ++line) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(pos, end - pos);
        pos = end + 1;
        const std::string_view trimmed = Trim(l);
        // inComment still holds the state from the end of the previous line here. A directive that
        // opens a block comment at its end is thus carried out before the scan below hides the
        // lines after it.
        if (!inComment && !trimmed.empty() && trimmed.front() == '#' &&
            !Directive(trimmed.substr(1), name + " line " + std::to_string(line), error))
            return false;
        // A block comment may hide lines that look like directives.
        for (size_t at = 0; at + 1 < l.size(); ++at) {
            if (!inComment && l[at] == '/' && l[at + 1] == '/') break;
            if (!inComment && l[at] == '/' && l[at + 1] == '*') inComment = true, ++at;
            else if (inComment && l[at] == '*' && l[at + 1] == '/') inComment = false, ++at;
        }
    }
    return true;
}

}  // namespace plat::kernel
