// Windows: the messages of creation and destruction, handles, the z-order,
// and what hiding a window uncovers.
#include <ostream>
#include "probe.h"
#include "platform/src/gdi/screen.h"
#include "platform/src/user/layout.h"


using namespace probe;
using plat::Session;

namespace {

TEST(Window, CreationSendsItsMessagesInOrder) {
    HWND hwnd = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        hwnd = MakeWindow();
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    ASSERT_NE(hwnd, 0);
    // The first five messages belong to creation itself, and the rest come from showing and
    // activating the window. The comparison is exact, so one message more, fewer or out of place
    // fails it.
    std::vector<UINT> expected{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,   WM_SIZE,     WM_MOVE,
                               WM_SHOWWINDOW, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS};
    EXPECT_EQ(Messages(0, hwnd), expected);
    EXPECT_EQ(s.ActiveWindow(), hwnd);
    EXPECT_EQ(s.FocusWindow(), hwnd);
    // WM_CREATE carries the CREATESTRUCT; WM_SIZE the client size.
    auto create = Of(WM_CREATE);
    ASSERT_EQ(create.size(), 1u);
    // WM_SIZE packs the width into the low word and the height into the high word.
    EXPECT_EQ(Of(WM_SIZE)[0].lParam, MAKELONG(200, 100));
    EXPECT_EQ(Of(WM_ACTIVATE)[0].wParam, WA_ACTIVE);
}

TEST(Window, CreateStructAndRefusalsFromCreate) {
    std::string seenName;
    INT seenCx = 0;
    // Each handle starts with the value its expectation rejects, so the test passes only if both
    // CreateWindowEx calls really stored a result.
    HWND refused = 1, made = 0;
    P().answer = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m != WM_CREATE) return std::nullopt;
        // The message carries the CREATESTRUCT as a far pointer in 32 bits, which FarPointer turns
        // into one the test can read. The name is copied into a std::string because it is checked
        // long after the message is over.
        auto* cs = static_cast<CREATESTRUCT*>(FarPointer(DWORD(l)));
        seenName = cs->lpszName;
        seenCx = cs->cx;
        return seenName == "refuse" ? -1 : 0;
    };
    P().main = [&](HINSTANCE instance) -> std::optional<INT> {
        refused = CreateWindowEx(0, kClass, "refuse", WS_POPUP, 0, 0, 30, 40, 0, 0, instance, nullptr);
        made = CreateWindowEx(0, kClass, "fine", WS_POPUP, 0, 0, 30, 40, 0, 0, instance, nullptr);
        return 0;
    };
    Session s(Image(), Options());
    s.Start();
    EXPECT_EQ(refused, 0) << "-1 from WM_CREATE destroys the window";
    EXPECT_NE(made, 0);
    // Both creations write to seenName, and the second overwrites "refuse".
    EXPECT_EQ(seenName, "fine");
    EXPECT_EQ(seenCx, 30);
    // The window named "fine" still exists when main returns, and it adds no WM_DESTROY to the
    // count.
    EXPECT_EQ(Of(WM_DESTROY).size(), 1u) << "the refused window was destroyed";
}

TEST(Window, InjectedFailuresOfClassAndWindow) {
    // Both start nonzero, so the zeros expected below can only be the failures returned by the
    // calls.
    ATOM atom = 1;
    HWND hwnd = 1;
    P().main = [&](HINSTANCE instance) -> std::optional<INT> {
        WNDCLASS wc{};
        wc.lpfnWndProc = ProbeProc;
        wc.hInstance = instance;
        wc.lpszClassName = "Another";
        // Each fault is armed directly before the one call it is meant to hit.
        plat::kernel::ArmFault(plat::kernel::Fault::RegisterClass, plat::kernel::FaultPlan{});
        atom = RegisterClass(&wc);
        plat::kernel::ArmFault(plat::kernel::Fault::CreateWindowEx, plat::kernel::FaultPlan{});
        hwnd = MakeWindow();
        return 0;
    };
    Session s(Image(), Options());
    s.Start();
    EXPECT_EQ(atom, 0);
    EXPECT_EQ(hwnd, 0);
    EXPECT_TRUE(P().log.empty()) << "a window that failed to be made got no message";
}

TEST(Window, DestructionGoesOwnedFirstThenParentsThenChildren) {
    HWND owner = 0, owned = 0, child = 0, grandchild = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        owner = MakeWindow();
        child = MakeWindow(WS_CHILD | WS_VISIBLE, 0, 10, 10, 50, 50, owner);
        grandchild = MakeWindow(WS_CHILD | WS_VISIBLE, 0, 5, 5, 20, 20, child);
        // WS_POPUP makes owner the owner of this window, while WS_CHILD makes the same argument a
        // parent. The two relations are torn down at different times.
        owned = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 20, 20, 50, 50, owner);
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    EXPECT_EQ(s.ActiveWindow(), owned);
    // Everything logged up to here comes from creation and is left out of the order checked below.
    size_t mark = P().log.size();
    s.Call([&] { DestroyWindow(owner); });
    std::vector<std::pair<HWND, UINT>> order;
    for (size_t i = mark; i < P().log.size(); ++i)
        if (P().log[i].message == WM_DESTROY || P().log[i].message == WM_NCDESTROY)
            order.push_back({P().log[i].hwnd, P().log[i].message});
    // The owned window is finished completely before its owner hears anything. Then WM_DESTROY
    // goes down the tree, owner, child, grandchild, and WM_NCDESTROY comes back up. A parent's
    // children therefore still exist during its WM_DESTROY and are gone by its WM_NCDESTROY.
    std::vector<std::pair<HWND, UINT>> expected{
        {owned, WM_DESTROY}, {owned, WM_NCDESTROY},       {owner, WM_DESTROY},     {child, WM_DESTROY},
        {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {owner, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    // It starts true so that the final check fails unless the lambda has run and found the handles
    // dead.
    bool any = true;
    s.Call([&] { any = IsWindow(owner) || IsWindow(child) || IsWindow(owned); });
    EXPECT_FALSE(any);
    EXPECT_EQ(s.ActiveWindow(), 0);
    EXPECT_EQ(s.FocusWindow(), 0);
}

TEST(Window, HandlesGrowAndAreNotReusedAfterDestruction) {
    std::vector<HWND> handles;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        for (int i = 0; i < 5; ++i) {
            HWND h = MakeWindow(WS_POPUP);
            handles.push_back(h);
            DestroyWindow(h);
        }
        return 0;
    };
    Session s(Image(), Options());
    s.Start();
    ASSERT_EQ(handles.size(), 5u);
    // Each window is destroyed before the next is made, so its handle would be free for reuse.
    // Strictly growing values show that a stale handle does not come to mean a newer window.
    for (size_t i = 1; i < handles.size(); ++i) EXPECT_GT(handles[i], handles[i - 1]);
    EXPECT_NE(handles[0], 0);
}

TEST(Window, TopmostBandAndOwnedWindowsAboveTheirOwner) {
    HWND saver = 0, normal = 0, dialog = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        saver = MakeWindow(WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, 0, 0, 640, 480);
        normal = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 10, 10, 100, 100);    // stays under the topmost one
        // The dialog has no WS_EX_TOPMOST of its own, so only its owner can lift it into the
        // topmost band.
        dialog = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 200, 200, 100, 100, saver);
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    HWND atDialog = 0, atNormal = 0, first = 0, desktopChild = 0;
    s.Call([&] {
        // The point (250, 250) lies in the dialog and the saver but outside the normal window,
        // which ends at 110. The point (20, 20) lies in the normal window and the saver but
        // outside the dialog, so each query sets just two windows against each other.
        atDialog = WindowFromPoint(POINT{250, 250});
        atNormal = WindowFromPoint(POINT{20, 20});
        first = GetWindow(saver, GW_HWNDFIRST);
        desktopChild = GetWindow(GetDesktopWindow(), GW_CHILD);
    });
    EXPECT_EQ(atDialog, dialog) << "an owned window joins its owner's band, above it";
    EXPECT_EQ(atNormal, saver) << "a normal window never rises above a topmost one";
    EXPECT_EQ(first, dialog);
    EXPECT_EQ(desktopChild, dialog) << "the desktop's first child is the top of the z-order";
    // Nothing of the normal window shows; the dialog shows whole.
    EXPECT_TRUE(plat::user::VisibleRects(normal, true).empty());
    // One rectangle of the full width means that no other window cuts into the dialog.
    auto shown = plat::user::VisibleRects(dialog, false);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].width(), 100);
}

TEST(Window, ChildrenClipToTheParentAndHidingUncoversWhatIsBelow) {
    HWND back = 0, front = 0, child = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        back = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 300);
        // From 250 with a size of 100 the child would reach 350, so the parent's edge at 300 has
        // to cut it.
        child = MakeWindow(WS_CHILD | WS_VISIBLE, 0, 250, 250, 100, 100, back);
        // It covers 50 to 150 of the back window and does not touch the child. Being made last, it
        // is also the active window, which the last check depends on.
        front = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 50, 50, 100, 100);
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    auto childRects = plat::user::VisibleRects(child, true);
    ASSERT_EQ(childRects.size(), 1u);
    EXPECT_EQ(childRects[0].right, 300) << "a child shows only inside its parent's client area";
    EXPECT_EQ(childRects[0].bottom, 300);

    // Count the paints the window below gets once the front one hides.
    int paints = 0;
    // Set only after Start, so that paints from the first showing are not counted.
    P().answer = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_PAINT && h == back) ++paints;
        return std::nullopt;
    };
    bool validBefore = false;
    s.Call([&] {
        RECT r;
        // GetUpdateRect returns zero when nothing waits to be painted. That rules out an older
        // pending paint as the source of the one counted below.
        validBefore = !GetUpdateRect(back, &r, FALSE);
        ShowWindow(front, SW_HIDE);
    });
    EXPECT_TRUE(validBefore);
    EXPECT_EQ(paints, 1) << "the uncovered window is repainted";
    EXPECT_EQ(s.ActiveWindow(), back) << "hiding the active window activates the next one";
}

TEST(Window, WordsLongsTextAndRectangles) {
    HWND top = 0, child = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        top = MakeWindow(WS_POPUP | WS_VISIBLE | WS_BORDER, 0, 100, 50, 200, 100);
        // For a child window the menu argument carries its id, here 77, which GWW_ID reads back.
        child = CreateWindow(kClass, "kid", WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, top, HMENU(77), P().instance,
                             nullptr);
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    s.Call([&] {
        EXPECT_EQ(GetWindowWord(child, GWW_ID), 77);
        EXPECT_EQ(GetWindowWord(child, GWW_HWNDPARENT), top);
        EXPECT_EQ(GetWindowWord(top, GWW_HINSTANCE), P().instance);
        EXPECT_EQ(GetParent(child), top);
        EXPECT_TRUE(IsChild(top, child));
        EXPECT_EQ(DWORD(GetWindowLong(child, GWL_STYLE)) & WS_CHILD, DWORD(WS_CHILD));
        // There is room for two characters and the terminating zero. GetWindowText returns the
        // count without the zero, hence 2 for "kid".
        char text[3];
        EXPECT_EQ(GetWindowText(child, text, sizeof text), 2) << "cut to the buffer";
        EXPECT_STREQ(text, "ki");
        SetWindowText(child, "longer");
        EXPECT_EQ(GetWindowTextLength(child), 6);
        RECT r;
        // Left is 100 + 1 + 10 = 111 and top is 50 + 1 + 20 = 71, because a child's position
        // counts from the parent's client area.
        GetWindowRect(child, &r);    // inside the parent's 1-pixel border
        EXPECT_EQ(r.left, 111);
        EXPECT_EQ(r.top, 71);
        // The border takes one pixel on each side, so 200 becomes 198. Client coordinates start at
        // 0, which makes right the width.
        GetClientRect(top, &r);
        EXPECT_EQ(r.right, 198);
        POINT p{0, 0};
        // The child has no border, so its client origin is its window's corner. Going back through
        // the client origin of top, (101, 51), turns (111, 71) into (10, 20), the position given
        // at creation.
        ClientToScreen(child, &p);
        EXPECT_EQ(p.x, 111);
        ScreenToClient(top, &p);
        EXPECT_EQ(p.x, 10);
        EXPECT_EQ(p.y, 20);
    });
}

TEST(Window, TheWindowsDumpListsTopDownEachFollowedByItsChildren) {
    HWND a = 0, b = 0, c = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        a = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 10, 10, 100, 100);
        // The quotes in the text are there to test the escaping in the JSON. The child is made
        // before b but must still be listed after a, so the order of creation cannot pass for the
        // order of the dump.
        c = CreateWindow(kClass, "kid \"q\"", WS_CHILD | WS_VISIBLE, 5, 6, 20, 10, a, HMENU(42), P().instance,
                         nullptr);
        b = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 300, 10, 100, 100);
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    std::string json = s.WindowsJson();
    // The comma after the handle keeps a short number from matching the beginning of a longer one.
    auto at = [&](HWND h) { return json.find("{\"hwnd\":" + std::to_string(h) + ","); };
    // A handle that is not found gives npos, the largest size_t, which would let the next
    // comparison pass, so a has to be found first.
    ASSERT_NE(at(a), std::string::npos);
    EXPECT_LT(at(b), at(a)) << "the top window first";
    EXPECT_LT(at(a), at(c)) << "a window's children follow it";
    // The cut ends at the first closing brace, so it works only while a window's entry holds no
    // nested object and no brace in its text.
    std::string child = json.substr(at(c), json.find('}', at(c)) - at(c));
    EXPECT_NE(child.find("\"parent\":" + std::to_string(a)), std::string::npos) << child;
    EXPECT_NE(child.find("\"id\":42"), std::string::npos);
    EXPECT_NE(child.find("\"text\":\"kid \\\"q\\\"\""), std::string::npos) << child;
    // The rectangle is in screen coordinates as left, top, right, bottom: 10 + 5 = 15, 10 + 6 =
    // 16, 15 + 20 = 35 and 16 + 10 = 26.
    EXPECT_NE(child.find("\"rect\":[15,16,35,26]"), std::string::npos) << child;
    EXPECT_NE(json.find("\"active\":" + std::to_string(b)), std::string::npos);
}

// The value left stands for the right and bottom insets too. Only the top has its own, because a
// caption adds height there alone.
struct FrameCase {
    const char* name;
    DWORD style;
    DWORD exStyle;
    int left, top;      // the client area's inset in the window
};
// Its name in the test listing, instead of its bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

// The fixture is empty because the client area is computed from the styles and a rectangle,
// without a session or a window.
class Frame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(Frame, ClientAreaFollowsTheStyle) {
    const FrameCase& c = GetParam();
    // With the window at the origin, the client's left and top are the insets themselves. The far
    // sides are subtracted from 100: a plain caption leaves right at 99, an inset of 1.
    plat::Rect client = plat::user::ClientRectForStyle(c.style, c.exStyle, plat::Rect{0, 0, 100, 100});
    EXPECT_EQ(client.left, c.left);
    EXPECT_EQ(client.top, c.top);
    EXPECT_EQ(100 - client.right, c.left);
    EXPECT_EQ(100 - client.bottom, c.left);
}

// WS_CAPTION consists of the bits of WS_BORDER and WS_DLGFRAME, yet the pair gives a border of 1,
// not the dialog frame's 4. The caption adds 19 pixels at the top: 1 + 19 = 20, or 4 + 19 = 23
// with a modal frame. The function at the end names each case, and the test framework requires
// those names to be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Styles, Frame,
    ::testing::Values(FrameCase{"Bare", WS_POPUP, 0, 0, 0}, FrameCase{"Border", WS_POPUP | WS_BORDER, 0, 1, 1},
                      FrameCase{"DialogFrame", WS_POPUP | WS_DLGFRAME, 0, 4, 4},
                      FrameCase{"Caption", WS_POPUP | WS_CAPTION, 0, 1, 20},
                      FrameCase{"ModalCaption", WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME, 4, 23},
                      FrameCase{"ModalStyleBit", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 4, 23},
                      FrameCase{"ChildIgnoresModalBit", WS_CHILD | DS_MODALFRAME, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The desktop a hidden window uncovers is painted in the driver's turn, not
// in the program's: waking from a full-screen window costs no screen fill.
TEST(Window, TheUncoveredDesktopIsPaintedOutsideTheProgramsTurn) {
    HWND cover = 0;
    P().main = [&](HINSTANCE) -> std::optional<INT> {
        cover = MakeWindow(WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, 0, 0, 640, 480);
        return std::nullopt;
    };
    Session s(Image(), Options());
    s.Start();
    const uint32_t white = 0xFFFFFF;
    // This has to hold before the window hides, or a white pixel during the turn would not prove
    // that the old picture is still there.
    ASSERT_EQ(s.Screen().at(10, 10), white);
    uint32_t duringTurn = 0, desktop = 0;
    COLORREF read = 0;
    s.Call([&] {
        ShowWindow(cover, SW_HIDE);
        // This looks at the surface directly instead of through a device context, and before
        // GetPixel is called, so it shows what hiding alone has done to the pixels.
        duringTurn = plat::gdi::TheScreen().surface.at(10, 10);
        // GetSysColor returns a COLORREF, whose byte order differs from the surface's pixels, so
        // it is converted before any comparison.
        desktop = plat::PixelFromColorRef(GetSysColor(COLOR_BACKGROUND));
        HDC screen = GetDC(0);
        read = GetPixel(screen, 600, 400);    // a read sees the screen as it is meant to be
        ReleaseDC(0, screen);
    });
    EXPECT_EQ(duringTurn, white);
    EXPECT_EQ(plat::PixelFromColorRef(read), desktop);
    // The same pixel that was still white during the turn has the desktop's colour once Call has
    // returned.
    EXPECT_EQ(s.Screen().at(10, 10), desktop);
}
