// profile_file.cpp - parsing and editing a settings file's text.
#include "profile_file.h"

#include <cstring>

#include "ansi.h"

namespace plat::kernel {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

ProfileFile::ProfileFile(std::string text) : text_(std::move(text)) { Parse(); }

void ProfileFile::Parse() {
    lines_.clear();
    sections_.clear();
    const char* data = text_.data();
    const size_t size = text_.size();

    // New lines get the file's line end: the first one it has.
    if (const void* lf = std::memchr(data, '\n', size)) {
        const size_t at = static_cast<size_t>(static_cast<const char*>(lf) - data);
        eol_ = at > 0 && data[at - 1] == '\r' ? "\r\n" : "\n";
    } else {
        eol_ = "\r\n";
    }

    lines_.reserve(size / 24 + 16);   // a typical settings line is longer than that
    size_t pos = 0;
    while (pos < size) {
        const void* lf = std::memchr(data + pos, '\n', size - pos);
        const size_t stop = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) : size;
        size_t end = stop;
        if (lf && end > pos && data[end - 1] == '\r') --end;
        lines_.push_back(Line{pos, end, lf ? stop + 1 : size});
        pos = lf ? stop + 1 : size;
    }

    for (size_t i = 0; i < lines_.size(); ++i) {
        const std::string_view content = Trim(std::string_view(data + lines_[i].begin, lines_[i].end - lines_[i].begin));
        if (content.empty() || content.front() == ';') continue;
        if (content.front() == '[') {
            const size_t close = content.find(']');
            if (close == std::string_view::npos) continue;   // not a section header, nor a key
            if (!sections_.empty()) sections_.back().endLine = i;
            sections_.push_back(Section{Trim(content.substr(1, close - 1)), i, lines_.size(), {}});
            continue;
        }
        if (sections_.empty()) continue;   // keys before any section belong to none
        const size_t eq = content.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = Trim(content.substr(0, eq));
        if (key.empty()) continue;
        sections_.back().entries.push_back(Entry{i, key, Trim(content.substr(eq + 1))});
    }
}

// Names in the file are read trimmed of blanks, so a name asked for is
// trimmed too: " a " finds, and a write to it replaces, the key that a
// read of it returns, instead of adding a line that no read can find.
const ProfileFile::Section* ProfileFile::FindSection(std::string_view name) const {
    name = Trim(name);
    for (const Section& s : sections_)
        if (AnsiEqualNoCase(s.name, name)) return &s;
    return nullptr;
}

std::optional<std::string_view> ProfileFile::Value(std::string_view section, std::string_view key) const {
    key = Trim(key);
    const Section* s = FindSection(section);
    if (!s) return std::nullopt;
    for (const Entry& e : s->entries)
        if (AnsiEqualNoCase(e.key, key)) return e.value;
    return std::nullopt;
}

std::string ProfileFile::KeyNames(std::string_view section) const {
    std::string out;
    const Section* s = FindSection(section);
    if (!s) return out;
    for (const Entry& e : s->entries) {
        out.append(e.key.substr(0, std::min(e.key.find('\0'), e.key.size())));
        out += '\0';
    }
    return out;
}

std::string ProfileFile::SectionNames() const {
    std::string out;
    for (const Section& s : sections_) {
        out.append(s.name.substr(0, std::min(s.name.find('\0'), s.name.size())));
        out += '\0';
    }
    return out;
}

void ProfileFile::Splice(size_t first, size_t last, const std::vector<std::string>& lines) {
    const size_t from = first < lines_.size() ? lines_[first].begin : text_.size();
    const size_t to = last < lines_.size() ? lines_[last].begin : text_.size();
    std::string middle;
    for (const std::string& line : lines) middle += line + eol_;
    std::string prefix = text_.substr(0, from);
    // Inserting after a last line that has no line end: end it first.
    if (!middle.empty() && from == text_.size() && !prefix.empty() && prefix.back() != '\n') prefix += eol_;
    text_ = prefix + middle + text_.substr(to);
    Parse();
}

bool ProfileFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    const std::string line = std::string(key) + "=" + std::string(value);
    const Section* s = FindSection(section);
    if (!s) {
        // A new section goes at the end, after a blank line when the file has text.
        std::vector<std::string> added;
        if (!lines_.empty() && !Trim(std::string_view(text_.data() + lines_.back().begin,
                                                      lines_.back().end - lines_.back().begin)).empty())
            added.push_back("");
        added.push_back("[" + std::string(section) + "]");
        added.push_back(line);
        Splice(lines_.size(), lines_.size(), added);
        return true;
    }
    for (const Entry& e : s->entries) {
        if (!AnsiEqualNoCase(e.key, key)) continue;
        // The key keeps its spelling in the file; only the value changes.
        const std::string replaced = std::string(e.key) + "=" + std::string(value);
        const Line& l = lines_[e.line];
        if (std::string_view(text_.data() + l.begin, l.end - l.begin) == replaced) return false;
        text_.replace(l.begin, l.end - l.begin, replaced);
        Parse();
        return true;
    }
    // A new key goes after the section's last line that is not blank.
    size_t after = s->header;
    for (size_t i = s->header + 1; i < s->endLine; ++i)
        if (!Trim(std::string_view(text_.data() + lines_[i].begin, lines_[i].end - lines_[i].begin)).empty())
            after = i;
    Splice(after + 1, after + 1, {line});
    return true;
}

bool ProfileFile::DeleteKey(std::string_view section, std::string_view key) {
    key = Trim(key);
    bool changed = false;
    for (;;) {   // every line of that key in the section, so no duplicate shows through
        const Section* s = FindSection(section);
        if (!s) return changed;
        const Entry* found = nullptr;
        for (const Entry& e : s->entries)
            if (AnsiEqualNoCase(e.key, key)) { found = &e; break; }
        if (!found) return changed;
        Splice(found->line, found->line + 1, {});
        changed = true;
    }
}

bool ProfileFile::DeleteSection(std::string_view section) {
    bool changed = false;
    while (const Section* s = FindSection(section)) {
        Splice(s->header, s->endLine, {});
        changed = true;
    }
    return changed;
}

}  // namespace plat::kernel
