// module_client.h - a module's side of its channel to the saver that
// started it.  Exists only in a module's process (see module_runtime.cpp).
//
// Every request waits for its answer; pings that arrive meanwhile are
// answered on the spot.  When the channel fails (the saver ended, or cut
// this module off) the module's process ends: there is nothing left for
// it to draw on.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "../internal/damage.h"
#include "../internal/surface.h"
#include "channel.h"
#include "protocol.h"

namespace plat::module {

class Client {
public:
    // Takes the descriptor named by TESSALY_CHANNEL and reads the Hello.
    // False when there is no channel or no proper Hello.
    bool Connect(int fd, int timeoutMs);
    const Hello& hello() const { return hello_; }
    // The saver's window this module was handed.
    bool IsRemote(uint16_t hwnd) const { return hwnd != 0 && hwnd == hello_.hwnd; }

    WindowState Query(uint16_t hwnd);
    bool Post(uint16_t hwnd, uint16_t message, uint16_t wParam, int32_t lParam);
    uint32_t Now();
    // Blocks until the saver's clock has reached time (or for ever, until
    // the saver ends); returns the saver's clock then.
    uint32_t WaitUntil(std::optional<uint32_t> time);
    // Answers the pings that have come, without waiting (for a module that
    // goes on by itself on the real clock and asks the saver nothing).
    void AnswerPings();
    // Tells the saver, once each time it was woken, that it goes on by itself.
    void Yield();
    // Offers the saver the surface this module draws the window into (the
    // descriptor of a sealed memfd of width x height pixels); true when the
    // saver took it.
    bool OfferSurface(uint16_t hwnd, uint16_t width, uint16_t height, int fd);
    // Tells the saver which rectangles of the surface changed.
    void SendDamage(uint16_t hwnd, const std::vector<Rect>& boxes);
    void SendFills(uint16_t hwnd, const std::vector<Fill>& fills);

private:
    std::vector<uint8_t> Request(const std::vector<uint8_t>& message, Type answer);
    std::vector<uint8_t> Await(Type answer);
    void Send(const std::vector<uint8_t>& message);
    [[noreturn]] void Lost();

    Channel channel_;
    Hello hello_;
    std::vector<uint8_t> buffer_;
    bool yielded_ = false;
    std::optional<module::Wake> held_;    // the last wake, while the saver waits for us
    std::vector<Box> boxes_;
    std::vector<FillBox> fills_;
};

// The client of this process; nullptr unless it runs as a module.
Client* ActiveClient();
void SetActiveClient(Client* client);

}  // namespace plat::module
