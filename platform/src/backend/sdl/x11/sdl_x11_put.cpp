// sdl_x11_put.cpp - XShmPutImage out of a System V segment of our own, on
// SDL's X connection, so that the puts reach the server in order with the
// fills (sdl_x11_fill.cpp) and everything else SDL and the cover send.
//
// The segment is System V shared memory (shmget): the one kind every MIT-SHM
// server can attach, and the one libXext's Xlib calls attach (a memfd would
// need XCB's fd passing).  It is marked for removal as soon as the server has
// attached it, so that it goes when the last of the two lets go of it,
// however this process ends; it is private to our user (0600), since it
// holds what the screen shows, the password prompt included.
#include "sdl_x11_put.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cstring>

#include "../sdl_backend.h"

#if defined(TESSALY_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

// Xlib's call for an extension's events, as they are read off the
// connection: the completions are taken there.  Xlibint.h, which declares it
// for extension libraries, also defines min, max and BOOL, at odds with the
// system's own types; this one declaration is all we need of it.
struct _xEvent;
extern "C" Bool (*XESetWireToEvent(Display*, int, Bool (*)(Display*, XEvent*, _xEvent*)))(Display*, XEvent*, _xEvent*);

namespace plat::backend::x11 {
namespace {

// The segment: a row of the widest window at least, so that any damage
// goes in rounds however the window grows; else an eighth of the window's
// bytes, or 64 of its rows if more.  A frame of the fallback line or of a
// demo's copies fits many times over, a whole screen repainted goes in
// eight rounds, and the segment, which every present writes and so stays
// in memory for the whole run, is no more than the fraction of a surface.
constexpr size_t kBytesPerPixel = 4;
// X rectangles are 16-bit: positions signed, sizes unsigned.
constexpr int kMaxCoordinate = 32767;
constexpr size_t kMinSegmentBytes = size_t(kMaxCoordinate) * kBytesPerPixel;
constexpr size_t kSegmentShare = 8;
constexpr size_t kSegmentRows = 64;

using WireToEvent = Bool (*)(Display*, XEvent*, _xEvent*);

class ShmPut;
// The one put that completion events are for, and what converted those
// events before it took them over.
ShmPut* g_put = nullptr;
WireToEvent g_previousWireToEvent = nullptr;
bool g_attachRefused = false;

// Only a server on this machine maps our memory: a remote one would attach
// a segment of its own that happens to have the same number.
bool LocalDisplay(Display* display) {
    const char* name = DisplayString(display);
    return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

// The window's pixels are 0x00RRGGBB words as this machine writes them, so
// that the screen's rows go across unconverted.  A DirectColor visual (an
// Xvfb's default) takes the same words; its colour map says how they look,
// as it does for SDL's own surface.
bool RgbWindow(Display* display, const XWindowAttributes& a) {
    const Visual* v = a.visual;
    return a.depth == 24 && v && (v->c_class == TrueColor || v->c_class == DirectColor) && v->red_mask == 0xFF0000 && v->green_mask == 0x00FF00 &&
           v->blue_mask == 0x0000FF && ImageByteOrder(display) == LSBFirst && SDL_BYTEORDER == SDL_LIL_ENDIAN;
}

int OnAttachError(Display*, XErrorEvent*) {
    g_attachRefused = true;
    return 0;
}

class ShmPut final : public SharedMemoryPut {
public:
    ShmPut(Display* display, Window window) : dpy_(display), window_(window) {
        format_ = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
        gc_ = XCreateGC(dpy_, window_, 0, nullptr);
    }

    ~ShmPut() override {
        if (g_put == this) {
            XESetWireToEvent(dpy_, completionType_, g_previousWireToEvent);
            g_put = nullptr;
        }
        // The detach is handled after any put still in flight, which the
        // server finishes reading first; our own mapping is ours alone.
        if (attached_) XShmDetach(dpy_, &shm_);
        if (image_) XDestroyImage(image_);   // the header only: its data is the segment's
        if (gc_) XFreeGC(dpy_, gc_);
        XFlush(dpy_);
        if (shm_.shmaddr) shmdt(shm_.shmaddr);
        if (format_) SDL_FreeFormat(format_);
    }

    // Makes the segment, has the server attach it, and takes the completion
    // events over; false when any of it fails.  The server's answer to the
    // attach is waited for, this once: one that can't map our memory
    // refuses it with an error, which is ours to take, not the display's
    // handlers'.
    bool Attach(Visual* visual, size_t bytes) {
        if (!format_ || !gc_) return false;
        shm_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shm_.shmid < 0) return false;
        void* at = shmat(shm_.shmid, nullptr, 0);
        if (at == reinterpret_cast<void*>(-1)) {
            shmctl(shm_.shmid, IPC_RMID, nullptr);
            return false;
        }
        shm_.shmaddr = static_cast<char*>(at);
        shm_.readOnly = True;
        bytes_ = bytes;
        XSync(dpy_, False);   // errors of earlier requests go to their own handler
        g_attachRefused = false;
        const XErrorHandler previous = XSetErrorHandler(OnAttachError);
        const bool sent = XShmAttach(dpy_, &shm_);
        XSync(dpy_, False);
        XSetErrorHandler(previous);
        shmctl(shm_.shmid, IPC_RMID, nullptr);
        attached_ = sent && !g_attachRefused;
        if (!attached_) return false;
        // The header every put goes out with, its size and start set for
        // each rectangle.
        image_ = XShmCreateImage(dpy_, visual, 24, ZPixmap, shm_.shmaddr, &shm_, 1, 1);
        if (!image_ || image_->bits_per_pixel != 32) return false;
        completionType_ = XShmGetEventBase(dpy_) + ShmCompletion;
        g_previousWireToEvent = XESetWireToEvent(dpy_, completionType_, OnWireEvent);
        if (!g_previousWireToEvent) {   // no converter of libXext's to hand the others on to
            XESetWireToEvent(dpy_, completionType_, nullptr);
            return false;
        }
        g_put = this;
        return true;
    }

    const SDL_PixelFormat* Format() const override { return format_; }

    void Put(const Surface& screen, const std::vector<Rect>& areas, const sdl::Placement& p, int hostW,
             int hostH) override {
        hostW = std::min(hostW, kMaxCoordinate);
        hostH = std::min(hostH, kMaxCoordinate);
        WaitUntilRead();
        size_t used = 0;
        for (const Rect& area : areas) {
            Rect rest = sdl::HostArea(screen, area, p, hostW, hostH);
            while (!rest.empty()) {
                const size_t rowBytes = size_t(rest.width()) * kBytesPerPixel;
                const size_t rows = std::min((bytes_ - used) / rowBytes, size_t(rest.height()));
                if (rows == 0) {
                    // The segment is full: this round goes (the wait
                    // flushes it), and the next starts over once the
                    // server has read it.
                    SendRound();
                    WaitUntilRead();
                    used = 0;
                    continue;
                }
                const Rect part{rest.left, rest.top, rest.right, rest.top + int(rows)};
                sdl::CopyHostArea(screen, part, p, reinterpret_cast<uint8_t*>(shm_.shmaddr) + used, rowBytes, format_);
                round_.push_back(Part{part, used});
                used += rows * rowBytes;
                rest.top = part.bottom;
            }
        }
        SendRound();
        XFlush(dpy_);
    }

    void PutAll(const Surface& screen, const sdl::Placement& p, int hostW, int hostH) override {
        hostW = std::min(hostW, kMaxCoordinate);
        hostH = std::min(hostH, kMaxCoordinate);
        const Rect shown = sdl::HostArea(screen, screen.bounds(), p, hostW, hostH);
        std::vector<Rect> border;
        if (shown.empty()) {
            border.push_back(Rect{0, 0, hostW, hostH});
        } else {
            border = {Rect{0, 0, hostW, shown.top}, Rect{0, shown.bottom, hostW, hostH},
                      Rect{0, shown.top, shown.left, shown.bottom}, Rect{shown.right, shown.top, hostW, shown.bottom}};
        }
        std::vector<XRectangle> black;
        for (const Rect& r : border) {
            if (r.empty()) continue;
            black.push_back(XRectangle{short(r.left), short(r.top), static_cast<unsigned short>(r.width()),
                                       static_cast<unsigned short>(r.height())});
        }
        if (!black.empty()) {
            XSetForeground(dpy_, gc_, 0);   // black, in a 0xRRGGBB visual
            XFillRectangles(dpy_, window_, gc_, black.data(), int(black.size()));
        }
        Put(screen, {screen.bounds()}, p, hostW, hostH);
    }

private:
    struct Part {
        Rect at;          // in the window
        size_t offset;    // of its rows in the segment, rows back to back
    };

    // Xlib converts each event as it reads it; the completions of our own
    // puts are noted there and never queued, so that they wake nobody's
    // event loop and SDL never sees them.
    static Bool OnWireEvent(Display* display, XEvent* event, _xEvent* wire) {
        const Bool queued = g_previousWireToEvent(display, event, wire);
        ShmPut* put = g_put;
        if (!queued || !put || display != put->dpy_ || event->type != put->completionType_) return queued;
        if (reinterpret_cast<const XShmCompletionEvent*>(event)->shmseg != put->shm_.shmseg) return queued;
        put->inFlight_ = false;
        return False;
    }

    // Queues the puts of one round, the last with its completion asked for:
    // the server handles our requests in order, so that one read means all
    // were.
    void SendRound() {
        for (size_t i = 0; i < round_.size(); ++i) {
            const Rect& at = round_[i].at;
            image_->width = at.width();
            image_->height = at.height();
            image_->bytes_per_line = int(size_t(at.width()) * kBytesPerPixel);
            image_->data = shm_.shmaddr + round_[i].offset;
            XShmPutImage(dpy_, window_, gc_, image_, 0, 0, at.left, at.top, unsigned(at.width()),
                         unsigned(at.height()), i + 1 == round_.size());
        }
        if (round_.empty()) return;
        round_.clear();
        inFlight_ = true;
    }

    // Returns once the server has read the last round sent.  What the
    // connection brought is read first, waiting for nothing and sending
    // nothing (what this frame queued already, its fills, goes with its
    // puts, in one write); Xlib reads only while its event queue is empty,
    // which it nearly always is, since SDL's pump empties it.  Only when the
    // completion is not among what came does this wait, for the server's
    // answer to a request of its own.  The server reads a put while it
    // handles it, so that answer means the segment is free, also when the
    // put failed (the window destroyed meanwhile) and no completion comes.
    void WaitUntilRead() {
        if (!inFlight_) return;
        XEventsQueued(dpy_, QueuedAfterReading);
        if (!inFlight_) return;
        XSync(dpy_, False);
        inFlight_ = false;
    }

    Display* dpy_;
    Window window_;
    GC gc_ = nullptr;
    SDL_PixelFormat* format_ = nullptr;
    XShmSegmentInfo shm_{};
    size_t bytes_ = 0;
    bool attached_ = false;
    XImage* image_ = nullptr;
    int completionType_ = -1;
    bool inFlight_ = false;   // the last round sent is not known to be read
    std::vector<Part> round_;
};

}  // namespace

std::unique_ptr<SharedMemoryPut> MakeSharedMemoryPut(SDL_Window* window) {
    if (!sdl::OnX() || !window || g_put) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    Display* display = info.info.x11.display;
    XWindowAttributes a;
    if (!LocalDisplay(display) || !XShmQueryExtension(display) ||
        !XGetWindowAttributes(display, info.info.x11.window, &a) || !RgbWindow(display, a))
        return nullptr;
    const size_t windowBytes = size_t(std::max(a.width, 1)) * size_t(std::max(a.height, 1)) * kBytesPerPixel;
    auto put = std::make_unique<ShmPut>(display, info.info.x11.window);
    const size_t rowsBytes = size_t(std::max(a.width, 1)) * kBytesPerPixel * kSegmentRows;
    if (!put->Attach(a.visual, std::max({kMinSegmentBytes, windowBytes / kSegmentShare, rowsBytes}))) return nullptr;
    return put;
}

}  // namespace plat::backend::x11

#else

namespace plat::backend::x11 {
std::unique_ptr<SharedMemoryPut> MakeSharedMemoryPut(SDL_Window*) { return nullptr; }
}  // namespace plat::backend::x11

#endif
