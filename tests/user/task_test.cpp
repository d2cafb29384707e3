// The program's task seen from a test: its stack holds what a thread's
// did, and the session's end unwinds it whole, however deep it waits.
#include "probe.h"

using namespace probe;
using plat::Session;

// The last frame made, where any code could read it, so that every frame is
// kept whole.
char* g_deepestFrame = nullptr;

namespace {

constexpr UINT kDescend = WM_USER + 1;
constexpr UINT kPing = WM_USER + 2;
// Frames of 4 KB: 4 MB of the program's stack, half what a thread had.
constexpr int kDepth = 1024;
constexpr size_t kFrameBytes = 4096;

int g_depth = 0;        // how deep the program is now
int g_unwound = 0;      // markers destroyed
int g_pingDepth = -1;   // how deep the program was when the ping came

struct Marker {
    ~Marker() { ++g_unwound; }
};

// Each level keeps a marker and a frame's worth of stack; the last runs a
// message loop of its own, as a modal dialog's would.
[[gnu::noinline]] void Descend(int levels) {
    Marker marker;
    char frame[kFrameBytes];
    frame[0] = char(levels);
    frame[kFrameBytes - 1] = char(levels);
    g_deepestFrame = frame;
    ++g_depth;
    if (levels > 1) {
        Descend(levels - 1);
    } else {
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    }
    --g_depth;
}

TEST(Task, AProgramWaitingDeepInItsStackRunsOnAndIsUnwoundWhole) {
    HWND hwnd = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        hwnd = MakeWindow();
        PostMessage(hwnd, kDescend, 0, 0);
        return std::nullopt;
    };
    P().answer = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == kDescend) Descend(kDepth);
        if (m == kPing) g_pingDepth = g_depth;
        return std::nullopt;
    };
    {
        Session s(Image(), Options());
        s.Start();
        ASSERT_FALSE(s.Exited());
        EXPECT_EQ(g_depth, kDepth);
        // Handed over and back at the bottom, it still answers there.
        PostMessage(hwnd, kPing, 0, 0);
        s.Wait(10);
        EXPECT_EQ(g_pingDepth, kDepth);
        EXPECT_EQ(g_unwound, 0);
    }
    EXPECT_EQ(g_unwound, kDepth) << "every level's destructor ran as the session ended";
}

}  // namespace
