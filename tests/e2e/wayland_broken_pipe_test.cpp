// A protected saver on a Wayland desktop whose output goes to a pipe whose
// reader has gone (a log reader that ended, a closed pipeline): writing
// there must not end it.  Its trace is such a pipe here, read until the
// outputs are covered and then closed; every message the saver handles
// afterwards writes to it.  Judged from outside: shots of every output,
// the exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "shell/shell.h"
#include "wayland_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::Sway;

constexpr int kStartMs = 15000;
constexpr int kHoldMs = 1500;
constexpr int kPromptMs = 800;
constexpr int kEndMs = 10000;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Reads a FIFO (once a writer opens it) until told to stop, then closes it.
class FifoReader {
public:
    explicit FifoReader(const fs::path& path) {
        thread_ = std::thread([this, path] {
            const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
            if (fd < 0) return;
            char buffer[4096];
            while (!stop_) {
                if (read(fd, buffer, sizeof buffer) <= 0) Pause(5);
            }
            close(fd);
            closed_ = true;
        });
    }
    ~FifoReader() { Close(); }
    // Closes the reading end: from now on the pipe has no reader.
    void Close() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool closed() const { return closed_; }

private:
    std::thread thread_;
    std::atomic<bool> stop_{false}, closed_{false};
};

struct Compositor {
    Sway sway;
    const char* name;
};
void PrintTo(const Compositor& c, std::ostream* os) { *os << c.name; }

class BrokenPipeOnWayland : public ::testing::TestWithParam<Compositor> {};

TEST_P(BrokenPipeOnWayland, TheProtectedSaverOutlivesItsOutputsReader) {
    if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
    unsetenv("DISPLAY");
    e2e::WaylandSession session(GetParam().sway);
    if (!session.ok()) GTEST_SKIP() << GetParam().name << ": " << session.why();
    const fs::path dir = session.dir() / "saver";
    for (const char* sub : {"windows", "c", "runtime", "home"}) fs::create_directories(dir / sub);
    chmod((dir / "runtime").c_str(), 0700);
    char scrambled[PASSWORD_BUFFER] = "abc";
    ScramblePassword(scrambled);
    e2e::WriteText(dir / "windows" / "control.ini", std::string("[ScreenSaver]\r\nPassword=") + scrambled +
                                                        "\r\n\r\n[Screen Saver.Tessaly]\r\nPWProtected=1\r\n");
    const fs::path fifo = dir / "trace";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    if (getuid() == 0) {
        (void)!chown(dir.c_str(), session.user(), session.user());
        for (const auto& e : fs::recursive_directory_iterator(dir))
            (void)!chown(e.path().c_str(), session.user(), session.user());
    }
    // The reader is there before the saver opens its end.
    FifoReader reader(fifo);
    Pause(100);

    std::vector<std::string> argv = session.AsUser();
    argv.insert(argv.end(), {TESSALY_EXE, "/s"});
    const char* asan = std::getenv("ASAN_OPTIONS");
    e2e::Child saver;
    ASSERT_TRUE(e2e::Spawn(saver, argv,
                           {"WAYLAND_DISPLAY=" + session.socket(), "XDG_RUNTIME_DIR=" + (dir / "runtime").string(),
                            "HOME=" + (dir / "home").string(), "TESSALY_WINDIR=" + (dir / "windows").string(),
                            "TESSALY_ROOT=" + (dir / "c").string(), "TESSALY_TRACE=" + fifo.string(),
                            std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0"},
                           (dir / "stderr.txt").string()));
    const auto stderrText = [&] { return e2e::ReadFile(dir / "stderr.txt"); };
    ASSERT_TRUE(e2e::WaitFor([&] { return session.Covered(); }, kStartMs))
        << "not every output is covered: " << session.Describe("start") << "; stderr: " << stderrText();
    reader.Close();
    ASSERT_TRUE(reader.closed());

    // A key wakes it: the prompt's messages go to the trace, which has no reader now.
    ASSERT_EQ(session.Type({"-k", "Shift_L"}), 0);
    Pause(kPromptMs);
    EXPECT_EQ(saver.Wait(0), -1) << "the saver ended writing to a pipe with no reader; stderr: " << stderrText();
    EXPECT_TRUE(session.StaysCovered(kHoldMs)) << session.Describe("woken");
    ASSERT_EQ(session.Type({"abc", "-k", "Return"}), 0);
    EXPECT_EQ(saver.Wait(kEndMs), 0) << "the right password did not end the saver; stderr: " << stderrText();
}

const Compositor kCompositors[] = {{Sway::Host, "this machine's sway"}, {Sway::Trixie, "the trixie root's sway"}};
INSTANTIATE_TEST_SUITE_P(Sway, BrokenPipeOnWayland, ::testing::ValuesIn(kCompositors),
                         [](const ::testing::TestParamInfo<Compositor>& info) {
                             return std::string(info.param.sway == Sway::Host ? "HostSway" : "TrixieSway");
                         });

}  // namespace
