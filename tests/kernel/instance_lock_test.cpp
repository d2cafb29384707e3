// Whether another copy of a module runs: in this process and in another.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "kernel_fixture.h"

namespace {

using InstanceLockTest = KernelTest;

// One lock object is made per copy of a module. Each constructor looks for a live holder of the
// same name in the same directory, so the order in which the objects are made decides what each
// one sees.
TEST_F(InstanceLockTest, WithinOneProcess) {
    auto first = std::make_unique<plat::kernel::InstanceLock>("DAREZU", dir_);
    EXPECT_FALSE(first->anotherRuns());
    {
        plat::kernel::InstanceLock second("darezu", dir_);   // module names ignore case
        EXPECT_TRUE(second.anotherRuns());
        plat::kernel::InstanceLock elsewhere("DAREZU", Path("other"));   // another Windows directory
        EXPECT_FALSE(elsewhere.anotherRuns());
        plat::kernel::InstanceLock otherModule("SSQUIL", dir_);
        EXPECT_FALSE(otherModule.anotherRuns());
    }
    // Ends the first lock while the test still runs, which is why it is held through a pointer.
    first.reset();
    plat::kernel::InstanceLock after("DAREZU", dir_);
    EXPECT_FALSE(after.anotherRuns());
}

TEST_F(InstanceLockTest, AcrossProcesses) {
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plat::kernel::InstanceLock lock("DAREZU", dir_);
        const char state = lock.anotherRuns() ? 'y' : 'n';
        (void)!write(ready[1], &state, 1);
        // Holds the lock until the parent has looked. Without this wait the child could exit first
        // and the parent would find no other copy.
        char c;
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    char childSaw = 0;
    // The byte is sent once the child has its lock, so the parent can't get in first.
    ASSERT_EQ(read(ready[0], &childSaw, 1), 1);
    EXPECT_EQ(childSaw, 'n');
    {
        plat::kernel::InstanceLock mine("DAREZU", dir_);
        EXPECT_TRUE(mine.anotherRuns());
    }
    (void)!write(release[1], "x", 1);
    int status = 0;
    // Only after the child is reaped is its lock surely given up.
    waitpid(child, &status, 0);
    plat::kernel::InstanceLock after("DAREZU", dir_);
    EXPECT_FALSE(after.anotherRuns());
}

TEST_F(InstanceLockTest, ACopyThatWasKilledDoesNotCount) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plat::kernel::InstanceLock lock("DAREZU", dir_);
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(child, SIGKILL);   // no destructor runs: its file stays behind, unlocked
    int status = 0;
    // kill only sends the signal, so the check below has to wait for the child's end.
    waitpid(child, &status, 0);
    plat::kernel::InstanceLock after("DAREZU", dir_);
    EXPECT_FALSE(after.anotherRuns());
}

}  // namespace
