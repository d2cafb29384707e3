// The tessaly executable starting the sample module, as a person (or the
// desktop's saver service) would run it: the picture, the end after a wake,
// and no module process left behind however the saver ends.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "module_processes.h"
#include "program/program_test.h"

using namespace progtest;

namespace {

using modtest::Eventually;
using modtest::PrivateRoot;
using modtest::Running;

// Starts the executable in saver mode with drive C: at root, running script;
// its runtime folder (where its one-copy lock lies) is windowsDir/run.
pid_t StartSaver(const PrivateRoot& root, const std::string& windowsDir, const std::string& script) {
    std::string scriptPath = windowsDir + "/script";
    std::ofstream(scriptPath) << script;
    std::filesystem::create_directory(windowsDir + "/run");
    pid_t saver = fork();
    if (saver == 0) {
        setenv("XDG_RUNTIME_DIR", (windowsDir + "/run").c_str(), 1);
        setenv("TESSALY_DISPLAY", "headless", 1);
        setenv("TESSALY_WINDIR", windowsDir.c_str(), 1);
        setenv("TESSALY_ROOT", root.dir.c_str(), 1);
        setenv("TESSALY_SCRIPT", scriptPath.c_str(), 1);
        execl(TESSALY_EXE, TESSALY_EXE, "/s", (char*)nullptr);
        _exit(127);
    }
    return saver;
}

}  // namespace

TEST(Executable, TheSampleModulePaintsAndTheSaverEndsAfterAWake) {
    PrivateRoot root(TESSALY_SAMPLE_MODULE);
    std::string windowsDir = MakeTempDir();
    std::string first = windowsDir + "/first.png", second = windowsDir + "/second.png";
    int status = RunTessaly("/s", windowsDir,
                            "wait 300\nshot " + first + "\nwait 300\nshot " + second + "\nmove 100 100\nmove 120 120\n",
                            "TESSALY_ROOT='" + root.dir + "'");
    EXPECT_EQ(status, 0);
    std::string a = ReadFile(first), b = ReadFile(second);
    EXPECT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(Running(root.module).empty());
    std::filesystem::remove_all(windowsDir);
}

TEST(Executable, AModuleNeverOutlivesAKilledSaver) {
    // One that no longer reads its channel, so that it cannot notice the end by itself.
    PrivateRoot root(TESSALY_TEST_MODULES "/hang/ssquil.ssv");
    std::string windowsDir = MakeTempDir();
    pid_t saver = StartSaver(root, windowsDir, "wait 100\nsleep 20000\n");
    ASSERT_GT(saver, 0);
    EXPECT_TRUE(Eventually([&] { return Running(root.module).size() == 1; }));
    kill(saver, SIGKILL);
    waitpid(saver, nullptr, 0);
    EXPECT_TRUE(Eventually([&] { return Running(root.module).empty(); }));
    modtest::KillLeftovers(root.module);
    std::filesystem::remove_all(windowsDir);
}

// The one-copy locks left in a saver's runtime folder.
size_t LocksLeft(const std::string& windowsDir) {
    std::error_code ec;
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(windowsDir + "/run/tessaly", ec))
        n += e.path().extension() == ".instance";
    return n;
}

// The forker module starts a grandchild in a session of its own, then
// ends the saver once woken and lingers.  However the saver ends, neither
// is left; and an end signal ends it as a wake would, its lock removed:
// with 0 for SIGTERM, 128 and the signal for SIGINT and SIGHUP.
TEST(Executable, NothingAModuleStartedOutlivesTheSaver) {
    struct Case {
        const char* name;
        std::string script;
        int signal;     // sent once the grandchild runs; 0: the script ends the saver
        int status;     // the exit status; -1: killed by the signal
    } cases[] = {
        {"a wake", "wait 100\nsleep 300\nmove 100 100\nmove 120 120\n", 0, 0},
        {"SIGTERM", "wait 100\nsleep 20000\n", SIGTERM, 0},
        {"SIGINT", "wait 100\nsleep 20000\n", SIGINT, 130},
        {"SIGHUP", "wait 100\nsleep 20000\n", SIGHUP, 129},
        {"SIGKILL", "wait 100\nsleep 20000\n", SIGKILL, -1},
    };
    for (const Case& c : cases) {
        PrivateRoot root(TESSALY_TEST_MODULES "/forker/ssquil.ssv");
        std::string windowsDir = MakeTempDir();
        pid_t saver = StartSaver(root, windowsDir, c.script);
        ASSERT_GT(saver, 0);
        // The module and its grandchild, which has left the module's session
        // (the child between them may still be seen for a moment).
        std::vector<pid_t> both;
        ASSERT_TRUE(Eventually([&] {
            both = Running(root.module);
            return both.size() == 2 && modtest::SessionOf(both[0]) != modtest::SessionOf(both[1]);
        })) << c.name;
        bool inNamespace = modtest::FirstOfItsNamespace(both[0]) || modtest::FirstOfItsNamespace(both[1]);
        EXPECT_EQ(LocksLeft(windowsDir), 1u) << c.name << ": no one-copy lock while it runs";
        if (c.signal) kill(saver, c.signal);
        int status = 0;
        waitpid(saver, &status, 0);
        if (c.status < 0) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name << ": the signal ends the saver";
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << c.name << ": status " << status;
            EXPECT_EQ(LocksLeft(windowsDir), 0u) << c.name << ": the one-copy lock was left";
        }
        // Only a PID namespace can end the grandchild of a saver that had
        // no moment to do it: where none could be had, SIGKILL leaves it.
        if (c.signal != SIGKILL || inNamespace) {
            EXPECT_TRUE(Eventually([&] { return Running(root.module).empty(); })) << c.name;
        }
        modtest::KillLeftovers(root.module);
        std::filesystem::remove_all(windowsDir);
    }
}

// A hostile module of our own tries what the user's rights would let it:
// rewrite or replace the settings, read them, find the Windows directory,
// open a socket, reach an X server, read input devices, trace.  Each try is
// refused: the settings file stays byte for byte, the protected saver
// goes on after a wrong password and ends with 0 for the right one, and no
// process of the module is left.
TEST(Executable, AHostileModuleCanNeitherUnlockNorReachAnything) {
    const std::string windowsDir = TESSALY_HOSTILE_WINDIR;
    std::filesystem::remove_all(windowsDir);
    std::filesystem::create_directories(windowsDir);
    PrivateRoot root(TESSALY_TEST_MODULES "/hostile/ssquil.ssv");
    const std::string ini = "[ScreenSaver]\r\nPassword=kiC\r\n\r\n[Screen Saver.Tessaly]\r\nPWProtected=1\r\n";
    const std::string prompt = "wait 500\nkey a\ntype zzz\nkey Enter\nkey Enter\nwait 200\n";
    struct Case {
        const char* name;
        std::string script;
        int status;
    } cases[] = {
        {"the module's own password", prompt, 124},   // the script ends, the saver still waits
        {"then the right one", prompt + "key a\ntype abc\nkey Enter\n", 0},
    };
    for (const Case& c : cases) {
        std::ofstream(windowsDir + "/control.ini", std::ios::binary) << ini;
        const std::string err = windowsDir + "/../hostile-stderr.txt";
        const std::string script = windowsDir + "/../hostile-script.txt";
        std::ofstream(script) << c.script;
        const std::string command = "TESSALY_DISPLAY=headless TESSALY_WINDIR='" + windowsDir + "' TESSALY_ROOT='" +
                                    root.dir + "' TESSALY_SCRIPT='" + script + "' '" TESSALY_EXE "' /s 2>'" + err + "'";
        const int raw = std::system(command.c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        const std::string said = ReadFile(err);
        EXPECT_EQ(status, c.status) << c.name << "\n" << said;
        EXPECT_EQ(ReadFile(windowsDir + "/control.ini"), ini) << c.name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(windowsDir), {}), 1) << c.name << ": a file was left";
        EXPECT_NE(said.find("hostile: done"), std::string::npos) << c.name << ": the module did not run\n" << said;
        EXPECT_NE(said.find("hostile: rewrite control.ini with PWProtected=0: refused"), std::string::npos) << said;
        EXPECT_NE(said.find("hostile: open a socket: refused"), std::string::npos) << said;
        EXPECT_EQ(said.find(": DONE"), std::string::npos) << c.name << "\n" << said;
        EXPECT_TRUE(Eventually([&] { return Running(root.module).empty(); })) << c.name;
        modtest::KillLeftovers(root.module);
    }
}
