// The saver starting real modules: the sample module's picture and its end
// of the saver, modules that exit, crash, hang or talk nonsense (the screen
// stays covered and locked until a correct wake), and a file that is no
// module at all.
#include <ostream>
#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "module_processes.h"
#include "platform/src/module/modules.h"
#include "program/program_test.h"
#include "platform/src/user/layout.h"

using namespace progtest;
using plat::Session;

namespace {

const char kLocked[] = "[Screen Saver.Tessaly]\nPWProtected=1\nDemoPath=%s\n[ScreenSaver]\nPassword=kiC\n";

std::string LockedIni(const std::string& demoPath) {
    char text[512];
    std::snprintf(text, sizeof text, kLocked, demoPath.c_str());
    return text;
}

std::string SampleFolder() { return std::filesystem::path(TESSALY_SAMPLE_MODULE).parent_path().string(); }

// The processes whose parent is this one (zombies included).
std::vector<pid_t> Children() {
    return modtest::Processes([](pid_t pid) { return modtest::StatOf(pid).parent == getpid(); });
}

// Options of a saver run with its own Windows directory, holding the
// settings given, and drive C: at root.
struct SaverRun {
    std::string windowsDir = MakeTempDir();
    plat::SessionOptions options;
    SaverRun(const std::string& root, const std::string& ini) {
        options = Options("/s");
        options.windowsDir = windowsDir;
        options.root = root;
        std::ofstream(windowsDir + "/control.ini", std::ios::binary) << ini;
    }
    ~SaverRun() { std::filesystem::remove_all(windowsDir); }
};

bool Covered(Session& s) {
    bool covered = false;
    s.Call([&] { covered = SaverWindow && IsWindow(SaverWindow) && IsWindowVisible(SaverWindow); });
    return covered && !s.Exited();
}

// A wake the user gives up at the password prompt: the saver runs on.
void CancelledWake(Session& s) {
    s.Move(300, 300);
    s.Key('A');
    s.Key(VK_ESCAPE);
}

// A wake with the right password.
void CorrectWake(Session& s) {
    s.Move(300, 300);
    s.Key('A');
    s.Type("abc");
    s.Key(VK_RETURN);
}

}  // namespace

TEST(SampleModule, DrawsIntoTheWindowAndEndsTheSaverAfterAWake) {
    {
        SaverRun run(SampleFolder(), "");    // drive C: holds \ssquil.ssv: an empty DemoPath finds it
        Session s(SaverImage(), run.options);
        s.Start();
        s.Wait(200);
        plat::Surface first = s.Screen();
        s.Wait(500);
        plat::Surface second = s.Screen();
        EXPECT_FALSE(LitBox(first).empty());
        EXPECT_NE(first.pixels, second.pixels);
        EXPECT_TRUE(Covered(s));
        EXPECT_EQ(Children().size(), 1u);

        s.Move(100, 100);
        s.Move(120, 120);
        ASSERT_TRUE(s.RunUntilExit(5000));
        EXPECT_EQ(s.ExitCode(), 0);
    }
    EXPECT_TRUE(Children().empty());
}

TEST(SampleModule, NeverDrawsOverThePasswordPrompt) {
    SaverRun run(SampleFolder(), LockedIni(""));
    Session s(SaverImage(), run.options);
    s.Start();
    s.Wait(100);
    s.Move(300, 300);
    s.Key('A');
    HWND prompt = s.ActiveWindow();
    ASSERT_NE(prompt, SaverWindow);
    plat::Rect r, edit;
    ASSERT_TRUE(plat::user::WindowScreenRects(prompt, &r, nullptr));
    // The password edit may show a caret of its own: only the rest is compared.
    ASSERT_TRUE(plat::user::WindowScreenRects(s.FocusWindow(), &edit, nullptr));
    auto crop = [&] {
        std::vector<uint32_t> out;
        for (int y = r.top; y < r.bottom; y++)
            for (int x = r.left; x < r.right; x++)
                if (!edit.contains(x, y)) out.push_back(s.Screen().at(x, y));
        return out;
    };
    std::vector<uint32_t> before = crop();
    plat::Surface screenBefore = s.Screen();
    s.Wait(500);
    EXPECT_EQ(crop(), before);                           // the prompt is left alone
    EXPECT_NE(s.Screen().pixels, screenBefore.pixels);   // while the tiles go on around it
}

// Each test module lies in a folder of its name on the modules' drive C:.
class MisbehavingModule : public ::testing::TestWithParam<const char*> {};

TEST_P(MisbehavingModule, LeavesTheScreenCoveredAndLockedUntilACorrectWake) {
    {
        SaverRun run(TESSALY_TEST_MODULES, LockedIni(std::string("\\") + GetParam()));
        Session s(SaverImage(), run.options);
        s.Start();
        s.Wait(1000);
        EXPECT_TRUE(Covered(s));

        CancelledWake(s);
        s.Wait(1000);
        EXPECT_TRUE(Covered(s)) << "a refused wake uncovered the screen";

        CorrectWake(s);
        ASSERT_TRUE(s.RunUntilExit(5000));
        EXPECT_EQ(s.ExitCode(), 0);
        // The hung module was ended when the saver found it did not answer.
        EXPECT_TRUE(Children().empty());
    }
    EXPECT_TRUE(Children().empty());
}

// echo never ends the saver; the posters post WM_QUIT, WM_DESTROY, WM_CLOSE,
// WM_SYSCOMMAND SC_CLOSE or the end command while the window shows; flood
// asks for things without pause, paint_flood repaints the whole window
// without pause, deaf never reads its answers.
INSTANTIATE_TEST_SUITE_P(Table, MisbehavingModule,
                         ::testing::Values("exit_at_once", "crash", "hang", "garbage", "echo", "post_quit",
                                           "post_destroy", "post_close", "post_sys_close", "post_end_early",
                                           "flood", "paint_flood", "deaf"),
                         [](const auto& info) { return std::string(info.param); });

// A module whose grandchild has left its session and process group: the
// locked saver stays covered until the right password, ends with 0, and
// neither process is left, whether the module has a PID namespace of its
// own or only its process group and subreaper.  (Without a namespace, a
// module that returns by itself hands its orphans to the system before
// the saver can end them: that case needs the namespace.)
struct Escape {
    const char* name;
    const char* module;
    bool namespaces;
};
// Its name in the test listing, instead of its bytes.
void PrintTo(const Escape& c, std::ostream* os) { *os << c.name; }
class EscapingModule : public ::testing::TestWithParam<Escape> {};

TEST_P(EscapingModule, NothingItStartedOutlivesTheSaver) {
    const Escape& c = GetParam();
    modtest::PrivateRoot root(std::string(TESSALY_TEST_MODULES) + "/" + c.module + "/ssquil.ssv");
    plat::module::AllowModuleNamespaces(c.namespaces);
    {
        SaverRun run(root.dir, LockedIni(""));
        Session s(SaverImage(), run.options);
        s.Start();
        s.Wait(100);
        ASSERT_TRUE(modtest::Eventually([&] { return modtest::Running(root.module).size() == 2; }));
        std::vector<pid_t> both = modtest::Running(root.module);
        EXPECT_NE(modtest::SessionOf(both[0]), modtest::SessionOf(both[1]));
        EXPECT_EQ(modtest::FirstOfItsNamespace(both[0]) || modtest::FirstOfItsNamespace(both[1]), c.namespaces);

        CancelledWake(s);
        s.Wait(500);
        EXPECT_TRUE(Covered(s));
        CorrectWake(s);
        ASSERT_TRUE(s.RunUntilExit(5000));
        EXPECT_EQ(s.ExitCode(), 0);
        // Gone with the program's task already, before the session ends.
        EXPECT_TRUE(modtest::Eventually([&] { return modtest::Running(root.module).empty(); }, 100));
    }
    plat::module::AllowModuleNamespaces(true);
    EXPECT_TRUE(modtest::Eventually([&] { return modtest::Running(root.module).empty(); }, 100));
    EXPECT_TRUE(Children().empty());
    modtest::KillLeftovers(root.module);
}

INSTANTIATE_TEST_SUITE_P(Table, EscapingModule,
                         ::testing::Values(Escape{"LingeringInItsNamespace", "forker", true},
                                           Escape{"ReturningInItsNamespace", "forker_returns", true},
                                           Escape{"LingeringAsSubreaper", "forker", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MisbehavingModule, GarbageOnTheChannelCutsTheModuleOffWhileTheSaverRunsOn) {
    SaverRun run(TESSALY_TEST_MODULES, LockedIni("\\garbage"));
    Session s(SaverImage(), run.options);
    s.Start();
    s.Wait(500);
    EXPECT_TRUE(Children().empty()) << "the module still runs";
    EXPECT_TRUE(Covered(s));
    EXPECT_FALSE(s.Exited());
}

TEST(LoadModule, AFileThatIsNoModuleShowsErrorEleven) {
    std::string root = MakeTempDir();
    std::ofstream(root + "/ssquil.ssv") << "just some text\n";
    SaverRun run(root, "");
    Session s(SaverImage(), run.options);
    s.Start();
    s.Wait(100);
    const std::string message = "Unable to Load Screen Saver.\nUnkown Error: 11.";
    // The lit pixels are exactly the message as one TextOut draws it.
    std::vector<uint32_t> drawn;
    plat::Rect textBox;
    s.Call([&] {
        HDC wdc = GetDC(SaverWindow);
        TEXTMETRIC tm;
        GetTextMetrics(wdc, &tm);
        INT w = (INT)LOWORD(GetTextExtent(wdc, message.c_str(), (INT)message.size()));
        HDC mem = CreateCompatibleDC(wdc);
        HBITMAP bm = CreateCompatibleBitmap(wdc, w, tm.tmHeight);
        HGDIOBJ old = SelectObject(mem, bm);
        SetTextColor(mem, RGB(255, 255, 255));
        SetBkColor(mem, RGB(0, 0, 0));
        TextOut(mem, 0, 0, message.c_str(), (INT)message.size());
        plat::Surface ref(w, tm.tmHeight);
        for (int y = 0; y < ref.height; y++)
            for (int x = 0; x < ref.width; x++) ref.row(y)[x] = GetPixel(mem, (INT)x, (INT)y) ? 1 : 0;
        textBox = LitBox(ref);
        for (int y = textBox.top; y < textBox.bottom; y++)
            for (int x = textBox.left; x < textBox.right; x++) drawn.push_back(ref.at(x, y));
        SelectObject(mem, old);
        DeleteObject(bm);
        DeleteDC(mem);
        ReleaseDC(SaverWindow, wdc);
    });
    plat::Rect lit = LitBox(s.Screen());
    ASSERT_EQ(lit.width(), textBox.width());
    ASSERT_EQ(lit.height(), textBox.height());
    std::vector<uint32_t> shown;
    for (int y = lit.top; y < lit.bottom; y++)
        for (int x = lit.left; x < lit.right; x++) shown.push_back(s.Screen().at(x, y) ? 1 : 0);
    EXPECT_EQ(shown, drawn);
    std::filesystem::remove_all(root);
}

TEST(LoadModule, TheModuleGetsItsCommandLineShowCommandAndTheWindow) {
    SaverRun run(TESSALY_TEST_MODULES, "[Screen Saver.Tessaly]\nDemoPath=\\echo\n");
    Session s(SaverImage(), run.options);
    s.Start();
    s.Wait(100);
    EXPECT_EQ(s.Screen().at(0, 0), 0x01FFFFu);    // SW_SHOWNORMAL, " %d" of the window, visible
    EXPECT_EQ(s.Screen().at(1, 0), 0xFFFFFFu);    // the window covers the screen
    EXPECT_EQ(s.Screen().at(2, 0), 0xFFFFFFu);    // a window of the module's own is not the saver's
    EXPECT_EQ(s.Screen().at(639, 479), 0x010203u);

    // A module that lives and answers is left to end the saver itself: the
    // woken saver only hides, for the two seconds the module has to post
    // the end command.  Then it is ended and the saver ends itself.
    s.Move(100, 100);
    s.Move(120, 120);
    EXPECT_FALSE(s.RunUntilExit(1900));
    EXPECT_FALSE(Visible(s, SaverWindow));
    EXPECT_EQ(Children().size(), 1u);
    ASSERT_TRUE(s.RunUntilExit(200));
    EXPECT_EQ(s.ExitCode(), 0);
    EXPECT_TRUE(Children().empty());
}

TEST(RealClock, AModulePacedByTheClockFollowsTheSaversRealClock) {
    SaverRun run(TESSALY_TEST_MODULES, "[Screen Saver.Tessaly]\nDemoPath=\\poller\n");
    run.options.realClock = true;
    Session s(SaverImage(), run.options);
    auto started = std::chrono::steady_clock::now();
    s.Start();
    s.Wait(1000);
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    uint32_t pixel = s.Screen().at(0, 0);
    ASSERT_EQ(pixel & 0xFF, 1u) << "the module drew nothing";
    int frames = int(pixel >> 16) | int((pixel >> 8) & 0xFF) << 8;
    EXPECT_GT(frames, 0);
    // A frame takes 16 ms of real time at least, however fast the host is.
    EXPECT_LE(frames, int(elapsed.count()) / 16 + 1);

    // It still answers its saver: woken, the saver waits for the module to end it.
    s.Move(100, 100);
    s.Move(120, 120);
    ASSERT_TRUE(s.RunUntilExit(3000));
    EXPECT_EQ(s.ExitCode(), 0);
}

// Where a part of the module's confinement can't be had (here its
// namespaces, which a test may refuse it), the saver says which on stderr,
// once however many modules it starts, and the module is still held by
// the rest (no new privileges, its system-call filter), as /proc shows.
TEST(ConfinedModule, APartTheSystemLacksIsSaidOnceAndTheRestHold) {
    modtest::PrivateRoot root(std::string(TESSALY_TEST_MODULES) + "/echo/ssquil.ssv");
    plat::module::AllowModuleNamespaces(false);
    ::testing::internal::CaptureStderr();
    for (int run = 0; run < 2; ++run) {
        SaverRun saver(root.dir, LockedIni(""));
        Session s(SaverImage(), saver.options);
        s.Start();
        s.Wait(200);
        ASSERT_EQ(modtest::Running(root.module).size(), 1u);
        const pid_t module = modtest::Running(root.module)[0];
        const std::string status = ReadFile("/proc/" + std::to_string(module) + "/status");
        EXPECT_NE(status.find("NoNewPrivs:\t1"), std::string::npos) << status;
        EXPECT_NE(status.find("Seccomp:\t2"), std::string::npos) << status;
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    plat::module::AllowModuleNamespaces(true);
    EXPECT_NE(said.find("a PID namespace of its own, a network namespace of its own"), std::string::npos) << said;
    size_t lines = 0;
    for (size_t at = said.find("the demo module runs without"); at != std::string::npos;
         at = said.find("the demo module runs without", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << said;
    EXPECT_TRUE(modtest::Eventually([&] { return modtest::Running(root.module).empty(); }));
    modtest::KillLeftovers(root.module);
}
