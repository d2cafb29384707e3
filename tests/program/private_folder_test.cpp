// A session of the saver keeps to a Windows directory of its own.  When it
// can't make one under TMPDIR it fails at once, loudly, instead of letting
// the program read and write the user's own settings folder.
#include <filesystem>
#include <stdexcept>

#include "program_test.h"

using namespace progtest;

namespace {

using progtest::operator<<;

// Sets (or, with nullptr, unsets) a variable for the test's length.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

struct TmpdirCase {
    const char* name;
    const char* tmpdir;     // under the test's scratch folder
    bool isFile;            // a plain file stands there
};

class UnusableTmpdir : public ::testing::TestWithParam<TmpdirCase> {};

TEST_P(UnusableTmpdir, FailsTheSessionAndLeavesTheUsersSettingsAlone) {
    const std::string scratch = MakeTempDir();
    ASSERT_FALSE(scratch.empty());
    const std::string home = scratch + "/home", tmpdir = scratch + "/" + GetParam().tmpdir;
    std::filesystem::create_directory(home);
    if (GetParam().isFile) std::ofstream(tmpdir) << "not a folder\n";
    {
        ScopedEnv h("HOME", home.c_str()), x("XDG_CONFIG_HOME", nullptr), w("TESSALY_WINDIR", nullptr),
            t("TMPDIR", tmpdir.c_str());
        std::string error;
        try {
            // OK in the options dialog writes the settings: with no folder of
            // its own the program would write them to ~/.config/tessaly.
            plat::Session s(SaverImage(), Options("/c"));
            s.Start();
            s.Key(VK_RETURN);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(tmpdir), std::string::npos) << error;
        EXPECT_NE(error.find("TMPDIR"), std::string::npos) << error;
    }
    EXPECT_FALSE(std::filesystem::exists(home + "/.config"));
    std::filesystem::remove_all(scratch);
}

INSTANTIATE_TEST_SUITE_P(Table, UnusableTmpdir,
                         ::testing::Values(TmpdirCase{"Missing", "missing/deeper", false},
                                           TmpdirCase{"AFile", "file", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
