// sdl_input.h - host input from SDL's events, in the system's terms: screen
// points, virtual keys, the characters the host's layout typed.
#pragma once

#include <SDL.h>

#include <SDL_syswm.h>

#include <memory>
#include <vector>

#include "../../internal/backend.h"
#include "sdl_blit.h"
#include "x11/sdl_x11_keys.h"

namespace plat::backend::sdl {

class InputTranslation {
public:
    // For a screen of width x height.
    InputTranslation(int width, int height) : width_(width), height_(height) {}

    // The keyboard of the window input comes from, made or made again.
    void WindowMade(SDL_Window* window) { keys_ = x11::MakeKeys(window); }
    // An X event SDL passes on (SDL_SYSWMEVENT), before SDL's own event of
    // the same key.
    void Note(const SDL_SysWMmsg& message) {
        if (keys_) keys_->Note(message);
    }

    // Mouse buttons and motion, keys and text; false for every other event
    // (the window's own), which the display reads itself.
    bool Translate(const SDL_Event& ev, const Placement& p, std::vector<InputEvent>& out);

    // A host point becomes a screen point, clamped to the screen; only a
    // change of screen point is news (a scaled pixel spans several host ones).
    bool AddMove(int hostX, int hostY, const Placement& p, std::vector<InputEvent>& out);
    // An event of that kind at the pointer.
    void Add(InputEvent::Kind kind, std::vector<InputEvent>& out) const;
    // While the saver covers, now and then: a modifier the system was told
    // is down but whose key the X server no longer has held (its release
    // went to another client while a grab was broken) is released, so that
    // a Ctrl or Alt stuck down changes no key typed after.
    void ReleaseModifiersNotHeld(std::vector<InputEvent>& out);

    // The system put the pointer there: the host's report of the move it was
    // told to make is no news.
    void PointerAt(int x, int y) {
        pointerX_ = x;
        pointerY_ = y;
    }

private:
    void TranslateKey(const SDL_KeyboardEvent& key, std::vector<InputEvent>& out);
    void AddKey(InputEvent::Kind kind, int vk, bool repeat, std::vector<InputEvent>& out);

    int width_, height_;
    int pointerX_ = -1, pointerY_ = -1;
    std::vector<char32_t> text_;
    std::unique_ptr<x11::Keys> keys_;              // on X: which key is the level-3 shift
    SDL_Scancode altGrDown_ = SDL_SCANCODE_UNKNOWN;   // the level-3 shift held, reported as Ctrl+Alt
    unsigned modifiersDown_ = 0;                      // x11::Keys's bits: what the system was told is down
    Uint32 nextModifierCheck_ = 0;
};

}  // namespace plat::backend::sdl
