// Writing settings files: every other byte kept, the file replaced whole,
// permissions, links, read-only places, injected failures, two writers.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <csignal>
#include <string>

#include "kernel_fixture.h"
#include "platform/include/system16.h"
#include "platform/src/kernel/faults.h"
#include "platform/src/kernel/profile_store.h"

namespace {

using ProfileWrite = KernelTest;

constexpr const char* kIni = "control.ini";

TEST_F(ProfileWrite, KeepsEveryOtherLineAndTheLineEnds) {
    const std::string before =
        "; settings\r\n"
        "\r\n"
        "[ScreenSaver]\r\n"
        "Password=OLD\r\n"
        "   \r\n"
        "[Screen Saver.Tessaly]\r\n"
        "PWProtected=0\r\n"
        "; kept comment\r\n"
        "DemoPath=C:\\x\r\n"
        "\r\n"
        "[Last]\r\n"
        "z=1";   // no final line end
    // The mix matters: CRLF line ends, blank lines, a comment, and a last line that is not ended.
    WriteFile(kIni, before);

    // Section and key are found whatever their case.
    ASSERT_TRUE(WritePrivateProfileString("screensaver", "PASSWORD", "NEW", kIni));
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Tessaly", "Added", "yes", kIni));
    // The line z=1 has to be ended first, or the new key would run on as part of its value.
    ASSERT_TRUE(WritePrivateProfileString("Last", "y", "2", kIni));
    // A new section goes at the end of the file, with a blank line before it.
    ASSERT_TRUE(WritePrivateProfileString("Fresh", "k", "v", kIni));
    EXPECT_EQ(ReadFile(kIni),
              "; settings\r\n"
              "\r\n"
              "[ScreenSaver]\r\n"
              "Password=NEW\r\n"              // the key keeps its spelling in the file
              "   \r\n"
              "[Screen Saver.Tessaly]\r\n"
              "PWProtected=0\r\n"
              "; kept comment\r\n"
              "DemoPath=C:\\x\r\n"
              "Added=yes\r\n"                 // after the section's last line, before its blank
              "\r\n"
              "[Last]\r\n"
              "z=1\r\n"
              "y=2\r\n"
              "\r\n"
              "[Fresh]\r\n"
              "k=v\r\n");

    // A file of LF line ends gets LF lines.
    WriteFile("lf.ini", "[a]\nx=1\n");
    ASSERT_TRUE(WritePrivateProfileString("a", "y", "2", "lf.ini"));
    ASSERT_TRUE(WritePrivateProfileString("b", "z", "3", "lf.ini"));
    EXPECT_EQ(ReadFile("lf.ini"), "[a]\nx=1\ny=2\n\n[b]\nz=3\n");
}

TEST_F(ProfileWrite, CreatesFileAndSectionOwnerOnly) {
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Tessaly", "PWProtected", "1", kIni));
    // A new file has no line ends to copy, so it gets CRLF.
    EXPECT_EQ(ReadFile(kIni), "[Screen Saver.Tessaly]\r\nPWProtected=1\r\n");
    EXPECT_EQ(ModeOf(kIni), 0600u);
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Tessaly", "PWProtected", 0, kIni), 1u);

    // A Windows directory that does not exist yet is made, for its owner.
    plat::kernel::SetWindowsDirectory(Path("new/windows"));
    // An empty value is written as a key with nothing after the equals sign. Only a null value
    // deletes.
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "", kIni));
    // ReadFile starts from the test's own folder, not from the Windows directory just set, so the
    // name includes the new folders.
    EXPECT_EQ(ReadFile("new/windows/control.ini"), "[s]\r\nk=\r\n");
    EXPECT_EQ(ModeOf("new/windows"), 0700u);
}

TEST_F(ProfileWrite, DeletesKeysAndSections) {
    WriteFile(kIni, "[a]\nx=1\ny=2\nx=dup\n[b]\nk=v\n; b's note\n[c]\nq=1\n");
    ASSERT_TRUE(WritePrivateProfileString("a", "x", nullptr, kIni));   // every line of that key
    // A null key removes the whole section, its comment line included. The section is again found
    // ignoring case.
    ASSERT_TRUE(WritePrivateProfileString("B", nullptr, nullptr, kIni));
    EXPECT_EQ(ReadFile(kIni), "[a]\ny=2\n[c]\nq=1\n");
    // Deleting what is not there changes nothing and creates nothing.
    ASSERT_TRUE(WritePrivateProfileString("zz", "x", nullptr, "absent.ini"));
    EXPECT_FALSE(std::filesystem::exists(Path("absent.ini")));
    // All three null only drops the cache.
    EXPECT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, kIni));
    // A null section is accepted only when key and value are null too.
    EXPECT_FALSE(WritePrivateProfileString(nullptr, "x", "1", kIni));
}

TEST_F(ProfileWrite, RefusesLineBreaksAndFoldersInNames) {
    WriteFile(kIni, "[a]\nx=1\n");
    const std::string before = ReadFile(kIni);
    // Each row breaks one rule. Were k=v taken as a key, for instance, the line would read k=v=1
    // and set k instead.
    struct Case { const char* section; const char* key; const char* value; const char* file; };
    const Case refused[] = {
        {"a", "x", "1\r\n[ScreenSaver]\r\nPassword=", kIni},   // a value that would forge a section
        {"a", "x\ny", "1", kIni},
        {"a", "k=v", "1", kIni},
        {"a", "[b]", "1", kIni},
        {"a", "", "1", kIni},
        {"a]x", "k", "1", kIni},
        {"a\n", "k", "1", kIni},
        {"a", "x", "1", "../control.ini"},
        {"a", "x", "1", "sub/control.ini"},
        {"a", "x", "1", "C:\\control.ini"},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, c.file)) << c.key << " in " << c.file;
    // Refusing is not enough: the file must not have been touched on the way.
    EXPECT_EQ(ReadFile(kIni), before);
}

TEST_F(ProfileWrite, KeepsPermissionsAndFollowsLinks) {
    WriteFile(kIni, "[a]\nx=1\n");
    // The mode differs from the 0600 of a newly made file, so it shows whether the old mode is
    // carried over when the file is replaced.
    chmod(Path(kIni).c_str(), 0640);
    ASSERT_TRUE(WritePrivateProfileString("a", "x", "2", kIni));
    EXPECT_EQ(ModeOf(kIni), 0640u);

    std::filesystem::create_directory(Path("real"));
    WriteFile("real/target.ini", "[a]\nx=1\n");
    // A relative link target counts from the link's own folder, so it is given without the test's
    // folder.
    std::filesystem::create_symlink("real/target.ini", Path("linked.ini"));
    ASSERT_TRUE(WritePrivateProfileString("a", "x", "3", "linked.ini"));
    // Replacing the file at the link's name would turn the link into a plain file and leave the
    // target with the old value.
    EXPECT_TRUE(std::filesystem::is_symlink(Path("linked.ini")));
    EXPECT_EQ(ReadFile("real/target.ini"), "[a]\nx=3\n");
    EXPECT_EQ(GetPrivateProfileInt("a", "x", 0, "linked.ini"), 3u);
}

TEST_F(ProfileWrite, ReadOnlyFileOrFolderFails) {
    WriteFile(kIni, "[a]\nx=1\n");
    // The folder is still writable, so a replacement could be moved over the file whatever the
    // file's mode. The write has to respect the mode itself.
    chmod(Path(kIni).c_str(), 0444);
    EXPECT_FALSE(WritePrivateProfileString("a", "x", "2", kIni));
    EXPECT_EQ(ReadFile(kIni), "[a]\nx=1\n");

    chmod(Path(kIni).c_str(), 0644);
    // Now the reverse: the file may be written, but its folder accepts no new entries, so no
    // replacement can be made beside it.
    chmod(dir_.c_str(), 0555);
    EXPECT_FALSE(WritePrivateProfileString("a", "x", "2", kIni));
    EXPECT_FALSE(WritePrivateProfileString("a", "x", "2", "new.ini"));
    chmod(dir_.c_str(), 0700);
    EXPECT_EQ(ReadFile(kIni), "[a]\nx=1\n");
    EXPECT_FALSE(std::filesystem::exists(Path("new.ini")));
}

TEST_F(ProfileWrite, InjectedFailuresLeaveTheFileAsItWas) {
    const std::string before = "[ScreenSaver]\r\nPassword=OLD\r\n; comment\r\n";
    WriteFile(kIni, before);
    // Counts what is in the folder apart from lock files, which may stay. Just control.ini should
    // be left.
    auto onlyTheFile = [&] {
        size_t entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            if (e.path().filename().string().find(".lock") == std::string::npos) ++entries;
        return entries == 1;
    };

    // Before anything is written.
    plat::kernel::ArmFault(plat::kernel::Fault::ProfileWrite, {});
    EXPECT_FALSE(WritePrivateProfileString("ScreenSaver", "Password", "NEW", kIni));
    EXPECT_EQ(ReadFile(kIni), before);
    // Mid-way: the new file is partly written, then the write fails.
    plat::kernel::ArmFault(plat::kernel::Fault::ProfileWrite, {.atUse = 1, .every = false, .code = 10});
    EXPECT_FALSE(WritePrivateProfileString("ScreenSaver", "Password", "NEW", kIni));
    EXPECT_EQ(ReadFile(kIni), before);
    EXPECT_TRUE(onlyTheFile()) << "no half-written file is left behind";
    // The second use from now fails; the first goes through.
    plat::kernel::ArmFault(plat::kernel::Fault::ProfileWrite, {.atUse = 2});
    // The fault counts uses from the moment it is armed: ONE is the first and goes through, TWO is
    // the second and fails, and THREE succeeds because the fault does not repeat.
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver", "Password", "ONE", kIni));
    EXPECT_FALSE(WritePrivateProfileString("ScreenSaver", "Password", "TWO", kIni));
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver", "Password", "THREE", kIni));
    char buffer[21];
    GetPrivateProfileString("ScreenSaver", "Password", "", buffer, sizeof buffer, kIni);
    EXPECT_STREQ(buffer, "THREE");
}

TEST_F(ProfileWrite, KilledMidWriteLeavesTheOldFile) {
    const std::string before = "[ScreenSaver]\r\nPassword=OLD\r\n";
    WriteFile(kIni, before);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set in the child only. The fork gave it its own copy of this state, so the parent's
        // write further down meets neither hook nor fault.
        plat::kernel::SetProfileInterruptionHook([] { raise(SIGKILL); });
        plat::kernel::ArmFault(plat::kernel::Fault::ProfileWrite, {.code = 12});
        WritePrivateProfileString("ScreenSaver", "Password", "NEWPASSWORD", kIni);
        // Reached only if the write was not interrupted; the parent then sees a normal exit and
        // the test fails.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadFile(kIni), before);
    // The result is the length copied, 3 for OLD. The unnamed buffer lives until the end of the
    // whole expression, long enough for the call.
    EXPECT_EQ(GetPrivateProfileString("ScreenSaver", "Password", "", std::array<char, 21>{}.data(), 21, kIni), 3);
    // The stale lock and temporary file do not stand in the way of the next write.
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver", "Password", "NEW", kIni));
    EXPECT_EQ(ReadFile(kIni), "[ScreenSaver]\r\nPassword=NEW\r\n");
    // The lock file may stay, but the killed child's temporary file must be gone after a
    // successful write.
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == kIni || name == ".control.ini.lock") << "left behind: " << name;
    }
}

TEST_F(ProfileWrite, TwoProcessesWritingDifferentKeysLoseNothing) {
    constexpr int kKeys = 150;
    WriteFile(kIni, "[shared]\r\n");
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        // The first child is already free to write while the second is being started, so their
        // writes can interleave.
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            bool ok = true;
            for (int i = 0; i < kKeys; ++i) {
                const std::string key = "w" + std::to_string(c) + "_" + std::to_string(i);
                // The write comes before ok in the condition, so one failure does not skip the
                // writes after it.
                ok = WritePrivateProfileString("shared", key.c_str(), std::to_string(i).c_str(), kIni) && ok;
            }
            // Leaves at once, so that the child does not go on to fork again or run the checks
            // meant for the parent.
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        // Both writers must have finished before the keys are read.
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = "w" + std::to_string(c) + "_" + std::to_string(i);
            // All 300 keys must be there. A writer that read the file before the other's change
            // and replaced it afterwards would drop keys. The default of -1 matches no i; with 0,
            // the loss of a key ending in _0 would pass unseen.
            EXPECT_EQ(GetPrivateProfileInt("shared", key.c_str(), -1, kIni), static_cast<UINT>(i)) << key;
        }
}

}  // namespace
