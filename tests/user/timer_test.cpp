// Timers and the virtual clock: when WM_TIMER comes, callback timers, the
// clock jumping to a timer while the program waits, busy clock reads.
#include "probe.h"

using namespace probe;
using plat::Session;

namespace {

// OnTimer is a plain procedure with no captures, so what it sees has to go into a global. The
// contents outlive the test, so another test that uses OnTimer must clear the vector first.
std::vector<DWORD> g_callbackTimes;

void CALLBACK OnTimer(HWND, UINT, UINT, DWORD time) { g_callbackTimes.push_back(time); }

TEST(Timer, FiresOnTheVirtualClockAndReArmsAfterEachDelivery) {
    std::vector<uint32_t> at;
    HWND hwnd = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        hwnd = MakeWindow(WS_POPUP);
        SetTimer(hwnd, 5, 100, 0);
        return std::nullopt;
    };
    P().answer = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_TIMER && w == 5) at.push_back(timeGetTime());
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    EXPECT_TRUE(at.empty());
    // This stops one millisecond short of the period, so a timer that fires early shows up here.
    s.Wait(99);
    EXPECT_TRUE(at.empty()) << "not before its time";
    // 99 + 251 = 350, which takes in three periods of 100 and leaves 50 ms in which nothing is
    // due.
    s.Wait(251);
    EXPECT_EQ(at, (std::vector<uint32_t>{100, 200, 300})) << "the clock jumps from timer to timer";
    EXPECT_EQ(s.Now(), 350u) << "and ends at the end of the wait";
    // Set at 350, the new period is first due at 1350, exactly where the next wait ends. Had the
    // old 100 ms period lived on, the last entry would be 1300.
    s.Call([&] { SetTimer(hwnd, 5, 1000, 0); });    // the same window and id: re-armed
    s.Wait(1000);
    EXPECT_EQ(at.back(), 1350u);
    // A timer still alive would fire five times in the 5000 ms below, so an unchanged count shows
    // that it is gone.
    s.Call([&] { KillTimer(hwnd, 5); });
    size_t n = at.size();
    s.Wait(5000);
    EXPECT_EQ(at.size(), n);
}

TEST(Timer, OneMessageIsPendingHoweverLongTheProgramIsBusy) {
    int ticks = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        HWND h = MakeWindow(WS_POPUP);
        SetTimer(h, 1, 10, 0);
        DWORD start = timeGetTime();
        // The loop ends because consecutive clock reads move the virtual clock themselves. It
        // takes no message, so the timer falls due ten times before the program can receive a
        // single WM_TIMER.
        while (timeGetTime() - start < 100) {    // busy for 100 ms: ten periods
        }
        return std::nullopt;
    };
    P().answer = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_TIMER) ++ticks;
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    EXPECT_EQ(ticks, 1);
}

TEST(Timer, ACallbackTimerCallsItsProcedureAndWindowlessTimersGetTheirOwnIds) {
    UINT first = 0, second = 0, failed = 1;
    std::vector<Seen> timerMessages;
    P().main = [&](HINSTANCE instance) -> std::optional<INT> {
        FARPROC proc = MakeProcInstance(OnTimer, instance);
        first = SetTimer(0, 0, 40, proc);
        // Its 1000 ms lie beyond the wait of 100, so this timer matters only for its id, which
        // must differ from the first one.
        second = SetTimer(0, 0, 1000, 0);
        // Armed only after both good calls, so that the fault hits the third. The variable failed
        // starts at 1, so the 0 expected later must come from SetTimer.
        plat::kernel::ArmFault(plat::kernel::Fault::SetTimer, plat::kernel::FaultPlan{});
        failed = SetTimer(0, 0, 10, 0);
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(failed, 0u);
    s.Wait(100);
    // The next call would be due at 120, after the wait has ended at 100.
    EXPECT_EQ(g_callbackTimes, (std::vector<DWORD>{40, 80}));
}

TEST(Timer, BusyClockReadsAdvanceOneMillisecondEach) {
    std::vector<DWORD> reads;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        for (int i = 0; i < 4; ++i) reads.push_back(timeGetTime());
        MSG m;
        PeekMessage(&m, 0, 0, 0, PM_REMOVE);    // a handover
        reads.push_back(timeGetTime());
        reads.push_back(timeGetTime());
        // The four calls test both edges of the accepted range, 1 and 1000, and the values just
        // outside it. timeEndPeriod(1000) succeeds without a matching timeBeginPeriod(1000).
        EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
        EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
        EXPECT_EQ(timeEndPeriod(1000), TIMERR_NOERROR);
        EXPECT_EQ(timeEndPeriod(1001), TIMERR_NOCANDO);
        return 0;
    };
    Session s(Image(), Options());
    s.Start();    // returns at the PeekMessage that found nothing
    s.Settle();
    // The first read after a handover does not move the clock.
    EXPECT_EQ(reads, (std::vector<DWORD>{0, 1, 2, 3, 3, 4}));
}

TEST(Timer, SettleNeverMovesTheClockAndAPollingProgramLetsWaitsPass) {
    int frames = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        MSG m;
        for (;;) {    // a polling loop that never reads the clock
            // WM_QUIT is the only way out of this loop. The program never blocks in GetMessage, so
            // Settle and Wait have to return while it is still polling.
            if (PeekMessage(&m, 0, 0, 0, PM_REMOVE) && m.message == WM_QUIT) return 0;
            ++frames;
        }
    };
    Session s(Image(), Options());
    s.Start();
    s.Settle();
    s.Settle();
    EXPECT_EQ(s.Now(), 0u);
    s.Wait(30);
    EXPECT_EQ(s.Now(), 30u);
    EXPECT_GT(frames, 0);
}

}  // namespace
