// Font files found through fontconfig, in a font folder and configuration
// of the test's own.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/src/gdi/font_files.h"

namespace {

namespace fs = std::filesystem;

// Checks that FontconfigFile finds a bitmap font by family, weight and pixel size. Each test gets
// a temporary folder with its own fontconfig file, which lists one font folder, empty at first. A
// test copies the installed font there when it wants a match, and Find asks through that
// configuration. Without the installed font the tests are skipped.
constexpr const char* kDebianBold14 = "/usr/share/fonts/X11/100dpi/helvB10-ISO8859-1.pcf.gz";

class FontFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kDebianBold14)) GTEST_SKIP() << "needs the Debian package xfonts-100dpi";
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/tessaly-fonts-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_directories(dir_ / "fonts");
        // Bitmap fonts rejected, as Debian's default configuration does.
        std::ofstream(dir_ / "fonts.conf")
            << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
            << "  <dir>" << (dir_ / "fonts").string() << "</dir>\n"
            << "  <cachedir>" << (dir_ / "cache").string() << "</cachedir>\n"
            << "  <selectfont><rejectfont><pattern><patelt name=\"scalable\"><bool>false</bool></patelt>"
               "</pattern></rejectfont></selectfont>\n"
            << "</fontconfig>\n";
    }
    void TearDown() override {
        std::error_code ec;
        // dir_ is still empty when SetUp skipped the test. The error code keeps a failed removal
        // from throwing.
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    std::string Find(const char* family, bool bold, int pixels) const {
        return plat::gdi::FontconfigFile({family, bold, pixels, kDebianBold14}, (dir_ / "fonts.conf").c_str());
    }
    fs::path dir_;
};

TEST_F(FontFiles, ABitmapFontIsFoundByFamilyWeightAndPixelSizeWhereverItLies) {
    // The new name shows that the match comes from the font's contents and not from its file name.
    const fs::path copy = dir_ / "fonts" / "renamed.pcf.gz";
    fs::copy_file(kDebianBold14, copy);
    EXPECT_EQ(Find("Helvetica", true, 14), copy.string());
    EXPECT_EQ(Find("helvetica", true, 14), copy.string());   // families match ignoring case
    EXPECT_EQ(Find("Helvetica", false, 14), "");             // not the regular weight
    EXPECT_EQ(Find("Helvetica", true, 17), "");              // nor another size
    EXPECT_EQ(Find("Helvetica", true, 0), "");               // nor a scalable face
    EXPECT_EQ(Find("Courier", true, 14), "");
}

// The installed font still exists at the path passed in the request, yet it isn't returned,
// because the configured folder is empty.
TEST_F(FontFiles, NothingFoundWithoutTheFontOrWithAConfigurationThatCantBeRead) {
    EXPECT_EQ(Find("Helvetica", true, 14), "");
    EXPECT_EQ(plat::gdi::FontconfigFile({"Helvetica", true, 14, kDebianBold14}, (dir_ / "none.conf").c_str()), "");
}

}  // namespace
