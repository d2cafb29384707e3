// fiber.cpp - the fiber's stack and its switches.
#include "fiber.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define TESSALY_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSALY_FIBER_ASAN 1
#endif
#endif

#ifdef TESSALY_FIBER_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace plat::user::task {
namespace {

// What a thread of its own had by default: reserved, not committed.
constexpr size_t kStackSize = size_t(8) << 20;

// The address sanitizer keeps its own idea of the stack in use (to clear
// its marks when an exception unwinds, and for its stacks of returned
// frames): every switch is announced before it and completed after it.
// A fake stack saved as nullptr at the start of a switch is the fiber's
// last: the sanitizer frees it.
#ifdef TESSALY_FIBER_ASAN
void StartSwitch(void** fakeStack, const void* to, size_t toSize) { __sanitizer_start_switch_fiber(fakeStack, to, toSize); }
void FinishSwitch(void* fakeStack, const void** from, size_t* fromSize) {
    __sanitizer_finish_switch_fiber(fakeStack, from, fromSize);
}
#else
void StartSwitch(void**, const void*, size_t) {}
void FinishSwitch(void*, const void**, size_t*) {}
#endif

// The fiber being entered for the first time, for Begin, which makecontext
// calls with no argument it could pass portably.
thread_local Fiber* t_beginning = nullptr;

}  // namespace

Fiber::Fiber(void (*entry)()) : entry_(entry) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t size = kStackSize + page;
    void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (m == MAP_FAILED) return;
    if (mprotect(m, page, PROT_NONE) != 0) {
        munmap(m, size);
        return;
    }
    mapping_ = m;
    mappingSize_ = size;
    stack_ = static_cast<char*>(m) + page;
    stackSize_ = kStackSize;
    getcontext(&self_);
    self_.uc_stack.ss_sp = stack_;
    self_.uc_stack.ss_size = stackSize_;
    self_.uc_link = nullptr;    // Begin never returns
    makecontext(&self_, &Fiber::Begin, 0);
}

Fiber::~Fiber() {
    if (mapping_) munmap(mapping_, mappingSize_);
}

void Fiber::Begin() {
    Fiber* f = t_beginning;
    t_beginning = nullptr;
    FinishSwitch(nullptr, &f->callerStack_, &f->callerStackSize_);
    f->entry_();
    std::abort();    // the entry ends in Finish
}

void Fiber::Enter() {
    void* fakeStack = nullptr;
    if (!begun_) t_beginning = this;
    begun_ = true;
    StartSwitch(&fakeStack, stack_, stackSize_);
    swapcontext(&caller_, &self_);
    FinishSwitch(fakeStack, nullptr, nullptr);
}

void Fiber::Leave() {
    void* fakeStack = nullptr;
    StartSwitch(&fakeStack, callerStack_, callerStackSize_);
    swapcontext(&self_, &caller_);
    FinishSwitch(fakeStack, &callerStack_, &callerStackSize_);
}

void Fiber::Finish() {
    StartSwitch(nullptr, callerStack_, callerStackSize_);
    setcontext(&caller_);
    std::abort();    // setcontext returns only when the context is unusable
}

}  // namespace plat::user::task
