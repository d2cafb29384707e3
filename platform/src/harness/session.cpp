// session.cpp - a program run as a task of the platform: its start, and the
// test and script interface on top of the driver's loop (platform/src/driver).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "../../include/tessaly/harness.h"
#include "../backend/backends.h"
#include "../dialog/preload.h"
#include "../driver/driver.h"
#include "../gdi/png.h"
#include "../gdi/screen.h"
#include "../internal/backend.h"
#include "../kernel/code_page.h"
#include "../kernel/end_signals.h"
#include "../kernel/environment.h"
#include "../kernel/reset.h"
#include "../kernel/saver_protection.h"
#include "../module/modules.h"
#include "../user/activation.h"
#include "../user/clock.h"
#include "../user/cursor.h"
#include "../user/keyboard.h"
#include "../user/layout.h"
#include "../user/paint.h"
#include "../user/screen_cover.h"
#include "../user/task.h"
#include "../user/trace.h"
#include "../user/window.h"
#include "session_internal.h"

namespace plat {
namespace {

// The previous-instance handle a program sees while another copy runs.
// That copy may live in another process, so it is a fixed value.
constexpr HINSTANCE kPreviousInstance = 0x0FFE;
constexpr size_t kCommandLineCapacity = 256;

// A run without a Windows directory of its own would read and write the
// user's real settings, so a private folder that can't be made ends the
// Session before anything runs.
std::string MakeTempWindowsDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessaly-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("can't make the session's private Windows directory " + pattern + ": " +
                                 std::strerror(errno) + " (check TMPDIR)");
    return std::string(buf.data());
}

}  // namespace

struct Session::Impl {
    const ModuleImage& image;
    SessionOptions options;
    std::string windowsDir;
    bool tempDir = false;
    bool started = false;
    int refused = 0;    // the status of a start that refused to run the program
    std::unique_ptr<kernel::InstanceLock> lock;
    std::unique_ptr<Backend> backend;
    std::vector<char> commandLine = std::vector<char>(kCommandLineCapacity, 0);

    Impl(const ModuleImage& i, SessionOptions o) : image(i), options(std::move(o)) {}

    void OpenScreen();
    bool ReadyToRun(HINSTANCE instance);
    void StartProgram(HINSTANCE instance);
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
    user::task::Shutdown();
    module::EndAllModules();
    user::trace::Close();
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
        module::EndAllModules();
        impl_->lock.reset();
        user::trace::Close();
    });
}

// The screen on the backend (headless unless one was given), the desktop
// painted on it.
void Session::Impl::OpenScreen() {
    if (!backend) {
        BackendOptions bo;
        bo.width = options.screenWidth;
        bo.height = options.screenHeight;
        std::string error;
        backend = backend::FindBackend("headless")->make(bo, error);
    }
    plat::gdi::Screen& screen = gdi::TheScreen();
    screen.surface = Surface(backend->Width(), backend->Height(), 0);
    backend->UseScreen(&screen.surface);
    // Fills reach the backend as fills; their pixels are written when read.
    screen.surface.deferFills = true;
    screen.TakeDamage();
    user::SetHostBackend(backend.get());
    user::ResetCursorState();
    user::PaintDesktop(screen.surface.bounds());
    screen.AddDamage(screen.surface.bounds());
}

// A protected saver opens its prompt at the first key, perhaps with little
// memory or few file handles left: what the prompt needs is loaded now, and
// a saver that can't have it does not start.  A saver whose settings can't
// be read does not know whether it is to ask for the password: it does not
// start either.  (A reading that worked once is kept, and later failures
// read it.)
bool Session::Impl::ReadyToRun(HINSTANCE instance) {
    const kernel::SaverProtection protection = kernel::ReadSaverProtection();
    if (protection == kernel::SaverProtection::Unreadable) {
        std::fprintf(stderr, "tessaly: can't read the settings (control.ini); the saver does not start\n");
        refused = kStatusNotReady;
        return false;
    }
    if (protection == kernel::SaverProtection::On && !dialog::PreloadDialogs(instance)) {
        std::fprintf(stderr, "tessaly: out of memory loading the password prompt; the protected saver does not "
                             "start\n");
        refused = kStatusNotReady;
        return false;
    }
    return true;
}

// The one-copy lock taken, the program's entry started as the task.
void Session::Impl::StartProgram(HINSTANCE instance) {
    lock = std::make_unique<kernel::InstanceLock>(image.name ? image.name : "", windowsDir, options.screenScope);
    HINSTANCE previous = lock->anotherRuns() ? kPreviousInstance : 0;

    size_t n = std::min(options.commandLine.size(), kCommandLineCapacity - 1);
    std::memcpy(commandLine.data(), options.commandLine.data(), n);
    commandLine[n] = 0;
    PROGRAMENTRY entry = image.entry;
    char* cmd = commandLine.data();
    user::clock::AllowUntil(user::clock::Now());
    user::task::Start([entry, instance, previous, cmd]() -> int {
        if (!entry) return 0;
        return entry(instance, previous, cmd, SW_SHOWNORMAL);
    });
    backend->Cover(!user::task::Exited() && user::ProgramCoversScreen());
}

void Session::Start() {
    Impl& s = *impl_;
    if (s.started) return;
    s.started = true;
    kernel::ResetSystem();
    user::clock::Reset(s.options.realClock);

    kernel::SetWindowsDirectory(s.windowsDir);
    kernel::SetRootDirectory(s.options.root.empty() ? s.windowsDir : s.options.root);
    s.OpenScreen();

    // A test's trace can be asked for from outside, as the executable's is.
    std::string tracePath = s.options.tracePath;
    if (tracePath.empty() && std::getenv("TESSALY_TRACE")) tracePath = std::getenv("TESSALY_TRACE");
    user::trace::Open(tracePath);

    HINSTANCE instance = kernel::RegisterModuleInstance(s.image);
    if (s.ReadyToRun(instance)) s.StartProgram(instance);
}

bool Session::Started() const { return impl_->started; }
bool Session::Refused() const { return impl_->refused != 0; }

void Session::Settle() {
    user::clock::AllowUntil(user::clock::Now());
    driver::Settle();
}

namespace {
// Every input of a test or a script takes the path of the host's input.
InputEvent Input(InputEvent::Kind kind) {
    InputEvent e;
    e.kind = kind;
    return e;
}
}  // namespace

void Session::Move(int x, int y) {
    InputEvent e = Input(InputEvent::Kind::MouseMove);
    e.x = x;
    e.y = y;
    driver::Deliver(e);
}

void Session::Press(Button b) {
    InputEvent e = Input(InputEvent::Kind::ButtonDown);
    e.button = int(b);
    driver::Deliver(e);
}

void Session::Release(Button b) {
    InputEvent e = Input(InputEvent::Kind::ButtonUp);
    e.button = int(b);
    driver::Deliver(e);
}

void Session::Click(Button b) {
    Press(b);
    Release(b);
}

void Session::DoubleClick(Button b) {
    Click(b);
    Click(b);
}

void Session::KeyDown(int vk) {
    InputEvent e = Input(InputEvent::Kind::KeyDown);
    e.vk = vk;
    driver::Deliver(e);
}

void Session::KeyUp(int vk) {
    InputEvent e = Input(InputEvent::Kind::KeyUp);
    e.vk = vk;
    driver::Deliver(e);
}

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
            InputEvent e = Input(InputEvent::Kind::Char);   // a character no key makes
            e.codepoint = kernel::UnicodeOfAnsi(c);
            driver::Deliver(e);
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
    Call([&] { target = harness::FindControlOfActive(controlId); });
    if (!target) return false;
    Rect r;
    if (!user::WindowScreenRects(target, &r, nullptr)) return false;
    Move((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return true;
}

void Session::Wait(uint32_t ms) {
    if (!impl_->started || impl_->refused) return;
    driver::Run({user::clock::Now() + ms, false, nullptr});
}

bool Session::RunUntilExit(uint32_t maxMs) {
    if (!impl_->started) return false;
    if (impl_->refused) return true;
    driver::Run({user::clock::Now() + maxMs, true, nullptr});
    return user::task::Exited();
}

void Session::Deactivate() { driver::Deliver(Input(InputEvent::Kind::FocusLost)); }
void Session::Activate() { driver::Deliver(Input(InputEvent::Kind::FocusGained)); }

bool Session::Exited() const { return impl_->refused || user::task::Exited(); }
int Session::ExitCode() const { return impl_->refused ? impl_->refused : user::task::ExitCode() & 0xFF; }
uint32_t Session::Now() const { return user::clock::Now(); }
// With every fill the screen owes written: a caller may read its pixels
// as they lie.
const Surface& Session::Screen() const {
    gdi::TheScreen().surface.Settle();
    return gdi::TheScreen().surface;
}
bool Session::Shot(const std::string& pngPath) const { return gdi::WritePng(gdi::TheScreen().surface, pngPath); }
std::string Session::WindowsDir() const { return impl_->windowsDir; }
HWND Session::ActiveWindow() const { return user::ActiveWindowNow(); }
HWND Session::FocusWindow() const { return user::FocusWindowNow(); }
void Session::Call(const std::function<void()>& f) { driver::RunInProgram(f); }
bool Session::WaitingWithoutTimer() const { return !user::task::Exited() && driver::IdleWithoutTimer(); }
std::string Session::WindowsJson() const { return harness::DescribeWindowsJson(); }

int Session::RunInteractive() {
    Impl& s = *impl_;
    if (!s.started) Start();
    if (s.refused) return s.refused;
    driver::Run({std::nullopt, false, s.backend.get()});
    if (kernel::EndSignal()) return kernel::EndSignalStatus();
    return ExitCode();
}

}  // namespace plat
