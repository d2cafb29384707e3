// module_runtime.cpp - a module's process: its driver is the saver.
//
// The module runs as the platform's task, on its saver's clock: the same
// kind (virtual or real), reading the same time.  Where the module waits
// (in GetMessage, or a PeekMessage that found nothing) the task itself
// does what a driver would between turns (BetweenTurns), so that its waits
// cost no switch at all, not even between its stack and the driver's.
#include "module_runtime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

#include <memory>

#include "../kernel/environment.h"
#include "../kernel/reset.h"
#include "../gdi/screen.h"
#include "../internal/surface.h"
#include "../user/clock.h"
#include "../user/task.h"
#include "../user/timers.h"
#include "module_client.h"
#include "remote_window.h"
#include "shared_surface.h"

namespace plat::module {
namespace {

constexpr int kHelloTimeoutMs = 10000;
constexpr size_t kCommandLineSize = 256;

char g_commandLine[kCommandLineSize];

int ChannelFd() {
    const char* text = std::getenv(module::kChannelVariable);
    if (!text || !*text) return -1;
    char* end = nullptr;
    long fd = std::strtol(text, &end, 10);
    if (*end != '\0' || fd < 0 || fd > 1024) return -1;
    return int(fd);
}

bool g_skippedWait = false;

// Where the module waits: what it drew goes to the saver; then a waiting
// module asks the saver to wake it when the clock reaches its next timer,
// and a polling one brings the virtual clock along, or on the real clock
// just answers the saver's pings and goes on.
void BetweenTurns(user::task::Wait why) {
    module::Client* client = module::ActiveClient();
    remote::FlushRemoteWindows();
    if (why != user::task::Wait::Polling) {
        // A timer already due needs no wait, the module's clock being the
        // saver's; but only once in a row, so that a timer the module's
        // loop does not take cannot keep it from its channel.
        auto due = user::NextTimerDue(0, 0, 0);
        g_skippedWait = !g_skippedWait && due && int32_t(*due - user::clock::Now()) <= 0;
        if (!g_skippedWait) user::clock::AdvanceTo(client->WaitUntil(due));
    } else if (client->hello().realClock) {
        client->Yield();          // it goes on by itself, on the real clock
        client->AnswerPings();
    } else {
        user::clock::AdvanceTo(client->Now());    // it goes on by itself: the clock is brought along
    }
}

}  // namespace

int RunModuleProcess(const ModuleImage& image) {
    int fd = ChannelFd();
    static module::Client client;
    if (fd < 0 || !client.Connect(fd, kHelloTimeoutMs)) {
        std::fprintf(stderr, "%s: a module runs only when a saver starts it\n", image.name ? image.name : "module");
        return 2;
    }
    // Whatever the module starts itself gets neither the channel nor its name.
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    unsetenv(module::kChannelVariable);

    const module::Hello& hello = client.hello();
    kernel::ResetSystem();
    // A module has no settings of its own and may not reach the saver's.
    kernel::ClearWindowsDirectory();
    kernel::SetRootDirectory(hello.root);
    // The saver's clock, virtual or real, reading what the saver's reads:
    // the real one from the same zero, the virtual one moved along at
    // every wake.
    user::clock::Reset(hello.realClock);
    if (hello.realClock) user::clock::SetRealOrigin(hello.clockOrigin);
    else user::clock::AdvanceTo(hello.now);
    // The module's own screen is seen by nobody: address space that costs
    // nothing until something draws on it.
    static std::unique_ptr<module::SharedSurface> screen;
    screen = module::SharedSurface::Private(hello.screenWidth, hello.screenHeight);
    if (screen) gdi::TheScreen().surface = Surface::Over(screen->pixels(), screen->width(), screen->height());
    else gdi::TheScreen().surface = Surface(hello.screenWidth, hello.screenHeight, 0);
    module::SetActiveClient(&client);

    HINSTANCE instance = kernel::RegisterModuleInstance(image);
    std::snprintf(g_commandLine, sizeof g_commandLine, "%s", hello.commandLine.c_str());
    const INT show = hello.show;
    user::task::ServeWaitsInPlace(&BetweenTurns);
    // The module runs to its end: its waits are served in its task.
    user::task::Start([&image, instance, show] { return int(image.entry(instance, 0, g_commandLine, show)); });
    user::task::ServeWaitsInPlace(nullptr);
    remote::FlushRemoteWindows();
    int code = user::task::ExitCode();
    user::task::Shutdown();
    return code & 0xFF;
}

}  // namespace plat::module
