// The tessaly executable starting the sample module, as a person (or the
// desktop's saver service) would run it: the picture, the end after a wake,
// and no module process left behind however the saver ends.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "program/program_test.h"

using namespace progtest;

namespace {

// A folder for drive C: with a copy of a module of its own, so that its
// processes can be told from those of other tests.
struct PrivateRoot {
    std::string dir = MakeTempDir();
    std::string module = dir + "/ssquil.ssv";
    explicit PrivateRoot(const std::string& source = TESSALY_SAMPLE_MODULE) {
        std::filesystem::copy_file(source, module);
        std::filesystem::permissions(module, std::filesystem::perms::owner_all);
    }
    ~PrivateRoot() { std::filesystem::remove_all(dir); }
};

// Processes running that file now.
std::vector<pid_t> Running(const std::string& exe) {
    std::vector<pid_t> out;
    DIR* proc = opendir("/proc");
    if (!proc) return out;
    while (dirent* e = readdir(proc)) {
        pid_t pid = pid_t(std::atoi(e->d_name));
        if (pid <= 0) continue;
        std::error_code ec;
        auto target = std::filesystem::read_symlink("/proc/" + std::string(e->d_name) + "/exe", ec);
        if (!ec && target == exe) out.push_back(pid);
    }
    closedir(proc);
    return out;
}

bool Eventually(const std::function<bool()>& f) {
    for (int i = 0; i < 1000; i++) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return f();
}

}  // namespace

TEST(Executable, TheSampleModulePaintsAndTheSaverEndsAfterAWake) {
    PrivateRoot root;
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
    std::string script = windowsDir + "/script";
    std::ofstream(script) << "wait 100\nsleep 20000\n";
    pid_t saver = fork();
    if (saver == 0) {
        setenv("TESSALY_DISPLAY", "headless", 1);
        setenv("TESSALY_WINDIR", windowsDir.c_str(), 1);
        setenv("TESSALY_ROOT", root.dir.c_str(), 1);
        setenv("TESSALY_SCRIPT", script.c_str(), 1);
        execl(TESSALY_EXE, TESSALY_EXE, "/s", (char*)nullptr);
        _exit(127);
    }
    ASSERT_GT(saver, 0);
    EXPECT_TRUE(Eventually([&] { return Running(root.module).size() == 1; }));
    kill(saver, SIGKILL);
    waitpid(saver, nullptr, 0);
    EXPECT_TRUE(Eventually([&] { return Running(root.module).empty(); }));
    for (pid_t left : Running(root.module)) kill(left, SIGKILL);    // so that a failure ends here
    std::filesystem::remove_all(windowsDir);
}
