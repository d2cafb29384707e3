// profile_file.h - the text of a settings file, as sections of keys.
//
// The file is kept as its bytes; an edit replaces, inserts or removes
// whole lines and leaves every other byte as it was (comments, blank
// lines, order, each line's own line end).  Any bytes are accepted:
// zero bytes, very long lines, no final line end.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::kernel {

class ProfileFile {
public:
    ProfileFile() = default;
    explicit ProfileFile(std::string text);
    // The parsed lines point into the text, so a copy parses its own text
    // (a member-wise copy would point into the other file's bytes).
    ProfileFile(const ProfileFile& other) : text_(other.text_) { Parse(); }
    ProfileFile& operator=(const ProfileFile& other) {
        if (this != &other) {
            text_ = other.text_;
            Parse();
        }
        return *this;
    }

    const std::string& Text() const { return text_; }

    // The value of the first key of that name in the first section of that
    // name (both ignoring case), trimmed of blanks.
    std::optional<std::string_view> Value(std::string_view section, std::string_view key) const;
    // Every key name of the first such section, or every section name, in
    // file order, each followed by a zero byte.
    std::string KeyNames(std::string_view section) const;
    std::string SectionNames() const;

    // Edits; each returns whether the text changed.
    bool SetValue(std::string_view section, std::string_view key, std::string_view value);
    bool DeleteKey(std::string_view section, std::string_view key);
    bool DeleteSection(std::string_view section);

private:
    struct Line {
        size_t begin;   // first byte
        size_t end;     // one past the content, before the line end
        size_t next;    // one past the line end
    };
    struct Entry {
        size_t line;
        std::string_view key;
        std::string_view value;
    };
    struct Section {
        std::string_view name;
        size_t header;             // line of "[name]"
        size_t endLine;            // one past its last line
        std::vector<Entry> entries;
    };

    void Parse();
    const Section* FindSection(std::string_view name) const;
    // Replaces lines [first, last) by the given lines (each without a line end).
    void Splice(size_t first, size_t last, const std::vector<std::string>& lines);

    std::string text_;
    std::vector<Line> lines_;
    std::vector<Section> sections_;
    std::string eol_ = "\r\n";     // for new lines: the file's own, CRLF for a new file
};

}  // namespace plat::kernel
