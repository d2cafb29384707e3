// Which host files LoadModule takes for modules, read without running them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/src/module/module_file.h"

using plat::module::CheckModuleFile;

namespace {

// mkdtemp replaces the X's in place, so the pattern has to be a writable array. Returning a
// std::string copies the name out before the array goes.
std::string TempDir() {
    char pattern[] = "/tmp/tessaly-modfile-XXXXXX";
    return mkdtemp(pattern);
}

// Reads raw bytes with no whitespace skipped. A file that cannot be opened gives an empty vector,
// which the size check in the test below catches.
std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The unnamed stream is closed at the end of its statement, so the bytes are in the file before
// its mode is set. chmod sets the mode exactly, whatever the umask is.
void WriteAll(const std::string& path, const std::vector<char>& bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    chmod(path.c_str(), mode);
}

}  // namespace

TEST(ModuleFile, TheSampleModuleIsAModuleWithItsDescription) {
    auto check = CheckModuleFile(TESSALY_SAMPLE_MODULE);
    EXPECT_EQ(check.error, 0);
    EXPECT_EQ(check.description, "SSQUIL :Tessaly tiles");
}

TEST(ModuleFile, FilesThatAreNoModule) {
    std::string dir = TempDir();
    std::vector<char> module = ReadAll(TESSALY_SAMPLE_MODULE);
    // Without at least 64 bytes the iterator sums below would leave the vector.
    ASSERT_GT(module.size(), 4096u);
    // Cut inside the section headers at the end of the file.
    std::vector<char> truncated(module.begin(), module.end() - 64);
    std::vector<char> headerOnly(module.begin(), module.begin() + 64);

    // "not-executable" and "copy" hold the same bytes, so the mode alone makes the difference
    // between 5 and 0.
    struct Case {
        const char* name;
        std::vector<char> bytes;
        mode_t mode;
        int error;
    } cases[] = {
        {"text", {'M', 'Z', ' ', 'h', 'i', '\n'}, 0755, 11},
        {"empty", {}, 0755, 11},
        {"truncated", truncated, 0755, 11},
        {"header-only", headerOnly, 0755, 11},
        {"not-executable", module, 0644, 5},
        {"copy", module, 0755, 0},
    };
    for (const Case& c : cases) {
        std::string path = dir + "/" + c.name;
        WriteAll(path, c.bytes, c.mode);
        EXPECT_EQ(CheckModuleFile(path).error, c.error) << c.name;
    }
    // An executable without the module description, and a folder.
    EXPECT_EQ(CheckModuleFile("/bin/true").error, 11);
    EXPECT_EQ(CheckModuleFile(dir).error, 11);
    std::filesystem::remove_all(dir);
}
