// A protected saver on a Wayland desktop at its edges: its output going
// to a pipe whose reader has gone, and a desktop with no output on at all
// when it starts.  Judged from outside: shots of the outputs, the exit
// status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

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

class SaverOnWaylandEdges : public ::testing::TestWithParam<Compositor> {
protected:
    void SetUp() override {
        if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
        unsetenv("DISPLAY");
        session_ = std::make_unique<e2e::WaylandSession>(GetParam().sway);
        if (!session_->ok()) GTEST_SKIP() << GetParam().name << ": " << session_->why();
        dir_ = session_->ProgramFolders("saver");
        e2e::WriteText(dir_ / "windows" / "control.ini", e2e::ProtectedIni("abc"));
    }

    // The saver's folders become the session's user's.
    void GiveFolders() { session_->GiveToUser(dir_); }

    bool Start(const std::string& trace) {
        GiveFolders();
        std::vector<std::string> argv = session_->AsUser();
        argv.insert(argv.end(), {TESSALY_EXE, "/s"});
        const char* asan = std::getenv("ASAN_OPTIONS");
        return e2e::Spawn(saver_, argv,
                          {"WAYLAND_DISPLAY=" + session_->socket(), "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
                           "HOME=" + (dir_ / "home").string(), "TESSALY_WINDIR=" + (dir_ / "windows").string(),
                           "TESSALY_ROOT=" + (dir_ / "c").string(), "TESSALY_TRACE=" + trace,
                           std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0"},
                          (dir_ / "stderr.txt").string());
    }
    std::string Stderr() const { return e2e::ReadFile(dir_ / "stderr.txt"); }

    std::unique_ptr<e2e::WaylandSession> session_;
    fs::path dir_;
    e2e::Child saver_;
};

// Its trace is a pipe here, read until the outputs are covered and then
// closed; every message the saver handles afterwards writes to it.
TEST_P(SaverOnWaylandEdges, TheProtectedSaverOutlivesItsOutputsReader) {
    e2e::WaylandSession& session = *session_;
    const fs::path dir = dir_;
    const fs::path fifo = dir / "trace";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader is there before the saver opens its end.
    FifoReader reader(fifo);
    Pause(100);
    ASSERT_TRUE(Start(fifo.string()));
    e2e::Child& saver = saver_;
    const auto stderrText = [&] { return Stderr(); };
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

// Every output switched off as it starts (a laptop's lid closed, which a
// compositor's config commonly turns into its screen switched off): it
// covers all the same, and the output that comes on shows the saver,
// until the right password.
TEST_P(SaverOnWaylandEdges, TheProtectedSaverCoversAnOutputThatComesAfterNone) {
    for (const auto& o : session_->Outputs()) ASSERT_EQ(session_->Msg("output " + o.name + " disable"), 0) << o.name;
    ASSERT_TRUE(Start((dir_ / "trace.txt").string()));
    Pause(kHoldMs);
    ASSERT_EQ(saver_.Wait(0), -1) << "with no output on, the saver did not start; stderr: " << Stderr();
    std::vector<std::string> before;
    for (const auto& o : session_->Outputs()) before.push_back(o.name);
    ASSERT_FALSE(session_->AddOutput().empty());
    std::string added;   // the one output not there before (the list puts those off last)
    for (const auto& o : session_->Outputs())
        if (std::find(before.begin(), before.end(), o.name) == before.end()) added = o.name;
    ASSERT_FALSE(added.empty());
    const auto coversIt = [&] {
        const plat::Surface shot = session_->Shot(added);
        return shot.width > 0 && e2e::MagentaPixels(shot) == 0;
    };
    EXPECT_TRUE(e2e::WaitFor(coversIt, kStartMs)) << added << " shows the desktop: " << session_->Describe("added");
    Pause(kHoldMs);
    EXPECT_TRUE(coversIt()) << session_->Describe("later");
    ASSERT_EQ(session_->Type({"-k", "Shift_L"}), 0);
    Pause(kPromptMs);
    ASSERT_EQ(session_->Type({"abc", "-k", "Return"}), 0);
    EXPECT_EQ(saver_.Wait(kEndMs), 0) << "the right password did not end the saver; stderr: " << Stderr();
    EXPECT_TRUE(e2e::WaitFor([&] { return e2e::MagentaPixels(session_->Shot(added)) > 0; }, kEndMs))
        << "the desktop did not come back: " << session_->Describe("after");
}

const Compositor kCompositors[] = {{Sway::Host, "this machine's sway"}, {Sway::Trixie, "the trixie root's sway"}};
INSTANTIATE_TEST_SUITE_P(Sway, SaverOnWaylandEdges, ::testing::ValuesIn(kCompositors),
                         [](const ::testing::TestParamInfo<Compositor>& info) {
                             return std::string(info.param.sway == Sway::Host ? "HostSway" : "TrixieSway");
                         });

}  // namespace
