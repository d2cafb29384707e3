// session.cpp - a program run as a task of the platform, driven from the
// calling thread (a test, the script runner, the display pump).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "../../include/tessaly/harness.h"
#include "../internal/backend.h"
#include "../kernel/environment.h"
#include "../gdi/png.h"
#include "../kernel/reset.h"
#include "../user/layout.h"
#include "../user/paint.h"
#include "../gdi/screen.h"
#include "../backend/backends.h"
#include "../module/modules.h"
#include "../user/activation.h"
#include "../user/clock.h"
#include "../user/cursor.h"
#include "../user/input.h"
#include "../user/keyboard.h"
#include "../user/screen_cover.h"
#include "../user/task.h"
#include "../user/timers.h"
#include "../user/trace.h"
#include "../user/window.h"
#include "session_internal.h"

namespace plat {
namespace {

// The previous-instance handle a program sees while another copy runs.
// That copy may live in another process, so it is a fixed value.
constexpr HINSTANCE kPreviousInstance = 0x0FFE;
constexpr size_t kCommandLineCapacity = 256;

std::string MakeTempWindowsDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessaly-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return {};
    return std::string(buf.data());
}

// Nothing can happen without the driver: the program waits with no timer,
// and no module it started will wake or is still at work.
bool IsIdleWithoutTimer() {
    if (task::LastWait() != task::Wait::Idle || user::NextTimerDue(0, 0, 0).has_value()) return false;
    return !ModulesBusy() && !NextModuleWake(clock::Now()).has_value();
}

// Lets started modules do what is due now; true when one posted to the program.
bool ServiceModules() {
    if (!AnyModuleRunning()) return false;
    return PumpModules(clock::Now());
}

// The earliest time something is due: a timer or a module's wake.
std::optional<uint32_t> NextEvent() {
    auto due = user::NextTimerDue(0, 0, 0);
    auto wake = AnyModuleRunning() ? NextModuleWake(clock::Now()) : std::nullopt;
    if (!due) return wake;
    if (!wake) return due;
    return std::min(*due, *wake);
}

// Runs the program until it waits again, then lets modules answer what it
// did (a module's post makes the program run once more).  The clock stays.
void RunSettled() {
    for (int rounds = 0; rounds < 1000; ++rounds) {
        ServiceModules();
        task::Resume();
        if (task::Exited()) return;
        if (!ServiceModules()) return;
    }
}

}  // namespace

struct Session::Impl {
    const ModuleImage& image;
    SessionOptions options;
    std::string windowsDir;
    bool tempDir = false;
    bool started = false;
    std::unique_ptr<InstanceLock> lock;
    std::unique_ptr<Backend> backend;
    std::vector<char> commandLine = std::vector<char>(kCommandLineCapacity, 0);

    Impl(const ModuleImage& i, SessionOptions o) : image(i), options(std::move(o)) {}

    // Time passes up to deadline while the program (and any module it
    // started) runs.  Stops early when the program exits, or, asked to, when
    // nothing is due any more.
    void RunUntil(uint32_t deadline, bool stopWhenIdleWithoutTimer) {
        if (clock::IsReal()) return RunUntilReal(deadline, stopWhenIdleWithoutTimer);
        for (;;) {
            uint32_t now = clock::Now();
            ServiceModules();
            // The program may jump its clock from timer to timer, but not past
            // a module's wake: the module must see its moment.
            uint32_t limit = deadline;
            if (AnyModuleRunning())
                if (auto wake = NextModuleWake(now); wake && *wake < limit) limit = *wake;
            clock::AllowUntil(std::max(limit, now));
            task::Resume();
            if (task::Exited()) break;
            if (task::LastWait() == task::Wait::Polling) {
                // A polling program: time passes with it.
                if (clock::Now() == now) clock::Advance(1);
                if (clock::Now() >= deadline) break;
                continue;
            }
            if (stopWhenIdleWithoutTimer && IsIdleWithoutTimer()) {
                clock::AllowUntil(clock::Now());
                return;
            }
            auto next = NextEvent();
            if (!next || *next > deadline) break;
            clock::AdvanceTo(*next);
        }
        if (!task::Exited()) clock::AdvanceTo(deadline);
        ServiceModules();
        clock::AllowUntil(clock::Now());
    }

    void RunUntilReal(uint32_t deadline, bool stopWhenIdleWithoutTimer) {
        for (;;) {
            ServiceModules();
            task::Resume();
            if (task::Exited()) return;
            uint32_t now = clock::Now();
            if (now >= deadline) return;
            if (task::LastWait() != task::Wait::Idle) continue;
            if (ServiceModules()) continue;
            if (stopWhenIdleWithoutTimer && IsIdleWithoutTimer()) return;
            auto next = NextEvent();
            uint32_t until = next ? std::min(*next, deadline) : deadline;
            if (until <= now) continue;
            if (AnyModuleRunning()) WaitForModules(int(until - now));
            else std::this_thread::sleep_for(std::chrono::milliseconds(until - now));
        }
    }

    void Inject(const std::function<void()>& f) {
        clock::AllowUntil(clock::Now());
        ServiceModules();
        task::RunInProgram(f);
        if (ServiceModules()) RunSettled();
    }
};

Session::Session(const ModuleImage& image, SessionOptions options)
    : impl_(std::make_unique<Impl>(image, std::move(options))) {
    // The Windows directory exists from the start, so that a test can put
    // a settings file there before the program runs.
    Impl& s = *impl_;
    s.windowsDir = s.options.windowsDir;
    if (s.windowsDir.empty()) {
        s.windowsDir = MakeTempWindowsDir();
        s.tempDir = true;
    } else {
        std::error_code ec;
        std::filesystem::create_directories(s.windowsDir, ec);
    }
}

Session::~Session() {
    task::Shutdown();
    EndAllModules();
    trace::Close();
    user::SetHostBackend(nullptr);
    impl_->lock.reset();
    if (impl_->tempDir && !impl_->windowsDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(impl_->windowsDir, ec);
    }
}

void Session::UseBackend(std::unique_ptr<Backend> backend) {
    impl_->backend = std::move(backend);
    // A lost host display ends the process from inside the backend; the
    // run's modules and its one-copy lock end first.
    impl_->backend->OnDisplayLost([this] {
        EndAllModules();
        impl_->lock.reset();
        trace::Close();
    });
}

void Session::Start() {
    Impl& s = *impl_;
    if (s.started) return;
    s.started = true;
    ResetSystem();
    clock::Reset(s.options.realClock);

    SetWindowsDirectory(s.windowsDir);
    SetRootDirectory(s.options.root.empty() ? s.windowsDir : s.options.root);

    if (!s.backend) {
        BackendOptions bo;
        bo.width = s.options.screenWidth;
        bo.height = s.options.screenHeight;
        s.backend = MakeHeadlessBackend(bo);
    }
    plat::Screen& screen = TheScreen();
    screen.surface = Surface(s.backend->Width(), s.backend->Height(), 0);
    screen.TakeDamage();
    user::SetHostBackend(s.backend.get());
    user::ResetCursorState();
    PaintDesktop(screen.surface.bounds());
    screen.AddDamage(screen.surface.bounds());

    // A test's trace can be asked for from outside, as the executable's is.
    std::string tracePath = s.options.tracePath;
    if (tracePath.empty() && std::getenv("TESSALY_TRACE")) tracePath = std::getenv("TESSALY_TRACE");
    trace::Open(tracePath);

    HINSTANCE instance = RegisterModuleInstance(s.image);
    s.lock = std::make_unique<InstanceLock>(s.image.name ? s.image.name : "", s.windowsDir);
    HINSTANCE previous = s.lock->anotherRuns() ? kPreviousInstance : 0;

    size_t n = std::min(s.options.commandLine.size(), kCommandLineCapacity - 1);
    std::memcpy(s.commandLine.data(), s.options.commandLine.data(), n);
    s.commandLine[n] = 0;
    PROGRAMENTRY entry = s.image.entry;
    char* cmd = s.commandLine.data();
    clock::AllowUntil(clock::Now());
    task::Start([entry, instance, previous, cmd]() -> int {
        if (!entry) return 0;
        return entry(instance, previous, cmd, SW_SHOWNORMAL);
    });
    s.backend->Cover(!task::Exited() && user::ProgramCoversScreen());
}

bool Session::Started() const { return impl_->started; }

void Session::Settle() {
    clock::AllowUntil(clock::Now());
    RunSettled();
}

void Session::Move(int x, int y) { impl_->Inject([x, y] { user::InjectMouseMove(x, y); }); }

void Session::Press(Button b) { impl_->Inject([b] { user::InjectButton(int(b), true); }); }
void Session::Release(Button b) { impl_->Inject([b] { user::InjectButton(int(b), false); }); }

void Session::Click(Button b) {
    Press(b);
    Release(b);
}

void Session::DoubleClick(Button b) {
    Click(b);
    Click(b);
}

void Session::KeyDown(int vk) { impl_->Inject([vk] { user::InjectKey(vk, true); }); }
void Session::KeyUp(int vk) { impl_->Inject([vk] { user::InjectKey(vk, false); }); }

void Session::Key(int vk, unsigned mods) {
    if (mods & CtrlMod) KeyDown(VK_CONTROL);
    if (mods & ShiftMod) KeyDown(VK_SHIFT);
    if (mods & AltMod) KeyDown(VK_MENU);
    KeyDown(vk);
    KeyUp(vk);
    if (mods & AltMod) KeyUp(VK_MENU);
    if (mods & ShiftMod) KeyUp(VK_SHIFT);
    if (mods & CtrlMod) KeyUp(VK_CONTROL);
}

void Session::Type(const std::string& ansiText) {
    for (unsigned char c : ansiText) {
        int vk = 0;
        bool shift = false;
        if (!user::KeyForChar(c, &vk, &shift)) {
            impl_->Inject([c] { user::InjectChar(c); });   // a character no key makes
            continue;
        }
        bool holdShift = shift && !user::KeyIsDown(VK_SHIFT);
        if (holdShift) KeyDown(VK_SHIFT);
        KeyDown(vk);
        KeyUp(vk);
        if (holdShift) KeyUp(VK_SHIFT);
    }
}

bool Session::At(int controlId) {
    HWND target = 0;
    Call([&] { target = FindControlOfActive(controlId); });
    if (!target) return false;
    Rect r;
    if (!WindowScreenRects(target, &r, nullptr)) return false;
    Move((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return true;
}

void Session::Wait(uint32_t ms) {
    if (!impl_->started) return;
    impl_->RunUntil(clock::Now() + ms, false);
}

bool Session::RunUntilExit(uint32_t maxMs) {
    if (!impl_->started) return false;
    impl_->RunUntil(clock::Now() + maxMs, true);
    return task::Exited();
}

void Session::Deactivate() { impl_->Inject([] { user::HostDeactivate(); }); }
void Session::Activate() { impl_->Inject([] { user::HostActivate(); }); }

bool Session::Exited() const { return task::Exited(); }
int Session::ExitCode() const { return task::ExitCode() & 0xFF; }
uint32_t Session::Now() const { return clock::Now(); }
const Surface& Session::Screen() const { return TheScreen().surface; }
bool Session::Shot(const std::string& pngPath) const { return WritePng(TheScreen().surface, pngPath); }
std::string Session::WindowsDir() const { return impl_->windowsDir; }
HWND Session::ActiveWindow() const { return user::ActiveWindowNow(); }
HWND Session::FocusWindow() const { return user::FocusWindowNow(); }
void Session::Call(const std::function<void()>& f) { impl_->Inject(f); }
bool Session::WaitingWithoutTimer() const { return !task::Exited() && IsIdleWithoutTimer(); }
std::string Session::WindowsJson() const { return DescribeWindowsJson(); }

int Session::RunInteractive() {
    constexpr int kFrameMs = 16;   // presentation at about 60 Hz at most
    Impl& s = *impl_;
    if (!s.started) Start();
    Backend& b = *s.backend;
    auto lastPresent = std::chrono::steady_clock::now() - std::chrono::milliseconds(kFrameMs);
    std::vector<InputEvent> events;
    // The host window follows the saver window as the windows change
    // (user::FollowScreenCover); and here too, once the program has run, for
    // the end of a run whose windows went without a change of layout.
    auto followCover = [&b] { b.Cover(!task::Exited() && user::ProgramCoversScreen()); };
    for (;;) {
        ServiceModules();
        task::Resume();
        followCover();
        if (task::Exited() || b.Ended()) break;
        bool polling = task::LastWait() == task::Wait::Polling;
        auto now = std::chrono::steady_clock::now();
        plat::Screen& screen = TheScreen();
        if (screen.HasDamage() && (!polling || now - lastPresent >= std::chrono::milliseconds(kFrameMs))) {
            b.Present(screen.surface, screen.TakeDamage());
            lastPresent = now;
        }
        if (ServiceModules()) continue;    // a module posted: the program has work
        int timeout = -1;
        if (polling) {
            timeout = 0;
        } else if (auto next = NextEvent()) {
            uint32_t t = clock::Now();
            timeout = *next > t ? int(*next - t) : 0;
        }
        if (ModulesBusy() && timeout != 0) timeout = 1;    // a module at work may post at any moment
        if (screen.HasDamage() && (timeout < 0 || timeout > kFrameMs)) timeout = kFrameMs;   // present the rest soon
        events.clear();
        if (!b.PollInput(events, timeout)) continue;
        for (const InputEvent& e : events) {
            InjectHostEvent(e);
            followCover();
            if (task::Exited()) break;
        }
    }
    b.Cover(false);
    return ExitCode();
}

// Host input, as the system's input.
void InjectHostEvent(const InputEvent& e) {
    clock::AllowUntil(clock::Now());
    task::RunInProgram([e] {
        switch (e.kind) {
        case InputEvent::Kind::MouseMove: user::InjectMouseMove(e.x, e.y); break;
        case InputEvent::Kind::ButtonDown: user::InjectButton(e.button, true); break;
        case InputEvent::Kind::ButtonUp: user::InjectButton(e.button, false); break;
        case InputEvent::Kind::KeyDown: user::InjectKey(e.vk, true, e.repeat); break;
        case InputEvent::Kind::KeyUp: user::InjectKey(e.vk, false); break;
        case InputEvent::Kind::Char: {
            // Characters a key of the US layout makes come from that key's
            // press through TranslateMessage; only the others arrive here.
            int vk = 0;
            bool shift = false;
            if (!user::KeyForChar(e.ansi, &vk, &shift)) user::InjectChar(e.ansi);
            break;
        }
        case InputEvent::Kind::FocusLost: user::HostDeactivate(); break;
        case InputEvent::Kind::FocusGained: user::HostActivate(); break;
        case InputEvent::Kind::Close: {
            HWND a = user::ActiveWindowNow();
            if (a) PostMessage(a, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        }
        }
    });
}

}  // namespace plat
