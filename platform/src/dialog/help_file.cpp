// help_file.cpp - reads a help file of Tessaly's own format (help_file.h),
// all or nothing: a damaged file gives no topics at all, so that the
// caller can say help could not start rather than show half a file.
#include "help_file.h"

#include <algorithm>
#include <charconv>
#include <fstream>

#include "../kernel/code_page.h"

namespace plat::dialog {
namespace {

constexpr std::string_view kFirstLine = "@tessaly-help 1";
constexpr std::string_view kTopic = "@topic ";
constexpr std::string_view kEnd = "@end";
// A help file is a few pages of text; anything near this is not one.
constexpr size_t kMaxFileBytes = 1 << 20;

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Every byte is part of a well-formed UTF-8 character and none is a
// control character but the line's own end.
bool IsText(std::string_view text) {
    while (!text.empty()) {
        uint32_t cp = 0;
        const size_t n = kernel::DecodeUtf8(text, cp);
        if (n == 0) return false;
        if (cp < 0x20 && cp != '\n' && cp != '\r' && cp != '\t') return false;
        text.remove_prefix(n);
    }
    return true;
}

// "9000 The title" as its number and title; false when either is missing.
bool ReadTopicLine(std::string_view rest, HelpTopic& topic) {
    const char* end = rest.data() + rest.size();
    auto [past, error] = std::from_chars(rest.data(), end, topic.number);
    if (error != std::errc() || past == rest.data() || past == end || *past != ' ') return false;
    topic.title = kernel::AnsiFromUtf8(Trimmed(std::string_view(past, size_t(end - past))));
    return !topic.title.empty();
}

class Reader {
public:
    // One line of the file, after the first; false when it damages the file.
    bool Take(std::string_view line) {
        if (ended_) return line.empty() || line.front() == '#';
        if (line.empty()) return EndParagraph();
        if (line.front() == '#') return true;
        if (line.front() == '@') return TakeCommand(line);
        if (file_.topics.empty()) return false;
        if (!paragraph_.empty()) paragraph_ += ' ';
        paragraph_ += kernel::AnsiFromUtf8(line);
        return true;
    }

    std::optional<HelpFile> Finish() {
        if (!ended_ || file_.topics.empty()) return std::nullopt;
        return std::move(file_);
    }

private:
    bool EndParagraph() {
        if (!paragraph_.empty()) file_.topics.back().paragraphs.push_back(std::move(paragraph_));
        paragraph_.clear();
        return true;
    }

    bool TakeCommand(std::string_view line) {
        EndParagraph();
        if (line == kEnd) {
            ended_ = true;
            return true;
        }
        if (line.substr(0, kTopic.size()) != kTopic) return false;
        HelpTopic topic;
        if (!ReadTopicLine(line.substr(kTopic.size()), topic)) return false;
        const bool twice = std::any_of(file_.topics.begin(), file_.topics.end(),
                                       [&](const HelpTopic& t) { return t.number == topic.number; });
        if (twice) return false;
        file_.topics.push_back(std::move(topic));
        return true;
    }

    HelpFile file_;
    std::string paragraph_;
    bool ended_ = false;
};

}  // namespace

const HelpTopic& HelpFile::TopicOr(uint32_t number) const {
    for (const HelpTopic& topic : topics)
        if (topic.number == number) return topic;
    return topics.front();
}

std::optional<HelpFile> ParseHelpFile(std::string_view text) {
    if (!IsText(text)) return std::nullopt;
    Reader reader;
    bool first = true;
    while (!text.empty()) {
        const size_t cut = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, cut));
        text.remove_prefix(cut == std::string_view::npos ? text.size() : cut + 1);
        if (first) {
            if (line != kFirstLine) return std::nullopt;
            first = false;
        } else if (!reader.Take(line)) {
            return std::nullopt;
        }
    }
    return reader.Finish();
}

std::optional<HelpFile> ReadHelpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // One byte past the limit tells a file that is too large.
    std::string text(kMaxFileBytes + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    if (in.bad() || size_t(in.gcount()) > kMaxFileBytes) return std::nullopt;
    text.resize(size_t(in.gcount()));
    return ParseHelpFile(text);
}

}  // namespace plat::dialog
