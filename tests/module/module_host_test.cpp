// The saver's side of a module's channel, with this test playing the module:
// what it answers, when it wakes the module, and that anything malformed
// cuts the module off.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/src/internal/surface.h"
#include "platform/src/module/module_client.h"
#include "platform/src/module/module_host.h"
#include "platform/src/module/shared_surface.h"
#include "system16.h"

using namespace plat::module;

namespace {

// The one window the fake saver knows. Tests use kWindow + 1 for a window that is not the
// module's.
constexpr uint16_t kWindow = 0x0123;

// A saver window at (100, 50) with a 64 x 32 client area on a 320 x 200 screen.
class FakeSaver final : public SaverServices {
public:
    // Pixels nobody has drawn read as 0, which the tests take as proof that nothing was painted
    // there.
    plat::Surface screen{320, 200, 0};
    std::vector<PostRequest> posts;
    // Shown unless a test says otherwise. Tests set it to false for the moment the user has been
    // let through.
    bool visible = true;
    // Right and bottom are exclusive: 164 - 100 = 64 wide and 82 - 50 = 32 high.
    Box window{100, 50, 164, 82};

    // The client area equals the window, with no frame between them, so a client position becomes
    // a screen position by adding window.left and window.top alone.
    WindowState Query(uint16_t hwnd) override {
        WindowState s;
        s.exists = hwnd == kWindow;
        s.visible = visible;
        s.window = window;
        s.client = s.window;
        return s;
    }
    // Boxes are in window coordinates and the stride counts pixels, not bytes. With a stride of
    // 64, the box {15, 15, 16, 16} takes pixels[15 * 64 + 15] to screen position (115, 65).
    // Nothing is clipped here, so the boxes must already lie inside the surface.
    void Blit(uint16_t, std::span<const Box> boxes, const uint32_t* pixels, size_t stride) override {
        for (const Box& b : boxes)
            for (int y = b.top; y < b.bottom; y++)
                for (int x = b.left; x < b.right; x++)
                    screen.row(window.top + y)[window.left + x] = pixels[size_t(y) * stride + size_t(x)];
    }
    // Fills are painted in the order given, so a later one covers an earlier one where they
    // overlap. As in Blit, the boxes are not clipped.
    void Fill(uint16_t, std::span<const FillBox> fills) override {
        for (const FillBox& f : fills)
            for (int y = f.box.top; y < f.box.bottom; y++)
                for (int x = f.box.left; x < f.box.right; x++) screen.row(window.top + y)[window.left + x] = f.pixel;
    }
    // Takes every post and says so. A PostResult of false therefore comes from the host's own
    // decision, and posts holds exactly what the host let through.
    bool Post(uint16_t hwnd, uint16_t message, uint16_t wParam, int32_t lParam) override {
        posts.push_back(PostRequest{hwnd, message, wParam, lParam});
        return true;
    }
};

// One host joined to a channel end the test holds. The saver is declared before the host that uses
// it, so it is destroyed after the host.
struct Pair {
    FakeSaver saver;
    Channel module;                 // the test's end
    std::unique_ptr<ModuleHost> host;
    std::vector<uint8_t> buffer;

    // SOCK_SEQPACKET keeps message boundaries, so each Send arrives as one message of its own
    // length. The tests of short, oversize and trailing bytes depend on that.
    Pair() {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
        module = Channel(fds[1]);
        // No process behind it: the host ends only the channel.
        host = std::make_unique<ModuleHost>(-1, Channel(fds[0]), kWindow, saver);
    }
    // A failed ASSERT_TRUE leaves only this helper. The calling test is marked as failed but
    // carries on.
    void Send(const std::vector<uint8_t>& m) { ASSERT_TRUE(module.Send(m)); }
    // Takes the next message from the host and leaves it in buffer, where the Parse functions read
    // it; the next call overwrites it. Running out of time and a closed channel both give nullopt.
    std::optional<Type> Answer() {
        if (module.Receive(buffer, 1000) != Channel::Status::Message) return std::nullopt;
        return TypeOf(buffer);
    }
    // Requires both the host's state and a closed channel as seen from the module's end. An answer
    // still queued would be received in place of the close, so tests take the expected answers
    // before calling this.
    bool CutOff() {
        return host->state() == ModuleHost::State::Ended &&
               module.Receive(buffer, 1000) == Channel::Status::Closed;
    }
};

}  // namespace

// All four requests are queued before the single Service call, and the answers are then read in
// the order in which the requests were sent. The wait has no answer of its own.
TEST(ModuleHost, AnswersQueriesPostsAndTheClock) {
    Pair p;
    p.saver.visible = false;    // the user has been let through: the end command may go
    p.Send(EncodeQueryWindow(kWindow));
    p.Send(EncodePost({kWindow, 0x0111, 1025, 0}));
    p.Send(EncodeGetTime());
    p.Send(EncodeWait({true, 0}));    // and then it waits
    p.host->Service(777);

    ASSERT_EQ(p.Answer(), Type::WindowState);
    auto state = ParseWindowState(p.buffer);
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->exists && !state->visible);
    EXPECT_EQ(state->client.right - state->client.left, 64);
    ASSERT_EQ(p.Answer(), Type::PostResult);
    EXPECT_EQ(ParseFlag(Type::PostResult, p.buffer), true);
    ASSERT_EQ(p.saver.posts.size(), 1u);
    EXPECT_EQ(p.saver.posts[0].message, 0x0111);
    EXPECT_EQ(p.saver.posts[0].wParam, 1025);
    ASSERT_EQ(p.Answer(), Type::Time);
    // The time answered is the one handed to Service, not a clock the host reads for itself. That
    // lets these tests choose the time freely.
    EXPECT_EQ(ParseU32(Type::Time, p.buffer), 777u);
    EXPECT_NE(p.host->state(), ModuleHost::State::Ended);
}

TEST(ModuleHost, WhatTheModuleDrewInItsSurfaceShowsWhereItSaysItChanged) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    FakeSaver saver;
    ModuleHost host(-1, Channel(fds[0]), kWindow, saver);
    Hello hello;
    hello.hwnd = kWindow;
    // Greet and Connect run one after the other on this thread. The greeting has to go first: the
    // socket keeps it until the client's end reads it.
    ASSERT_TRUE(host.Greet(hello));
    Client client;
    ASSERT_TRUE(client.Connect(fds[1], 1000));

    auto surface = SharedSurface::Create(64, 32);
    ASSERT_TRUE(surface);
    // Neighbouring pixels differ, so a copy from the wrong place shows. Pixel 2047, the last one,
    // gets 47 * 0x010101 = 0x2F2F2F. Pixel 74, at (10, 1), gets 0x4A4A4A, so the check below for
    // an untouched 0 there means something.
    for (int i = 0; i < 64 * 32; i++) surface->pixels()[i] = 0x010101u * uint32_t(i % 200);
    // The module's side asks while the host answers, as two processes would.
    bool taken = false;
    std::thread module([&] {
        taken = client.OfferSurface(kWindow, 64, 32, surface->fd());
        // Only the bottom-right 2 x 2 corner and the top row are said to have changed.
        client.SendDamage(kWindow, {plat::Rect{62, 30, 64, 32}, plat::Rect{0, 0, 64, 1}});
        // Sent straight through the descriptor the client is connected to. It is what leaves the
        // host in the Waiting state checked below.
        auto wait = EncodeWait({true, 0});
        send(fds[1], wait.data(), wait.size(), 0);
    });
    host.Service(0);
    // The thread writes taken, so it must be joined before the test reads it.
    module.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(host.state(), ModuleHost::State::Waiting);
    EXPECT_EQ(saver.screen.at(100 + 63, 50 + 31), surface->pixels()[31 * 64 + 63]);
    EXPECT_EQ(saver.screen.at(100 + 10, 50), surface->pixels()[10]);
    EXPECT_EQ(saver.screen.at(100 + 10, 50 + 1), 0u) << "what was not said to change is not read";
}

// Fills paint their colour, in order, and the copies that follow them take
// the surface's pixels over them.
TEST(ModuleHost, FillsShowTheirColoursAndCopiesAfterThemTheSurface) {
    Pair p;
    auto surface = SharedSurface::Create(64, 32);
    ASSERT_TRUE(surface);
    // One colour for the whole surface, different from both fills, so each pixel checked below
    // tells which step painted it last.
    std::fill_n(surface->pixels(), 64 * 32, 0x123456u);
    ASSERT_TRUE(p.module.SendWithFd(EncodeSurfaceOffer({kWindow, 64, 32}), surface->fd()));
    // The second fill lies inside the first, and the box copied afterwards lies inside the second.
    // So (0, 0) shows the first fill, (12, 12) the second and (15, 15) the surface.
    const std::vector<FillBox> fills = {{{0, 0, 64, 32}, 0x00FF00}, {{10, 10, 20, 20}, 0x0000FF}};
    p.Send(EncodeFills(kWindow, fills));
    const std::vector<Box> copied = {{15, 15, 16, 16}};
    p.Send(EncodeDamage(kWindow, copied));
    p.host->Service(0);
    ASSERT_EQ(p.Answer(), Type::SurfaceResult);
    EXPECT_NE(p.host->state(), ModuleHost::State::Ended);
    EXPECT_EQ(p.saver.screen.at(100 + 0, 50 + 0), 0x00FF00u);
    EXPECT_EQ(p.saver.screen.at(100 + 12, 50 + 12), 0x0000FFu) << "the later fill lies over the earlier";
    EXPECT_EQ(p.saver.screen.at(100 + 15, 50 + 15), 0x123456u) << "the copy after the fills";
    EXPECT_EQ(p.saver.screen.at(100 + 64, 50), 0u) << "nothing outside the window";
}

// This offer is truthful: the descriptor really holds 32 x 32 pixels. It only fails to match the
// 64 x 32 client area, so the module gets a plain false and may go on.
TEST(ModuleHost, ASurfaceOfAnotherSizeThanTheClientIsRefusedNotPunished) {
    Pair p;
    auto surface = SharedSurface::Create(32, 32);
    ASSERT_TRUE(surface);
    ASSERT_TRUE(p.module.SendWithFd(EncodeSurfaceOffer({kWindow, 32, 32}), surface->fd()));
    p.host->Service(0);
    ASSERT_EQ(p.Answer(), Type::SurfaceResult);
    EXPECT_EQ(ParseFlag(Type::SurfaceResult, p.buffer), false);
    EXPECT_NE(p.host->state(), ModuleHost::State::Ended);
}

// An offer whose descriptor is not what it claims: each ends the module.
TEST(ModuleHost, ASurfaceThatIsNotWhatItClaimsCutsTheModuleOff) {
    // The size is set before the seals are added, because F_SEAL_GROW would stop the empty file
    // from being enlarged. Without MFD_ALLOW_SEALING the kernel would refuse to add any seals.
    auto memfd = [](size_t bytes, int seals) {
        int fd = memfd_create("test", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        EXPECT_EQ(ftruncate(fd, off_t(bytes)), 0);
        if (seals) {
            EXPECT_EQ(fcntl(fd, F_ADD_SEALS, seals), 0);
        }
        return fd;
    };
    // Four bytes a pixel makes 8192 bytes. The two wrong sizes below are 4096 less and 4096 more.
    const size_t whole = 64 * 32 * 4;
    // With F_SEAL_SHRINK the file cannot be cut short under a reader that has it mapped, which
    // would otherwise get SIGBUS past the new end. F_SEAL_SEAL fixes the set of seals. The cases
    // below leave out one or more of the three, or keep all three and get the size wrong.
    const int all = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
    char tmpl[] = "/tmp/tessaly-surface-XXXXXX";
    int file = mkstemp(tmpl);
    ASSERT_GE(file, 0);
    // The file lives on through its descriptor, and no name stays behind in /tmp even if a later
    // assertion ends the test.
    unlink(tmpl);
    ASSERT_EQ(ftruncate(file, off_t(whole)), 0);
    struct Case {
        const char* name;
        int fd;    // -1: none sent
    } cases[] = {
        {"sealed against nothing", memfd(whole, 0)},
        {"may still shrink", memfd(whole, F_SEAL_GROW | F_SEAL_SEAL)},
        {"may still be unsealed further", memfd(whole, F_SEAL_SHRINK | F_SEAL_GROW)},
        {"smaller than it says", memfd(whole - 4096, all)},
        {"larger than it says", memfd(whole + 4096, all)},
        {"a plain file", file},
        {"no descriptor at all", -1},
    };
    for (const Case& c : cases) {
        Pair p;
        auto offer = EncodeSurfaceOffer({kWindow, 64, 32});
        if (c.fd >= 0) {
            ASSERT_TRUE(p.module.SendWithFd(offer, c.fd));
        } else {
            p.Send(offer);
        }
        p.host->Service(0);
        EXPECT_TRUE(p.CutOff()) << c.name;
        if (c.fd >= 0) close(c.fd);
    }
}

TEST(ModuleHost, WakesTheModuleOnceTheClockReachesItsTime) {
    Pair p;
    // The first field says whether to wait for ever, the second gives the time to wake at. Here
    // the module asks to sleep until 500.
    p.Send(EncodeWait({false, 500}));
    p.host->Service(100);
    EXPECT_EQ(p.host->state(), ModuleHost::State::Waiting);
    EXPECT_EQ(p.host->WakeTime(), 500u);
    // One short of the time asked for: nothing may have been sent to the module yet.
    p.host->Service(499);
    EXPECT_FALSE(p.module.Readable());

    // Woken at 520, it asks again for 536 within its moment: no clock move needed.
    // The wake brings the window as it is and how long the saver holds it so.
    std::optional<Wake> wake;
    // Taken before Service so that it bounds heldUntil from below; a second reading after the call
    // bounds it from above. heldUntil follows this monotonic clock, not the time passed to
    // Service.
    const int64_t before = MonotonicMs();
    std::thread module([&] {
        std::vector<uint8_t> m;
        if (p.module.Receive(m, 2000) == Channel::Status::Message) wake = ParseWake(m);
        // The wake carries the time Service was called with, 520, and not the 500 the module had
        // asked for. Any other value gets no reply, and the check for 536 then fails.
        if (wake && wake->now == 520u) p.module.Send(EncodeWait({false, 536}));
    });
    p.host->Service(520);
    module.join();
    ASSERT_TRUE(wake);
    EXPECT_TRUE(wake->window.exists && wake->window.visible);
    EXPECT_EQ(wake->window.client.right - wake->window.client.left, 64);
    EXPECT_GE(wake->heldUntil, before + kRunBudgetMs);
    EXPECT_LE(wake->heldUntil, MonotonicMs() + kRunBudgetMs);
    EXPECT_EQ(p.host->state(), ModuleHost::State::Waiting);
    EXPECT_EQ(p.host->WakeTime(), 536u);

    // A wait for ever is no time to jump the clock to.
    p.Send(EncodeWait({true, 0}));
    // The message carries 0 as its time, but WakeTime must come back empty and not as 0.
    p.host->Service(600);
    EXPECT_EQ(p.host->WakeTime(), std::nullopt);
}

// Alive waits for the reply, so the module has to answer from another thread. That thread answers
// one ping, giving back the token it was sent, and then ends. The second Alive call finds nobody
// answering, returns false and ends the module.
TEST(ModuleHost, AliveWhileItAnswersPingsAndEndedWhenItDoesNot) {
    Pair p;
    std::thread module([&] {
        std::vector<uint8_t> m;
        if (p.module.Receive(m, 2000) == Channel::Status::Message)
            if (auto token = ParseU32(Type::Ping, m)) p.module.Send(EncodeU32(Type::Pong, *token));
    });
    EXPECT_TRUE(p.host->Alive(0));
    module.join();

    // Now it answers nothing.
    EXPECT_FALSE(p.host->Alive(0));
    EXPECT_EQ(p.host->state(), ModuleHost::State::Ended);
}

TEST(ModuleHost, AnythingMalformedCutsTheModuleOff) {
    const Box one[] = {{0, 0, 1, 1}};
    // One byte more than a message may have. It starts with a valid type, so the length is what is
    // wrong with it.
    std::vector<uint8_t> oversize(kMaxMessage + 1, 0);
    oversize[0] = uint8_t(Type::GetTime);
    // Each message is sent to a fresh host, since one that has ended cannot take the next. Some
    // are broken in form, such as a flag of 2. Others are well formed but not allowed here: they
    // name another window, arrive before any surface was offered, or, like Wake, only ever go from
    // the saver to the module.
    struct Case {
        const char* name;
        std::vector<uint8_t> message;
    } cases[] = {
        {"unknown type", Writer(Type(99)).data()},
        {"reserved word set", std::vector<uint8_t>{19, 0, 1, 0}},
        {"short header", std::vector<uint8_t>{19, 0}},
        {"oversize", oversize},
        {"trailing bytes", Writer(Type::GetTime).u8(0).data()},
        {"query of another window", EncodeQueryWindow(kWindow + 1)},
        {"post to another window", EncodePost({kWindow + 1, 0x0111, 1025, 0})},
        {"damage before any surface", EncodeDamage(kWindow, one)},
        {"a surface of no size", EncodeSurfaceOffer({kWindow, 0, 32})},
        {"pong without a ping", EncodeU32(Type::Pong, 1)},
        {"a saver's message", EncodeU32(Type::Wake, 5)},
        {"wait flag not 0 or 1", Writer(Type::WaitUntil).u8(2).u32(0).data()},
    };
    for (const Case& c : cases) {
        Pair p;
        p.Send(c.message);
        p.host->Service(0);
        EXPECT_TRUE(p.CutOff()) << c.name;
        EXPECT_TRUE(p.saver.posts.empty()) << c.name;
    }
}

// Just one row reaches the saver: WM_COMMAND with 1025 and an lParam of 0 while the window is
// hidden. The other rows change the command, the lParam, the message or the visibility. Each of
// them must be answered with false and leave the module running.
TEST(ModuleHost, OnlyTheEndCommandReachesTheSaverAndOnlyOnceTheWindowIsHidden) {
    struct Case {
        const char* name;
        PostRequest post;
        bool shown;
        bool reaches;
    } cases[] = {
        {"end command, window hidden", {kWindow, WM_COMMAND, 1025, 0}, false, true},
        {"end command, window shown", {kWindow, WM_COMMAND, 1025, 0}, true, false},
        {"end command with an lParam", {kWindow, WM_COMMAND, 1025, 1}, false, false},
        {"start command", {kWindow, WM_COMMAND, 1024, 0}, false, false},
        {"another command", {kWindow, WM_COMMAND, 1026, 0}, false, false},
        {"quit", {kWindow, WM_QUIT, 0, 0}, true, false},
        {"quit, window hidden", {kWindow, WM_QUIT, 0, 0}, false, false},
        {"destroy", {kWindow, WM_DESTROY, 0, 0}, true, false},
        {"close", {kWindow, WM_CLOSE, 0, 0}, true, false},
        {"close, window hidden", {kWindow, WM_CLOSE, 0, 0}, false, false},
        {"system close", {kWindow, WM_SYSCOMMAND, SC_CLOSE, 0}, true, false},
        {"system command", {kWindow, WM_SYSCOMMAND, 0xF140, 0}, true, false},
        {"a key", {kWindow, WM_KEYDOWN, VK_RETURN, 0}, true, false},
        {"a character", {kWindow, WM_CHAR, 'a', 0}, true, false},
        {"a click", {kWindow, WM_LBUTTONDOWN, 0, 0}, true, false},
        {"a paint", {kWindow, WM_PAINT, 0, 0}, true, false},
        {"a timer", {kWindow, WM_TIMER, 1, 0}, true, false},
        {"a private message", {kWindow, WM_USER, 0, 0}, true, false},
    };
    for (const Case& c : cases) {
        Pair p;
        p.saver.visible = !c.shown ? false : true;
        p.Send(EncodePost(c.post));
        // With the wait queued behind the post, one Service call takes both and the state
        // afterwards can be checked as Waiting.
        p.Send(EncodeWait({true, 0}));
        p.host->Service(0);
        ASSERT_EQ(p.Answer(), Type::PostResult) << c.name;
        EXPECT_EQ(ParseFlag(Type::PostResult, p.buffer), c.reaches) << c.name;
        // The flag tells what the module was told, the count what really went through; the two
        // must agree.
        EXPECT_EQ(p.saver.posts.size(), c.reaches ? 1u : 0u) << c.name;
        EXPECT_EQ(p.host->state(), ModuleHost::State::Waiting) << c.name << ": a refusal alone ends nothing";
    }
}

// Each request sent as a module would, taking its answer before the next.
TEST(ModuleHost, AModuleThatSendsMoreThanItsFramesCouldNeedIsCutOff) {
    const Box whole[] = {{0, 0, 64, 32}};
    // One such message covers 64 * 32 = 2048 pixels, so four in a frame ask for 8192. The table
    // lets fills go further than copies: two whole fills a frame pass, while four of either kind
    // do not.
    const std::vector<uint8_t> wholeWindow = EncodeDamage(kWindow, whole);
    const FillBox wholeFill[] = {{{0, 0, 64, 32}, 0x123456}};
    const std::vector<uint8_t> wholeWindowFilled = EncodeFills(kWindow, wholeFill);
    struct Case {
        const char* name;
        std::vector<uint8_t> message;
        // Damage and fills bring no answer. Waiting for one would run into the time limit of
        // Answer and fail the case.
        bool answered;
        int perFrame;     // sent per frame of 16 ms of the clock; 0: the clock stands still
        bool cutOff;
    } cases[] = {
        {"clock reads, the clock standing still", EncodeGetTime(), true, 0, true},
        {"window queries, the clock standing still", EncodeQueryWindow(kWindow), true, 0, true},
        {"refused posts, the clock standing still", EncodePost({kWindow, WM_QUIT, 0, 0}), true, 0, true},
        {"window queries, 1000 a frame", EncodeQueryWindow(kWindow), true, 1000, true},
        {"the whole window, 4 times a frame", wholeWindow, false, 4, true},
        {"window queries, 100 a frame", EncodeQueryWindow(kWindow), true, 100, false},
        {"the whole window once a frame", wholeWindow, false, 1, false},
        {"the whole window filled 4 times a frame", wholeWindowFilled, false, 4, true},
        {"the whole window filled twice a frame", wholeWindowFilled, false, 2, false},
    };
    for (const Case& c : cases) {
        Pair p;
        auto surface = SharedSurface::Create(64, 32);    // what the damage is of
        ASSERT_TRUE(surface && p.module.SendWithFd(EncodeSurfaceOffer({kWindow, 64, 32}), surface->fd()));
        p.Send(EncodeWait({true, 0}));    // it goes on by itself: the host takes what comes
        p.host->Service(0);
        ASSERT_EQ(p.Answer(), Type::SurfaceResult) << c.name;
        uint32_t now = 0;
        int sent = 0;
        // Fifty frames are 800 ms of the clock. At 100 queries a frame that makes 5000 requests
        // that must be tolerated, while with the clock standing still the cut must come before
        // 2000. What a module may send therefore has to grow with the clock.
        for (int frame = 0; frame < 50 && p.host->state() != ModuleHost::State::Ended; frame++) {
            // The 100000 only stops the loop if the host never cuts the module off.
            for (int i = 0; i < (c.perFrame ? c.perFrame : 100000) && p.host->state() != ModuleHost::State::Ended; i++) {
                p.module.Send(c.message);
                sent++;
                p.host->Service(now);
                // Each answer is read at once so that none pile up, which would be a different
                // reason for ending the module. Once the host has ended it, there may be no answer
                // left to read.
                if (c.answered && p.host->state() != ModuleHost::State::Ended) {
                    ASSERT_TRUE(p.Answer()) << c.name;
                }
            }
            if (c.perFrame) now += 16;
        }
        EXPECT_EQ(p.host->state() == ModuleHost::State::Ended, c.cutOff) << c.name;
        if (!c.perFrame) {
            EXPECT_LT(sent, 2000) << c.name << ": cut off only after so many";
        }
        EXPECT_TRUE(p.saver.posts.empty()) << c.name;
    }
}

TEST(ModuleHost, AModuleThatTakesNoAnswersIsCutOffWithoutHoldingTheSaver) {
    Pair p;
    // Queries as fast as they go, and never a read: the answers pile up.
    int sent = 0;
    // The upper bound keeps the test finite should the host never give up on the module.
    while (sent < 100000 && p.host->state() != ModuleHost::State::Ended) {
        for (int i = 0; i < 50; i++, sent++) p.Send(EncodeQueryWindow(kWindow));
        // The clock moves one ms for each query, 50 a batch. The test above allows 100 queries in
        // 16 ms, so it is not the rate of asking that ends this module but the answers it leaves
        // unread.
        p.host->Service(sent);
    }
    EXPECT_EQ(p.host->state(), ModuleHost::State::Ended);
}

TEST(ModuleHost, OnceTheWindowIsHiddenAModuleHasTwoSecondsToPostTheEnd) {
    // One that never posts it: ended, and the end posted for it.
    Pair p;
    p.Send(EncodeWait({true, 0}));
    p.host->Service(1000);
    EXPECT_EQ(p.host->WakeTime(), std::nullopt);
    p.saver.visible = false;
    // The two seconds run from the first Service call that finds the window hidden, not from the
    // last one that found it shown: 1100 + 2000 = 3100.
    p.host->Service(1100);
    EXPECT_EQ(p.host->WakeTime(), 3100u);    // the clock must come back by then
    // One ms before the limit the module is still running and nothing has been posted for it.
    p.host->Service(3099);
    EXPECT_NE(p.host->state(), ModuleHost::State::Ended);
    EXPECT_TRUE(p.saver.posts.empty());
    EXPECT_TRUE(p.host->Service(3100));
    EXPECT_TRUE(p.CutOff());
    // The module sent no post, so this one is the host's own. It is the same end command the
    // module would have been allowed to send.
    ASSERT_EQ(p.saver.posts.size(), 1u);
    EXPECT_EQ(p.saver.posts[0].message, WM_COMMAND);
    EXPECT_EQ(p.saver.posts[0].wParam, 1025);
    EXPECT_EQ(p.saver.posts[0].lParam, 0);

    // One that posts it in time is left to end by itself.
    Pair q;
    q.saver.visible = false;
    // Hidden from the start, so the limit here is 1000 + 2000 = 3000. The post goes in at 2000,
    // within the time.
    q.Send(EncodeWait({false, 1016}));
    q.host->Service(1000);
    q.Send(EncodePost({kWindow, WM_COMMAND, 1025, 0}));
    q.Send(EncodeWait({true, 0}));
    q.host->Service(2000);
    // Far past 3000, yet the module is still waiting. The single post is its own, and the empty
    // WakeTime shows that no limit is pending any more.
    q.host->Service(9000);
    EXPECT_EQ(q.host->state(), ModuleHost::State::Waiting);
    EXPECT_EQ(q.saver.posts.size(), 1u);
    EXPECT_EQ(q.host->WakeTime(), std::nullopt);
}

// Damage or fills that do not fit the surface taken, or too many of them,
// end the module; the saver draws nothing of them.
TEST(ModuleHost, DamageOutsideTheSurfaceOrTooMuchOfItCutsTheModuleOff) {
    // These two turn the braced lists in the table into vectors, which the Encode functions can
    // take.
    auto boxes = [](std::initializer_list<Box> b) { return std::vector<Box>(b); };
    auto fills = [](std::initializer_list<FillBox> f) { return std::vector<FillBox>(f); };
    // One more than the limit, with every box valid by itself, so only the count can be the reason
    // for the cut. The fills below are built the same way.
    std::vector<Box> huge(kMaxDamageBoxes + 1, Box{0, 0, 1, 1});
    std::vector<FillBox> hugeFills(kMaxFillBoxes + 1, FillBox{Box{0, 0, 1, 1}, 0xFF});
    // The surface is 64 x 32 and edges are exclusive, so a right of 64 or a bottom of 32 would
    // still fit, but 65 and 33 do not. A colour may use only the low 24 bits: 0x01000000 is the
    // first value above them. The row with too few boxes is written by hand, with a count of 2
    // followed by one box.
    struct Case {
        const char* name;
        std::vector<uint8_t> message;
    } cases[] = {
        {"for another window", EncodeDamage(kWindow + 1, boxes({{0, 0, 1, 1}}))},
        {"left of the surface", EncodeDamage(kWindow, boxes({{-1, 0, 1, 1}}))},
        {"past its bottom", EncodeDamage(kWindow, boxes({{0, 0, 1, 33}}))},
        {"an empty box", EncodeDamage(kWindow, boxes({{5, 5, 5, 6}}))},
        {"a box inside out", EncodeDamage(kWindow, boxes({{6, 5, 5, 6}}))},
        {"no boxes", EncodeDamage(kWindow, {})},
        {"more boxes than a message may hold", EncodeDamage(kWindow, huge)},
        {"fewer boxes than it counts", Writer(Type::Damage).u16(kWindow).u16(2).box({0, 0, 1, 1}).data()},
        {"a fill for another window", EncodeFills(kWindow + 1, fills({{{0, 0, 1, 1}, 0xFF}}))},
        {"a fill past the surface's right", EncodeFills(kWindow, fills({{{60, 0, 65, 1}, 0xFF}}))},
        {"an empty fill", EncodeFills(kWindow, fills({{{5, 5, 5, 6}, 0xFF}}))},
        {"a colour that is no colour", EncodeFills(kWindow, fills({{{0, 0, 1, 1}, 0x01000000}}))},
        {"no fills", EncodeFills(kWindow, {})},
        {"more fills than a message may hold", EncodeFills(kWindow, hugeFills)},
    };
    for (const Case& c : cases) {
        Pair p;
        auto surface = SharedSurface::Create(64, 32);
        ASSERT_TRUE(surface);
        // White, so that a copy made from the surface's top-left corner by mistake would show as
        // something other than 0 at (100, 50).
        std::fill_n(surface->pixels(), 64 * 32, 0xFFFFFFu);
        ASSERT_TRUE(p.module.SendWithFd(EncodeSurfaceOffer({kWindow, 64, 32}), surface->fd()));
        p.Send(c.message);
        p.host->Service(0);
        // The offer's answer comes first in the queue. It has to be taken here, or CutOff would
        // receive it instead of the close.
        ASSERT_EQ(p.Answer(), Type::SurfaceResult) << c.name;
        EXPECT_TRUE(p.CutOff()) << c.name;
        EXPECT_EQ(p.saver.screen.at(100, 50), 0u) << c.name;
    }
}
