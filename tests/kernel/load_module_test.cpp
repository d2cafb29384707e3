// LoadModule: program paths on the host, the old error codes, the starter.
#include <gtest/gtest.h>

#include <filesystem>

#include "kernel_fixture.h"
#include "platform/include/system16.h"
#include "platform/src/kernel/faults.h"
#include "platform/src/kernel/load_module.h"

namespace {

class LoadModuleTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        std::filesystem::create_directories(Path("Demo/Sub"));
        WriteFile("Demo/ssquil.ssv", "not a module");
        WriteFile("top.ssv", "x");
    }
    void TearDown() override {
        plat::kernel::SetModuleStarter(nullptr);
        KernelTest::TearDown();
    }
};

TEST_F(LoadModuleTest, CodesByPath) {
    ASSERT_EQ(chdir(Path("Demo").c_str()), 0);
    struct Case { std::string path; HINSTANCE want; };
    const Case cases[] = {
        {"\\Demo\\ssquil.ssv", 11},           // exists; no starter: not a module
        {"C:\\Demo\\ssquil.ssv", 11},
        {"c:/demo/SSQUIL.SSV", 11},           // names match ignoring case
        {"\\\\Demo\\\\ssquil.ssv", 11},       // doubled separators are one
        {"\\ssquil.ssv", 2},                  // an empty folder setting: the root
        {"\\Demo\\missing.ssv", 2},
        {"\\NoFolder\\ssquil.ssv", 3},
        {"\\top.ssv\\ssquil.ssv", 3},         // a file used as a folder
        {"D:\\Demo\\ssquil.ssv", 3},          // no such drive
        {"\\Demo", 5},                        // a folder given as the file
        {"C:\\", 5},
        {"\\..\\..\\top.ssv", 11},            // .. stops at the drive's root
        {"\\Demo\\..\\..\\Demo\\.\\ssquil.ssv", 11},
        {"Z:" + dir_ + "/Demo/ssquil.ssv", 11},   // Z: is the host's root
        {"Z:\\..\\" + dir_ + "\\top.ssv", 11},
        {"ssquil.ssv", 11},                   // relative: the current folder
        {"Sub\\..\\ssquil.ssv", 11},
        {"..\\top.ssv", 11},
        {"", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadModule(c.path.c_str(), nullptr), c.want) << c.path;
    EXPECT_EQ(LoadModule(nullptr, nullptr), 2);
}

TEST_F(LoadModuleTest, StarterGetsHostPathCommandLineAndShow) {
    static std::string seenPath, seenLine;
    static UINT seenShow;
    plat::kernel::SetModuleStarter([](const std::string& host, LPCSTR line, UINT show) -> UINT {
        seenPath = host;
        seenLine = line;
        seenShow = show;
        return 0x1230;
    });
    char line[] = " -2";
    UINT showArray[2] = {2, SW_SHOWNORMAL};
    LOADPARMS parms = {0, line, showArray, nullptr};
    EXPECT_EQ(LoadModule("\\DEMO\\ssquil.ssv", &parms), 0x1230);
    EXPECT_EQ(seenPath, dir_ + "/Demo/ssquil.ssv");
    EXPECT_EQ(seenLine, " -2");
    EXPECT_EQ(seenShow, SW_SHOWNORMAL);
    EXPECT_EQ(LoadModule("\\Demo\\missing.ssv", &parms), 2);   // the path is checked first
}

TEST_F(LoadModuleTest, InjectedFailureReturnsTheArmedCode) {
    for (int code : {0, 2, 10, 18}) {
        plat::kernel::ArmFault(plat::kernel::Fault::LoadModule, {.code = code});
        EXPECT_EQ(LoadModule("\\Demo\\ssquil.ssv", nullptr), code);
    }
    EXPECT_EQ(LoadModule("\\Demo\\ssquil.ssv", nullptr), 11);   // disarmed after one use
    EXPECT_EQ(plat::kernel::FaultUses(plat::kernel::Fault::LoadModule), 5);
}

TEST(ErrorMode, KeepsAndReturnsThePreviousMode) {
    plat::kernel::ResetSystem();
    EXPECT_EQ(SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS), 0);
    EXPECT_EQ(SetErrorMode(0), 0x8001);
    EXPECT_EQ(SetErrorMode(0), 0);
}

}  // namespace
