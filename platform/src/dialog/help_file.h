// help_file.h - the help engine's files: Tessaly's own plain-text format.
//
//   @tessaly-help 1                 the first line, always
//   # a comment                     anywhere, on a line of its own
//   @topic 9000 The title           a topic: its number and its title
//   Lines of text, joined by blanks into one paragraph;
//
//   an empty line between paragraphs.
//   @end                            the last line: a file cut short lacks it
//
// The text is UTF-8 and is shown in the system's character set.  Anything
// else (another first line, an unknown @ line, text before the first topic,
// a topic number given twice, a missing @end) makes the file damaged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::dialog {

struct HelpTopic {
    uint32_t number = 0;
    std::string title;                     // in the system's character set
    std::vector<std::string> paragraphs;   // likewise
};

struct HelpFile {
    std::vector<HelpTopic> topics;         // in the file's order; never empty

    // The topic of that number, else the first (the file's contents).
    const HelpTopic& TopicOr(uint32_t number) const;
};

// nullopt when text is not a whole help file of this format.
std::optional<HelpFile> ParseHelpFile(std::string_view text);
// nullopt when the file can't be read, is too large or is damaged.
std::optional<HelpFile> ReadHelpFile(const std::string& path);

}  // namespace plat::dialog
