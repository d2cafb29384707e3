// Settings that can't be read: a read that fails keeps the last good
// reading, and the saver's password setting reads as set.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "platform/include/system16.h"
#include "platform/src/kernel/profile_store.h"
#include "platform/src/kernel/saver_protection.h"

namespace {

using ProfileFailure = KernelTest;

constexpr const char* kIni = "control.ini";
constexpr const char* kSection = "Screen Saver.Tessaly";

// The ways a file that is there can fail to read, even as root: each
// breaks the file after the test has read it once.
enum class Break { Folder, LinkLoop, NoFileHandles };

// Holds the process to the file handles it has open, so no open succeeds.
class NoMoreFiles {
public:
    NoMoreFiles() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        // Fill every handle below the limit, so that the next open fails with EMFILE.
        rlimit low = saved_;
        low.rlim_cur = 64;
        setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = dup(0)) >= 0;) held_.push_back(fd);
    }
    ~NoMoreFiles() {
        for (int fd : held_) close(fd);
        setrlimit(RLIMIT_NOFILE, &saved_);
    }
private:
    rlimit saved_{};
    std::vector<int> held_;
};

void BreakFile(const std::string& path, Break how) {
    std::filesystem::remove(path);
    if (how == Break::Folder) std::filesystem::create_directory(path);
    if (how == Break::LinkLoop) std::filesystem::create_symlink(path, path);
}

const plat::ModuleImage kSaver{"DAREZU", "SCRNSAVE :Tessaly", nullptr, nullptr, nullptr, 0, nullptr, 0};
const plat::ModuleImage kNoSaver{"OTHER", "An ordinary program", nullptr, nullptr, nullptr, 0, nullptr, 0};

TEST_F(ProfileFailure, AFailedReadKeepsTheLastGoodReading) {
    for (Break how : {Break::Folder, Break::LinkLoop}) {
        WriteFile(kIni, "[Screen Saver.Tessaly]\nPWProtected=1\n");
        ASSERT_EQ(GetPrivateProfileInt(kSection, "PWProtected", 0, kIni), 1u);
        BreakFile(Path(kIni), how);
        EXPECT_EQ(GetPrivateProfileInt(kSection, "PWProtected", 0, kIni), 1u) << int(how);
        char text[8];
        GetPrivateProfileString(kSection, "PWProtected", "", text, sizeof text, kIni);
        EXPECT_STREQ(text, "1") << int(how);
        std::filesystem::remove(Path(kIni));
        // Only a missing file reads as the defaults.
        EXPECT_EQ(GetPrivateProfileInt(kSection, "PWProtected", 0, kIni), 0u) << int(how);
    }
}

TEST_F(ProfileFailure, OutOfFileHandlesKeepsTheLastGoodReading) {
    WriteFile(kIni, "[Screen Saver.Tessaly]\nPWProtected=1\n");
    ASSERT_EQ(GetPrivateProfileInt(kSection, "PWProtected", 0, kIni), 1u);
    // Changed behind the cache's back, so that the next read must open the file.
    WriteFile(kIni, "[Screen Saver.Tessaly]\nPWProtected=1\nDemoPath=C:\\\n");
    NoMoreFiles full;
    EXPECT_EQ(GetPrivateProfileInt(kSection, "PWProtected", 0, kIni), 1u);
}

TEST_F(ProfileFailure, SaverProtectedFailsClosed) {
    plat::kernel::RegisterModuleInstance(kSaver);
    struct Case { const char* text; bool protectedSaver; };
    const Case cases[] = {
        {"[Screen Saver.Tessaly]\nPWProtected=1\n", true},
        {"[screen saver.tessaly]\npwprotected = 7\n", true},
        {"[Screen Saver.Tessaly]\nPWProtected=0\n", false},
        {"[Screen Saver.Tessaly]\nPWProtected=65536\n", false},   // 16 bits, as the program reads it
        {"[Screen Saver.Tessaly]\nPWProtected=yes\n", false},     // no digits: the default
        {"[Screen Saver.Tessaly]\nDemoPath=C:\\\n", false},
        {"[Screen Saver.Other]\nPWProtected=1\n", false},
    };
    for (const Case& c : cases) {
        WriteFile(kIni, c.text);
        EXPECT_EQ(plat::kernel::SaverProtected(), c.protectedSaver) << c.text;
    }
    std::filesystem::remove(Path(kIni));
    EXPECT_FALSE(plat::kernel::SaverProtected()) << "no settings file";
    for (Break how : {Break::Folder, Break::LinkLoop}) {
        WriteFile(kIni, "[Screen Saver.Tessaly]\nPWProtected=0\n");
        ASSERT_FALSE(plat::kernel::SaverProtected());
        BreakFile(Path(kIni), how);
        EXPECT_TRUE(plat::kernel::SaverProtected()) << int(how);
        EXPECT_EQ(plat::kernel::ReadSaverProtection(), plat::kernel::SaverProtection::Unreadable) << int(how);
        std::filesystem::remove(Path(kIni));
    }
    WriteFile(kIni, "[Screen Saver.Tessaly]\nPWProtected=0\n");
    plat::kernel::FlushProfileCache();
    NoMoreFiles full;
    EXPECT_TRUE(plat::kernel::SaverProtected());
}

TEST_F(ProfileFailure, OnlyTheRunningSaverCounts) {
    WriteFile(kIni, "[Screen Saver.Tessaly]\nPWProtected=1\n");
    EXPECT_FALSE(plat::kernel::SaverProtected()) << "no program yet";
    plat::kernel::RegisterModuleInstance(kNoSaver);
    plat::kernel::RegisterModuleInstance(kSaver);   // a later module is not the program
    EXPECT_FALSE(plat::kernel::SaverProtected());
}

}  // namespace
