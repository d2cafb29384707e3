// x_client.cpp - the test's own Xlib client.
#include "x_client.h"
#include "xserver.h"

#ifdef TESSALY_HAVE_X11
#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>


namespace e2e {
namespace {

// Gives a test its own connection to the X server, to read the root's pixels, put up windows, send
// made-up events and probe grabs. The constructor opens the connection and finds the root; the
// other methods use both unchecked, so ok() must hold first. Xlib buffers requests, so most
// methods end in XSync, and the server has handled them before the test goes on. Received and
// Bells move events from this connection's queue into running totals. kInputEvents is both what
// Intruder selects and what Received takes out, so the two stay in step.
constexpr long kInputEvents = KeyPressMask | ButtonPressMask;

// Another client's window may vanish between two requests about it: the
// test goes on (Xlib's default would end the test program).
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The window of that name at or below w, depth first; 0 when none.
Window FindNamed(Display* dpy, Window w, const std::string& name) {
    // Stays null for a window without a name; such a window is no match, but its children are
    // still searched.
    char* own = nullptr;
    if (XFetchName(dpy, w, &own) && own) {
        const bool match = name == own;
        XFree(own);
        if (match) return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // A window that has vanished fails here and counts as no match; the caller's loop goes on with
    // its siblings.
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return 0;
    // Copied so that Xlib's list can be freed before the recursion, which may return from the
    // middle of the loop.
    const std::vector<Window> below(children, children + count);
    if (children) XFree(children);
    for (Window c : below)
        if (Window found = FindNamed(dpy, c, name)) return found;
    return 0;
}

}  // namespace

XClient::XClient(const std::string& display) {
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_) return;
    // The handler holds for the whole process, not just for this connection.
    XSetErrorHandler(IgnoreErrors);
    root_ = DefaultRootWindow(dpy_);
}

XClient::~XClient() {
    // Closing the connection also destroys the windows this client made and ends its grabs, so
    // Intruder's windows need no cleanup of their own.
    if (dpy_) XCloseDisplay(dpy_);
}

void XClient::PaintRoot(uint32_t colour) {
    XSetWindowBackground(dpy_, root_, colour);
    // A new background shows only where the window is next cleared or exposed; this paints it at
    // once.
    XClearWindow(dpy_, root_);
    XSync(dpy_, False);
}

plat::Surface XClient::Root() {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, root_, &a)) return {};
    XImage* image = XGetImage(dpy_, root_, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image) return {};
    plat::Surface s{a.width, a.height};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) s.row(y)[x] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return s;
}

long XClient::Count(std::initializer_list<uint32_t> colours) {
    const plat::Surface s = Root();
    long n = 0;
    // A colour listed twice counts its pixels twice, so each should be given once.
    for (uint32_t p : s.pixels)
        for (uint32_t c : colours) n += p == c;
    return n;
}

Window XClient::Intruder(const plat::Rect& r, uint32_t colour, bool overrideRedirect) {
    // Xlib reads only the fields named in the value mask below, so the others may stay unset.
    XSetWindowAttributes a;
    a.background_pixel = colour;
    a.override_redirect = overrideRedirect ? True : False;
    a.event_mask = kInputEvents | StructureNotifyMask;
    const Window w = XCreateWindow(dpy_, root_, r.left, r.top, unsigned(r.width()), unsigned(r.height()), 0,
                                   CopyFromParent, InputOutput, CopyFromParent,
                                   CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
    XStoreName(dpy_, w, "intruder");
    XMapRaised(dpy_, w);
    XSync(dpy_, False);
    received_[w] = 0;
    return w;
}

void XClient::Raise(Window w) {
    XRaiseWindow(dpy_, w);
    XFlush(dpy_);
}

void XClient::TakeFocus(Window w) {
    // The server refuses the focus to a window that is not viewable; IgnoreErrors swallows that,
    // and the focus stays where it was.
    XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
    XRaiseWindow(dpy_, w);
    XSync(dpy_, False);
}

void XClient::Reshape(Window w, const plat::Rect& r, int border) {
    XWindowChanges c{};
    c.x = r.left;
    c.y = r.top;
    c.width = r.width();
    c.height = r.height();
    // The border lies outside width and height: a 100x50 rectangle with a border of 5 covers
    // 110x60 on the screen.
    c.border_width = border;
    XConfigureWindow(dpy_, w, CWX | CWY | CWWidth | CWHeight | CWBorderWidth, &c);
    XSync(dpy_, False);
}

void XClient::Reparent(Window w, Window parent) {
    // A mapped window is unmapped, moved and mapped again by the server, so its watchers see more
    // than the ReparentNotify.
    XReparentWindow(dpy_, w, parent, 0, 0);
    XSync(dpy_, False);
}

Window XClient::Named(const std::string& name) {
    // The ordinary tree comes first, so the overlay is touched only when the name is not found
    // there.
    if (Window w = FindNamed(dpy_, root_, name)) return w;
    int event = 0, error = 0;
    if (!XCompositeQueryExtension(dpy_, &event, &error)) return 0;
    const Window overlay = XCompositeGetOverlayWindow(dpy_, root_);
    const Window w = overlay ? FindNamed(dpy_, overlay, name) : 0;
    XCompositeReleaseOverlayWindow(dpy_, root_);
    XSync(dpy_, False);
    return w;
}

void XClient::Forge(Window w, int type, const plat::Rect& r) {
    XEvent e{};
    e.type = type;
    switch (type) {
    case ConfigureNotify:
        e.xconfigure.event = e.xconfigure.window = w;
        e.xconfigure.x = r.left;
        e.xconfigure.y = r.top;
        e.xconfigure.width = r.width();
        e.xconfigure.height = r.height();
        break;
    case MapNotify: e.xmap.event = e.xmap.window = w; break;
    case UnmapNotify: e.xunmap.event = e.xunmap.window = w; break;
    default: return;
    }
    XSendEvent(dpy_, w, False, 0, &e);                     // the window's own client
    // A client that made w and also selects its structure events gets the event twice, once from
    // each call.
    XSendEvent(dpy_, w, False, StructureNotifyMask, &e);   // those who watch it
    if (w != root_) {
        e.xany.window = root_;   // the event field: as the root's watchers get it
        XSendEvent(dpy_, root_, False, SubstructureNotifyMask, &e);
    }
    XSync(dpy_, False);
}

int XClient::Received(Window w) {
    // Brings the events the server has already sent into the local queue, where the check below
    // looks without waiting.
    XSync(dpy_, False);
    XEvent e;
    while (XCheckWindowEvent(dpy_, w, kInputEvents, &e)) ++received_[w];
    return received_[w];
}

void XClient::ListenForBells() {
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(dpy_, &opcode, &xkbEvent_, &error, &major, &minor)) return;
    XkbSelectEvents(dpy_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(dpy_, False);
}

int XClient::Bells() {
    XSync(dpy_, False);
    XEvent e;
    // All XKB events share one event code, so the subtype decides what counts as a bell. While
    // ListenForBells has not succeeded, the code is -1 and nothing is taken out.
    while (xkbEvent_ >= 0 && XCheckTypedEvent(dpy_, xkbEvent_, &e))
        bells_ += reinterpret_cast<XkbEvent&>(e).any.xkb_type == XkbBellNotify;
    return bells_;
}

bool XClient::GrabKeyboard() {
    const int status = XGrabKeyboard(dpy_, root_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(dpy_, False);
    return status == GrabSuccess;
}

void XClient::UngrabKeyboard() {
    XUngrabKeyboard(dpy_, CurrentTime);
    XSync(dpy_, False);
}

bool XClient::KeyboardHeld() {
    // A grab belongs to a client, so one taken by GrabKeyboard does not refuse this request: the
    // answer is then false, and the ungrab below ends that grab too.
    const int status = XGrabKeyboard(dpy_, root_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (status == GrabSuccess) XUngrabKeyboard(dpy_, CurrentTime);
    XSync(dpy_, False);
    return status == AlreadyGrabbed || status == GrabFrozen;
}

bool XClient::PointerHeld() {
    const int status = XGrabPointer(dpy_, root_, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                                    CurrentTime);
    if (status == GrabSuccess) XUngrabPointer(dpy_, CurrentTime);
    XSync(dpy_, False);
    // Other refusals, such as GrabNotViewable, say nothing about another holder and give false.
    return status == AlreadyGrabbed || status == GrabFrozen;
}

bool XClient::WindowManagerRuns() {
    const Atom check = XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // A property of another type also returns Success, but with no items, so the item count tests
    // presence and type together.
    const bool found = XGetWindowProperty(dpy_, root_, check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                                          &data) == Success && items == 1;
    if (data) XFree(data);
    return found;
}

std::string WindowNamed(const std::string& name) {
    const char* display = std::getenv("DISPLAY");
    XClient client(display ? display : "");
    const Window w = client.ok() ? client.Named(name) : 0;
    // The id is written in decimal: 0x400001 becomes 4194305.
    return w ? std::to_string(w) : std::string();
}

std::string FreeDisplay() {
    // Far above the numbers the servers of the other tests pick for themselves.
    for (int n = 4000 + int(getpid() % 1000); n < 6000; ++n) {
        // Either file marks the number as taken. Process id 12345 starts the search at 4345, which
        // keeps tests running side by side mostly apart.
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (access(socket.c_str(), F_OK) != 0 && access(lock.c_str(), F_OK) != 0) return ":" + std::to_string(n);
    }
    return ":5999";
}

}  // namespace e2e

#endif
