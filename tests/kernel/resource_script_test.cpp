// The resource script reader: a sample script, broken scripts, the names
// it knows, and the calls that read a module's resources.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "kernel_fixture.h"
#include "platform/include/system16.h"
#include "platform/src/kernel/resources.h"

namespace {

// Feeds resource scripts to ParseResourceScript and checks the ModuleResources or the error text
// that comes back. The arrays here are the shared input: kSample is the script and kFiles holds in
// memory what its #include and BITMAP lines name. The sample is parsed whole, cut and damaged,
// then registered as a module image so that LoadString and the Find calls read it through an
// instance handle. Two tests read the source tree instead: one takes constant names from a header,
// the other parses the program's own script.
const unsigned char kBmp[] = {'B', 'M', 1, 2, 3};
// A header of the kind programs keep their ids in: only its # lines count.
constexpr char kIds[] = R"(// ids.h
#pragma once
#define IDS_KEY 1000    // the key's name
/* #define HIDDEN 1 in a comment
#define HIDDEN 2 */
#define IDD_PROMPT 0x7D1
#define IDC_LABEL (103)
#define IDI_MARK 100
#define STYLE_EDIT ES_PASSWORD | WS_BORDER
int NotADirective(void);
)";
// Includes itself, so only a limit on nesting can end the reading of it.
constexpr char kLoop[] = "#include \"loop.h\"\n";
// The text entries drop the literal's closing null with the - 1, so the reader sees just the
// characters of the file. The sample asks for "LOGO.BMP" and must get "logo.bmp": file names match
// whatever their case.
const plat::ModuleFile kFiles[] = {
    {"logo.bmp", kBmp, sizeof kBmp},
    {"ids.h", reinterpret_cast<const unsigned char*>(kIds), sizeof kIds - 1},
    {"loop.h", reinterpret_cast<const unsigned char*>(kLoop), sizeof kLoop - 1},
};
constexpr size_t kFileCount = sizeof kFiles / sizeof kFiles[0];

// A raw literal: \n, \" and \xE9 reach the reader as backslash sequences, and it is the reader
// that has to decode them. The expected values below depend on the ids and numbers here and in
// kIds, so change them together.
constexpr const char* kSample = R"(// sample
#include "ids.h"
#define IGNORED 1
/* a comment
   over two lines */
STRINGTABLE DISCARDABLE
BEGIN
    IDS_KEY, "PWProtected"
    1004 "Two\nlines\tand \"quotes\" and ""doubled"" \\ end"
    0x3ED, "hex id" " joined"
    1006, "caf\xE9 and UTF-8 é and €"
END

LOGO BITMAP "LOGO.BMP"

IDD_PROMPT DIALOG 250, 175, 170, 96
STYLE 0x80C800C0
CAPTION "Prompt"
FONT 8, "MS Sans Serif"
BEGIN
    CONTROL "Password:", IDC_LABEL, "static", 0x50020000, 31, 45, 40, 14
    CONTROL "", -1, "EDIT", STYLE_EDIT | NOT WS_VISIBLE, 71, 45, 80, 14
    CONTROL "#100", 108, "STATIC", SS_ICON, 3, 3, 32, 32
    CONTROL "", 300, "cpArrow", 0, 1, 2, 3, 4, WS_EX_TOPMOST
END

About DIALOG -1, 2, 3, 4
STYLE WS_POPUP | WS_CAPTION
{
    DEFPUSHBUTTON "OK", IDOK, 57, 89, 32, 12
    PUSHBUTTON "Cancel", IDCANCEL, 1, 1, 32, 12, NOT WS_TABSTOP
    LTEXT "Left", -1, 0, 0, 10, 8
    EDITTEXT 105, 84, 21, 80, 14, ES_PASSWORD
    ICON IDI_MARK, 7, 3, 3
    GROUPBOX "Group", 9, 0, 0, 50, 50
}
)";

TEST(ResourceScript, ReadsTheSample) {
    plat::kernel::ModuleResources r;
    std::string error;
    ASSERT_TRUE(plat::kernel::ParseResourceScript(kSample, kFiles, kFileCount, r, error)) << error;

    EXPECT_EQ(r.strings.at(1000), "PWProtected");
    EXPECT_EQ(r.strings.at(1004), "Two\nlines\tand \"quotes\" and \"doubled\" \\ end");
    // 0x3ED is 1005, and two texts side by side become one.
    EXPECT_EQ(r.strings.at(1005), "hex id joined");
    // The escaped \xE9 stays one byte, while the UTF-8 é and € are turned into the single ANSI
    // bytes 0xE9 and 0x80.
    EXPECT_EQ(r.strings.at(1006), "caf\xE9 and UTF-8 \xE9 and \x80");
    ASSERT_EQ(r.bitmaps.count(plat::kernel::ResourceId::From("logo")), 1u);
    EXPECT_EQ(r.bitmaps.at(plat::kernel::ResourceId::From("Logo")).size(), sizeof kBmp);

    // The script names this dialog IDD_PROMPT, which ids.h defines as 0x7D1, so it is filed under
    // the number 2001 and not under a name.
    const plat::kernel::DialogTemplate& prompt = r.dialogs.at(plat::kernel::ResourceId::From(MAKEINTRESOURCE(2001)));
    EXPECT_EQ(prompt.style, 0x80C800C0u);
    EXPECT_EQ(prompt.caption, "Prompt");
    EXPECT_EQ(prompt.fontName, "MS Sans Serif");
    EXPECT_EQ(prompt.pointSize, 8);
    EXPECT_EQ(prompt.x, 250);
    EXPECT_EQ(prompt.cy, 96);
    ASSERT_EQ(prompt.items.size(), 4u);
    // Written "static" in the script: a system class comes back in capitals, while cpArrow below
    // keeps its spelling.
    EXPECT_EQ(prompt.items[0].className, "STATIC");
    EXPECT_EQ(prompt.items[0].style, 0x50020000u);
    EXPECT_EQ(prompt.items[0].id, 103);
    // The script's -1 is kept as a 16-bit id, hence 0xFFFF.
    EXPECT_EQ(prompt.items[1].id, 0xFFFF);
    // STYLE_EDIT brings in both of its flags, WS_CHILD is there without being written, and NOT
    // takes away the WS_VISIBLE that a control otherwise gets.
    EXPECT_EQ(prompt.items[1].style, static_cast<DWORD>(WS_CHILD | ES_PASSWORD | WS_BORDER));
    // With SS_ICON the text "#100" means icon number 100.
    EXPECT_TRUE(prompt.items[2].iconByNumber);
    EXPECT_EQ(prompt.items[2].iconNumber, 100);
    EXPECT_EQ(prompt.items[3].className, "cpArrow");
    // After the style 0 come x, y, cx and cy as 1, 2, 3, 4; the extended style at the end must not
    // shift them.
    EXPECT_EQ(prompt.items[3].cx, 3);

    const plat::kernel::DialogTemplate& about = r.dialogs.at(plat::kernel::ResourceId::From("ABOUT"));
    EXPECT_EQ(about.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION));
    EXPECT_EQ(about.x, -1);
    EXPECT_TRUE(about.fontName.empty());
    ASSERT_EQ(about.items.size(), 6u);
    const DWORD base = WS_CHILD | WS_VISIBLE;
    struct Item { const char* cls; WORD id; DWORD style; const char* text; };
    // The short forms bring their own class and default styles. Cancel lacks WS_TABSTOP because
    // its NOT removes the default, EDITTEXT has no text and starts with its id, and ICON turns
    // IDI_MARK into the text "#100".
    const Item want[] = {
        {"BUTTON", IDOK, base | BS_DEFPUSHBUTTON | WS_TABSTOP, "OK"},
        {"BUTTON", IDCANCEL, base | BS_PUSHBUTTON, "Cancel"},
        {"STATIC", 0xFFFF, base | SS_LEFT | WS_GROUP, "Left"},
        {"EDIT", 105, base | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_PASSWORD, ""},
        {"STATIC", 7, base | SS_ICON, "#100"},
        {"BUTTON", 9, base | BS_GROUPBOX, "Group"},
    };
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(about.items[i].className, want[i].cls) << i;
        EXPECT_EQ(about.items[i].id, want[i].id) << i;
        EXPECT_EQ(about.items[i].style, want[i].style) << i;
        EXPECT_EQ(about.items[i].text, want[i].text) << i;
    }
    EXPECT_TRUE(about.items[4].iconByNumber);
}

TEST(ResourceScript, BrokenScriptsNameTheLine) {
    struct Case { const char* script; const char* error; };
    const Case cases[] = {
        {"STRINGTABLE\nBEGIN\n 1, \"open\n END", "line 3: text is not closed"},
        {"STRINGTABLE BEGIN 1, \"a\"\n", "STRINGTABLE is not closed"},
        {"STRINGTABLE BEGIN 1 \"a\" 1 \"b\" END", "string 1 is defined twice"},
        {"\n/* never closed", "line 2: comment is not closed"},
        {"1 DIALOG 1, 2, 3\nBEGIN END", "line 2: expected ','"},
        {"1 DIALOG 1, 2, 3, 4\nSTYLE WS_NOSUCH\nBEGIN END", "line 2: unknown name 'WS_NOSUCH'"},
        {"1 DIALOG 1, 2, 3, 4\nBEGIN\nCONTROL \"a\", 1, \"BUTTON\", 0, 1, 2\nEND", "line 4: expected ','"},
        {"1 DIALOG 1, 2, 3, 4\nBEGIN\nLISTBOXY 1\nEND", "line 3: expected a control"},
        {"1 DIALOG 1, 2, 99999, 4 BEGIN END", "number out of range"},
        {"1 MENU BEGIN END", "unknown resource type 'MENU'"},
        {"X BITMAP \"missing.bmp\"", "no file 'missing.bmp'"},
        {"STRINGTABLE BEGIN 1, 0x END", "0x needs hexadecimal digits"},
        {"STRINGTABLE BEGIN 99999999999, \"a\" END", "larger than 32 bits"},
        {"STRINGTABLE BEGIN 1, \"a\" @ END", "unexpected character '@'"},
        {"1 DIALOG 1,2,3,4 STYLE ((((((((((((((((((1)))))))))))))))))) BEGIN END", "nested too deeply"},
        {"#include \"none.h\"", "line 1: no file 'none.h' for #include"},
        {"#include \"ids.h\"\n1 DIALOG 1,2,3,4 STYLE HIDDEN BEGIN END", "line 2: unknown name 'HIDDEN'"},
        {"\n#include \"loop.h\"", "loop.h line 1: #include nested too deeply"},
        {"#define F(x) x", "line 1: #define F takes arguments"},
        {"#define GUARD\n1 DIALOG 1,2,3,4 STYLE GUARD BEGIN END", "line 2: 'GUARD' is defined without a value"},
        {"#define BAD WS_NOSUCH", "line 1: can't read the value of BAD"},
    };
    for (const Case& c : cases) {
        plat::kernel::ModuleResources r;
        std::string error;
        EXPECT_FALSE(plat::kernel::ParseResourceScript(c.script, kFiles, kFileCount, r, error)) << c.script;
        // Looks for a part of the message, so cases without a line number check the wording alone.
        EXPECT_NE(error.find(c.error), std::string::npos) << "got: " << error << "\nfor: " << c.script;
    }
}

TEST(ResourceScript, SurvivesEveryPrefixAndByteFlipOfTheSample) {
    // Cheap stand-in for the fuzzer: cut or damage the sample anywhere.
    const std::string sample = kSample;
    // The result is ignored, since a cut may or may not leave a readable script; what counts is
    // that the call returns.
    for (size_t n = 0; n <= sample.size(); n += 3) {
        plat::kernel::ModuleResources r;
        std::string error;
        plat::kernel::ParseResourceScript(sample.substr(0, n), kFiles, kFileCount, r, error);
    }
    for (size_t i = 0; i < sample.size(); i += 5) {
        // Besides 0x00 and 0xFF these are the quote, backslash, slash and star, which open or
        // close texts, escapes and comments.
        for (unsigned char b : {0x00, 0x22, 0x5C, 0xFF, 0x2F, 0x2A}) {
            std::string damaged = sample;
            damaged[i] = static_cast<char>(b);
            plat::kernel::ModuleResources r;
            std::string error;
            if (!plat::kernel::ParseResourceScript(damaged, kFiles, kFileCount, r, error)) {
                // rfind with position 0 matches at the start only, so each failure has to begin
                // with a line of the script itself.
                EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
            }
        }
    }
}

TEST(ResourceScript, KnowsEveryStyleConstantOfTheInterface) {
    std::ifstream in(TESSALY_SOURCE_DIR "/platform/include/system16.h");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    const std::string header = text.str();
    // The white space required after the name leaves out macros with arguments. Group 1 is the
    // whole name, prefix included.
    const std::regex define(R"(#define ((WS|WS_EX|DS|BS|SS|ES)_[A-Z0-9_]+)\s)");
    int seen = 0;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), define); it != std::sregex_iterator(); ++it) {
        EXPECT_TRUE(plat::kernel::ResourceConstant((*it)[1]).has_value()) << (*it)[1];
        ++seen;
    }
    // Without this floor the test would pass if the pattern matched nothing, as the loop would
    // then check nothing.
    EXPECT_GT(seen, 50);
    EXPECT_EQ(plat::kernel::ResourceConstant("WS_CHILD"), static_cast<DWORD>(WS_CHILD));
    EXPECT_EQ(plat::kernel::ResourceConstant("WS_OVERLAPPEDWINDOW"), static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
    EXPECT_FALSE(plat::kernel::ResourceConstant("WS_NOSUCH").has_value());
}

using ModuleResourcesTest = KernelTest;

TEST_F(ModuleResourcesTest, LoadStringAndTemplatesOfAnInstance) {
    // Static because ImageOf hands back this very address, so the image has to stay valid for as
    // long as the instance is registered.
    static const plat::ModuleImage image = {"SAMPLE", "sample", nullptr, kSample, kFiles, kFileCount, nullptr, 0};
    const HINSTANCE instance = plat::kernel::RegisterModuleInstance(image);
    ASSERT_NE(instance, 0);
    EXPECT_EQ(plat::kernel::ImageOf(instance), &image);

    char buffer[40];
    EXPECT_EQ(LoadString(instance, 1000, buffer, sizeof buffer), 11);
    EXPECT_STREQ(buffer, "PWProtected");
    // Size 3 leaves room for two characters and the closing null: "PW", and the result counts just
    // the two.
    EXPECT_EQ(LoadString(instance, 1000, buffer, 3), 2);   // at most size - 1
    EXPECT_STREQ(buffer, "PW");
    // Old text in the buffer shows that an unknown id empties it and doesn't merely return 0.
    std::strcpy(buffer, "stale");
    EXPECT_EQ(LoadString(instance, 4242, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(LoadString(0, 1000, buffer, sizeof buffer), 0);
    EXPECT_EQ(LoadString(instance, 1000, nullptr, 10), 0);

    EXPECT_NE(plat::kernel::FindDialogTemplate(instance, MAKEINTRESOURCE(2001)), nullptr);
    // "#2001" is the text form of the same number.
    EXPECT_NE(plat::kernel::FindDialogTemplate(instance, "#2001"), nullptr);
    EXPECT_NE(plat::kernel::FindDialogTemplate(instance, "about"), nullptr);
    EXPECT_EQ(plat::kernel::FindDialogTemplate(instance, MAKEINTRESOURCE(2000)), nullptr);
    EXPECT_NE(plat::kernel::FindBitmapResource(instance, "LoGo"), nullptr);
    EXPECT_EQ(plat::kernel::FindBitmapResource(instance, "none"), nullptr);
    EXPECT_EQ(plat::kernel::ResourcesOf(0), nullptr);
}

}  // namespace

namespace {

// A file that can't be opened gives an empty vector, not an error.
std::vector<unsigned char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The program's own script must read: a mistake there would leave the saver without texts.
TEST(ResourceScript, ReadsTheProgramsScript) {
    const std::string folder = TESSALY_SOURCE_DIR "/resources/";
    std::ifstream in(folder + "tessaly.rc", std::ios::binary);
    if (!in) GTEST_SKIP() << "no program script";
    std::stringstream text;
    text << in.rdbuf();
    // The table below holds pointers into these vectors, so they must outlive the parse and stay
    // unchanged until then.
    const auto vexal = FileBytes(folder + "vexal.bmp");
    const auto logo = FileBytes(folder + "torvlogo.bmp");
    const auto ids = FileBytes(folder + "resource.h");
    const plat::ModuleFile files[] = {{"vexal.bmp", vexal.data(), vexal.size()},
                                      {"torvlogo.bmp", logo.data(), logo.size()},
                                      {"resource.h", ids.data(), ids.size()}};
    plat::kernel::ModuleResources r;
    std::string error;
    // The 3 is the number of entries in files; a file newly named by the script needs an entry and
    // a higher count, or parsing fails with "no file".
    ASSERT_TRUE(plat::kernel::ParseResourceScript(text.str(), files, 3, r, error)) << error;
    EXPECT_EQ(r.strings.at(1007), "Screen Saver.Tessaly");
    EXPECT_EQ(r.dialogs.count(plat::kernel::ResourceId::From("About")), 1u);
}

}  // namespace
