// A protected saver on a real X server that fails closed: run under tight
// limits (file handles, address space), with a hostile demo module, and
// ended by signals.  Judged from outside: the root's pixels against a
// colour no saver uses, the exit status, the module's processes in /proc,
// the saver's shared memory in /proc/sysvipc/shm, its one-copy lock in the
// runtime folder, and the settings file's bytes.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "module/module_processes.h"
#include "x_client.h"
#include "xserver.h"

#if defined(TESSALY_HAVE_SDL) && defined(TESSALY_HAVE_X11)

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMagenta = 0xFF00FF;   // the bare desktop
constexpr int kStartMs = 15000;
constexpr int kEndMs = 10000;
constexpr int kPromptMs = 800;            // for a key's prompt to come up
// "abc", scrambled as every saver of the system stores it.
constexpr const char* kProtected = "[ScreenSaver]\r\nPassword=kiC\r\n\r\n[Screen Saver.Tessaly]\r\nPWProtected=1\r\n";

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The shared-memory segments a process made, from the system's own list.
size_t SegmentsMadeBy(pid_t pid) {
    std::ifstream in("/proc/sysvipc/shm");
    std::string line;
    std::getline(in, line);    // the heading
    size_t n = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long key = 0, id = 0;
        unsigned mode = 0;
        unsigned long size = 0;
        pid_t creator = 0;
        if (fields >> key >> id >> std::oct >> mode >> std::dec >> size >> creator && creator == pid) ++n;
    }
    return n;
}

class FailClosed : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
        x_ = std::make_unique<e2e::VirtualX>();
        if (!x_->ok()) GTEST_SKIP() << "no X server for the end-to-end tests: " << x_->why();
        client_ = std::make_unique<e2e::XClient>(x_->display());
        ASSERT_TRUE(client_->ok());
        client_->PaintRoot(kMagenta);
        char tmpl[] = "/tmp/tessaly-closed-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        windows_ = dir_ / "windows";
        for (const char* sub : {"windows", "c", "run"}) fs::create_directories(dir_ / sub);
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        std::ofstream(windows_ / "control.ini", std::ios::binary) << kProtected;
    }

    void TearDown() override {
        if (program_.pid > 0) program_.Kill();
        if (!module_.empty()) modtest::KillLeftovers(module_);
        if (HasFailure()) std::fprintf(stderr, "kept %s (tessaly's stderr in stderr.txt)\n", dir_.c_str());
        else if (!dir_.empty()) fs::remove_all(dir_);
    }

    // A demo module of drive C:, copied so that its processes are this test's.
    void UseModule(const fs::path& source) {
        module_ = (dir_ / "c" / "ssquil.ssv").string();
        fs::copy_file(source, module_);
    }

    // Starts the saver, under a shell's ulimit when one is given ("-n 6").
    void Start(const std::string& limit = "") {
        std::vector<std::string> env{"TESSALY_WINDIR=" + windows_.string(), "TESSALY_ROOT=" + (dir_ / "c").string(),
                                     "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
                                     "LSAN_OPTIONS=" + e2e::LeakOptions(dir_.string())};
        std::vector<std::string> argv{TESSALY_EXE, "/s"};
        if (!limit.empty()) argv = {"/bin/sh", "-c", "ulimit " + limit + " && exec '" TESSALY_EXE "' /s"};
        ASSERT_TRUE(e2e::Spawn(program_, argv, env, (dir_ / "stderr.txt").string()));
        pid_ = program_.pid;   // the shell execs the saver: the same process
    }

    bool Covered() { return client_->Count({kMagenta}) == 0; }
    std::string Stderr() const { return e2e::ReadFile(dir_ / "stderr.txt"); }
    size_t Locks() const {
        std::error_code ec;
        size_t n = 0;
        for (auto& e : fs::directory_iterator(dir_ / "run" / "tessaly", ec)) n += e.path().extension() == ".instance";
        return n;
    }
    bool ModuleLeft() const { return !module_.empty() && !modtest::Running(module_).empty(); }

    // A key brings the prompt; the text and Return answer it.
    void Answer(const std::string& password) {
        e2e::Xdotool({"key", "shift"});
        Pause(kPromptMs);
        e2e::Xdotool({"type", "--delay", "30", password});
        e2e::Xdotool({"key", "Return"});
    }

    // Everything a run leaves once it has ended: nothing.
    void ExpectNothingLeft(pid_t pid, const std::string& what) {
        EXPECT_EQ(Locks(), 0u) << what << ": the one-copy lock was left";
        EXPECT_TRUE(e2e::WaitFor([&] { return !ModuleLeft(); }, 2000)) << what << ": a module process was left";
        EXPECT_TRUE(e2e::WaitFor([&] { return SegmentsMadeBy(pid) == 0; }, 2000)) << what << ": shared memory left";
    }

    // The protected saver holds: a wrong password keeps it covering, and
    // the right one ends it with 0 (a prompt that could not come up is
    // tried again, as a person would press a key again).
    void ExpectHoldsUntilThePassword(const std::string& what) {
        Answer("xyz");
        Pause(kPromptMs);
        e2e::Xdotool({"key", "Return"});   // the notice's OK
        EXPECT_EQ(program_.Wait(1000), -1) << what << ": a wrong password ended it; stderr: " << Stderr();
        EXPECT_TRUE(Covered()) << what << ": uncovered after a wrong password; stderr: " << Stderr();
        int status = -1;
        for (int attempt = 0; attempt < 3 && status == -1; ++attempt) {
            Answer("abc");
            status = program_.Wait(attempt == 2 ? kEndMs : 3000);
            if (status == -1) {
                EXPECT_TRUE(Covered()) << what << ": uncovered while it runs";
            }
        }
        EXPECT_EQ(status, 0) << what << ": the right password did not end it with 0; stderr: " << Stderr();
    }

    std::unique_ptr<e2e::VirtualX> x_;
    std::unique_ptr<e2e::XClient> client_;
    fs::path dir_, windows_;
    std::string module_;
    e2e::Child program_;
    pid_t pid_ = -1;
};

// --- Limits ------------------------------------------------------------------

struct Limit {
    const char* name;
    char option;       // 'n': file handles, 'v': address space
    long value;        // handles, or KB
};
void PrintTo(const Limit& l, std::ostream* os) { *os << l.name; }

class UnderLimits : public FailClosed, public ::testing::WithParamInterface<Limit> {};

// Each run either refuses before it covers (a nonzero status, the desktop
// never covered, no lock, nothing left) or covers and holds until the
// right password.
TEST_P(UnderLimits, TheProtectedSaverRefusesCleanlyOrHoldsUntilThePassword) {
    const Limit limit = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (limit.option == 'v')
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no run of it fits under ulimit -v";
    // Its checks need handles of their own (UBSan tests whether memory can
    // be read through a pipe): out of them, it reports faults that are not.
    GTEST_SKIP() << "the sanitizers' run-time needs file handles of its own: under ulimit -n it reports a type "
                    "error where it could not open a pipe";
#endif
    UseModule(fs::path(TESSALY_BUILD_DIR) / "ssquil.ssv");
    Start(std::string("-") + limit.option + " " + std::to_string(limit.value));
    bool covered = false;
    int status = -1;
    e2e::WaitFor([&] {
        status = program_.Wait(0);
        if (status != -1) return true;
        covered = Covered();
        return covered;
    }, kStartMs);
    if (status != -1) {
        EXPECT_NE(status, 0) << limit.name << ": it ended without covering; stderr: " << Stderr();
        EXPECT_FALSE(covered) << limit.name << ": it covered, then ended by itself";
        EXPECT_FALSE(Covered()) << limit.name;
        ExpectNothingLeft(pid_, limit.name);
        return;
    }
    ASSERT_TRUE(covered) << limit.name << ": neither covered nor ended; stderr: " << Stderr();
    Pause(500);
    EXPECT_TRUE(Covered()) << limit.name << ": uncovered by itself; stderr: " << Stderr();
    ExpectHoldsUntilThePassword(limit.name);
    ExpectNothingLeft(pid_, limit.name);
}

std::vector<Limit> Limits() {
    static std::vector<std::string> names;
    std::vector<Limit> out;
    // File handles: every count up to where the start needs no more, then sampled.
    for (long n : {4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 20, 24, 28, 32}) names.push_back("files" + std::to_string(n));
    for (long mb = 32; mb <= 64; mb += 2) names.push_back("memory" + std::to_string(mb) + "MB");
    size_t i = 0;
    for (long n : {4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 20, 24, 28, 32}) out.push_back({names[i++].c_str(), 'n', n});
    for (long mb = 32; mb <= 64; mb += 2) out.push_back({names[i++].c_str(), 'v', mb * 1024});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Table, UnderLimits, ::testing::ValuesIn(Limits()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A hostile module --------------------------------------------------------

// The hostile test module, with the user's rights, would rewrite the
// settings, reach the X server and read what is typed.  Confined, it can do
// none of it: the settings stay byte for byte, the saver covers and ends
// only for the right password, and nothing is left.
TEST_F(FailClosed, AHostileModuleNeitherUnlocksNorReachesTheDisplay) {
    // The module expects the settings where a real one would guess them: here.
    windows_ = TESSALY_HOSTILE_WINDIR;
    fs::remove_all(windows_);
    fs::create_directories(windows_);
    std::ofstream(windows_ / "control.ini", std::ios::binary) << kProtected;
    UseModule(fs::path(TESSALY_TEST_MODULES) / "hostile_on_x" / "ssquil.ssv");
    Start();
    ASSERT_TRUE(e2e::WaitFor([&] { return Stderr().find("hostile: done") != std::string::npos; }, kStartMs))
        << "the module did not run; stderr: " << Stderr();
    ASSERT_TRUE(e2e::WaitFor([&] { return Covered(); }, kStartMs)) << "stderr: " << Stderr();
    EXPECT_EQ(Stderr().find(": DONE"), std::string::npos) << Stderr();
    EXPECT_NE(Stderr().find("hostile: connect to an X server: refused"), std::string::npos) << Stderr();
    Pause(500);
    EXPECT_TRUE(Covered()) << "the module uncovered the screen";
    ExpectHoldsUntilThePassword("hostile");
    ExpectNothingLeft(pid_, "hostile");
    EXPECT_EQ(e2e::ReadFile(windows_ / "control.ini"), kProtected) << "the settings were changed";
    EXPECT_EQ(std::distance(fs::directory_iterator(windows_), {}), 1) << "a file was left beside the settings";
}

// --- Settings that go away ----------------------------------------------------

struct Loss {
    const char* name;
    void (*lose)(const fs::path& windows);
};
void PrintTo(const Loss& l, std::ostream* os) { *os << l.name; }

class SettingsGoAway : public FailClosed, public ::testing::WithParamInterface<Loss> {};

// The settings file, or its whole folder, goes away while the protected
// saver covers (a clean-up, a sync tool, a folder moved): a key still
// brings the prompt, and the password it started with still ends it.
TEST_P(SettingsGoAway, TheProtectedSaverStaysProtected) {
    const Loss loss = GetParam();
    Start();
    ASSERT_TRUE(e2e::WaitFor([&] { return Covered(); }, kStartMs)) << "stderr: " << Stderr();
    loss.lose(windows_);
    Pause(500);
    ExpectHoldsUntilThePassword(loss.name);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsGoAway,
    ::testing::Values(Loss{"FileRemoved", [](const fs::path& w) { fs::remove(w / "control.ini"); }},
                      Loss{"FolderRenamed", [](const fs::path& w) { fs::rename(w, w.string() + ".moved"); }},
                      Loss{"FolderRemoved", [](const fs::path& w) { fs::remove_all(w); }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- End signals -------------------------------------------------------------

struct EndSignal {
    const char* name;
    int signal;
    int status;
};
void PrintTo(const EndSignal& e, std::ostream* os) { *os << e.name; }

class EndedBySignal : public FailClosed, public ::testing::WithParamInterface<EndSignal> {};

// A signal ends the saver as a wake would: its module ended, its lock
// removed, its shared memory gone, with the signal's status.
TEST_P(EndedBySignal, TheRunEndsCleanly) {
    const EndSignal e = GetParam();
    UseModule(fs::path(TESSALY_TEST_MODULES) / "echo" / "ssquil.ssv");
    Start();
    ASSERT_TRUE(e2e::WaitFor([&] { return Covered() && !modtest::Running(module_).empty(); }, kStartMs))
        << "stderr: " << Stderr();
    ASSERT_EQ(Locks(), 1u) << "no one-copy lock while it runs";
    kill(program_.pid, e.signal);
    EXPECT_EQ(program_.Wait(kEndMs), e.status) << e.name << " (-2: killed by it); stderr: " << Stderr();
    ExpectNothingLeft(pid_, e.name);
}

INSTANTIATE_TEST_SUITE_P(Table, EndedBySignal,
                         ::testing::Values(EndSignal{"SIGTERM", SIGTERM, 0}, EndSignal{"SIGINT", SIGINT, 130},
                                           EndSignal{"SIGHUP", SIGHUP, 129}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#else

TEST(FailClosed, NeedsSdlOnX) { GTEST_SKIP() << "this build has no SDL2 with X: the saver has no real display"; }

#endif
