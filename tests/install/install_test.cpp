// The build installed as a Linux program is installed: `cmake --install`
// into a folder of the test's own, then the installed tessaly run from
// elsewhere with nothing set but its home and its script.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int Shell(const std::string& cmd) {
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// How many colours a PNG file shows; 0 when it can't be read.
size_t ColoursOf(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return 0;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return 0;
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        colours.insert(uint32_t(pixels[i]) << 16 | uint32_t(pixels[i + 1]) << 8 | pixels[i + 2]);
    return colours.size();
}

// A sanitizer build's options go through: they are the build's, not the
// program's settings.
std::string SanitizerOptions() {
    std::string out;
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) out += std::string(name) + "='" + value + "' ";
    return out;
}

class Installed : public ::testing::Test {
protected:
    // One installation for the whole suite: installing is the slow part.
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/tessaly-install-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        status_ = Shell("'" TESSALY_CMAKE "' --install '" TESSALY_BUILD_TREE "' --prefix '" + (dir_ / "P").string() +
                      "' >'" + (dir_ / "install.log").string() + "' 2>&1");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void SetUp() override { ASSERT_EQ(status_, 0) << ReadAll(dir_ / "install.log"); }

    // The installed program, from a folder that has nothing to do with it,
    // with an empty environment but for a home and the script.
    int RunInstalled(const std::string& program, const std::string& args, const std::string& script) {
        const fs::path home = dir_ / "home", elsewhere = dir_ / "elsewhere";
        fs::create_directories(home);
        fs::create_directories(elsewhere);
        std::ofstream(dir_ / "script.txt") << script;
        return Shell("cd '" + elsewhere.string() + "' && env -i HOME='" + home.string() + "' PATH=/usr/bin:/bin " +
                     SanitizerOptions() +
                   "TESSALY_SCRIPT='" + (dir_ / "script.txt").string() + "' '" + (dir_ / "P" / program).string() +
                   "' " + args + " >'" + (dir_ / "out.txt").string() + "' 2>'" + (dir_ / "err.txt").string() + "'");
    }

    static fs::path dir_;
    static int status_;
};

fs::path Installed::dir_;
int Installed::status_ = -1;

TEST_F(Installed, HoldsTheProgramItsModuleManualDesktopEntryAndIcons) {
    const fs::path p = dir_ / "P";
    for (const char* file : {"bin/tessaly", "libexec/tessaly/ssquil.ssv", "share/man/man1/tessaly.1.gz",
                             "share/applications/tessaly-settings.desktop", "share/icons/hicolor/scalable/apps/tessaly.svg",
                             "share/metainfo/invalid.tessaly.tessaly.metainfo.xml", "share/doc/tessaly/copyright",
                             "share/doc/tessaly/changelog.Debian.gz", "share/tessaly/control.hlp"})
        EXPECT_TRUE(fs::is_regular_file(p / file)) << file;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_TRUE(fs::is_regular_file(p / "share/icons/hicolor" / dir / "apps/tessaly.png")) << dir;
    }
    EXPECT_EQ(access((p / "bin/tessaly").c_str(), X_OK), 0);
    EXPECT_EQ(access((p / "libexec/tessaly/ssquil.ssv").c_str(), X_OK), 0);
    // The lockers' name for the saver leads to the installed program.
    EXPECT_TRUE(fs::is_symlink(p / "libexec/tessaly/saver_tessaly"));
    EXPECT_TRUE(fs::equivalent(p / "libexec/tessaly/saver_tessaly", p / "bin/tessaly"));
    const std::string entry = ReadAll(p / "share/applications/tessaly-settings.desktop");
    EXPECT_NE(entry.find("\nName=Tessaly Screen Saver Settings\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=tessaly /c\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=tessaly\n"), std::string::npos) << entry;
}

TEST_F(Installed, TheSaverWithAnEmptyDemoPathStartsTheSampleModuleFromAnyFolder) {
    const fs::path shot = dir_ / "saver.png";
    EXPECT_EQ(RunInstalled("bin/tessaly", "/s", "wait 500\nshot " + shot.string() + "\nmove 10 10\nmove 30 30\n"), 0)
        << ReadAll(dir_ / "err.txt");
    // The sample module's coloured tiles, not the saver's line of white on black.
    EXPECT_GT(ColoursOf(shot), 20u) << "the demo module did not draw; stderr: " << ReadAll(dir_ / "err.txt");
    // No font went missing, nothing else went wrong (a sanitizer build may
    // add its own report of suppressed leaks).
    EXPECT_EQ(ReadAll(dir_ / "err.txt").find("tessaly:"), std::string::npos) << ReadAll(dir_ / "err.txt");
    // The settings went to the home's configuration folder, DemoPath empty.
    const std::string ini = ReadAll(dir_ / "home/.config/tessaly/control.ini");
    EXPECT_EQ(ini, "") << "a saver run writes no settings";
}

// F1 in the change-password dialog opens the installation's own help file
// (share/tessaly/control.hlp), found from the program's place.
TEST_F(Installed, F1InTheChangePasswordDialogOpensTheInstalledHelp) {
    const fs::path dump = dir_ / "windows.json";
    const std::string script = "at 103\nclick left\nat 200\nclick left\nkey F1\nwindows " + dump.string() +
                               "\nkey Escape\nkey Escape\n";
    EXPECT_EQ(RunInstalled("bin/tessaly", "/c", script), 1) << ReadAll(dir_ / "err.txt");
    const std::string windows = ReadAll(dump);
    EXPECT_NE(windows.find("\"Help - The screen saver's password\""), std::string::npos) << windows;
    EXPECT_EQ(windows.find("Not enough memory"), std::string::npos) << windows;
}

TEST_F(Installed, AnswersHelpAndVersionAndItsManualReads) {
    EXPECT_EQ(RunInstalled("bin/tessaly", "--version", ""), 0);
    EXPECT_EQ(ReadAll(dir_ / "out.txt").rfind("tessaly ", 0), 0u);
    EXPECT_EQ(RunInstalled("bin/tessaly", "--help", ""), 0);
    EXPECT_NE(ReadAll(dir_ / "out.txt").find("Usage: tessaly"), std::string::npos);
    if (Shell("command -v man >/dev/null") != 0) GTEST_SKIP() << "no man to read the manual with";
    const fs::path text = dir_ / "manual.txt", warnings = dir_ / "manual.err";
    ASSERT_EQ(Shell("MANWIDTH=80 man --warnings -l '" + (dir_ / "P/share/man/man1/tessaly.1.gz").string() + "' >'" +
                  text.string() + "' 2>'" + warnings.string() + "'"),
              0);
    EXPECT_EQ(ReadAll(warnings), "");
    const std::string manual = ReadAll(text);
    for (const char* section : {"SYNOPSIS", "EXIT STATUS", "ENVIRONMENT", "SETTINGS", "DRIVES", "SECURITY"})
        EXPECT_NE(manual.find(section), std::string::npos) << section;
}

TEST_F(Installed, TheDesktopEntryIsValid) {
    if (Shell("command -v desktop-file-validate >/dev/null") != 0) GTEST_SKIP() << "no desktop-file-validate";
    EXPECT_EQ(Shell("desktop-file-validate '" + (dir_ / "P/share/applications/tessaly-settings.desktop").string() +
                  "' >'" + (dir_ / "validate.txt").string() + "' 2>&1"),
              0)
        << ReadAll(dir_ / "validate.txt");
    EXPECT_EQ(ReadAll(dir_ / "validate.txt"), "");
}

// The screen-saver service starts with the session: an XDG autostart entry
// and a systemd user unit that runs the installed program.
TEST_F(Installed, TheServiceStartsWithTheSession) {
    const fs::path autostart = dir_ / "P/etc/xdg/autostart/tessaly-service.desktop";
    const fs::path unit = dir_ / "P/lib/systemd/user/tessaly.service";
    const std::string entry = ReadAll(autostart);
    EXPECT_NE(entry.find("\nExec=tessaly --service\n"), std::string::npos) << entry;
    const std::string units = ReadAll(unit);
    EXPECT_NE(units.find("\nExecStart=" + (dir_ / "P/bin/tessaly").string() + " --service\n"), std::string::npos)
        << units;
    if (Shell("command -v desktop-file-validate >/dev/null") == 0) {
        EXPECT_EQ(Shell("desktop-file-validate '" + autostart.string() + "' >'" + (dir_ / "validate.txt").string() +
                        "' 2>&1"),
                  0);
        EXPECT_EQ(ReadAll(dir_ / "validate.txt"), "");
    }
    if (Shell("command -v systemd-analyze >/dev/null") != 0) GTEST_SKIP() << "no systemd-analyze (Debian package systemd)";
    // A user manager of its own, and the installed manual for Documentation=.
    const fs::path runtime = dir_ / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    // It says what it finds wrong and still ends with 0: its words are the verdict.
    const int status = Shell("XDG_RUNTIME_DIR='" + runtime.string() + "' MANPATH='" + (dir_ / "P/share/man").string() +
                             "' systemd-analyze --user verify '" + unit.string() + "' >'" +
                             (dir_ / "verify.txt").string() + "' 2>&1");
    EXPECT_EQ(status, 0) << ReadAll(dir_ / "verify.txt");
    EXPECT_EQ(ReadAll(dir_ / "verify.txt"), "");
}

}  // namespace
