// message_queue.cpp - posting, retrieving, translating and dispatching.
//
// What a retrieval finds, in this order: posted messages and input in the
// order they arrived; WM_QUIT once PostQuitMessage was called and no posted
// message is left; WM_PAINT for a window owed a paint (parents before
// children); WM_TIMER for a due timer.
#include <cstdio>
#include <deque>
#include <new>

#include "../kernel/procs.h"
#include "../kernel/reset.h"
#include "clock.h"
#include "cursor.h"
#include "keyboard.h"
#include "queue.h"
#include "task.h"
#include "timers.h"
#include "trace.h"
#include "update.h"
#include "window.h"
#include "window_kinds.h"

namespace plat::user {
namespace {

constexpr size_t kMaxPosted = 120;     // PostMessage fails beyond this
constexpr size_t kMaxInput = 4096;
constexpr int kMaxFramePaints = 256;

struct Entry {
    MSG msg{};
    bool input = false;
};

struct State {
    std::deque<Entry> queue;
    size_t posted = 0;
    bool quit = false;
    INT quitCode = 0;
    MSG last{};
};

State& S() {
    static State s;
    return s;
}

void ResetQueue() { S() = State{}; }
kernel::ResetHook g_reset(ResetQueue);

// A window procedure that ran out of memory: the message is dropped, as
// if it had been handled doing nothing, and the program goes on (its
// protected saver keeps covering; the input that came next tries again).
// Said once.
LRESULT DeliverTo(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return proc(hwnd, message, wParam, lParam);
    } catch (const std::bad_alloc&) {
        static bool said = false;
        if (!said) std::fprintf(stderr, "tessaly: out of memory handling a message; it is dropped\n");
        said = true;
        return 0;
    }
}

bool InRange(UINT msg, UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    return msg >= first && msg <= last;
}

MSG Stamp(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = clock::Now();
    POINT p = CursorPosition();
    m.pt = p;
    return m;
}

// One look at the queue; false when nothing matching is there.
bool Retrieve(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    State& s = S();
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
        if (filter && it->msg.hwnd != filter) continue;
        if (!InRange(it->msg.message, first, last)) continue;
        *out = it->msg;
        if (remove) {
            if (!it->input) --s.posted;
            s.queue.erase(it);
        }
        s.last = *out;
        return true;
    }
    if (s.quit && s.posted == 0 && InRange(WM_QUIT, first, last)) {
        *out = Stamp(0, WM_QUIT, WPARAM(s.quitCode), 0);
        if (remove) s.quit = false;
        s.last = *out;
        return true;
    }
    if (InRange(WM_PAINT, first, last)) {
        // A frame that keeps invalidating itself from WM_NCPAINT cannot hold the queue.
        for (int frames = 0; frames < kMaxFramePaints; ++frames) {
            HWND h = FindPaintWindow(filter);
            if (!h) break;
            Window* w = Find(h);
            if (w->ncPending) {
                w->ncPending = false;
                SendMessage(h, WM_NCPAINT, 0, 0);
                w = Find(h);
                if (!w) continue;
            }
            if (!w->hasUpdate) continue;
            *out = Stamp(h, WM_PAINT, 0, 0);
            s.last = *out;
            return true;
        }
    }
    MSG t{};
    if (TakeDueTimer(filter, first, last, remove, &t)) {
        *out = Stamp(t.hwnd, WM_TIMER, t.wParam, t.lParam);
        s.last = *out;
        return true;
    }
    return false;
}

// Virtual clock: a program waiting with a timer due within the time the
// driver lets pass jumps the clock to it.
bool JumpToTimer(HWND filter, UINT first, UINT last) {
    if (clock::IsReal()) return false;
    auto due = NextTimerDue(filter, first, last);
    if (!due || *due > clock::Allowance()) return false;
    if (*due > clock::Now()) clock::AdvanceTo(*due);
    clock::NoteWait();
    return true;
}

}  // namespace

bool MessageReady() {
    const State& s = S();
    if (!s.queue.empty() || s.quit || FindPaintWindow(0)) return true;
    auto due = NextTimerDue(0, 0, 0);
    if (!due) return false;
    return *due <= clock::Now() || (!clock::IsReal() && *due <= clock::Allowance());
}

bool QueueInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    State& s = S();
    if (s.queue.size() - s.posted >= kMaxInput) return false;
    s.queue.push_back(Entry{Stamp(hwnd, message, wParam, lParam), true});
    return true;
}

void QueueFront(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    trace::Message("posted", hwnd, message, wParam, lParam);
    S().queue.push_front(Entry{Stamp(hwnd, message, wParam, lParam), true});
}

void PurgeQueueOf(HWND hwnd) {
    State& s = S();
    for (auto it = s.queue.begin(); it != s.queue.end();) {
        if (it->msg.hwnd == hwnd) {
            if (!it->input) --s.posted;
            it = s.queue.erase(it);
        } else {
            ++it;
        }
    }
}


}  // namespace plat::user

using namespace plat::user;
namespace task = plat::user::task;

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const WindowKind* k = KindOf(hwnd)) return k->post(hwnd, message, wParam, lParam);    // a module's saver window
    State& s = S();
    if (hwnd != 0 && !Find(hwnd)) return FALSE;     // no such window (or destroyed)
    if (s.posted >= kMaxPosted) return FALSE;        // the queue is full
    plat::user::trace::Message("posted", hwnd, message, wParam, lParam);
    s.queue.push_back(Entry{Stamp(hwnd, message, wParam, lParam), false});
    ++s.posted;
    return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w || !w->proc) return 0;
    plat::user::trace::Message("sent", hwnd, message, wParam, lParam);
    return DeliverTo(w->proc, hwnd, message, wParam, lParam);
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last) {
    MSG m{};
    for (;;) {
        if (Retrieve(&m, hwnd, first, last, true)) break;
        if (JumpToTimer(hwnd, first, last)) continue;
        if (!task::OnProgramThread()) {
            // Only the program's task can wait for input.
            m = MSG{};
            m.message = WM_QUIT;
            break;
        }
        task::HandOver(task::Wait::Idle);
    }
    if (msg) *msg = m;
    return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT flags) {
    MSG m{};
    bool remove = (flags & PM_REMOVE) != 0;
    if (!Retrieve(&m, hwnd, first, last, remove)) {
        if (!task::OnProgramThread()) return FALSE;
        task::HandOver(task::Wait::Polling);
        if (!Retrieve(&m, hwnd, first, last, remove)) return FALSE;
    }
    if (msg) *msg = m;
    return TRUE;
}

BOOL WaitMessage(void) {
    MSG m{};
    for (;;) {
        if (Retrieve(&m, 0, 0, 0, false)) return TRUE;
        if (JumpToTimer(0, 0, 0)) continue;
        if (!task::OnProgramThread()) return FALSE;
        task::HandOver(task::Wait::Idle);
    }
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    int ch = CharForKey(msg->wParam, msg->message == WM_SYSKEYDOWN);
    if (ch < 0) return FALSE;
    QueueFront(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, WPARAM(ch), msg->lParam);
    return TRUE;
}

LONG DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    plat::user::trace::Message("dispatched", msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // A timer with a procedure: the procedure is called instead of the window's.
        // Only a real timer's procedure is called: a WM_TIMER posted with
        // some number in lParam calls nothing.
        FARPROC fp = FARPROC(msg->lParam);
        if (!TimerHasProc(msg->hwnd, msg->wParam, fp)) return 0;
        const plat::kernel::ProcInfo* info = plat::kernel::LookupProc(fp);
        if (!info || !info->target) return 0;
        if (info->kind != plat::kernel::ProcKind::Timer && info->kind != plat::kernel::ProcKind::Export) return 0;
        reinterpret_cast<TIMERPROC>(info->target)(msg->hwnd, WM_TIMER, msg->wParam, plat::user::clock::Now());
        return 0;
    }
    Window* w = Find(msg->hwnd);
    if (!w || !w->proc) return 0;
    return DeliverTo(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(INT exitCode) {
    S().quit = true;
    S().quitCode = exitCode;
}

DWORD GetMessagePos(void) {
    const MSG& m = S().last;
    return DWORD(MAKELONG(m.pt.x, m.pt.y));
}

LONG GetMessageTime(void) { return LONG(S().last.time); }

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

BOOL InSendMessage(void) { return FALSE; }
