// The message-filter hook chain as the modal loops run it.
#include "dialog_fixture.h"
#include "platform/src/kernel/reset.h"
#include "platform/src/user/hooks.h"

using namespace dlgtest;

namespace {

// One key message as a hook saw it, copied out because the MSG behind lParam belongs to the loop
// that called the hook.
struct Seen {
    INT code;
    UINT message;
    WPARAM wParam;
};
std::vector<Seen> g_first, g_second;
// Each g_nextOf variable holds the hook that was installed before its owner. The hooks hand its
// address to DefHookProc, which uses it to carry on down the chain, so it must be set before
// messages arrive.
FARPROC g_firstProc = 0, g_secondProc = 0, g_nextOfFirst = 0, g_nextOfSecond = 0;

bool IsKey(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

// Records key messages and passes everything on. Negative codes are not recorded, following the
// Windows rule that a hook hands them straight to DefHookProc.
LRESULT CALLBACK FirstHook(INT code, WPARAM wParam, LPARAM lParam) {
    auto* msg = static_cast<MSG*>(FarPointer(DWORD(lParam)));
    if (code >= 0 && msg && IsKey(msg->message)) g_first.push_back({code, msg->message, msg->wParam});
    return LRESULT(DefHookProc(code, wParam, lParam, &g_nextOfFirst));
}

// Swallows the character 'b'; hands everything else on.
LRESULT CALLBACK SecondHook(INT code, WPARAM wParam, LPARAM lParam) {
    auto* msg = static_cast<MSG*>(FarPointer(DWORD(lParam)));
    if (code >= 0 && msg && IsKey(msg->message)) g_second.push_back({code, msg->message, msg->wParam});
    // Returning 1 tells the loop that the message is dealt with, so the edit never gets it. As
    // DefHookProc is not called, FirstHook does not see it either. The message was recorded above,
    // so g_second still contains it.
    if (code == MSGF_DIALOGBOX && msg && msg->message == WM_CHAR && msg->wParam == 'b') return 1;
    return LRESULT(DefHookProc(code, wParam, lParam, &g_nextOfSecond));
}

}  // namespace

TEST_F(DialogTest, HookSeesEveryKeyOfTheModalLoopAndCanSwallowOne) {
    // The records are globals that outlive a test, so each test that counts on them empties them
    // first.
    g_first.clear();
    g_second.clear();
    Scenario().main = [](HINSTANCE instance) {
        g_firstProc = MakeProcInstance(FirstHook, instance);
        g_secondProc = MakeProcInstance(SecondHook, instance);
        g_nextOfFirst = SetWindowsHook(WH_MSGFILTER, g_firstProc);
        // The hook installed last is called first, so SecondHook runs ahead of FirstHook and can
        // keep messages from it.
        g_nextOfSecond = SetWindowsHook(WH_MSGFILTER, g_secondProc);
        return RunTestDialog(instance, 0);
    };
    Start();
    EXPECT_EQ(g_nextOfFirst, 0u);
    EXPECT_EQ(g_nextOfSecond, g_firstProc) << "SetWindowsHook returns the hook installed before";
    S().Type("abc");
    EXPECT_EQ(ItemText(kNameEdit), "ac");
    // The newest hook sees every key message, each with the dialog-box code...
    std::vector<UINT> messages;
    for (const Seen& s : g_second) {
        EXPECT_EQ(s.code, MSGF_DIALOGBOX);
        messages.push_back(s.message);
    }
    // Three letters with a key-down, a character and a key-up each make nine messages, so
    // FirstHook, which misses one, should have eight.
    EXPECT_EQ(messages, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYDOWN, WM_CHAR, WM_KEYUP,
                                           WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    // ...and the one before it all but the message swallowed.
    EXPECT_EQ(g_first.size(), g_second.size() - 1);
    for (const Seen& s : g_first) EXPECT_FALSE(s.message == WM_CHAR && s.wParam == 'b');

    // Removed, a hook sees no more; removing it twice fails.
    size_t before = g_second.size();
    S().Call([] {
        EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, g_secondProc));
        EXPECT_FALSE(UnhookWindowsHook(WH_MSGFILTER, g_secondProc));
    });
    S().Type("b");
    EXPECT_EQ(g_second.size(), before);
    // With SecondHook gone the new 'b' gets through and is added after "ac".
    EXPECT_EQ(ItemText(kNameEdit), "acb");
}

TEST_F(DialogTest, MessageBoxLoopRunsTheHookToo) {
    g_first.clear();
    static INT answer = 0;
    Scenario().main = [](HINSTANCE instance) {
        // The return value of SetWindowsHook is not kept here, so the link is set to the end of
        // the chain by hand.
        g_nextOfFirst = 0;
        g_firstProc = MakeProcInstance(FirstHook, instance);
        SetWindowsHook(WH_MSGFILTER, g_firstProc);
        answer = MessageBox(0, "Hooked", "Box", MB_OK);
        return 0;
    };
    Start();
    // F1 does not close the box, so it gives the hook a key to see before Enter answers it.
    S().Key(VK_F1);
    S().Key(VK_RETURN);
    EXPECT_EQ(answer, IDOK);
    ASSERT_GE(g_first.size(), 2u);
    EXPECT_EQ(g_first[0].message, UINT(WM_KEYDOWN));
    EXPECT_EQ(g_first[0].wParam, WPARAM(VK_F1));
    EXPECT_EQ(g_first[0].code, MSGF_DIALOGBOX);
}

TEST(Hooks, ChainEnds) {
    // This test runs without the DialogTest fixture or a session, so it resets the system itself
    // to start with an empty hook chain.
    plat::kernel::ResetSystem();
    FARPROC none = 0;
    EXPECT_EQ(DefHookProc(0, 0, 0, &none), 0u);
    EXPECT_EQ(DefHookProc(0, 0, 0, nullptr), 0u);
    EXPECT_FALSE(plat::user::CallMessageFilter(nullptr, MSGF_DIALOGBOX));
    // A hook installed twice is never its own next hook.
    FARPROC a = 0x10001, b = 0x10002;
    EXPECT_EQ(SetWindowsHook(WH_MSGFILTER, a), 0u);
    EXPECT_EQ(SetWindowsHook(WH_MSGFILTER, b), a);
    // Installing b again returns a, not b. If b became its own next hook, passing a message on
    // would never end.
    EXPECT_EQ(SetWindowsHook(WH_MSGFILTER, b), a);
    // Hook a was further down the chain and now moves to the front, with b after it.
    EXPECT_EQ(SetWindowsHook(WH_MSGFILTER, a), b);
    EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, a));
    EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, b));
    // One removal was enough although b was installed twice, so the second install did not leave
    // another entry.
    EXPECT_FALSE(UnhookWindowsHook(WH_MSGFILTER, b));
}

// The system menu's tracking runs the hooks too, with the menu's code.
TEST_F(DialogTest, MenuTrackingCallsTheHookWithTheMenuCode) {
    g_first.clear();
    Scenario().main = [](HINSTANCE instance) {
        g_firstProc = MakeProcInstance(FirstHook, instance);
        g_nextOfFirst = SetWindowsHook(WH_MSGFILTER, g_firstProc);
        return RunTestDialog(instance, 0);
    };
    Start();
    S().Key(VK_SPACE, plat::AltMod);    // opens the system menu
    // Drops the keys that opened the menu, so that the first record left is one from the menu's
    // own tracking.
    g_first.clear();
    S().Key(VK_ESCAPE);                 // closes it again
    ASSERT_FALSE(g_first.empty());
    EXPECT_EQ(g_first.front().code, MSGF_MENU);
    EXPECT_EQ(g_first.front().wParam, VK_ESCAPE);
    EXPECT_FALSE(Ended()) << "Escape closes the menu, not the dialog";
}

