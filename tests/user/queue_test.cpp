// The message queue: what a retrieval finds and in which order, filters,
// limits, the quit message, and the task handover seen from a test.
#include <ostream>
#include <algorithm>

#include "probe.h"

using namespace probe;
using plat::Session;

namespace {

constexpr UINT kPing = WM_USER + 1;
constexpr UINT kPong = WM_USER + 2;

TEST(Queue, AProgramAndATestTakeTurns) {
    // The program posts itself work; each driver call returns only once it
    // has done all of it and waits again, so the test reads top to bottom.
    HWND hwnd = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        hwnd = MakeWindow();
        PostMessage(hwnd, kPing, 1, 0);
        return std::nullopt;
    };
    P().answer = [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == kPing && w < 3) PostMessage(h, kPing, WPARAM(w + 1), 0);
        if (m == WM_CHAR && w == 'q') PostQuitMessage(7);
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    EXPECT_EQ(Of(kPing).size(), 3u);
    EXPECT_FALSE(s.Exited());
    s.Type("q");
    EXPECT_TRUE(s.Exited());
    EXPECT_EQ(s.ExitCode(), 7);
}

TEST(Queue, PeekFiltersByWindowAndRangeAndLeavesOrRemoves) {
    HWND a = 0, b = 0;
    std::vector<std::string> steps;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        a = MakeWindow(WS_POPUP);
        b = MakeWindow(WS_POPUP);
        PostMessage(a, kPing, 1, 0);
        PostMessage(b, kPong, 2, 0);
        PostMessage(a, kPong, 3, 0);
        MSG m;
        auto note = [&](BOOL got, const char* what) {
            steps.push_back(std::string(what) + (got ? ":" + std::to_string(m.wParam) : ":none"));
        };
        note(PeekMessage(&m, b, 0, 0, PM_NOREMOVE), "b");           // b's only message
        note(PeekMessage(&m, 0, kPong, kPong, PM_REMOVE), "pong");  // the first pong, any window
        note(PeekMessage(&m, 0, kPong, kPong, PM_REMOVE), "pong");
        note(PeekMessage(&m, b, 0, 0, PM_REMOVE), "b");             // taken already
        note(PeekMessage(&m, 0, 0, 0, PM_REMOVE), "any");
        note(PeekMessage(&m, 0, 0, 0, PM_REMOVE), "any");
        return 0;
    };
    Session s(Image(), Options());
    s.Start();
    EXPECT_TRUE(s.RunUntilExit()) << "each Peek that found nothing handed over; the program goes on";
    std::vector<std::string> expected{"b:2", "pong:2", "pong:3", "b:none", "any:1", "any:none"};
    EXPECT_EQ(steps, expected);
}

TEST(Queue, PostedMessagesComeBeforeQuitAndPaintsAndTimersAfter) {
    std::vector<UINT> order;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        HWND h = MakeWindow(WS_POPUP | WS_VISIBLE);
        SetTimer(h, 1, 1, 0);
        InvalidateRect(h, nullptr, TRUE);
        PostQuitMessage(3);
        PostMessage(h, kPing, 0, 0);
        MSG m;
        // Let the timer fall due while the program is in its loop.
        DWORD start = timeGetTime();
        while (timeGetTime() - start < 5) {
        }
        while (GetMessage(&m, 0, 0, 0)) {
            order.push_back(m.message);
            DispatchMessage(&m);
        }
        order.push_back(m.message);
        return INT(m.wParam);
    };
    Session s(Image(), Options());
    s.Start();
    ASSERT_TRUE(s.Exited());
    EXPECT_EQ(s.ExitCode(), 3);
    std::vector<UINT> expected{kPing, WM_QUIT};
    EXPECT_EQ(order, expected) << "WM_QUIT comes once the posted messages are gone, before paints and timers";
}

TEST(Queue, PostingFailsForNoWindowAndAFullQueue) {
    int accepted = 0;
    BOOL toDestroyed = TRUE;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        HWND gone = MakeWindow(WS_POPUP);
        DestroyWindow(gone);
        toDestroyed = PostMessage(gone, kPing, 0, 0);
        HWND h = MakeWindow(WS_POPUP);
        for (int i = 0; i < 200; ++i) accepted += PostMessage(h, kPing, 0, 0) ? 1 : 0;
        return 0;
    };
    Session s(Image(), Options());
    s.Start();
    EXPECT_FALSE(toDestroyed);
    EXPECT_EQ(accepted, 120);
}

TEST(Queue, MessagePositionAndTimeAreThoseOfTheLastRetrieved) {
    DWORD pos = 0;
    LONG time = -1;
    P().answer = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_LBUTTONDOWN) {
            pos = GetMessagePos();
            time = GetMessageTime();
        }
        return std::nullopt;
    };
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 480);
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    s.Wait(250);
    s.Move(30, 40);
    s.Click(plat::Button::Left);
    EXPECT_EQ(pos, DWORD(MAKELONG(30, 40)));
    EXPECT_EQ(time, 250);
}

TEST(Queue, RegisteredMessagesOneNameOneNumber) {
    UINT a = 0, b = 0, c = 0, failed = 1;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        a = RegisterWindowMessage("Screen Saver.Tessaly");
        b = RegisterWindowMessage("SCREEN SAVER.TESSALY");
        c = RegisterWindowMessage("another");
        plat::kernel::ArmFault(plat::kernel::Fault::RegisterWindowMessage, plat::kernel::FaultPlan{});
        failed = RegisterWindowMessage("third");
        return 0;
    };
    Session s(Image(), Options());
    s.Start();
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(a, b) << "names match ignoring case";
    EXPECT_NE(a, c);
    EXPECT_GE(c, 0xC000u);
    EXPECT_EQ(failed, 0u);
}

TEST(Queue, SessionEndsAProgramStillRunning) {
    // The program is left waiting in a nested loop; the session's end
    // unwinds it without a hang.
    static bool unwound = false;
    struct Marker {
        ~Marker() { unwound = true; }
    };
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        Marker m;
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
        return 0;
    };
    {
        Session s(Image(), Options());
        s.Start();
        EXPECT_FALSE(s.Exited());
    }
    EXPECT_TRUE(unwound);
}

// A program waiting for a message is let run only when its wait would end;
// whatever the driver's side does to it meanwhile (a test here, a module's
// post or the clock in a run) must end the wait at the next turn.
struct WakeCase {
    const char* name;
    bool realClock;
    void (*act)(HWND waiting, HWND relay);   // done outside the program's task while it waits
    UINT expect;                             // what the program's GetMessage then returns
};
// Its name in the test listing, instead of its bytes.
void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.name; }

constexpr UINT kRelay = WM_USER + 3;

class WaitingProgram : public ::testing::TestWithParam<WakeCase> {};

TEST_P(WaitingProgram, GetsWhatReachesItFromOutsideItsTask) {
    const WakeCase& c = GetParam();
    HWND waiting = 0, relay = 0;
    std::vector<UINT> got;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        waiting = MakeWindow(WS_POPUP | WS_VISIBLE);
        relay = MakeWindow(WS_POPUP);
        MSG m;
        while (GetMessage(&m, 0, 0, 0)) {
            got.push_back(m.message);
            DispatchMessage(&m);
        }
        got.push_back(WM_QUIT);
        return 0;
    };
    P().answer = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h == relay && m == kRelay) PostMessage(waiting, kPong, 0, 0);
        return std::nullopt;
    };
    plat::SessionOptions o = Options();
    o.realClock = c.realClock;
    Session s(Image(), o);
    s.Start();
    s.Wait(1);
    ASSERT_TRUE(s.WaitingWithoutTimer()) << "the program waits with nothing to do";
    got.clear();
    c.act(waiting, relay);
    s.Wait(50);
    EXPECT_NE(std::find(got.begin(), got.end(), c.expect), got.end());
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaitingProgram,
    ::testing::Values(
        WakeCase{"Post", false, [](HWND w, HWND) { PostMessage(w, kPing, 0, 0); }, kPing},
        WakeCase{"PostFromASentMessage", false, [](HWND, HWND r) { SendMessage(r, kRelay, 0, 0); }, kPong},
        WakeCase{"Quit", false, [](HWND, HWND) { PostQuitMessage(5); }, WM_QUIT},
        WakeCase{"Paint", false, [](HWND w, HWND) { InvalidateRect(w, nullptr, TRUE); }, WM_PAINT},
        WakeCase{"TimerOnTheVirtualClock", false, [](HWND w, HWND) { SetTimer(w, 1, 20, 0); }, WM_TIMER},
        WakeCase{"TimerOnTheRealClock", true, [](HWND w, HWND) { SetTimer(w, 1, 20, 0); }, WM_TIMER}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
