// module_host.cpp - services one started module's requests on the saver side.
#include "module_host.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "module_posts.h"
#include "process_tree.h"

namespace plat::module {
namespace {

// A module that is still starting (exec, loading) gets longer to send its
// first wait than a woken one: the host machine may be busy.
constexpr int kStartBudgetMs = 2000;

bool Due(uint32_t now, uint32_t at) { return int32_t(now - at) >= 0; }

}  // namespace

ModuleHost::ModuleHost(pid_t pid, Channel channel, uint16_t window, SaverServices& services, bool ownNamespace)
    : pid_(pid), ownNamespace_(ownNamespace), channel_(std::move(channel)), window_(window), services_(services) {
    runDeadline_ = MonotonicMs() + kStartBudgetMs;
    if (pid_ > 0) TrackTree(pid_, ownNamespace_);
    // An answer the module does not take must never hold the saver: a full
    // channel fails the send, which ends the module.
    if (channel_.open()) fcntl(channel_.fd(), F_SETFL, fcntl(channel_.fd(), F_GETFL) | O_NONBLOCK);
}

ModuleHost::~ModuleHost() { End(); }

std::optional<uint32_t> ModuleHost::WakeTime() const {
    if (state_ == State::Ended) return std::nullopt;
    std::optional<uint32_t> at;
    if (state_ == State::Waiting && !foreverWait_) at = wakeAt_;
    if (hiddenSince_ && !endPosted_) {
        uint32_t graceOver = *hiddenSince_ + kEndCommandGraceMs;
        if (!at || int32_t(graceOver - *at) < 0) at = graceOver;
    }
    return at;
}

bool ModuleHost::WindowShown(uint32_t now) {
    WindowState s = services_.Query(window_);
    windowPixels_ = uint64_t(std::max(0, s.client.right - s.client.left)) *
                    uint64_t(std::max(0, s.client.bottom - s.client.top));
    if (!s.exists || s.visible) return s.exists;
    if (!hiddenSince_) hiddenSince_ = now;
    return false;
}

void ModuleHost::EndIfGraceOver(uint32_t now) {
    if (state_ == State::Ended || endPosted_) return;
    WindowShown(now);
    if (!hiddenSince_ || !Due(now, *hiddenSince_ + kEndCommandGraceMs)) return;
    End();
    endPosted_ = true;
    if (services_.Post(window_, kCommandMessage, kEndCommand, 0)) posted_ = true;
}

bool ModuleHost::Greet(const Hello& hello) {
    if (channel_.Send(EncodeHello(hello))) return true;
    Reap();
    return false;
}

void ModuleHost::CutOff() { Reap(); }

void ModuleHost::End() {
    if (state_ != State::Ended || pid_ > 0) Reap();
}

void ModuleHost::Reap() {
    channel_.Close();
    surface_.reset();
    state_ = State::Ended;
    if (pid_ <= 0) return;
    // Whatever the module started goes with it, wherever it went (another
    // process group, another session).  A module has nothing of its own to
    // save: the saver holds its picture.  The tree is killed while the
    // module is not yet reaped: until then its id cannot name anyone else.
    KillProcessTree(pid_, ownNamespace_);
    UntrackTree(pid_);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

void ModuleHost::Wake(uint32_t now) {
    // Until its deadline the driver does nothing but answer this module
    // (Service), so the window stays as it is now: the module is told so,
    // and answers its own queries of it meanwhile instead of asking.
    const int64_t deadline = MonotonicMs() + kRunBudgetMs;
    if (!channel_.Send(EncodeWake(module::Wake{now, deadline, services_.Query(window_)}))) {
        Reap();
        return;
    }
    state_ = State::Running;
    runDeadline_ = deadline;
}

ModuleHost::Handled ModuleHost::TakeSurface(const std::vector<uint8_t>& m) {
    auto offer = ParseSurfaceOffer(m);
    int fd = channel_.TakeFd();
    if (!offer || offer->hwnd != window_) {
        if (fd >= 0) close(fd);
        return Handled::Malformed;
    }
    // A surface of another size than the client area now is not taken (the
    // window may have changed since the module asked); one that is not what
    // it claims to be (no memfd, seals missing, another size) ends the module.
    WindowState s = services_.Query(offer->hwnd);
    if (!s.exists || s.client.right - s.client.left != offer->width || s.client.bottom - s.client.top != offer->height) {
        if (fd >= 0) close(fd);
        channel_.Send(EncodeFlag(Type::SurfaceResult, false));
        return Handled::Ok;
    }
    auto surface = SharedSurface::MapOffered(fd, offer->width, offer->height);
    if (!surface) return Handled::Malformed;
    surface_ = std::move(surface);
    channel_.Send(EncodeFlag(Type::SurfaceResult, true));
    return Handled::Ok;
}

namespace {

// Cuts b to a client area of cw x ch; its pixels, 0 when nothing is left.
uint64_t CutToClient(Box& b, int cw, int ch) {
    b.right = int16_t(std::min<int>(b.right, cw));
    b.bottom = int16_t(std::min<int>(b.bottom, ch));
    if (b.right <= b.left || b.bottom <= b.top) return 0;
    return uint64_t(b.right - b.left) * uint64_t(b.bottom - b.top);
}

// Cuts each item's box (boxOf) to the client area, drops those left empty,
// and returns how many are kept; *pixels gets what they cover.
template <class T, class BoxOf>
size_t CutAllToClient(std::vector<T>& items, BoxOf boxOf, int cw, int ch, uint64_t* pixels) {
    size_t kept = 0;
    *pixels = 0;
    for (T item : items) {
        const uint64_t n = CutToClient(boxOf(item), cw, ch);
        if (n == 0) continue;
        items[kept++] = item;
        *pixels += n;
    }
    return kept;
}

}  // namespace

bool ModuleHost::ClientSize(uint16_t hwnd, int* width, int* height) {
    WindowState s = services_.Query(hwnd);
    if (!s.exists) return false;
    *width = s.client.right - s.client.left;
    *height = s.client.bottom - s.client.top;
    windowPixels_ = uint64_t(*width) * uint64_t(*height);
    return true;
}

ModuleHost::Handled ModuleHost::ShowDamage(const std::vector<uint8_t>& m, uint32_t now) {
    if (!surface_) return Handled::Malformed;    // damage of nothing
    auto hwnd = ParseDamage(m, surface_->width(), surface_->height(), boxes_);
    if (!hwnd || *hwnd != window_) return Handled::Malformed;
    int cw = 0, ch = 0;
    if (!ClientSize(*hwnd, &cw, &ch)) return Handled::Ok;    // the window is gone: nothing to draw on
    uint64_t count = 0;
    const size_t kept = CutAllToClient(boxes_, [](Box& b) -> Box& { return b; }, cw, ch, &count);
    // What the saver copies counts against the module's budget as sent pixels did.
    if (!budget_.Charge(now, count, windowPixels_)) return Handled::OverBudget;
    NoteModulePixels(count);
    services_.Blit(*hwnd, std::span<const Box>(boxes_.data(), kept), surface_->pixels(), size_t(surface_->width()));
    return Handled::Ok;
}

ModuleHost::Handled ModuleHost::ShowFills(const std::vector<uint8_t>& m, uint32_t now) {
    if (!surface_) return Handled::Malformed;    // the fills are of the surface's area
    auto hwnd = ParseFills(m, surface_->width(), surface_->height(), fills_);
    if (!hwnd || *hwnd != window_) return Handled::Malformed;
    int cw = 0, ch = 0;
    if (!ClientSize(*hwnd, &cw, &ch)) return Handled::Ok;
    uint64_t count = 0;
    const size_t kept = CutAllToClient(fills_, [](FillBox& f) -> Box& { return f.box; }, cw, ch, &count);
    // A fill costs the saver a write of each pixel, as a copy would.
    if (!budget_.Charge(now, count, windowPixels_)) return Handled::OverBudget;
    NoteModulePixels(count);
    services_.Fill(*hwnd, std::span<const FillBox>(fills_.data(), kept));
    return Handled::Ok;
}

ModuleHost::Handled ModuleHost::Handle(const std::vector<uint8_t>& m, uint32_t now) {
    auto type = TypeOf(m);
    if (!type) return Handled::Malformed;
    if (windowPixels_ == 0) WindowShown(now);
    if (!budget_.Charge(now, 0, windowPixels_)) return Handled::OverBudget;
    // A frame is the drawing messages that come together, between requests.
    const bool drawing = *type == Type::Damage || *type == Type::Fills;
    if (drawing && !drawing_) NoteModuleFrame();
    drawing_ = drawing;
    switch (*type) {
    case Type::QueryWindow: {
        auto hwnd = ParseQueryWindow(m);
        if (!hwnd || *hwnd != window_) return Handled::Malformed;
        channel_.Send(EncodeWindowState(services_.Query(*hwnd)));
        return Handled::Ok;
    }
    case Type::SurfaceOffer:
        return TakeSurface(m);
    case Type::Damage:
        return ShowDamage(m, now);
    case Type::Fills:
        return ShowFills(m, now);
    case Type::Post: {
        auto p = ParsePost(m);
        if (!p || p->hwnd != window_) return Handled::Malformed;
        // Refused posts are answered as failed: the module learns nothing more.
        bool ok = MayPost(*p, WindowShown(now)) && services_.Post(p->hwnd, p->message, p->wParam, p->lParam);
        posted_ = posted_ || ok;
        endPosted_ = endPosted_ || (ok && IsEndCommand(*p));
        channel_.Send(EncodeFlag(Type::PostResult, ok));
        return Handled::Ok;
    }
    case Type::GetTime:
        if (!ParseGetTime(m)) return Handled::Malformed;
        channel_.Send(EncodeU32(Type::Time, now));
        // A module that polls the clock is past its start: a moment is all it gets.
        runDeadline_ = std::min(runDeadline_, MonotonicMs() + kRunBudgetMs);
        return Handled::Ok;
    case Type::Yield:
        if (!ParseYield(m)) return Handled::Malformed;
        runDeadline_ = MonotonicMs();    // it runs by itself: what it sends is taken as it comes
        return Handled::Ok;
    case Type::WaitUntil: {
        auto w = ParseWait(m);
        if (!w) return Handled::Malformed;
        // Its clock is the saver's: a wait for a time already past means
        // the request was held up on its way (counted for bench/).
        if (!w->forever && int32_t(w->time - now) < 0) NoteLateWait();
        state_ = State::Waiting;
        foreverWait_ = w->forever;
        wakeAt_ = w->time;
        return Handled::Ok;
    }
    case Type::Pong: {
        auto token = ParseU32(Type::Pong, m);
        // Only the ping outstanding may be answered.
        if (!token || !pingOutstanding_ || *token != pingToken_) return Handled::Malformed;
        pingOutstanding_ = false;
        ponged_ = true;
        return Handled::Ok;
    }
    default:
        return Handled::Malformed;    // a saver-side message from the module
    }
}

bool ModuleHost::ReceiveAndHandle(uint32_t now, int timeoutMs) {
    switch (channel_.Receive(buffer_, timeoutMs)) {
    case Channel::Status::Timeout:
        return false;
    case Channel::Status::Closed:
        Reap();
        return false;
    case Channel::Status::Message:
        break;
    }
    if (Handle(buffer_, now) != Handled::Ok) {
        CutOff();
        return false;
    }
    if (!channel_.open()) {    // an answer could not be sent: the module is gone
        Reap();
        return false;
    }
    return true;
}

bool ModuleHost::Service(uint32_t now) {
    posted_ = false;
    EndIfGraceOver(now);
    // One call wakes a module again and again only for one moment, so that
    // a module asking to be woken at once every time cannot hold the driver.
    const int64_t callEnd = MonotonicMs() + kRunBudgetMs;
    while (state_ != State::Ended) {
        if (state_ == State::Waiting && !foreverWait_ && Due(now, wakeAt_)) {
            if (MonotonicMs() >= callEnd) break;
            Wake(now);
            continue;
        }
        if (state_ == State::Running) {
            int64_t left = runDeadline_ - MonotonicMs();
            if (left > 0) {
                if (!ReceiveAndHandle(now, int(left))) break;
                continue;
            }
        }
        // Past its moment, or waiting: take only what it has sent already.
        if (MonotonicMs() >= callEnd || !channel_.Readable()) break;
        ReceiveAndHandle(now, 0);
    }
    EndIfGraceOver(now);
    return posted_;
}

bool ModuleHost::Alive(uint32_t now) {
    if (state_ == State::Ended) return false;
    pingToken_++;
    ponged_ = false;
    pingOutstanding_ = true;
    if (!channel_.Send(EncodeU32(Type::Ping, pingToken_))) {
        Reap();
        return false;
    }
    const int64_t deadline = MonotonicMs() + kPingTimeoutMs;
    while (!ponged_ && state_ != State::Ended) {
        int64_t left = deadline - MonotonicMs();
        if (left <= 0) break;
        ReceiveAndHandle(now, int(left));
    }
    if (ponged_) return true;
    End();    // hung: it had its chance to answer
    return false;
}

}  // namespace plat::module
