// script_lexer.h - the tokens of a resource script.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plat::kernel {

enum class TokenKind { End, Name, Number, Text, Punct };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;      // Name: as written; Text: ANSI bytes, escapes done
    int64_t number = 0;    // Number
    char punct = 0;        // Punct: , | { } ( ) - +
    int line = 1;
};

// Reads one token after another.  Never reads past the input; a fault in
// the input ends the stream with an error naming its line.
class ScriptLexer {
public:
    // A line that starts with '#' (#define, #include): its text after the
    // '#', and its line number.  False with error set refuses the script.
    using DirectiveHandler = std::function<bool(std::string_view, int, std::string&)>;

    explicit ScriptLexer(std::string_view input) : in_(input) {}
    // Without a handler directive lines are skipped.
    void OnDirective(DirectiveHandler handler) { directive_ = std::move(handler); }
    // False with error set when the input cannot be read as tokens.
    bool Next(Token& token, std::string& error);
    int Line() const { return line_; }

private:
    bool SkipBlanksAndComments(std::string& error);
    bool ReadText(Token& token, std::string& error);
    bool ReadNumber(Token& token, std::string& error);
    bool AtEnd() const { return pos_ >= in_.size(); }
    char Peek(size_t ahead = 0) const { return pos_ + ahead < in_.size() ? in_[pos_ + ahead] : '\0'; }

    std::string_view in_;
    size_t pos_ = 0;
    int line_ = 1;
    bool lineStart_ = true;
    DirectiveHandler directive_;
};

}  // namespace plat::kernel
