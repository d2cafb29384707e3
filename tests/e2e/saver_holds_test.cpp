// The protected saver on a real X desktop, tried as a user or another
// program would try to get past it: Alt+Tab, iconify, unmap, destroy, other
// programs' windows mapped above it, a click where they stand, a killed
// window, a dead display, two monitors.  Everything is judged from outside:
// the root window's pixels against a colour no saver uses (the root is
// painted magenta first), whether our own grab of the keyboard and pointer
// is refused, and the program's exit status.  Each runs on bare Xvfb and
// under openbox.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/src/backend/backends.h"
#include "x_client.h"
#include "xserver.h"

#if defined(TESSALY_HAVE_SDL) && defined(TESSALY_HAVE_X11)

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMagenta = 0xFF00FF;   // the bare desktop
constexpr uint32_t kGreen = 0x00FF00;     // another program's pop-up
constexpr uint32_t kCyan = 0x00FFFF;      // an override-redirect window
constexpr uint32_t kOrange = 0xFF8000;    // a window that takes the focus
constexpr int kStartMs = 15000;           // the program's window up
constexpr int kUndoMs = 2000;             // long enough for the saver to undo anything
constexpr int kSettleMs = 300;            // for whatever was done to the saver to take effect
constexpr int kEndMs = 10000;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A program run by the tests, with its own folders.
class SaverRun {
public:
    SaverRun() {
        char tmpl[] = "/tmp/tessaly-holds-XXXXXX";
        if (mkdtemp(tmpl)) dir_ = tmpl;
        fs::create_directories(dir_ / "windows");
        fs::create_directories(dir_ / "c");   // no demo module: the saver shows its own line
    }
    ~SaverRun() {
        program_.Kill();
        if (!kept_ && !dir_.empty()) fs::remove_all(dir_);
    }

    // "abc", scrambled as every saver of the system stores it.
    void Protect() {
        e2e::WriteText(dir_ / "windows" / "control.ini",
                  "[ScreenSaver]\r\nPassword=kiC\r\n\r\n[Screen Saver.Tessaly]\r\nPWProtected=1\r\n");
    }

    bool Start(const std::vector<std::string>& words, std::vector<std::string> env = {}) {
        env.insert(env.end(), {"TESSALY_WINDIR=" + (dir_ / "windows").string(), "TESSALY_ROOT=" + (dir_ / "c").string(),
                               "LSAN_OPTIONS=" + e2e::LeakOptions(dir_.string())});
        std::vector<std::string> argv{TESSALY_EXE};
        argv.insert(argv.end(), words.begin(), words.end());
        return e2e::Spawn(program_, argv, env, (dir_ / "stderr.txt").string());
    }

    int Wait(int ms) { return program_.Wait(ms); }
    pid_t pid() const { return program_.pid; }
    void Kill() { program_.Kill(); }
    std::string Stderr() const { return e2e::ReadFile(dir_ / "stderr.txt"); }
    void Keep() { kept_ = true; }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
    e2e::Child program_;
    bool kept_ = false;
};

class SaverHolds : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
        x_ = std::make_unique<e2e::VirtualX>();
        if (!x_->ok()) GTEST_SKIP() << "no X server for the end-to-end tests: " << x_->why();
        client_ = std::make_unique<e2e::XClient>(x_->display());
        ASSERT_TRUE(client_->ok());
        if (GetParam()) {
            if (!e2e::Spawn(manager_, {"openbox"}, {}, "/dev/null")) GTEST_SKIP() << "openbox is not installed";
            ASSERT_TRUE(e2e::WaitFor([&] { return client_->WindowManagerRuns(); }, kStartMs)) << "openbox did not start";
        }
        client_->PaintRoot(kMagenta);
    }

    void TearDown() override {
        if (HasFailure()) {
            run_.Keep();
            std::fprintf(stderr, "kept %s (tessaly's stderr in stderr.txt)\n", run_.dir().c_str());
        }
        foreign_.Kill();
        manager_.Kill();
    }

    // Nothing of the desktop or of the other programs' windows shows.
    bool Covered() { return client_->Count({kMagenta, kGreen, kCyan, kOrange}) == 0; }
    bool CoveredWithin(int ms) { return e2e::WaitFor([&] { return Covered(); }, ms); }
    // Covered now, and still after a while: what was done did not uncover
    // the screen for good.
    bool StaysCovered() {
        if (!CoveredWithin(kUndoMs)) return false;
        Pause(kSettleMs);
        return Covered();
    }
    bool InputHeld() {
        return e2e::WaitFor([&] { return client_->KeyboardHeld() && client_->PointerHeld(); }, kUndoMs);
    }

    // The cover, wherever it is (in the Composite overlay, xdotool finds it not).
    std::string SaverWindow() {
        const Window w = client_->Named("Tessaly");
        return w ? std::to_string(w) : std::string();
    }

    std::unique_ptr<e2e::VirtualX> x_;
    std::unique_ptr<e2e::XClient> client_;
    e2e::Child manager_, foreign_;
    SaverRun run_;
};

TEST_P(SaverHolds, NothingUncoversTheProtectedSaverButThePassword) {
    run_.Protect();
    ASSERT_TRUE(run_.Start({"/s"}));
    ASSERT_TRUE(CoveredWithin(kStartMs)) << "the saver did not cover the screen; stderr: " << run_.Stderr();
    EXPECT_TRUE(InputHeld()) << "the saver holds neither the keyboard nor the pointer";
    const std::string window = SaverWindow();
    ASSERT_FALSE(window.empty());

    // Iconify, as a taskbar asks the window manager to.
    e2e::Xdotool({"windowminimize", window});
    EXPECT_TRUE(StaysCovered()) << "an iconify request uncovered the screen";
    EXPECT_TRUE(InputHeld()) << "the grabs ended with an iconify request";

    // Another client unmaps the saver's window.
    ASSERT_EQ(e2e::Xdotool({"windowunmap", window}), 0);
    EXPECT_TRUE(StaysCovered()) << "an unmap uncovered the screen";
    EXPECT_TRUE(InputHeld()) << "the grabs were not taken back after an unmap";

    // Another client moves it, shrinks it and gives it a border; then takes
    // it into a small window of its own.
    const Window cover = std::stoul(window);
    client_->Reshape(cover, {200, 150, 300, 250}, 20);
    EXPECT_TRUE(StaysCovered()) << "a moved and resized saver window left the screen uncovered";
    const Window holder = client_->Intruder({100, 100, 200, 200}, kCyan, /*overrideRedirect=*/true);
    client_->Reparent(cover, holder);
    EXPECT_TRUE(StaysCovered()) << "the saver's window taken into another window left the screen uncovered";
    EXPECT_TRUE(InputHeld()) << "the grabs were not taken back after a reparent";

    // Another client destroys it: a new one covers the screen and holds the input.
    ASSERT_EQ(e2e::Xdotool({"windowclose", window}), 0);
    EXPECT_TRUE(StaysCovered()) << "destroying the saver's window uncovered the screen";
    EXPECT_TRUE(InputHeld()) << "the input is free once the saver's window was destroyed";

    // A pop-up of another program, managed by the window manager if there is one.
    ASSERT_TRUE(e2e::Spawn(foreign_, {"xmessage", "-bg", "green", "-fg", "green", "-geometry", "300x120+100+100",
                                      "a pop-up"}, {}, "/dev/null"));
    Pause(kSettleMs);
    EXPECT_TRUE(StaysCovered()) << "another program's pop-up shows above the saver";

    // An override-redirect window, which no window manager stacks.
    client_->Intruder({450, 80, 700, 250}, kCyan, /*overrideRedirect=*/true);
    EXPECT_TRUE(StaysCovered()) << "an override-redirect window shows above the saver";

    // Alt+Tab reaches the program (it wakes the saver: the prompt) and not
    // the window manager, which would switch to the pop-up.
    ASSERT_EQ(e2e::Xdotool({"key", "alt+Tab"}), 0);
    EXPECT_TRUE(StaysCovered()) << "Alt+Tab uncovered the screen";
    EXPECT_TRUE(InputHeld());

    // A window that takes the input focus, then a click where it stands and
    // the password typed: none of it reaches that window.
    const Window grabber = client_->Intruder({150, 350, 450, 550}, kOrange, /*overrideRedirect=*/false);
    Pause(kSettleMs);
    client_->TakeFocus(grabber);
    EXPECT_TRUE(StaysCovered()) << "a window that took the focus shows above the saver";
    ASSERT_EQ(e2e::Xdotool({"mousemove", "300", "450", "click", "1"}), 0);
    EXPECT_TRUE(StaysCovered());
    EXPECT_EQ(run_.Wait(kSettleMs), -1) << "the saver ended without the password";
    ASSERT_EQ(e2e::Xdotool({"type", "--delay", "50", "abc"}), 0);
    ASSERT_EQ(e2e::Xdotool({"key", "Return"}), 0);
    EXPECT_EQ(run_.Wait(kEndMs), 0) << "the right password did not end the saver; stderr: " << run_.Stderr();
    EXPECT_EQ(client_->Received(grabber), 0) << "keys or clicks reached another program's window";
}

// Events another client sends to the cover or to the root, as the X server
// would report a resize to 65535 x 65535, an unmap or a map: the picture
// stays on the whole screen, the prompt comes on screen and the password
// still unlocks.
TEST_P(SaverHolds, ForgedEventsChangeNothing) {
    run_.Protect();
    ASSERT_TRUE(run_.Start({"/s"}));
    ASSERT_TRUE(CoveredWithin(kStartMs)) << "the saver did not cover the screen; stderr: " << run_.Stderr();
    const std::string window = SaverWindow();
    ASSERT_FALSE(window.empty());
    const Window cover = std::stoul(window);
    const Window root = client_->root();
    const plat::Rect huge{0, 0, 65535, 65535};
    client_->Forge(cover, ConfigureNotify, huge);
    client_->Forge(root, ConfigureNotify, huge);
    client_->Forge(cover, UnmapNotify);
    client_->Forge(cover, MapNotify);
    client_->Forge(cover, ConfigureNotify, {-5000, -5000, -4990, -4990});
    Pause(kUndoMs);
    // The saver's line of white text still shows, wherever it has bounced to.
    EXPECT_TRUE(StaysCovered()) << "forged events uncovered the screen";
    EXPECT_TRUE(e2e::WaitFor([&] { return client_->Count({0xFFFFFF}) > 20; }, kUndoMs))
        << "the saver's picture is gone from the screen";

    ASSERT_EQ(e2e::Xdotool({"key", "shift"}), 0);
    // The prompt: a good number of pixels of its colours on the screen.
    EXPECT_TRUE(e2e::WaitFor([&] { return e2e::OtherColoured(client_->Root()) > 2000; }, kUndoMs))
        << "the password prompt is not on the screen";
    Pause(kSettleMs);
    ASSERT_EQ(e2e::Xdotool({"type", "--delay", "50", "abc"}), 0);
    ASSERT_EQ(e2e::Xdotool({"key", "Return"}), 0);
    EXPECT_EQ(run_.Wait(kEndMs), 0) << "the right password did not end the saver; stderr: " << run_.Stderr();
    EXPECT_EQ(run_.Stderr().find("break the lock"), std::string::npos) << "no key of this keymap breaks the lock";
}

// Another program raises its override-redirect window above everything in a
// tight loop, on a connection of its own, while the root is looked at 200
// times.  The root's image is the screen's frame buffer, windows and the
// Composite overlay included (it shows the cover's black where the root is
// magenta), so a shot with any cyan is a moment the window was shown.  With
// Composite the cover is in the overlay window and the loop never shows.
int ShotsShowingARaiseLoop(e2e::XClient& client, const std::string& display, int shots) {
    std::atomic<bool> stop{false};
    std::atomic<bool> raising{false};
    std::thread loop([&] {
        e2e::XClient raiser(display);
        const Window w = raiser.Intruder({100, 100, 700, 500}, kCyan, /*overrideRedirect=*/true);
        raising = true;
        while (!stop) raiser.Raise(w);
    });
    e2e::WaitFor([&] { return raising.load(); }, kUndoMs);
    int shown = 0;
    for (int i = 0; i < shots; ++i) shown += client.Count({kCyan}) > 0;
    stop = true;
    loop.join();
    return shown;
}

TEST_P(SaverHolds, ARaiseLoopNeverShowsAboveTheCover) {
    run_.Protect();
    ASSERT_TRUE(run_.Start({"/s"}));
    ASSERT_TRUE(CoveredWithin(kStartMs)) << "the saver did not cover the screen; stderr: " << run_.Stderr();
    EXPECT_EQ(ShotsShowingARaiseLoop(*client_, x_->display(), 200), 0) << "shots of 200 that show the raised window";
    EXPECT_TRUE(StaysCovered());
    ASSERT_EQ(e2e::Xdotool({"key", "shift"}), 0);
    Pause(kSettleMs);
    ASSERT_EQ(e2e::Xdotool({"type", "--delay", "50", "abc"}), 0);
    ASSERT_EQ(e2e::Xdotool({"key", "Return"}), 0);
    EXPECT_EQ(run_.Wait(kEndMs), 0) << "the right password did not end the saver; stderr: " << run_.Stderr();
}

// Ctrl and Alt held while the keyboard grab is broken (the keymap's
// XF86_Ungrab, Ctrl+Alt+KP_Divide), and released while another client holds
// the keyboard: the saver never sees their releases.  Once it holds the
// keyboard again, the password typed (a slip mended with Backspace) unlocks.
TEST_P(SaverHolds, ModifiersReleasedElsewhereDoNotStick) {
    if (e2e::Run({"setxkbmap", "-option", "grab:break_actions"}) != 0) GTEST_SKIP() << "setxkbmap is not installed";
    run_.Protect();
    ASSERT_TRUE(run_.Start({"/s"}));
    ASSERT_TRUE(CoveredWithin(kStartMs)) << "the saver did not cover the screen; stderr: " << run_.Stderr();
    ASSERT_TRUE(InputHeld());
    ASSERT_EQ(e2e::Xdotool({"keydown", "Control_L", "keydown", "Alt_L"}), 0);
    // The saver takes its grab again now and then: the break is tried until
    // this client gets the keyboard in between.
    bool ours = false;
    for (int attempt = 0; attempt < 20 && !ours; ++attempt) {
        ASSERT_EQ(e2e::Xdotool({"key", "KP_Divide"}), 0);
        ours = e2e::WaitFor([&] { return client_->GrabKeyboard(); }, 100);
    }
    ASSERT_TRUE(ours) << "the grab was never broken";
    // The saver said at start which keys break its lock, that one and the
    // one that has the X server end its connection.
    EXPECT_NE(run_.Stderr().find("Ctrl+Alt+KP_Divide (XF86Ungrab) break the lock"), std::string::npos)
        << run_.Stderr();
    EXPECT_NE(run_.Stderr().find("Ctrl+Alt+KP_Multiply (XF86ClearGrab) break the lock"), std::string::npos)
        << run_.Stderr();
    ASSERT_EQ(e2e::Xdotool({"keyup", "Alt_L", "keyup", "Control_L"}), 0);   // to this client
    client_->UngrabKeyboard();
    ASSERT_TRUE(InputHeld()) << "the saver did not take the keyboard again";
    EXPECT_TRUE(StaysCovered()) << "the grab break uncovered the screen";

    ASSERT_EQ(e2e::Xdotool({"key", "shift"}), 0);
    Pause(kSettleMs);
    ASSERT_EQ(e2e::Xdotool({"type", "--delay", "50", "abx"}), 0);
    ASSERT_EQ(e2e::Xdotool({"key", "BackSpace"}), 0);
    ASSERT_EQ(e2e::Xdotool({"type", "--delay", "50", "c"}), 0);
    ASSERT_EQ(e2e::Xdotool({"key", "Return"}), 0);
    EXPECT_EQ(run_.Wait(kEndMs), 0) << "the password typed after the break did not unlock; stderr: " << run_.Stderr();
}

// The shared-memory segments a process made, from the system's own list:
// their permission bits (with SHM_DEST, 01000, once marked for removal).
std::vector<unsigned> SegmentsMadeBy(pid_t pid) {
    std::ifstream in("/proc/sysvipc/shm");
    std::string line;
    std::getline(in, line);    // the heading
    std::vector<unsigned> perms;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long key = 0, id = 0;
        unsigned mode = 0;
        unsigned long size = 0;
        pid_t creator = 0;
        if (fields >> key >> id >> std::oct >> mode >> std::dec >> size >> creator && creator == pid)
            perms.push_back(mode);
    }
    return perms;
}

// The picture goes to the X server out of shared memory: the saver's
// segments are its user's alone (they hold what the screen shows, the
// password prompt included), marked for removal, and gone once it is killed.
TEST_P(SaverHolds, ItsSharedMemoryIsItsUsersAloneAndGoesWithIt) {
    run_.Protect();
    ASSERT_TRUE(run_.Start({"/s"}));
    ASSERT_TRUE(CoveredWithin(kStartMs)) << "stderr: " << run_.Stderr();
    const std::vector<unsigned> made = SegmentsMadeBy(run_.pid());
    ASSERT_FALSE(made.empty()) << "the saver puts no picture out of shared memory";
    for (unsigned mode : made) {
        EXPECT_EQ(mode & 0777, 0600u) << std::oct << mode;
        EXPECT_NE(mode & 01000, 0u) << "a segment is not marked for removal: " << std::oct << mode;
    }
    const pid_t pid = run_.pid();
    run_.Kill();
    EXPECT_TRUE(e2e::WaitFor([&] { return SegmentsMadeBy(pid).empty(); }, kUndoMs))
        << "a killed saver left shared memory behind";
}

TEST_P(SaverHolds, AKilledWindowEndsTheRunCleanlyAndFreesTheLock) {
    run_.Protect();
    ASSERT_TRUE(run_.Start({"/s"}));
    ASSERT_TRUE(CoveredWithin(kStartMs)) << "stderr: " << run_.Stderr();
    ASSERT_EQ(e2e::Xdotool({"windowkill", SaverWindow()}), 0);
    EXPECT_EQ(run_.Wait(kEndMs), plat::kStatusNoDisplay) << "not a clean end (-2: a signal); stderr: " << run_.Stderr();
    EXPECT_NE(run_.Stderr().find("connection to the X display was lost"), std::string::npos) << run_.Stderr();

    // The lock went with it: the next saver covers the screen again.
    client_->PaintRoot(kMagenta);
    SaverRun next;
    ASSERT_TRUE(next.Start({"/s"}));
    EXPECT_TRUE(CoveredWithin(kStartMs)) << "the next saver did not run; stderr: " << next.Stderr();
}

// "/s 5" is configure mode for the program: an ordinary window, the desktop
// showing around it, the keyboard and pointer free.
TEST_P(SaverHolds, ConfigureModeWithASaverWordIsAnOrdinaryWindow) {
    ASSERT_TRUE(run_.Start({"/s", "5"}));
    ASSERT_EQ(e2e::Xdotool({"search", "--sync", "--name", "^Tessaly$"}), 0) << run_.Stderr();
    Pause(kSettleMs);
    EXPECT_GT(client_->Count({kMagenta}), 0) << "configure mode covered the screen";
    EXPECT_FALSE(client_->KeyboardHeld()) << "configure mode grabbed the keyboard";
    EXPECT_FALSE(client_->PointerHeld()) << "configure mode grabbed the pointer";
    EXPECT_EQ(run_.Wait(0), -1) << run_.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Desktops, SaverHolds, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Openbox" : "BareX"; });

// A display named but not there: a line on stderr and an end at once, with
// no lock held and nothing left running unseen.
// An X server without Composite: the cover is a child of the root, raised
// again whenever another window comes above it.  A raise loop shows now and
// then (how often is said); the screen is covered once it stops, and the
// password still ends the saver.
TEST(WithoutComposite, ARaiseLoopIsUndoneAndThePasswordStillUnlocks) {
    if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
    e2e::VirtualX x(false, "", 0, {"-extension", "Composite"});
    if (!x.ok()) GTEST_SKIP() << "no X server: " << x.why();
    e2e::XClient client(x.display());
    ASSERT_TRUE(client.ok());
    client.PaintRoot(kMagenta);
    SaverRun run;
    run.Protect();
    ASSERT_TRUE(run.Start({"/s"}));
    const auto covered = [&] { return client.Count({kMagenta, kCyan}) == 0; };
    ASSERT_TRUE(e2e::WaitFor(covered, kStartMs)) << run.Stderr();
    const int shown = ShotsShowingARaiseLoop(client, x.display(), 200);
    std::printf("without Composite, the raise loop showed in %d of 200 shots\n", shown);
    EXPECT_TRUE(e2e::WaitFor(covered, kUndoMs)) << "the raised window stayed above the cover";
    ASSERT_EQ(e2e::Xdotool({"key", "shift"}), 0);
    Pause(kSettleMs);
    ASSERT_EQ(e2e::Xdotool({"type", "--delay", "50", "abc"}), 0);
    ASSERT_EQ(e2e::Xdotool({"key", "Return"}), 0);
    EXPECT_EQ(run.Wait(kEndMs), 0) << "the right password did not end the saver; stderr: " << run.Stderr();
}

TEST(DeadDisplay, EndsAtOnceWithALineOnStderr) {
    if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
    const std::string nobody = e2e::FreeDisplay();
    const std::vector<std::vector<std::string>> cases{
        {"DISPLAY=" + nobody, "WAYLAND_DISPLAY="},
        {"DISPLAY=", "WAYLAND_DISPLAY=tessaly-no-compositor"},
        {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"},
        {"DISPLAY=" + nobody, "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=offscreen"},
        {"DISPLAY=" + nobody, "WAYLAND_DISPLAY=", "TESSALY_DISPLAY=sdl"},
    };
    for (const auto& env : cases) {
        SCOPED_TRACE(env[0] + " " + env[1] + (env.size() > 2 ? " " + env[2] : ""));
        SaverRun run;
        run.Protect();
        ASSERT_TRUE(run.Start({"/s"}, env));
        EXPECT_EQ(run.Wait(kEndMs), plat::kStatusNoDisplay) << run.Stderr();
        EXPECT_NE(run.Stderr().find("tessaly: can't open the display"), std::string::npos) << run.Stderr();
    }
}

// Two monitors side by side (Xephyr with two Xinerama heads inside Xvfb):
// the system's screen is the box around both, and the saver covers it all.
TEST(TwoMonitors, TheScreenIsBothMonitorsAndTheSaverCoversThem) {
    if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
    e2e::VirtualX host(false, "1700x700x24");
    if (!host.ok()) GTEST_SKIP() << "no X server: " << host.why();
    e2e::VirtualX heads({"Xephyr", "+xinerama", "-screen", "800x600+0+0", "-screen", "800x600+800+0", "-nolisten",
                         "tcp", "-noreset"});
    if (!heads.ok()) GTEST_SKIP() << "no nested X server with two monitors: " << heads.why();
    e2e::XClient client(heads.display());
    ASSERT_TRUE(client.ok());
    client.PaintRoot(kMagenta);
    ASSERT_EQ(client.Root().width, 1600);

    {
        plat::BackendOptions o;
        o.desktopSized = true;
        o.scale = 1;
        std::string error;
        auto b = plat::backend::MakeSdlBackend(o, error);
        ASSERT_TRUE(b) << error;
        EXPECT_EQ(b->Width(), 1600);   // SM_CXSCREEN
        EXPECT_EQ(b->Height(), 600);   // SM_CYSCREEN
    }

    SaverRun run;
    ASSERT_TRUE(run.Start({"/s"}, {"TESSALY_SCALE=1"}));
    EXPECT_TRUE(e2e::WaitFor([&] { return client.Count({kMagenta}) == 0; }, kStartMs))
        << "a monitor stays uncovered; stderr: " << run.Stderr();
}

// A monitor plugged in while the saver runs (a nested X server whose window
// on its host grows): the screen grows, and the cover with it; a window that
// stood beyond the old edge stays hidden.
TEST(MonitorAdded, TheCoverGrowsWithTheScreen) {
    if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
    e2e::VirtualX host(false, "1600x1200x24");
    if (!host.ok()) GTEST_SKIP() << "no X server: " << host.why();
    e2e::VirtualX nested({"Xephyr", "-resizeable", "-screen", "800x600", "-nolisten", "tcp", "-noreset"});
    if (!nested.ok()) GTEST_SKIP() << "no nested X server: " << nested.why();
    e2e::XClient client(nested.display());
    ASSERT_TRUE(client.ok());
    client.PaintRoot(kMagenta);
    client.Intruder({900, 650, 1100, 800}, kOrange, /*overrideRedirect=*/true);   // beyond the edge for now

    SaverRun run;
    run.Protect();
    ASSERT_TRUE(run.Start({"/s"}, {"TESSALY_SCALE=1"}));
    ASSERT_TRUE(e2e::WaitFor([&] { return client.Count({kMagenta}) == 0; }, kStartMs)) << run.Stderr();

    setenv("DISPLAY", host.display().c_str(), 1);
    std::string id;
    e2e::Xdotool({"search", "--class", "Xephyr"}, &id);
    ASSERT_EQ(e2e::Xdotool({"windowsize", id.substr(0, id.find('\n')), "1200", "900"}), 0);
    setenv("DISPLAY", nested.display().c_str(), 1);
    ASSERT_TRUE(e2e::WaitFor([&] { return client.Root().width == 1200; }, kUndoMs)) << "the screen did not grow";

    auto covered = [&] { return client.Count({kMagenta, kOrange}) == 0; };
    EXPECT_TRUE(e2e::WaitFor(covered, kUndoMs)) << "the screen's new part is uncovered";
    Pause(kSettleMs);
    EXPECT_TRUE(covered());
    EXPECT_EQ(run.Wait(kSettleMs), -1) << "the saver ended; stderr: " << run.Stderr();
}

}  // namespace

#else

TEST(SaverHolds, NeedsSdlOnX) { GTEST_SKIP() << "this build has no SDL2 with X: the saver has no real display"; }

#endif
