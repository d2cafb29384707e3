// The tessaly executable run as the desktop's screen-saver service runs
// it, driven by headless scripts.
#include "program_test.h"

#include <png.h>

#include <filesystem>
#include <regex>

using namespace progtest;

namespace {

struct TempFolder {
    std::string path;
    TempFolder() {
        char dir[] = "/tmp/tessaly-exe-XXXXXX";
        path = mkdtemp(dir) ? dir : "";
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::string IniOf(const TempFolder& windows) { return ReadFile(windows.path + "/control.ini"); }

TEST(Executable, ConfigureModeWritesTheSectionAndExitsWithOne) {
    TempFolder windows;
    EXPECT_EQ(RunTessaly("/c", windows.path, "key Escape\n"), 1);
    std::string ini = IniOf(windows);
    EXPECT_EQ(IniValue(ini, "Screen Saver.Tessaly", "PWProtected"), "0");
    EXPECT_EQ(IniValue(ini, "Screen Saver.Tessaly", "DemoPath"), "");
}

TEST(Executable, SetsAPasswordThroughTheOptionsDialog) {
    TempFolder windows;
    const std::string script =
        "at 103\nclick left\n"         // Password Protected
        "at 200\nclick left\n"         // Set Password...
        "type Tessa\nkey Tab\ntype TESSA\nkey Enter\n"
        "key Enter\n";                 // OK
    EXPECT_EQ(RunTessaly("/c", windows.path, script), 1);
    std::string ini = IniOf(windows);
    EXPECT_EQ(IniValue(ini, "Screen Saver.Tessaly", "PWProtected"), "1");
    EXPECT_EQ(IniValue(ini, "ScreenSaver", "Password"), Scrambled("tessa"));

    // The protected saver now asks, refuses a wrong password and ends on the right one.
    TempFolder root;
    const std::string saver = "move 50 50\nkey a\ntype wrong\nkey Enter\nkey Enter\nkey b\ntype tessa\nkey Enter\n";
    EXPECT_EQ(RunTessaly("/s", windows.path, saver, "TESSALY_ROOT='" + root.path + "'"), 0);
    // Without the right password it is still running when the script ends.
    EXPECT_EQ(RunTessaly("/s", windows.path, "key a\ntype wrong\nkey Enter\nkey Enter\n",
                         "TESSALY_ROOT='" + root.path + "'"),
              124);
}

// The system's keys leave the prompt with what was typed in it: Enter
// then ends the saver.  Had one of them cancelled the prompt, Enter would
// open an empty one and the saver would still run when the script ends.
TEST(Executable, AScriptsSystemKeysLeaveThePromptUp) {
    TempFolder windows, root;
    std::ofstream(windows.path + "/control.ini")
        << "[Screen Saver.Tessaly]\nPWProtected=1\n[ScreenSaver]\nPassword=" << Scrambled("Secret") << "\n";
    const std::string script = "key a\ntype Secret\n"
                               "key alt+Tab\nkey alt+shift+Tab\nkey alt+Escape\nkey alt+F4\nkey ctrl+Escape\n"
                               "key Enter\n";
    EXPECT_EQ(RunTessaly("/s", windows.path, script, "TESSALY_ROOT='" + root.path + "'"), 0);
}

// Ctrl still held from a prompt cancelled with the mouse makes Escape the
// task-list key, which the saver window gets as a command and no key goes
// down: a key press all the same, it brings the prompt, and the right
// password then ends the saver.
TEST(Executable, CtrlHeldAcrossACancelledPromptThenEscapeBringsThePrompt) {
    TempFolder windows, root;
    std::ofstream(windows.path + "/control.ini")
        << "[Screen Saver.Tessaly]\nPWProtected=1\n[ScreenSaver]\nPassword=" << Scrambled("Secret") << "\n";
    const std::string script = "keydown Ctrl\n"                   // wakes: the prompt
                               "at 2\nclick left\n"              // its Cancel
                               "key Escape\n"                    // Ctrl+Escape on the saver
                               "keyup Ctrl\n"
                               "windows " + windows.path + "/windows.json\n"
                               "type Secret\nkey Enter\n";
    EXPECT_EQ(RunTessaly("/s", windows.path, script, "TESSALY_ROOT='" + root.path + "'"), 0);
    EXPECT_NE(ReadFile(windows.path + "/windows.json").find("password protected"), std::string::npos)
        << "no prompt after Ctrl+Escape";
}

TEST(Executable, TheSaverEndsOnAMoveWithZero) {
    TempFolder windows, root;
    std::string shot = windows.path + "/saver.png";
    EXPECT_EQ(RunTessaly("/s", windows.path, "move 100 100\nwait 100\nshot " + shot + "\nmove 104 100\n",
                         "TESSALY_ROOT='" + root.path + "'"),
              0);
    EXPECT_TRUE(std::filesystem::exists(shot));
}

// The screen as 0xRRGGBB pixels, row by row; empty when it can't be read.
std::vector<uint32_t> ReadShot(const std::string& path, int& width) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = int(image.width);
    std::vector<uint32_t> pixels(size_t(image.width) * image.height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint32_t(rgb[i * 3]) << 16) | (uint32_t(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
    return pixels;
}

// F1 in the change-password dialog of the program in the build folder,
// with no help file in the Windows directory: the help file that ships
// with it (found beside it, as an installation's among its own files)
// opens at topic 9000, in a window of its own beside the dialog, its text
// drawn; Cancel asks help to quit, and the run ends as configure mode does.
TEST(Executable, F1InTheChangePasswordDialogShowsTheShippedHelp) {
    TempFolder windows;
    const std::string dump = windows.path + "/windows.json", shot = windows.path + "/help.png";
    const std::string script = "at 103\nclick left\nat 200\nclick left\nkey F1\n"
                               "windows " + dump + "\nshot " + shot + "\nkey Escape\nkey Escape\n";
    EXPECT_EQ(RunTessaly("/c", windows.path, script), 1);
    const std::string json = ReadFile(dump);
    std::smatch m;
    const std::regex help("\"text\":\"Help - The screen saver's password\"[^}]*\"rect\":\\[(\\d+),(\\d+),(\\d+),(\\d+)\\]"
                          "[^}]*\"visible\":true");
    ASSERT_TRUE(std::regex_search(json, m, help)) << json;
    const int left = std::stoi(m[1]), top = std::stoi(m[2]), right = std::stoi(m[3]), bottom = std::stoi(m[4]);
    EXPECT_NE(json.find("\"text\":\"Change Password\""), std::string::npos) << "the dialog stays up beside it";

    // Its text: dark ink on the window's white in the rows below its caption.
    int width = 0;
    const std::vector<uint32_t> pixels = ReadShot(shot, width);
    ASSERT_FALSE(pixels.empty());
    int ink = 0;
    for (int y = top + 30; y < bottom - 8; ++y)
        for (int x = left + 8; x < right - 24; ++x)
            if ((pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF) == 0) ++ink;
    EXPECT_GT(ink, 2000) << "the topic's paragraphs are drawn";
}

}  // namespace
