// The saver's side of a module's channel, with this test playing the module:
// what it answers, when it wakes the module, and that anything malformed
// cuts the module off.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <thread>
#include <vector>

#include "platform/src/internal/surface.h"
#include "platform/src/module/module_client.h"
#include "platform/src/module/module_host.h"

using namespace plat::module;

namespace {

constexpr uint16_t kWindow = 0x0123;

// A saver window at (100, 50) with a 64 x 32 client area on a 320 x 200 screen.
class FakeSaver final : public SaverServices {
public:
    plat::Surface screen{320, 200, 0};
    std::vector<PostRequest> posts;
    bool visible = true;
    Box window{100, 50, 164, 82};

    WindowState Query(uint16_t hwnd) override {
        WindowState s;
        s.exists = hwnd == kWindow;
        s.visible = visible;
        s.window = window;
        s.client = s.window;
        return s;
    }
    void Blit(uint16_t, int x, int y, int w, int h, const uint32_t* pixels) override {
        for (int row = 0; row < h; row++)
            for (int col = 0; col < w; col++)
                screen.row(window.top + y + row)[window.left + x + col] = pixels[row * w + col];
    }
    bool Post(uint16_t hwnd, uint16_t message, uint16_t wParam, int32_t lParam) override {
        posts.push_back(PostRequest{hwnd, message, wParam, lParam});
        return true;
    }
};

struct Pair {
    FakeSaver saver;
    Channel module;                 // the test's end
    std::unique_ptr<ModuleHost> host;
    std::vector<uint8_t> buffer;

    Pair() {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
        module = Channel(fds[1]);
        // No process behind it: the host ends only the channel.
        host = std::make_unique<ModuleHost>(-1, Channel(fds[0]), kWindow, saver);
    }
    void Send(const std::vector<uint8_t>& m) { ASSERT_TRUE(module.Send(m)); }
    std::optional<Type> Answer() {
        if (module.Receive(buffer, 1000) != Channel::Status::Message) return std::nullopt;
        return TypeOf(buffer);
    }
    bool CutOff() {
        return host->state() == ModuleHost::State::Ended &&
               module.Receive(buffer, 1000) == Channel::Status::Closed;
    }
};

}  // namespace

TEST(ModuleHost, AnswersQueriesPostsAndTheClock) {
    Pair p;
    p.Send(EncodeQueryWindow(kWindow));
    p.Send(EncodePost({kWindow, 0x0111, 1025, 0}));
    p.Send(EncodeGetTime());
    p.Send(EncodeWait({true, 0}));    // and then it waits
    p.host->Service(777);

    ASSERT_EQ(p.Answer(), Type::WindowState);
    auto state = ParseWindowState(p.buffer);
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->exists && state->visible);
    EXPECT_EQ(state->client.right - state->client.left, 64);
    ASSERT_EQ(p.Answer(), Type::PostResult);
    EXPECT_EQ(ParseFlag(Type::PostResult, p.buffer), true);
    ASSERT_EQ(p.saver.posts.size(), 1u);
    EXPECT_EQ(p.saver.posts[0].message, 0x0111);
    EXPECT_EQ(p.saver.posts[0].wParam, 1025);
    ASSERT_EQ(p.Answer(), Type::Time);
    EXPECT_EQ(ParseU32(Type::Time, p.buffer), 777u);
    EXPECT_NE(p.host->state(), ModuleHost::State::Ended);
}

TEST(ModuleHost, PixelsLandInTheClientAreaAtTheirPlace) {
    Pair p;
    // The bottom-right corner of the client area: 2 x 2 pixels at (62, 30).
    std::vector<uint32_t> pixels = {0x112233, 0x445566, 0x778899, 0xFFAABBCC};
    p.Send(EncodePixels({kWindow, 62, 30, 2, 2}, pixels));
    p.Send(EncodeWait({true, 0}));
    p.host->Service(0);
    EXPECT_EQ(p.saver.screen.at(162, 80), 0x112233u);
    EXPECT_EQ(p.saver.screen.at(163, 81), 0xAABBCCu);    // the top byte is not taken
    EXPECT_NE(p.host->state(), ModuleHost::State::Ended);
}

TEST(ModuleHost, WhatTheModuleDrewArrivesWholeAcrossManyMessages) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    FakeSaver saver;
    saver.window = Box{0, 0, 320, 200};
    ModuleHost host(-1, Channel(fds[0]), kWindow, saver);
    Hello hello;
    hello.hwnd = kWindow;
    ASSERT_TRUE(host.Greet(hello));
    Client client;
    ASSERT_TRUE(client.Connect(fds[1], 1000));

    // Noise is the worst case for runs: one run a pixel, many messages.
    plat::Surface image(320, 200, 0);
    uint32_t seed = 12345;
    for (auto& p : image.pixels) p = (seed = seed * 1103515245 + 12345) >> 8 & 0xFFFFFF;
    for (int x = 40; x < 200; x++) image.row(120)[x] = 0x00FF00;    // and one long run
    // The module's side sends while the host reads, as two processes would.
    auto drawAndWait = [&] {
        client.SendChanges(kWindow, image);
        auto wait = EncodeWait({true, 0});    // then it waits, as the runtime would next
        send(fds[1], wait.data(), wait.size(), 0);
    };
    std::thread module(drawAndWait);
    host.Service(0);
    module.join();
    EXPECT_EQ(host.state(), ModuleHost::State::Waiting);
    EXPECT_EQ(saver.screen.pixels, image.pixels);

    // Then only what changed goes, and lands where it belongs.
    image.row(199)[319] = 0x123456;
    client.SendChanges(kWindow, image);
    host.Service(0);
    EXPECT_EQ(saver.screen.pixels, image.pixels);
}

TEST(ModuleHost, WakesTheModuleOnceTheClockReachesItsTime) {
    Pair p;
    p.Send(EncodeWait({false, 500}));
    p.host->Service(100);
    EXPECT_EQ(p.host->state(), ModuleHost::State::Waiting);
    EXPECT_EQ(p.host->WakeTime(), 500u);
    p.host->Service(499);
    EXPECT_FALSE(p.module.Readable());

    // Woken at 520, it asks again for 536 within its moment: no clock move needed.
    std::thread module([&] {
        std::vector<uint8_t> m;
        if (p.module.Receive(m, 2000) == Channel::Status::Message && ParseU32(Type::Wake, m) == 520u)
            p.module.Send(EncodeWait({false, 536}));
    });
    p.host->Service(520);
    module.join();
    EXPECT_EQ(p.host->state(), ModuleHost::State::Waiting);
    EXPECT_EQ(p.host->WakeTime(), 536u);

    // A wait for ever is no time to jump the clock to.
    p.Send(EncodeWait({true, 0}));
    p.host->Service(600);
    EXPECT_EQ(p.host->WakeTime(), std::nullopt);
}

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
    std::vector<uint32_t> one = {0}, five = {0, 0, 0, 0, 0};
    std::vector<uint8_t> oversize(kMaxMessage + 1, 0);
    oversize[0] = uint8_t(Type::GetTime);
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
        {"pixels for another window", EncodePixels({kWindow + 1, 0, 0, 1, 1}, one)},
        {"pixels left of the client", EncodePixels({kWindow, -1, 0, 1, 1}, one)},
        {"pixels past the bottom", EncodePixels({kWindow, 0, 32, 1, 1}, one)},
        {"pixels wider than the client", EncodePixels({kWindow, 60, 0, 5, 1}, five)},
        {"pixels of the wrong count", EncodePixels({kWindow, 0, 0, 2, 2}, one)},
        {"no pixels", EncodePixels({kWindow, 0, 0, 0, 0}, {})},
        {"a run of none", Writer(Type::Pixels).u16(kWindow).u32(0).u16(1).u16(1).u16(0).u32(0).data()},
        {"a run past the rectangle", Writer(Type::Pixels).u16(kWindow).u32(0).u16(1).u16(1).u16(2).u32(0).data()},
        {"a broken run", Writer(Type::Pixels).u16(kWindow).u32(0).u16(1).u16(1).u16(1).u16(0).data()},
        {"a broken second block",
         Writer(Type::Pixels).u16(kWindow).u32(0).u16(1).u16(1).u16(1).u32(0).u16(5).data()},
        {"a second block outside",
         Writer(Type::Pixels).u16(kWindow).u32(0).u16(1).u16(1).u16(1).u32(0).i16(64).i16(0).u16(1).u16(1).u16(1).u32(0).data()},
        {"more pixels than any window", Writer(Type::Pixels).u16(kWindow).u32(0).u16(0xFFFF).u16(0xFFFF).u16(1).u32(0).data()},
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
