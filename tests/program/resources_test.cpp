// The saver's resources as the module carries them: every dialog template
// with its style, place, size, caption and font, each control with its
// class, style, place and text; the string table; the two logos; the
// module's name, description and exports.  A typo in the resource script
// shows nowhere else until a user sees a dialog that looks wrong.
#include "program_test.h"

#include <cstring>

#include "platform/src/kernel/resources.h"

namespace {

// Checks the resources parsed from the program's image, and the image's own names and exports,
// against values written out by hand. Dialogs() holds the expected templates as rows; Resources()
// parses the image's script once and hands the same result to each test that looks into dialogs,
// strings or bitmaps. Lookups go through ResourceId, so numbered and named resources are found in
// the same maps. The export test needs no parsing and reads the image directly.
struct ItemRow {
    WORD id;
    const char* className;
    DWORD style;
    INT x, y, cx, cy;
    // Null where the wording is left open: the test then only asks for some text. An empty string
    // is a real expectation, as for the edit controls.
    const char* text;
};

struct DialogRow {
    const char* name;         // the resource: "2000", ... or "ABOUT"
    DWORD style;
    INT x, y, cx, cy;
    const char* caption;
    const char* font;
    INT points;
    // In template order: the test pairs controls by position, so moving a row here breaks the
    // match even if its contents are right.
    std::vector<ItemRow> items;
};

// Comes to 0x50000000, the part shared by all the control styles that the first three dialogs
// write as plain numbers.
const DWORD kChild = WS_CHILD | WS_VISIBLE;
// Comes to 0x90C80040. It is not interchangeable with the 0x80C800C0 of the first three dialogs,
// which lacks WS_VISIBLE.
const DWORD kOwnStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
// The value -1 takes in a WORD. Several controls of one dialog share it, so an id can't serve to
// find a control.
const WORD kNone = 0xFFFF;

const std::vector<DialogRow>& Dialogs() {
    static const std::vector<DialogRow> rows = {
        {"2000", 0x80C800C0, 8, 16, 174, 79, "Change Password", "MS Sans Serif", 8,
         {{100, "STATIC", 0x50020000, 4, 3, 80, 14, "&Old Password:"},
          {104, "EDIT", 0x50810020, 84, 3, 80, 14, ""},
          {101, "STATIC", 0x50020000, 4, 21, 80, 14, "&New Password:"},
          {105, "EDIT", 0x50810020, 84, 21, 80, 14, ""},
          {102, "STATIC", 0x50020000, 4, 39, 80, 14, "&Retype New Password:"},
          {106, "EDIT", 0x50810020, 84, 39, 80, 14, ""},
          {1, "BUTTON", 0x50010001, 4, 59, 40, 14, "OK"},
          {2, "BUTTON", 0x50010000, 124, 59, 40, 14, "Cancel"}}},
        {"2001", 0x80C800C0, 250, 175, 170, 96, "Tessaly Screen Saver", "MS Sans Serif", 8,
         {{kNone, "STATIC", 0x50020000, 31, 3, 140, 40,
           "The screen saver you are using is password protected.  You must type in the screen saver "
           "password to turn off the screen saver."},
          {103, "STATIC", 0x50020000, 31, 45, 40, 14, "Password:"},
          {107, "EDIT", 0x50810020, 71, 45, 80, 14, ""},
          {1, "BUTTON", 0x50010001, 31, 66, 40, 14, "OK"},
          {2, "BUTTON", 0x50010000, 111, 66, 40, 14, "Cancel"},
          {108, "STATIC", 0x50000003, 3, 3, 32, 32, "#100"}}},
        {"2002", 0x80C800C0, 8, 16, 174, 79, "Tessaly Screen Saver", "MS Sans Serif", 8,
         {{108, "STATIC", 0x50000003, 3, 3, 0, 0, "#100"},
          {kNone, "STATIC", 0x50020000, 40, 3, 130, 40,
           "Incorrect password;\n\nCheck your screen saver password and try again."},
          {1, "BUTTON", 0x50010001, 70, 50, 40, 14, "OK"}}},
        {"2003", kOwnStyle, 22, 45, 143, 83, "Tessaly Screen Saver Options", "System", 8,
         {{1, "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP | kChild, 102, 6, 32, 12, "OK"},
          {2, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP | kChild, 102, 23, 32, 12, "Cancel"},
          {kNone, "BUTTON", BS_GROUPBOX | kChild, 7, 6, 86, 45, "Password Options"},
          {103, "BUTTON", BS_CHECKBOX | WS_GROUP | WS_TABSTOP | kChild, 11, 18, 80, 14, "&Password Protected"},
          {200, "BUTTON", BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP | kChild, 12, 33, 73, 14, "&Set Password..."},
          {201, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP | kChild, 102, 40, 32, 12, "&About..."}}},
        // The maker's four lines are ours to word; their places and styles are fixed.
        {"ABOUT", kOwnStyle, 26, 29, 149, 107, "About Tessaly Screen Saver", "System", 8,
         {{kNone, "STATIC", SS_CENTER | kChild, 9, 7, 128, 8, "Tessaly Screen Saver"},
          {1, "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP | kChild, 57, 89, 32, 12, "OK"},
          {kNone, "STATIC", SS_CENTER | WS_GROUP | kChild, 9, 36, 128, 8, "Created by"},
          {kNone, "STATIC", SS_CENTER | WS_GROUP | kChild, 9, 44, 128, 8, nullptr},
          {kNone, "STATIC", SS_CENTER | WS_GROUP | kChild, 9, 52, 128, 8, nullptr},
          {kNone, "STATIC", SS_CENTER | WS_GROUP | kChild, 9, 76, 128, 8, nullptr},
          {kNone, "STATIC", SS_CENTER | WS_GROUP | kChild, 9, 60, 128, 8, nullptr}}},
    };
    return rows;
}

// A failed parse is reported once, in whichever test asks first; later tests get what the parse
// left behind without a second report.
const plat::kernel::ModuleResources& Resources() {
    static plat::kernel::ModuleResources resources;
    // A static local is initialised a single time, which makes the lambda a run-once guard. The
    // bool is there only to have something to initialise.
    static bool parsed = [] {
        const plat::ModuleImage& image = plat::ProgramImage();
        std::string error;
        bool ok = plat::kernel::ParseResourceScript(image.resourceScript, image.files, image.fileCount, resources, error);
        // ASSERT_TRUE would not compile here: it returns without a value, and this lambda returns
        // a bool.
        EXPECT_TRUE(ok) << error;
        return ok;
    }();
    (void)parsed;
    return resources;
}

// The first character decides: "2000" becomes the number 2000, "ABOUT" stays a name. A named
// resource listed in the table therefore must not begin with a digit.
plat::kernel::ResourceId IdOf(const char* name) {
    if (name[0] >= '0' && name[0] <= '9') return plat::kernel::ResourceId::From(MAKEINTRESOURCE(std::atoi(name)));
    return plat::kernel::ResourceId::From(name);
}

TEST(Resources, EveryDialogTemplateIsAsDescribed) {
    const plat::kernel::ModuleResources& r = Resources();
    // The loop below walks the expected rows only, so this count is what catches a template that
    // the table doesn't know.
    EXPECT_EQ(r.dialogs.size(), Dialogs().size());
    for (const DialogRow& d : Dialogs()) {
        SCOPED_TRACE(d.name);
        auto found = r.dialogs.find(IdOf(d.name));
        // Stops the whole test, not just this row, because the next line would otherwise read
        // through the end iterator.
        ASSERT_NE(found, r.dialogs.end());
        const plat::kernel::DialogTemplate& t = found->second;
        EXPECT_EQ(t.style, d.style) << std::hex << t.style;
        EXPECT_EQ(t.exStyle, 0u);
        // Compared as vectors so that a failure prints all four numbers together.
        EXPECT_EQ((std::vector<INT>{t.x, t.y, t.cx, t.cy}), (std::vector<INT>{d.x, d.y, d.cx, d.cy}));
        EXPECT_EQ(t.caption, d.caption);
        EXPECT_EQ(t.fontName, d.font);
        EXPECT_EQ(t.pointSize, d.points);
        EXPECT_EQ(t.className, "");
        // Has to be an ASSERT: the loop indexes the parsed items by the length of the expected
        // list.
        ASSERT_EQ(t.items.size(), d.items.size());
        for (size_t i = 0; i < d.items.size(); i++) {
            SCOPED_TRACE("control " + std::to_string(i));
            const plat::kernel::DialogItemTemplate& item = t.items[i];
            const ItemRow& want = d.items[i];
            EXPECT_EQ(item.id, want.id);
            EXPECT_EQ(item.className, want.className);
            EXPECT_EQ(item.style, want.style) << std::hex << item.style;
            EXPECT_EQ((std::vector<INT>{item.x, item.y, item.cx, item.cy}),
                      (std::vector<INT>{want.x, want.y, want.cx, want.cy}));
            // A null must not reach the comparison, which would read through it as a C string.
            if (want.text) {
                EXPECT_EQ(item.text, want.text);
            } else {
                EXPECT_FALSE(item.text.empty());
            }
            // Both icon controls name icon 100, which the module doesn't carry.
            if ((want.style & 0x0F) == SS_ICON && std::string(want.className) == "STATIC") {
                // The text "#100" is compared above as it stands; the parser must also have
                // understood it as the number 100.
                EXPECT_TRUE(item.iconByNumber);
                EXPECT_EQ(item.iconNumber, 100);
            }
        }
    }
}

TEST(Resources, TheStringTableHoldsTheTextsByNumber) {
    const std::map<UINT, std::string> expected = {
        {1000, "PWProtected"},
        {1001, "control.ini"},
        {1002, "ScreenSaver"},
        {1003, "Password"},
        {1004, "The values for New Password and Retype New Password do not match.\n\nTry again."},
        {1005, "Change Password"},
        {1006, "The value for Old Password is not correct.\n\nCheck your screen-saver password, and then try again."},
        {1007, "Screen Saver.Tessaly"},
        {1008, "Not enough memory to start Help.\n\nQuit one or more applications to increase available memory, "
               "and then try again."},
        {1009, "control.hlp"},
        {1101, "ssquil.ssv"},
    };
    // A copy, because 1010 is taken out below and the parsed table is shared with other tests.
    std::map<UINT, std::string> strings = Resources().strings;
    // The change-password dialog's message for a password it could not store.
    ASSERT_EQ(strings.count(1010), 1u);
    // operator[] would add an empty entry for a missing number; the count check above rules that
    // out.
    EXPECT_FALSE(strings[1010].empty());
    strings.erase(1010);
    // Comparing whole maps also catches a string too many, not only a wrong or missing one.
    EXPECT_EQ(strings, expected);
}

// Device-independent, 40-byte header, 4 bits a pixel, uncompressed, 16 colours.
TEST(Resources, TheTwoLogosAreSixteenColourBitmaps) {
    struct LogoRow { const char* name; int width, height; };
    for (const LogoRow& logo : {LogoRow{"vexal", 72, 36}, LogoRow{"TorvLogo", 32, 32}}) {
        SCOPED_TRACE(logo.name);
        auto found = Resources().bitmaps.find(plat::kernel::ResourceId::From(logo.name));
        ASSERT_NE(found, Resources().bitmaps.end());
        const std::vector<unsigned char>& b = found->second;
        // File header, info header and 16 palette entries of 4 bytes: 118 in all. The fixed
        // offsets read below end at byte 49, so this check must come first.
        ASSERT_GE(b.size(), 14u + 40u + 64u);
        // Puts the bytes together low one first, whatever the host's byte order. The bytes 48 00
        // 00 00 in hex read as 72 through dword.
        auto word = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; };
        auto dword = [&](size_t at) { return word(at) | word(at + 2) << 16; };
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(dword(14), 40u);
        EXPECT_EQ(dword(18), uint32_t(logo.width));
        // A positive height means that the rows are stored from the bottom up; a top-down bitmap
        // would fail here.
        EXPECT_EQ(dword(22), uint32_t(logo.height));
        EXPECT_EQ(word(26), 1u);     // planes
        EXPECT_EQ(word(28), 4u);     // bits a pixel
        EXPECT_EQ(dword(30), 0u);    // uncompressed
        // Zero stands for the full palette of the depth, which at 4 bits is 16, so both values
        // mean the same.
        EXPECT_TRUE(dword(46) == 0 || dword(46) == 16) << dword(46);
        // Each row is padded to a multiple of 4 bytes. For 72 pixels: 288 bits, (288 + 31) / 32 =
        // 9 units, 36 bytes; for 32 pixels, 16 bytes. The files then come to 118 + 36 * 36 = 1414
        // and 118 + 16 * 32 = 630 bytes.
        const size_t row = size_t((logo.width * 4 + 31) / 32 * 4);
        EXPECT_EQ(b.size(), 14u + 40u + 64u + row * size_t(logo.height));
    }
}

TEST(Resources, TheModuleIsNamedAndExportsItsProceduresByOrdinal) {
    const plat::ModuleImage& image = plat::ProgramImage();
    EXPECT_STREQ(image.name, "DAREZU");
    EXPECT_STREQ(image.description, "SCRNSAVE :Tessaly");
    const std::map<std::string, WORD> expected = {
        {"SCREENSAVERPROC", 1}, {"SCREENSAVERCONFIGUREDIALOG", 2}, {"ARROWCONTROLPROC", 3},
        {"DLGCHANGEPASSWORD", 4}, {"DLGGETPASSWORD", 5}, {"DLGINVALIDPASSWORD", 6},
        {"HELPMESSAGEFILTERHOOKFUNCTION", 7}, {"ABOUTPROC", 8},
    };
    std::map<std::string, WORD> exported;
    for (size_t i = 0; i < image.exportCount; i++) exported[image.exports[i].name] = image.exports[i].ordinal;
    // The spin control's repeat callback too, under an ordinal of its own.
    ASSERT_EQ(exported.count("ArrowRepeatTimerProc"), 1u);
    // Its exact ordinal is left open; it only may not collide with 1 to 8.
    for (const auto& [name, ordinal] : expected) EXPECT_NE(exported["ArrowRepeatTimerProc"], ordinal);
    // Taken out so that the map comparison can demand the other eight exactly, with no further
    // export.
    exported.erase("ArrowRepeatTimerProc");
    EXPECT_EQ(exported, expected);
}

}  // namespace
