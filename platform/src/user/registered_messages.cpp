// registered_messages.cpp - RegisterWindowMessage: one name, one number.
#include <string>
#include <vector>

#include "../../include/system16.h"
#include "../kernel/faults.h"
#include "../kernel/reset.h"

namespace {

// Gives each distinct message name a number that stays the same until a system reset empties the
// table.
struct Registered {
    std::string name;
    UINT number;
};

std::vector<Registered>& Table() {
    static std::vector<Registered> t;
    return t;
}

void ResetRegistered() { Table().clear(); }
plat::kernel::ResetHook g_reset(ResetRegistered);

}  // namespace

UINT RegisterWindowMessage(LPCSTR name) {
    if (plat::kernel::ShouldFail(plat::kernel::Fault::RegisterWindowMessage)) return 0;
    if (!name || name[0] == 0) return 0;
    auto& t = Table();
    // Names match without regard to case, so "Foo" and "FOO" share a number.
    for (const auto& r : t)
        if (lstrcmpi(r.name.c_str(), name) == 0) return r.number;
    size_t count = size_t(REGISTERED_MESSAGE_LAST) - REGISTERED_MESSAGE_FIRST + 1;
    if (t.size() >= count) return 0;
    // Entries are only appended, so the table's size gives the next free number: the third name
    // gets REGISTERED_MESSAGE_FIRST + 2.
    UINT number = UINT(REGISTERED_MESSAGE_FIRST + t.size());
    t.push_back(Registered{name, number});
    return number;
}
