// The test main: a test program run whole runs each test in a process of
// its own and reports every test, even past one that crashes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct FixtureRun {
    int status = -1;       // exit status, -1 when it did not exit
    std::string output;    // stdout and stderr
};

FixtureRun RunFixture(const std::string& args) {
    // Unset: the variable marks the child of a whole run, as this test may be.
    const std::string command = "env -u TESSALY_TEST_CHILD '" TESSALY_TEST_FIXTURE "' " + args + " 2>&1";
    FixtureRun run;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return run;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) run.output.append(buffer, n);
    const int status = pclose(p);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

bool Has(const FixtureRun& run, const std::string& text) { return run.output.find(text) != std::string::npos; }

TEST(TestMain, RunWholeEachTestStartsFresh) {
    const FixtureRun run = RunFixture("");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Has(run, "4 tests ran, each in a process of its own")) << run.output;
    EXPECT_TRUE(Has(run, "[       OK ] Table/FreshParam.Each/1 (")) << run.output;
    EXPECT_FALSE(Has(run, "DISABLED_")) << run.output;
}

TEST(TestMain, ATestNamedAloneRunsInTheProcess) {
    const FixtureRun run = RunFixture("--gtest_filter=FreshProcess.Second");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Has(run, "Running 1 test from 1 test suite")) << run.output;
    EXPECT_FALSE(Has(run, "a process of its own")) << run.output;
}

TEST(TestMain, FailuresAndCrashesFailTheRunAndTheRestStillRuns) {
    const FixtureRun run = RunFixture("--gtest_also_run_disabled_tests");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Has(run, "the fixture's own failure")) << run.output;
    EXPECT_TRUE(Has(run, "[  FAILED  ] DISABLED_Broken.Crashes (killed by signal 6")) << run.output;
    EXPECT_TRUE(Has(run, "[  PASSED  ] 4 tests.")) << run.output;
    EXPECT_TRUE(Has(run, "[  FAILED  ] 2 tests, listed below:")) << run.output;
}

}  // namespace
