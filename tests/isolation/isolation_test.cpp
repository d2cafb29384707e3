// The test main: a test program run whole runs each test in a process of
// its own and reports every test, even past one that crashes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct FixtureRun {
    int status = -1;       // exit status, -1 when it did not exit
    std::string output;    // stdout and stderr
};

FixtureRun RunFixture(const std::string& args, const std::string& env = "") {
    // Unset: the variable marks the child of a whole run, as this test may be.
    const std::string command = "env -u TESSALY_TEST_CHILD " + env + "'" TESSALY_TEST_FIXTURE "' " + args + " 2>&1";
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

namespace fs = std::filesystem;

fs::path MakeFolder(const char* pattern) {
    std::string path = (fs::temp_directory_path() / pattern).string();
    return mkdtemp(path.data()) ? fs::path(path) : fs::path();
}

TEST(TestMain, RunWholeEachTestStartsFresh) {
    const FixtureRun run = RunFixture("");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Has(run, "5 tests ran, each in a process of its own")) << run.output;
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
    EXPECT_TRUE(Has(run, "[  PASSED  ] 5 tests.")) << run.output;
    EXPECT_TRUE(Has(run, "[  FAILED  ] 2 tests, listed below:")) << run.output;
}

// The run's HOME, XDG_RUNTIME_DIR and caches are folders of its own: the
// user's (here read-only and empty) stay untouched, run whole or one test
// at a time, and the run's own are gone when it ends.
TEST(TestMain, EveryRunHasUserFoldersOfItsOwn) {
    const fs::path user = MakeFolder("tessaly-user-XXXXXX"), runs = MakeFolder("tessaly-runs-XXXXXX");
    for (const char* sub : {"home", "runtime"}) {
        fs::create_directory(user / sub);
        fs::permissions(user / sub, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const std::string env = "HOME='" + (user / "home").string() + "' XDG_RUNTIME_DIR='" + (user / "runtime").string() +
                            "' XDG_CACHE_HOME='" + (user / "home/.cache").string() + "' TMPDIR='" + runs.string() + "' ";
    for (const char* args : {"--gtest_filter=UserFolders.*", "--gtest_filter=UserFolders.*:FreshProcess.*"}) {
        const FixtureRun run = RunFixture(args, env);
        EXPECT_EQ(run.status, 0) << args << ": " << run.output;
    }
    for (const char* sub : {"home", "runtime"}) {
        EXPECT_TRUE(fs::is_empty(user / sub)) << sub;
        fs::permissions(user / sub, fs::perms::owner_all);
    }
    EXPECT_TRUE(fs::is_empty(runs)) << "the run's own folders are removed";
    fs::remove_all(user);
    fs::remove_all(runs);
}

// With no temporary folder to make them in, the run fails at once rather
// than fall back to the user's folders.
TEST(TestMain, ARunThatCantMakeItsUserFoldersDoesNotStart) {
    const FixtureRun run = RunFixture("--gtest_filter=UserFolders.*", "TMPDIR=/nonexistent/tmp ");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Has(run, "No folders of the tests' own for HOME and XDG_RUNTIME_DIR")) << run.output;
    EXPECT_TRUE(Has(run, "TMPDIR")) << run.output;
    EXPECT_FALSE(Has(run, "[ RUN      ]")) << run.output;
}

}  // namespace
