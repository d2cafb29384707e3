// The headless script's commands are one list: the README's table of them,
// and the manual's, are the runner's table, command for command, with the
// same arguments.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/src/harness/script_commands.h"

namespace {

// The first cells of the table in the README's "Headless scripts" section:
// "move X Y", "press B", ...
std::set<std::string> CommandsInTheReadme() {
    std::ifstream in(std::string(TESSALY_SOURCE_DIR) + "/README.md");
    std::set<std::string> forms;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("### ", 0) == 0) inSection = line == "### Headless scripts";
        if (!inSection || line.rfind("| `", 0) != 0) continue;
        const size_t end = line.find('`', 3);
        if (end != std::string::npos) forms.insert(line.substr(3, end - 3));
    }
    return forms;
}

// The manual's commands in its HEADLESS SCRIPTS section, written
// .BI "move " "x y" , and read as "move X Y".
std::set<std::string> CommandsInTheManual() {
    std::ifstream in(std::string(TESSALY_SOURCE_DIR) + "/dist/tessaly.1.in");
    std::set<std::string> forms;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH ", 0) == 0) inSection = line == ".SH HEADLESS SCRIPTS";
        if (!inSection || line.rfind(".BI \"", 0) != 0) continue;
        std::string form;
        for (char c : line.substr(5)) {
            if (c == ',') break;
            if (c == '"' || (c == ' ' && !form.empty() && form.back() == ' ')) continue;
            form += c;
        }
        while (!form.empty() && form.back() == ' ') form.pop_back();
        const size_t blank = form.find(' ');
        for (size_t i = blank; i < form.size(); ++i) form[i] = char(std::toupper(static_cast<unsigned char>(form[i])));
        forms.insert(form);
    }
    return forms;
}

TEST(ScriptCommands, TheReadmeAndTheManualListEveryCommandOfTheRunnerAndNoOther) {
    std::set<std::string> inCode;
    for (const plat::harness::ScriptCommand& c : plat::harness::ScriptCommands())
        EXPECT_TRUE(inCode.insert(std::string(c.name) + " " + c.usage).second) << c.name << " twice";
    const std::set<std::string> inReadme = CommandsInTheReadme();
    ASSERT_FALSE(inReadme.empty()) << "no table of commands under '### Headless scripts' in README.md";
    for (const std::string& form : inCode) EXPECT_TRUE(inReadme.count(form)) << "README.md lacks `" << form << "`";
    for (const std::string& form : inReadme) EXPECT_TRUE(inCode.count(form)) << "the runner has no `" << form << "`";
    EXPECT_EQ(CommandsInTheManual(), inCode) << "the manual's HEADLESS SCRIPTS and the runner differ";
}

}  // namespace
