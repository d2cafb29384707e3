// test_main.cpp - the main of every test program.
//
// The program under test keeps its state in static data, as programs of
// its era did, and the old system gave every instance of a program a fresh
// data segment; the platform's own tables live as long as the process too.
// So each test runs in a process of its own: asked for one test (as ctest
// asks), for the list of tests, or inside such a child, this main runs the
// tests right here; run whole, it lists the tests the flags select and runs
// each in a forked child, which starts from the state the program had
// before any test ran.  The output reads as one run of Google Test.
//
// Every run also gets folders of its own for what programs keep of their
// user's (private_user_folders below), and never touches the user's own.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Set in every child, so that it never forks children of its own.
constexpr const char* kChildVariable = "TESSALY_TEST_CHILD";

struct Outcome {
    enum Kind { Passed, Skipped, Failed } kind = Failed;
    std::string output;     // what the child wrote to stdout and stderr
    std::string reason;     // for Failed: how the child ended
    long ms = 0;
};

// Folders of the run's own in place of the user's: HOME, XDG_RUNTIME_DIR
// (the one-copy locks, a compositor's socket), the caches (fontconfig's,
// the window manager's log) and the configuration and data folders.  Made
// under TMPDIR before any test runs and removed when the run ends; the
// programs the tests start inherit them.  A run that can't make them does
// not start, rather than fall back to the user's own.
class PrivateUserFolders {
public:
    bool Make(std::string& why) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/tessaly-test-user-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            why = "can't make a folder under " + pattern.substr(0, pattern.rfind('/')) + ": " + std::strerror(errno) +
                  " (check TMPDIR)";
            return false;
        }
        base_ = pattern;
        owner_ = getpid();
        const struct {
            const char* variable;
            const char* folder;
        } folders[] = {{"HOME", "home"},          {"XDG_RUNTIME_DIR", "runtime"}, {"XDG_CACHE_HOME", "cache"},
                       {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},  {"XDG_STATE_HOME", "state"}};
        for (const auto& f : folders) {
            const std::string path = base_ + "/" + f.folder;
            // The runtime folder must be the user's alone, as a login's is.
            if (mkdir(path.c_str(), 0700) != 0) {
                why = "can't make " + path + ": " + std::strerror(errno);
                return false;
            }
            setenv(f.variable, path.c_str(), 1);
        }
        return true;
    }
    ~PrivateUserFolders() {
        if (base_.empty() || getpid() != owner_) return;
        std::error_code ec;
        std::filesystem::remove_all(base_, ec);
    }

private:
    std::string base_;
    pid_t owner_ = 0;
};

// A filter that names exactly one test, as ctest gives it.
bool NamesOneTest(const std::string& filter) {
    return !filter.empty() && filter.find_first_of("*?:-") == std::string::npos;
}

bool IsDisabled(const std::string& name) {
    return name.rfind("DISABLED_", 0) == 0 || name.find(".DISABLED_") != std::string::npos ||
           name.find("/DISABLED_") != std::string::npos;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    return text;
}

// Runs f in a forked child whose stdout and stderr go to memory (not to a
// pipe: a process the test starts may hold it open after the test ends).
// Returns the child's wait status, or -1 when no child could be made.
template <typename F>
int InChild(F f, std::string& output) {
    const int fd = memfd_create("test-output", 0);
    if (fd < 0) return -1;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(fd);
        return -1;
    }
    if (child == 0) {
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
        setenv(kChildVariable, "1", 1);
        // exit, not _exit: the child's static objects end as a process's do.
        std::exit(f());
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    output = ReadAll(fd);
    close(fd);
    return status;
}

// The full names of the tests the flags select, as --gtest_list_tests gives them.
bool ListTests(std::vector<std::string>& names) {
    std::string listing;
    const int status = InChild([] {
        GTEST_FLAG_SET(list_tests, true);
        return RUN_ALL_TESTS();
    }, listing);
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fputs(listing.c_str(), stderr);
        return false;
    }
    std::istringstream lines(listing);
    std::string line, suite;
    while (std::getline(lines, line)) {
        if (auto comment = line.find("  #"); comment != std::string::npos) line.erase(comment);
        if (line.empty()) continue;
        if (line[0] != ' ') {
            suite = line;   // "Suite." before its tests
            continue;
        }
        const std::string name = suite + line.substr(line.find_first_not_of(' '));
        if (GTEST_FLAG_GET(also_run_disabled_tests) || !IsDisabled(name)) names.push_back(name);
    }
    return true;
}

Outcome RunOne(const std::string& name) {
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    const int status = InChild([&name] {
        GTEST_FLAG_SET(filter, name);
        GTEST_FLAG_SET(repeat, 1);
        GTEST_FLAG_SET(output, "");
        return RUN_ALL_TESTS();
    }, outcome.output);
    outcome.ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                          .count());
    if (status < 0) {
        outcome.reason = std::string("no child process: ") + std::strerror(errno);
    } else if (WIFSIGNALED(status)) {
        outcome.reason = std::string("killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                         strsignal(WTERMSIG(status)) + ")";
    } else if (WEXITSTATUS(status) != 0) {
        outcome.reason = "exit status " + std::to_string(WEXITSTATUS(status));
    } else {
        outcome.kind = outcome.output.find("[  SKIPPED ] ") != std::string::npos ? Outcome::Skipped : Outcome::Passed;
    }
    return outcome;
}

// The child's output, cut where its own run of the one test puts its RUN
// line and its result line: what the test itself wrote lies between them.
struct Pieces {
    std::string own;        // between the RUN line and the result line (to the end without one)
    std::string after;      // after the result line: the summary, and what came at exit
    bool failedItself = false;   // the result line says FAILED
};

Pieces Cut(const std::string& output) {
    Pieces p;
    size_t from = output.find("[ RUN      ]");
    if (from == std::string::npos) {
        p.own = output;
        return p;
    }
    from = output.find('\n', from);
    from = from == std::string::npos ? output.size() : from + 1;
    size_t to = output.size();
    for (const char* result : {"[       OK ]", "[  SKIPPED ]", "[  FAILED  ]"})
        if (size_t at = output.find(result, from); at != std::string::npos && at < to) to = at;
    p.own = output.substr(from, to - from);
    p.failedItself = output.compare(to, 12, "[  FAILED  ]") == 0;
    if (size_t end = output.find('\n', to); end != std::string::npos) p.after = output.substr(end + 1);
    return p;
}

void PrintList(const char* label, const std::vector<std::string>& names) {
    if (names.empty()) return;
    std::printf("%s %zu test%s, listed below:\n", label, names.size(), names.size() == 1 ? "" : "s");
    for (const std::string& n : names) std::printf("%s %s\n", label, n.c_str());
}

int RunEachInItsOwnProcess(const std::vector<std::string>& names) {
    if (!GTEST_FLAG_GET(output).empty())
        std::printf("Note: --gtest_output is not written when each test runs in a process of its own.\n");
    std::vector<std::string> failed, skipped;
    size_t passed = 0, ran = 0;
    const auto start = std::chrono::steady_clock::now();
    const int repeat = GTEST_FLAG_GET(repeat);
    for (int round = 0; repeat < 0 || round < repeat; ++round) {
        for (const std::string& name : names) {
            std::printf("[ RUN      ] %s\n", name.c_str());
            std::fflush(stdout);
            const Outcome o = RunOne(name);
            ++ran;
            const Pieces pieces = Cut(o.output);
            std::fputs(pieces.own.c_str(), stdout);
            if (o.kind == Outcome::Failed) {
                // A test that passed but whose process then failed (a
                // sanitizer's report at exit) shows what came after.
                if (!pieces.failedItself) std::fputs(pieces.after.c_str(), stdout);
                std::printf("[  FAILED  ] %s (%s, %ld ms)\n", name.c_str(), o.reason.c_str(), o.ms);
                failed.push_back(name);
                if (GTEST_FLAG_GET(fail_fast)) break;
                continue;
            }
            std::printf("%s %s (%ld ms)\n", o.kind == Outcome::Passed ? "[       OK ]" : "[  SKIPPED ]", name.c_str(),
                        o.ms);
            if (o.kind == Outcome::Passed) ++passed;
            else skipped.push_back(name);
        }
        if (!failed.empty() && GTEST_FLAG_GET(fail_fast)) break;
    }
    const long total =
        long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    std::printf("[==========] %zu test%s ran, each in a process of its own. (%ld ms total)\n", ran,
                ran == 1 ? "" : "s", total);
    std::printf("[  PASSED  ] %zu test%s.\n", passed, passed == 1 ? "" : "s");
    PrintList("[  SKIPPED ]", skipped);
    PrintList("[  FAILED  ]", failed);
    return failed.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // A child of a whole run uses its parent's folders.
    PrivateUserFolders folders;
    if (std::string why; !std::getenv(kChildVariable) && !folders.Make(why)) {
        std::fprintf(stderr, "No folders of the tests' own for HOME and XDG_RUNTIME_DIR: %s\n", why.c_str());
        return 1;
    }
    if (std::getenv(kChildVariable) || GTEST_FLAG_GET(list_tests) || NamesOneTest(GTEST_FLAG_GET(filter)))
        return RUN_ALL_TESTS();
    std::vector<std::string> names;
    if (!ListTests(names)) return 1;
    if (names.size() <= 1) return RUN_ALL_TESTS();
    return RunEachInItsOwnProcess(names);
}
