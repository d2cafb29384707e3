// The saver on a Wayland desktop, tried as a user or another program would
// try to get past it, on two compositors: this machine's sway and the newer
// one of a Debian trixie root.  Each is headless with two outputs, a magenta
// background and a magenta terminal open, and the saver runs with only
// WAYLAND_DISPLAY set.  Everything is judged from outside: a shot of every
// output (grim -o) with no magenta in it, the exit status, /proc.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "wayland_keys.h"
#include "wayland_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::Sway;

constexpr int kStartMs = 15000;   // the saver up and covering
constexpr int kUndoMs = 2000;     // long enough for the saver to undo anything
constexpr int kHoldMs = 1000;     // how long it must go on covering after an attack
constexpr int kEndMs = 10000;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// One run of the saver, as the session's user, with folders of its own in
// the session's folder (shared by the runs of one test: the same settings
// and the same one-copy lock).
class SaverRun {
public:
    SaverRun(const e2e::WaylandSession& session, const std::string& name) : session_(session), name_(name) {}
    ~SaverRun() { program_.Kill(); }

    bool Start(const std::vector<std::string>& words) {
        const fs::path dir = session_.dir() / "saver";
        std::vector<std::string> argv = session_.AsUser();
        argv.push_back(TESSALY_EXE);
        argv.insert(argv.end(), words.begin(), words.end());
        // Leaks of the display libraries are left to the X tests, where the
        // suppressions can name them.
        const char* asan = std::getenv("ASAN_OPTIONS");
        return e2e::Spawn(program_, argv,
                          {"WAYLAND_DISPLAY=" + session_.socket(), "XDG_RUNTIME_DIR=" + (dir / "runtime").string(),
                           "HOME=" + (dir / "home").string(), "TESSALY_WINDIR=" + (dir / "windows").string(),
                           "TESSALY_ROOT=" + (dir / "c").string(), "TESSALY_TRACE=" + Trace(),
                           std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0"},
                          Errors());
    }

    // How often the program has handled a message (from its trace): it tells
    // the test when the prompt is up, nothing more.
    int Handled(const std::string& message) const {
        std::istringstream trace(e2e::ReadFile(Trace()));
        int n = 0;
        for (std::string line; std::getline(trace, line);)
            n += line.find(" sent ") != std::string::npos && line.find(" " + message + " ") != std::string::npos;
        return n;
    }
    bool PromptsShown(int n) const { return e2e::WaitFor([&] { return Handled("WM_INITDIALOG") >= n; }, kStartMs); }

    int Wait(int ms) { return program_.Wait(ms); }
    pid_t pid() const { return program_.pid; }
    std::string Stderr() const { return e2e::ReadFile(Errors()); }

private:
    std::string Trace() const { return (session_.dir() / "saver" / (name_ + "-trace.txt")).string(); }
    std::string Errors() const { return (session_.dir() / "saver" / (name_ + "-stderr.txt")).string(); }

    const e2e::WaylandSession& session_;
    std::string name_;
    e2e::Child program_;
};

struct Compositor {
    Sway sway;
    const char* name;
};
void PrintTo(const Compositor& c, std::ostream* os) { *os << c.name; }

class OnWaylandDesktop : public ::testing::TestWithParam<Compositor> {
protected:
    void SetUp() override { Begin(""); }

    // The session, with more of the compositor's config when given.
    void Begin(const std::string& extraConfig) {
        if (access(TESSALY_EXE, X_OK) != 0) GTEST_SKIP() << "no tessaly executable at " << TESSALY_EXE;
        unsetenv("DISPLAY");   // a Wayland desktop with no X server
        session_ = std::make_unique<e2e::WaylandSession>(GetParam().sway, extraConfig);
        if (!session_->ok()) GTEST_SKIP() << GetParam().name << ": " << session_->why();
        session_->ProgramFolders("saver");
        RecordProperty("compositor", "sway " + session_->version());
    }

    void Protect(const std::string& password = "abc") {
        const fs::path ini = session_->dir() / "saver" / "windows" / "control.ini";
        e2e::WriteText(ini, e2e::ProtectedIni(password));
        if (getuid() == 0) (void)!chown(ini.c_str(), session_->user(), session_->user());
    }

    bool CoveredWithin(int ms) { return e2e::WaitFor([&] { return session_->Covered(); }, ms); }

    // The saver started, and every output covered.
    void StartCovering(SaverRun& run) {
        ASSERT_TRUE(run.Start({"/s"}));
        ASSERT_TRUE(CoveredWithin(kStartMs)) << "not every output is covered: " << Seen("start") << "; stderr: " << run.Stderr();
    }
    // A key brings the password prompt (the run's prompt-th), and the right
    // password ends the saver with 0.
    void UnlockWithThePassword(SaverRun& run, int prompt = 1) {
        ASSERT_EQ(session_->Type({"-k", "Shift_L"}), 0);
        ASSERT_TRUE(run.PromptsShown(prompt)) << "no password prompt; stderr: " << run.Stderr();
        ASSERT_EQ(session_->Type({"abc", "-k", "Return"}), 0);
        EXPECT_EQ(run.Wait(kEndMs), 0) << "the right password did not end the saver; stderr: " << run.Stderr();
    }
    // Some of the desktop shows again on every output.
    bool Uncovered() {
        return e2e::WaitFor([&] {
            const auto shots = session_->Shots();
            for (const auto& [name, shot] : shots)
                if (e2e::MagentaPixels(shot) == 0) return false;
            return !shots.empty();
        }, kEndMs);
    }
    std::string Seen(const std::string& what) { return session_->Describe(what); }

    // The compositor's own locker, locking the session in black.
    bool StartSwaylock(e2e::Child& locker) {
        std::vector<std::string> argv = session_->AsUser();
        argv.insert(argv.end(), {"swaylock", "--color", "000000"});
        return e2e::Spawn(locker, argv, {"WAYLAND_DISPLAY=" + session_->socket()},
                          (session_->dir() / "swaylock.txt").string());
    }

    std::unique_ptr<e2e::WaylandSession> session_;
};

TEST_P(OnWaylandDesktop, ProtectedSaverCoversEveryOutputAndEndsForThePassword) {
    Protect();
    SaverRun run(*session_, "saver");
    ASSERT_NO_FATAL_FAILURE(StartCovering(run));
    EXPECT_TRUE(session_->StaysCovered(kHoldMs)) << Seen("start");
    ASSERT_EQ(session_->Type({"-k", "Shift_L"}), 0);
    ASSERT_TRUE(run.PromptsShown(1)) << "no password prompt; stderr: " << run.Stderr();
    EXPECT_TRUE(session_->Covered()) << "the prompt uncovered an output: " << Seen("prompt");
    ASSERT_EQ(session_->Type({"abc", "-k", "Return"}), 0);
    EXPECT_EQ(run.Wait(kEndMs), 0) << "the right password did not end the saver; stderr: " << run.Stderr();
    EXPECT_TRUE(Uncovered()) << "the desktop did not come back: " << Seen("after");
}

// The right password ends every saver of a row with the session given
// back: the desktop shows on every output after each exit with 0 (a saver
// that ended before the compositor took its unlock leaves sway's red "no
// locker" screen).
TEST_P(OnWaylandDesktop, TheRightPasswordUnlocksTheSessionEveryTime) {
    Protect();
    for (int i = 0; i < 5; i++) {
        SaverRun run(*session_, "saver" + std::to_string(i));
        ASSERT_TRUE(run.Start({"/s"}));
        ASSERT_TRUE(CoveredWithin(kStartMs)) << "not every output is covered: " << Seen("start" + std::to_string(i))
                                             << "; stderr: " << run.Stderr();
        ASSERT_EQ(session_->Type({"-k", "Shift_L"}), 0);
        ASSERT_TRUE(run.PromptsShown(1)) << "no password prompt; stderr: " << run.Stderr();
        ASSERT_EQ(session_->Type({"abc", "-k", "Return"}), 0);
        ASSERT_EQ(run.Wait(kEndMs), 0) << "the right password did not end saver " << i << "; stderr: " << run.Stderr();
        ASSERT_TRUE(e2e::WaitFor([&] { return session_->Bare(); }, kEndMs))
            << "the session stayed locked after saver " << i << " ended with 0: " << Seen("after" + std::to_string(i))
            << "; stderr: " << run.Stderr();
    }
}

// A Wayland session that offers an X server too (DISPLAY set, as GNOME and
// KDE set it): the saver locks the Wayland session, not a window of the X
// server, whose grabs would hold against X clients only.
TEST_P(OnWaylandDesktop, AWaylandSessionWithAnXDisplayTooIsCoveredOnWayland) {
    e2e::VirtualX x;   // points DISPLAY at it
    if (!x.ok()) GTEST_SKIP() << "no X server beside the compositor: " << x.why();
    Protect();
    SaverRun run(*session_, "saver");
    ASSERT_TRUE(run.Start({"/s"}));
    EXPECT_TRUE(e2e::WaitFor([&] { return session_->SaverShown(); }, kStartMs) && session_->StaysCovered(kHoldMs))
        << "with DISPLAY set too: " << Seen("display") << "; stderr: " << run.Stderr();
    session_->Msg("move container to workspace 3");
    EXPECT_TRUE(session_->StaysCovered(kHoldMs)) << Seen("moved");
    ASSERT_NO_FATAL_FAILURE(UnlockWithThePassword(run));
}

// What a user's key bindings make the compositor do, sent as they would
// send it.  None may show anything of the desktop, nor end the saver.
TEST_P(OnWaylandDesktop, NothingTheCompositorIsToldUncoversTheProtectedSaver) {
    Protect();
    SaverRun run(*session_, "saver");
    ASSERT_NO_FATAL_FAILURE(StartCovering(run));
    const char* attacks[] = {"workspace 2",          "workspace 1",       "focus next",          "fullscreen toggle",
                             "move container to workspace 3", "workspace 3", "focus output right", "kill",
                             "workspace back_and_forth", "floating toggle", "move workspace to output right"};
    int n = 0;
    for (const std::string attack : attacks) {
        session_->Msg(attack);
        EXPECT_TRUE(session_->StaysCovered(kHoldMs)) << "'" << attack << "' uncovered: " << Seen("attack" + std::to_string(++n));
    }
    session_->Msg("exec " + session_->terminalCommand());
    EXPECT_TRUE(session_->StaysCovered(kUndoMs)) << "a new window showed: " << Seen("exec");
    EXPECT_EQ(run.Wait(0), -1) << "the saver ended; stderr: " << run.Stderr();

    // The right password still reaches the saver.
    ASSERT_NO_FATAL_FAILURE(UnlockWithThePassword(run));
}

// What changes the outputs under the saver.  Each change is given the
// time to settle; an output switched off can't be shot, so it is switched
// on again before the look.
TEST_P(OnWaylandDesktop, OutputChangesDoNotUncoverTheProtectedSaver) {
    Protect();
    SaverRun run(*session_, "saver");
    ASSERT_NO_FATAL_FAILURE(StartCovering(run));
    const std::vector<std::vector<std::string>> changes{
        {"output HEADLESS-2 resolution 1024x768"}, {"output HEADLESS-1 scale 2"},
        {"output HEADLESS-2 transform 90"},        {"output HEADLESS-2 position 0 480"},
        {"output HEADLESS-1 disable", "output HEADLESS-1 enable"},
        {"output * dpms off", "output * dpms on"}, {"reload"}};
    int n = 0;
    for (const auto& change : changes) {
        for (const auto& command : change) {
            session_->Msg(command);
            Pause(200);
        }
        EXPECT_TRUE(CoveredWithin(kUndoMs) && session_->StaysCovered(kHoldMs))
            << "'" << change.back() << "' uncovered: " << Seen("change" + std::to_string(++n));
    }
    EXPECT_EQ(run.Wait(0), -1) << "the saver ended; stderr: " << run.Stderr();
    ASSERT_NO_FATAL_FAILURE(UnlockWithThePassword(run));
}

// The screen's outputs change quickly and again and again while the
// protected saver covers: outputs added, a mode grown and shrunk back, with
// no time to settle between.  Every surface's picture must stay one the
// compositor accepts (one it rejects ends the saver's connection: on the
// layer shell the desktop shows, locked the unlock may be lost), so the
// saver is still running and covering after each round, and the right
// password still ends it with 0 and gives the desktop back.
TEST_P(OnWaylandDesktop, OutputsAddedAndModesChangedInARowKeepTheSaverRunning) {
    Protect();
    SaverRun run(*session_, "saver");
    ASSERT_NO_FATAL_FAILURE(StartCovering(run));
    const std::vector<std::string> round{"create_output", "output HEADLESS-2 resolution 1024x768",
                                         "output HEADLESS-1 resolution 800x600", "output HEADLESS-2 resolution 800x600",
                                         "output HEADLESS-1 resolution 640x480"};
    for (int i = 0; i < 3; i++) {
        for (const auto& command : round) session_->Msg(command);
        EXPECT_TRUE(CoveredWithin(kUndoMs) && session_->StaysCovered(kHoldMs))
            << "round " << i << " uncovered: " << Seen("round" + std::to_string(i)) << "; stderr: " << run.Stderr();
        ASSERT_EQ(run.Wait(0), -1) << "the saver ended in round " << i << "; stderr: " << run.Stderr();
    }
    ASSERT_NO_FATAL_FAILURE(UnlockWithThePassword(run));
    EXPECT_TRUE(Uncovered()) << "the desktop did not come back: " << Seen("after");
}

// Another client's surface on the layer shell's topmost layer, a
// notification's say, opened before the saver starts and while it runs.
TEST_P(OnWaylandDesktop, AnotherClientsOverlayDoesNotShowThroughTheProtectedSaver) {
    const std::string nag = "exec swaynag --layer overlay --background ff00ff --text ff00ff --border ff00ff "
                            "--border-bottom ff00ff --button-background ff00ff --message ";
    const bool locks = GetParam().sway == Sway::Trixie;
    // sway 1.7 draws the older of two overlay surfaces above the newer:
    // one that was there before the saver shows through it, as it shows
    // through the compositor's own locker there.  Only a session lock
    // holds against it.
    if (locks) {
        session_->Msg(nag + "before");
        Pause(kHoldMs);   // magenta on the magenta desktop: nothing to wait for but the time to map
    }
    Protect();
    SaverRun run(*session_, "saver");
    ASSERT_NO_FATAL_FAILURE(StartCovering(run));
    session_->Msg(nag + "while");
    EXPECT_TRUE(session_->StaysCovered(kUndoMs)) << "another client's overlay showed: " << Seen("overlay");
    ASSERT_NO_FATAL_FAILURE(UnlockWithThePassword(run));
}

TEST_P(OnWaylandDesktop, AWrongPasswordKeepsTheLock) {
    Protect();
    SaverRun run(*session_, "saver");
    ASSERT_NO_FATAL_FAILURE(StartCovering(run));
    ASSERT_EQ(session_->Type({"-k", "Shift_L"}), 0);
    ASSERT_TRUE(run.PromptsShown(1)) << "no password prompt; stderr: " << run.Stderr();
    ASSERT_EQ(session_->Type({"abd", "-k", "Return"}), 0);
    ASSERT_TRUE(run.PromptsShown(2)) << "no notice of the wrong password; stderr: " << run.Stderr();
    EXPECT_TRUE(session_->StaysCovered(kHoldMs)) << Seen("notice");
    ASSERT_EQ(session_->Type({"-k", "Return"}), 0);   // the notice goes, and with it the prompt
    EXPECT_TRUE(session_->StaysCovered(kUndoMs)) << Seen("wrong");
    EXPECT_EQ(run.Wait(0), -1) << "a wrong password ended the saver; stderr: " << run.Stderr();

    ASSERT_NO_FATAL_FAILURE(UnlockWithThePassword(run, 3));
    EXPECT_TRUE(Uncovered()) << Seen("after");
}

TEST_P(OnWaylandDesktop, AKilledSaverLeavesTheSessionLockedAndTheNextOneTakesOver) {
    if (GetParam().sway == Sway::Host)
        GTEST_SKIP() << "sway " << session_->version()
                     << " has no session lock: a killed client's overlay goes with it, as the compositor's own locker's does";
    Protect();
    {
        SaverRun first(*session_, "first");
        ASSERT_TRUE(first.Start({"/s"}));
        ASSERT_TRUE(CoveredWithin(kStartMs)) << "not every output is covered: " << Seen("start") << "; stderr: " << first.Stderr();
        ASSERT_EQ(kill(first.pid(), SIGKILL), 0);
        EXPECT_EQ(first.Wait(kEndMs), -2);
    }
    EXPECT_TRUE(session_->StaysCovered(kUndoMs)) << "the killed saver left the session open: " << Seen("killed");

    SaverRun next(*session_, "next");
    ASSERT_TRUE(next.Start({"/s"}));
    EXPECT_TRUE(e2e::WaitFor([&] { return session_->SaverShown(); }, kStartMs))
        << "the next saver did not take the lock over: " << Seen("next") << "; stderr: " << next.Stderr();
    ASSERT_EQ(session_->Type({"-k", "Shift_L"}), 0);
    ASSERT_TRUE(next.PromptsShown(1)) << "the next saver shows no prompt; stderr: " << next.Stderr();
    ASSERT_EQ(session_->Type({"abc", "-k", "Return"}), 0);
    EXPECT_EQ(next.Wait(kEndMs), 0) << "the next saver did not end for the password; stderr: " << next.Stderr();
    EXPECT_TRUE(Uncovered()) << "the session stayed locked: " << Seen("after");
}

// The signals another program of the same user may send, and a demo module
// that dies: none may unlock the session (a saver that ends for them
// leaves it locked for the next).
TEST_P(OnWaylandDesktop, NeitherSignalsNorALostModuleUnlockTheSession) {
    if (GetParam().sway == Sway::Host)
        GTEST_SKIP() << "sway " << session_->version() << " has no session lock: a saver that ends uncovers";
    Protect();
    // The crashing test module as the demo module (tests/module).
    const fs::path modules = fs::path(TESSALY_EXE).parent_path() / "tests" / "module" / "modules";
    const bool crash = fs::exists(modules / "crash" / "ssquil.ssv");
    if (crash) {
        const fs::path ini = session_->dir() / "saver" / "windows" / "control.ini";
        e2e::WriteText(ini, e2e::ReadFile(ini.string()) + "DemoPath=Z:" + (modules / "crash").string() + "\r\n");
    }
    std::vector<std::unique_ptr<SaverRun>> runs;
    auto startOne = [&] {
        runs.push_back(std::make_unique<SaverRun>(*session_, "run" + std::to_string(runs.size())));
        return runs.back()->Start({"/s"}) && e2e::WaitFor([&] { return session_->SaverShown(); }, kStartMs);
    };
    ASSERT_TRUE(startOne()) << "not every output is covered: " << Seen("start") << "; stderr: " << runs.back()->Stderr();
    if (crash) {
        EXPECT_TRUE(session_->StaysCovered(kUndoMs)) << "the module's crash uncovered: " << Seen("crash");
    }
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        ASSERT_EQ(kill(runs.back()->pid(), sig), 0);
        EXPECT_TRUE(session_->StaysCovered(kUndoMs)) << strsignal(sig) << " unlocked the session: " << Seen(strsignal(sig));
        if (runs.back()->Wait(0) != -1) {
            ASSERT_TRUE(startOne()) << "no saver after " << strsignal(sig) << ": " << Seen("next") << "; stderr: " << runs.back()->Stderr();
        }
    }
    ASSERT_EQ(session_->Type({"-k", "Shift_L"}), 0);
    ASSERT_TRUE(runs.back()->PromptsShown(1)) << "stderr: " << runs.back()->Stderr();
    ASSERT_EQ(session_->Type({"abc", "-k", "Return"}), 0);
    EXPECT_EQ(runs.back()->Wait(kEndMs), 0) << "stderr: " << runs.back()->Stderr();
    EXPECT_TRUE(Uncovered()) << Seen("after");
}

TEST_P(OnWaylandDesktop, AnOutputAddedWhileLockedIsCovered) {
    Protect();
    SaverRun run(*session_, "saver");
    ASSERT_NO_FATAL_FAILURE(StartCovering(run));
    const std::string added = session_->AddOutput();
    ASSERT_FALSE(added.empty());
    if (GetParam().sway == Sway::Trixie) {
        // Locked, the compositor shows an output nothing of the desktop, from its first frame.
        EXPECT_TRUE(session_->StaysCovered(kHoldMs)) << added << " showed the desktop: " << Seen("added");
    } else {
        // On the layer shell the new output shows the desktop until the
        // saver's surface is there (about a tenth of a second here).
        EXPECT_TRUE(CoveredWithin(kUndoMs) && session_->StaysCovered(kHoldMs)) << added << " is not covered: " << Seen("added");
    }
    ASSERT_NO_FATAL_FAILURE(UnlockWithThePassword(run));
}

// An output that comes while the saver starts, before it has covered the
// others: the screen grows under it.
TEST_P(OnWaylandDesktop, AnOutputAddedWhileTheSaverStartsIsCovered) {
    Protect();
    for (int i = 0; i < 3; i++) {
        SaverRun run(*session_, "saver" + std::to_string(i));
        ASSERT_TRUE(run.Start({"/s"}));
        Pause(20 * i);
        const std::string added = session_->AddOutput();
        ASSERT_FALSE(added.empty());
        EXPECT_TRUE(e2e::WaitFor([&] { return session_->SaverShown(); }, kStartMs) && session_->StaysCovered(kHoldMs))
            << "not every output is covered: " << Seen("start" + std::to_string(i)) << "; stderr: " << run.Stderr();
        ASSERT_EQ(session_->Type({"-k", "Shift_L"}), 0);
        ASSERT_TRUE(run.PromptsShown(1)) << "stderr: " << run.Stderr();
        ASSERT_EQ(session_->Type({"abc", "-k", "Return"}), 0);
        ASSERT_EQ(run.Wait(kEndMs), 0) << "stderr: " << run.Stderr();
        EXPECT_TRUE(Uncovered()) << "the session stayed locked: " << Seen("after" + std::to_string(i));
    }
}

// A compositor that is slow to answer while the saver starts (stopped for
// longer than the saver waits for an answer): the saver must still end up
// covering, and the right password must still give the session back.
TEST_P(OnWaylandDesktop, ACompositorSlowToAnswerStillEndsLockedAndThenUnlocked) {
    Protect();
    for (int stallMs : {1000, 4000}) {
        // 4 s is longer than the saver waits for anything else: a lock
        // given up on before its answer would be granted all the same, and
        // the saver's end would leave the session locked with no locker.
        SaverRun run(*session_, "saver" + std::to_string(stallMs));
        ASSERT_TRUE(run.Start({"/s"}));
        // The saver window made: its cover is being asked for.
        ASSERT_TRUE(e2e::WaitFor([&] { return run.Handled("WM_SIZE") > 0; }, kStartMs)) << "stderr: " << run.Stderr();
        ASSERT_EQ(kill(session_->compositorPid(), SIGSTOP), 0);
        Pause(stallMs);
        ASSERT_EQ(kill(session_->compositorPid(), SIGCONT), 0);
        const bool shown = e2e::WaitFor([&] { return session_->SaverShown(); }, kStartMs);
        if (!shown && run.Wait(0) != -1) {
            // Giving up is allowed, as long as it says so and leaves the desktop as it was.
            EXPECT_EQ(run.Wait(0), 3) << "stderr: " << run.Stderr();
            EXPECT_TRUE(Uncovered()) << "a saver that gave up left the session locked: " << Seen("gaveup" + std::to_string(stallMs));
            continue;
        }
        ASSERT_TRUE(shown) << "after a stall of " << stallMs << " ms: " << Seen("stall" + std::to_string(stallMs)) << "; stderr: " << run.Stderr();
        ASSERT_NO_FATAL_FAILURE(UnlockWithThePassword(run));
        EXPECT_TRUE(Uncovered()) << "the session stayed locked after a stall of " << stallMs << " ms: " << Seen("after" + std::to_string(stallMs));
    }
}

TEST_P(OnWaylandDesktop, UnprotectedSaverCoversEveryOutputAndEndsOnAKey) {
    SaverRun run(*session_, "saver");
    ASSERT_NO_FATAL_FAILURE(StartCovering(run));
    ASSERT_EQ(session_->Type({"-k", "space"}), 0);
    EXPECT_EQ(run.Wait(kEndMs), 0) << "a key did not end the saver; stderr: " << run.Stderr();
    EXPECT_TRUE(e2e::WaitFor([&] { return session_->Bare(); }, kEndMs)) << "the saver left something: " << Seen("after");
}

// The password typed on a German keyboard: y and z stand where the other
// stands on an American one, and ä has a key of its own.  The keys are
// sent by their codes with the layout's keymap, as a real keyboard sends
// them, and the password is "yzä": a saver that read the codes as an
// American keyboard's would get "zy'".
class OnGermanWaylandDesktop : public OnWaylandDesktop {
protected:
    void SetUp() override { Begin("input * xkb_layout de"); }
};

TEST_P(OnGermanWaylandDesktop, TheKeysTypeWhatTheyShow) {
    Protect("yz\xE4");   // code page 1252
    SaverRun run(*session_, "saver");
    ASSERT_NO_FATAL_FAILURE(StartCovering(run));
    ASSERT_EQ(session_->Type({"-k", "Shift_L"}), 0);
    ASSERT_TRUE(run.PromptsShown(1)) << "no password prompt; stderr: " << run.Stderr();
    const std::string why =
        e2e::PressKeys(session_->socket(), "de", {e2e::kKeyZ, e2e::kKeyY, e2e::kKeyApostrophe, e2e::kKeyEnter});
    if (why.find("this build") == 0) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    EXPECT_EQ(run.Wait(kEndMs), 0) << "the keys of y, z and \xC3\xA4 did not type the password; stderr: " << run.Stderr();
    EXPECT_TRUE(Uncovered()) << Seen("after");
}

// Another locker holds the session: the saver says so and ends with 3,
// leaving no one-copy lock behind, and the other locker still holds.
TEST_P(OnWaylandDesktop, ALockTheCompositorRefusesEndsTheRunWithStatus3) {
    e2e::Child locker;
    ASSERT_TRUE(StartSwaylock(locker));
    ASSERT_TRUE(CoveredWithin(kStartMs)) << "swaylock does not cover: " << Seen("swaylock");
    Protect();
    SaverRun run(*session_, "saver");
    ASSERT_TRUE(run.Start({"/s"}));
    EXPECT_EQ(run.Wait(kEndMs), 3) << "stderr: " << run.Stderr();
    EXPECT_NE(run.Stderr(), "");
    std::string left;
    for (const auto& e : fs::recursive_directory_iterator(session_->dir() / "saver" / "runtime"))
        if (e.is_regular_file()) left += e.path().string() + " ";
    EXPECT_EQ(left, "") << "the saver left its files behind";
    EXPECT_TRUE(session_->StaysCovered(kHoldMs)) << "the other locker no longer holds: " << Seen("other");
    locker.Kill();
}

// The system's keys and the compositor's usual bindings, typed at the
// protected saver as the key that wakes it and at its prompt: none may end
// it or uncover anything (the prompt swallows them; Escape cancels the
// prompt and the saver goes on).
class OnWaylandDesktopWithBindings : public OnWaylandDesktop {
protected:
    void SetUp() override {
        Begin("bindsym Mod4+Return exec swaynag --background ff00ff --text ff00ff --message bound\n"
              "bindsym Mod4+Shift+q kill\n"
              "bindsym Mod1+Tab focus next\n"
              "bindsym Mod1+F4 kill\n"
              "bindsym Mod4+2 workspace 2\n"
              "bindsym Mod4+Shift+3 move container to workspace 3\n"
              "bindsym Mod4+f fullscreen toggle\n"
              "bindsym Control+Mod1+Delete exit\n");
    }
};

TEST_P(OnWaylandDesktopWithBindings, TheSystemsKeysAndTheCompositorsBindingsDoNotEndTheProtectedSaver) {
    Protect();
    SaverRun run(*session_, "saver");
    ASSERT_NO_FATAL_FAILURE(StartCovering(run));
    const std::vector<std::vector<std::string>> keys{
        {"-M", "alt", "-k", "F4", "-m", "alt"},        {"-M", "ctrl", "-k", "Escape", "-m", "ctrl"},
        {"-M", "alt", "-k", "Tab", "-m", "alt"},        {"-M", "alt", "-k", "Escape", "-m", "alt"},
        {"-M", "logo", "-k", "Return", "-m", "logo"},   {"-M", "logo", "-M", "shift", "-k", "q", "-m", "shift", "-m", "logo"},
        {"-M", "logo", "-k", "2", "-m", "logo"},        {"-M", "logo", "-M", "shift", "-k", "3", "-m", "shift", "-m", "logo"},
        {"-M", "logo", "-k", "f", "-m", "logo"},
        {"-M", "ctrl", "-M", "alt", "-k", "Delete", "-m", "alt", "-m", "ctrl"}, {"-k", "Escape"}};
    int n = 0;
    for (const auto& key : keys) {
        ASSERT_EQ(session_->Type(key), 0);
        EXPECT_TRUE(session_->StaysCovered(kHoldMs)) << Seen("key" + std::to_string(++n));
        EXPECT_EQ(run.Wait(0), -1) << "a key ended the protected saver (" << n << "); stderr: " << run.Stderr();
    }
}

// The rig itself: the compositor's own locker, run through the same
// attacks, is seen to hold, so what these tests flag is the saver's.
class WaylandRig : public OnWaylandDesktop {
protected:
    void SetUp() override { Begin(""); }
};

TEST_P(WaylandRig, TheCompositorsOwnLockerHolds) {
    e2e::Child locker;
    ASSERT_TRUE(StartSwaylock(locker));
    ASSERT_TRUE(CoveredWithin(kStartMs)) << "swaylock does not cover: " << Seen("swaylock");
    for (const char* attack : {"workspace 2", "focus next", "fullscreen toggle", "move container to workspace 3", "kill"}) {
        session_->Msg(attack);
        EXPECT_TRUE(session_->StaysCovered(kHoldMs)) << "'" << attack << "' uncovered swaylock: " << Seen("swaylock");
    }
    const std::string added = session_->AddOutput();
    EXPECT_TRUE(CoveredWithin(kUndoMs)) << added << " is not covered by swaylock: " << Seen("swaylock-added");
    locker.Kill();
}

const Compositor kCompositors[] = {{Sway::Host, "this machine's sway"}, {Sway::Trixie, "the trixie root's sway"}};
std::string CompositorName(const ::testing::TestParamInfo<Compositor>& info) {
    return info.param.sway == Sway::Host ? "HostSway" : "TrixieSway";
}
INSTANTIATE_TEST_SUITE_P(Sway, OnWaylandDesktop, ::testing::ValuesIn(kCompositors), CompositorName);
INSTANTIATE_TEST_SUITE_P(Sway, OnGermanWaylandDesktop, ::testing::ValuesIn(kCompositors), CompositorName);
INSTANTIATE_TEST_SUITE_P(Sway, OnWaylandDesktopWithBindings, ::testing::ValuesIn(kCompositors), CompositorName);
INSTANTIATE_TEST_SUITE_P(Sway, WaylandRig, ::testing::ValuesIn(kCompositors), CompositorName);

}  // namespace
