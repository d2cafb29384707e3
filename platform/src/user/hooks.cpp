// hooks.cpp - message-filter hooks: the chain that every modal loop runs
// each message through before it handles the message.
//
// A hook hands on to the one installed before it by calling DefHookProc
// with the address of the value SetWindowsHook returned, so the chain is
// a list the hooks walk themselves; the system only calls its head.
#include <algorithm>
#include <map>
#include <vector>

#include "hooks.h"

#include "../kernel/procs.h"
#include "../kernel/reset.h"

namespace plat::user {
namespace {

// The nesting depth of modal loops whose messages a hook may be looking at
// at once; each level gets its own record, so a hook that starts another
// modal loop does not see its record change under it.
constexpr int kMaxFilterDepth = 32;

std::map<INT, std::vector<FARPROC>>& Chains() {   // by hook id, newest first
    static std::map<INT, std::vector<FARPROC>> chains;
    return chains;
}
MSG g_filterRecords[kMaxFilterDepth];
int g_filterDepth = 0;

void ResetHooks() {
    Chains().clear();
    g_filterDepth = 0;
}
kernel::ResetHook g_reset(ResetHooks);

bool Installed(INT hookId, FARPROC proc) {
    auto it = Chains().find(hookId);
    if (it == Chains().end()) return false;
    return std::find(it->second.begin(), it->second.end(), proc) != it->second.end();
}

DWORD CallHook(FARPROC proc, INT code, WPARAM wParam, LPARAM lParam) {
    const kernel::ProcInfo* info = kernel::LookupProc(proc);
    if (!info || (info->kind != kernel::ProcKind::Hook && info->kind != kernel::ProcKind::Export)) return 0;
    auto fn = reinterpret_cast<HOOKPROC>(info->target);
    return DWORD(fn(code, wParam, lParam));
}

}  // namespace

bool CallMessageFilter(LPMSG msg, INT code) {
    auto it = Chains().find(WH_MSGFILTER);
    if (!msg || it == Chains().end() || it->second.empty()) return false;
    if (g_filterDepth >= kMaxFilterDepth) return false;
    // The hook gets a 32-bit address; keep one record per nesting level so
    // the addresses stay few and stable.
    MSG& record = g_filterRecords[g_filterDepth++];
    record = *msg;
    DWORD result = CallHook(it->second.front(), code, 0, LPARAM(FarAddress(&record)));
    *msg = record;     // a hook may change the message it passes on
    --g_filterDepth;
    return result != 0;
}

}  // namespace plat::user

FARPROC SetWindowsHook(INT hookId, FARPROC hookProc) {
    if (!hookProc) return 0;
    auto& chain = plat::user::Chains()[hookId];
    // Installed again, a hook moves to the front; it must never be handed
    // itself as the next one, or it would call itself for ever.
    chain.erase(std::remove(chain.begin(), chain.end(), hookProc), chain.end());
    FARPROC previous = chain.empty() ? 0 : chain.front();
    chain.insert(chain.begin(), hookProc);
    return previous;
}

BOOL UnhookWindowsHook(INT hookId, FARPROC hookProc) {
    auto it = plat::user::Chains().find(hookId);
    if (it == plat::user::Chains().end()) return FALSE;
    auto& chain = it->second;
    auto pos = std::find(chain.begin(), chain.end(), hookProc);
    if (pos == chain.end()) return FALSE;
    chain.erase(pos);
    return TRUE;
}

DWORD DefHookProc(INT code, WPARAM wParam, LPARAM lParam, FARPROC* nextHook) {
    if (!nextHook || !*nextHook) return 0;
    // A next hook that has been removed meanwhile is not called: its code
    // may be gone with it.
    for (auto& [id, chain] : plat::user::Chains()) {
        (void)chain;
        if (plat::user::Installed(id, *nextHook)) return plat::user::CallHook(*nextHook, code, wParam, lParam);
    }
    return 0;
}
