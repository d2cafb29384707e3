// x_client.h - the test's own client of an X server, through Xlib: what the
// root window shows, windows of "another program", and whether someone holds
// the keyboard and the pointer.  Everything is measured from outside the
// program under test.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

#include "platform/src/internal/surface.h"

#ifdef TESSALY_HAVE_X11
#include <X11/Xlib.h>

namespace e2e {

class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool ok() const { return dpy_ != nullptr; }
    Window root() const { return root_; }

    // Paints the bare root (0xRRGGBB): a colour no saver uses shows where
    // the desktop is uncovered.
    void PaintRoot(uint32_t colour);
    // The root window as the screen shows it, every window on it included.
    plat::Surface Root();
    // Root pixels of any of the colours given.
    long Count(std::initializer_list<uint32_t> colours);

    // A window of another program, filled with colour, mapped and raised;
    // override-redirect ones pass the window manager by.  It listens for
    // keys and clicks, so that Received can tell whether any reached it.
    Window Intruder(const plat::Rect& r, uint32_t colour, bool overrideRedirect);
    // Raises the window, without waiting for the server.
    void Raise(Window w);
    // The window asks for the input focus, as a pop-up that wants typing does.
    void TakeFocus(Window w);
    // What any client may do to another's window: move, resize and border
    // it, or take it into a window of its own.
    void Reshape(Window w, const plat::Rect& r, int border);
    void Reparent(Window w, Window parent);
    // The window of that name (WM_NAME) among the root's and the Composite
    // overlay window's, which no query of the root's children lists; 0 when
    // none.  Looking into the overlay maps it, if no one holds it already.
    Window Named(const std::string& name);
    // What any client may send to another's window (XSendEvent): a
    // ConfigureNotify of rectangle r, a MapNotify or an UnmapNotify of w, as
    // the X server would report them but for their send_event mark; sent to
    // w's own client and to whoever watches w's structure or its parent's.
    void Forge(Window w, int type, const plat::Rect& r = {});
    // How many key presses and button presses the window got so far.
    int Received(Window w);

    // This client takes the keyboard grab (false when another holds it), or
    // lets it go.
    bool GrabKeyboard();
    void UngrabKeyboard();
    // From now on this client hears the X server's bell (XKB's BellNotify);
    // how many times it rang since.
    void ListenForBells();
    int Bells();
    // Someone else holds the grab: ours is refused.  A grab that succeeds is
    // let go at once.
    bool KeyboardHeld();
    bool PointerHeld();
    // A window manager has announced itself on the root.
    bool WindowManagerRuns();

private:
    Display* dpy_ = nullptr;
    Window root_ = 0;
    std::map<Window, int> received_;
    int xkbEvent_ = -1;   // the first event code of XKB, once listening
    int bells_ = 0;
};

// A display number no X server answers on.
std::string FreeDisplay();

}  // namespace e2e

#endif
