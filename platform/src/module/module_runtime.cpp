// module_runtime.cpp - a module's process: its driver is the saver.
//
// The module runs as the platform's task.  Where it hands over (it waits
// in GetMessage, or a PeekMessage found nothing), this driver sends what it
// drew, then asks the saver to wake it when the clock reaches its next
// timer, and moves the module's clock to the saver's before it goes on.
// So the module follows the saver's clock, virtual or real, and never
// spins while it waits.
#include "module_runtime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

#include "../internal/environment.h"
#include "../internal/seams.h"
#include "../internal/surface.h"
#include "../user/clock.h"
#include "../user/task.h"
#include "../user/timers.h"
#include "module_client.h"
#include "remote_window.h"

namespace plat {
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
    ResetSystem();
    SetWindowsDirectory(hello.windowsDir);
    SetRootDirectory(hello.root);
    clock::Reset(false);
    clock::AdvanceTo(hello.now);
    TheScreen().surface = Surface(hello.screenWidth, hello.screenHeight, 0);
    module::SetActiveClient(&client);

    HINSTANCE instance = RegisterModuleInstance(image);
    std::snprintf(g_commandLine, sizeof g_commandLine, "%s", hello.commandLine.c_str());
    const INT show = hello.show;
    task::Start([&image, instance, show] { return int(image.entry(instance, 0, g_commandLine, show)); });

    while (!task::Exited()) {
        remote::FlushRemoteWindows();
        uint32_t now;
        if (task::LastWait() == task::Wait::Polling) {
            now = client.Now();    // it goes on by itself: only the clock is brought along
        } else {
            now = client.WaitUntil(user::NextTimerDue(0, 0, 0));
        }
        clock::AdvanceTo(now);
        task::Resume();
    }
    remote::FlushRemoteWindows();
    int code = task::ExitCode();
    task::Shutdown();
    return code & 0xFF;
}

}  // namespace plat
