// Every injectable platform call fails at each of its uses in turn, in a
// scripted run of each mode; every run ends as it should, nothing crashes,
// and control.ini holds, key by key, either what it held or what a clean
// run writes.
#include <ostream>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "isolated_run.h"

namespace {

using namespace reliability;
using plat::Button;
using plat::kernel::Fault;

constexpr const char* kPassword = "Secret";
constexpr const char* kNewPassword = "Tessaly9";
constexpr int kWakeTries = 3;
constexpr int kEscapes = 6;

// The settings every run starts from: other savers' sections around ours,
// which no run may touch.
std::string SaverIni() {
    return "; shared by every saver\r\n[Other Saver]\r\nSpeed=3\r\n\r\n"
           "[Screen Saver.Tessaly]\r\nPWProtected=1\r\nDemoPath=C:\\nowhere\r\n\r\n"
           "[ScreenSaver]\r\nPassword=" + Scrambled(kPassword) + "\r\n[Last]\r\nKey=value\r\n";
}

std::string OptionsIni() {
    return "; shared by every saver\r\n[Other Saver]\r\nSpeed=3\r\n\r\n"
           "[Screen Saver.Tessaly]\r\nPWProtected=0\r\nDemoPath=C:\\demo\r\n[Last]\r\nKey=value\r\n";
}

bool SaverShown(plat::Session& s) {
    if (s.Exited()) return false;
    bool shown = false;
    s.Call([&] { shown = SaverWindow && IsWindowVisible(SaverWindow); });
    return shown;
}

// Saver mode: wake, a wrong password (the notice), then the right one.
// Whatever a failure leaves open (a prompt, a notice) is cancelled, and
// the next wake event tries again.  Only the Enter after the right
// password may end the saver.
void DriveSaver(plat::Session& s, std::string& problems) {
    auto step = [&](const char* what, const std::function<void()>& act) {
        const bool shown = SaverShown(s);
        act();
        if (shown && !SaverShown(s)) problems += std::string(what) + " ended the protected saver\n";
    };
    step("a wake key", [&] { s.Key('A'); });
    step("a wrong password", [&] { s.Type("wrong"); s.Key(VK_RETURN); });
    step("Enter on the notice", [&] { s.Key(VK_RETURN); });
    for (int attempt = 0; attempt < kWakeTries * 2 && !s.Exited(); ++attempt) {
        if (s.ActiveWindow() != SaverWindow) {
            step("Escape", [&] { s.Key(VK_ESCAPE); });
            continue;
        }
        step("a wake key", [&] { s.Key('A'); });
        step("the typed password", [&] { s.Type(kPassword); });
        s.Key(VK_RETURN);
        s.RunUntilExit(1000);
    }
    s.RunUntilExit(5000);
}

void ClickControl(plat::Session& s, int id) {
    if (s.At(id)) s.Click(Button::Left);
}

// Configure mode: turn protection on, set a new password, OK.
void DriveOptions(plat::Session& s, std::string&) {
    ClickControl(s, ID_ABOUT);   // the About box, and back
    s.Key(VK_RETURN);
    ClickControl(s, ID_PROTECTED);
    ClickControl(s, ID_SET_PASSWORD);
    s.Key(VK_F1);           // help, which the dialog's end closes
    s.Type(kNewPassword);
    s.Key(VK_TAB);
    s.Type(kNewPassword);
    s.Key(VK_RETURN);
    ClickControl(s, IDOK);
    for (int i = 0; i < kEscapes && !s.Exited(); ++i) {
        s.RunUntilExit(1000);
        if (!s.Exited()) s.Key(VK_ESCAPE);
    }
    s.RunUntilExit(5000);
}

struct Mode {
    const char* name;
    const char* commandLine;
    std::string (*ini)();
    void (*drive)(plat::Session&, std::string&);
    int (*exitCode)(Fault fault, int use);   // the code a run with that failure ends with
    bool writes;
};
// Its name in the test listing, instead of its bytes.
void PrintTo(const Mode& c, std::ostream* os) { *os << c.name; }

int SaverExit(Fault, int) { return 0; }
// The hook's procedure instance is the first made, the options dialog's the
// second: without that one there is no dialog and the code is 0.
int OptionsExit(Fault fault, int use) { return fault == Fault::MakeProcInstance && use == 2 ? 0 : 1; }

const Mode kModes[] = {
    {"Saver", "/s", &SaverIni, &DriveSaver, &SaverExit, false},
    {"Options", "/c", &OptionsIni, &DriveOptions, &OptionsExit, true},
};

std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.insert(line);
    return out;
}

class FaultSweep : public ::testing::TestWithParam<Mode> {};

TEST_P(FaultSweep, EveryFailureOfEveryUseEndsCleanly) {
    const Mode& mode = GetParam();
    const std::string before = mode.ini();

    // The help file the installation ships, so that F1 in the options run opens help.
    const std::string help = ReadFile(TESSALY_SOURCE_DIR "/dist/control.hlp");
    const std::string cleanDir = MakeTempDir();
    WriteFile(cleanDir + "/control.ini", before);
    WriteFile(cleanDir + "/control.hlp", help);
    const Report clean = RunIsolated(mode.commandLine, cleanDir, Arming{}, mode.drive);
    ASSERT_TRUE(clean.finished) << "signal " << clean.signal;
    ASSERT_TRUE(clean.exited);
    ASSERT_EQ(clean.problems, "");
    ASSERT_EQ(clean.exitCode, mode.exitCode(Fault::Count, 0));
    EXPECT_EQ(clean.liveObjects, 0);
    const std::string cleanAfter = ReadFile(cleanDir + "/control.ini");
    // Saver mode writes nothing; the options run stores protection and the new password.
    if (mode.writes) {
        EXPECT_NE(cleanAfter.find("PWProtected=1"), std::string::npos) << cleanAfter;
        EXPECT_NE(cleanAfter.find("Password=" + Scrambled(kNewPassword)), std::string::npos) << cleanAfter;
    } else {
        EXPECT_EQ(cleanAfter, before);
    }
    std::filesystem::remove_all(cleanDir);
    // Every line of a file that some writes reached is a line of the file
    // before or of the file a clean run leaves.
    std::set<std::string> allowed = Lines(before);
    for (const std::string& l : Lines(cleanAfter)) allowed.insert(l);

    std::printf("%s, uses in a clean run:", mode.name);
    for (int f = 0; f < kFaultKinds; ++f) std::printf(" %s %d", plat::kernel::FaultName(Fault(f)), clean.uses[f]);
    std::printf("\n");
    int injected = 0;
    for (int f = 0; f < kFaultKinds; ++f) {
        for (int use = 1; use <= clean.uses[f]; ++use) {
            const Fault fault = Fault(f);
            const std::string where = std::string(plat::kernel::FaultName(fault)) + " use " + std::to_string(use);
            // A write can also fail once part of the new file is on disk.
            for (int code : fault == Fault::ProfileWrite ? std::vector<int>{0, 7} : std::vector<int>{0}) {
                const std::string dir = MakeTempDir();
                WriteFile(dir + "/control.ini", before);
                WriteFile(dir + "/control.hlp", help);
                const Report r = RunIsolated(mode.commandLine, dir, Arming{true, fault, use, code}, mode.drive);
                const std::string after = ReadFile(dir + "/control.ini");
                std::filesystem::remove_all(dir);
                ++injected;
                EXPECT_TRUE(r.finished) << where << ": the run crashed or hung (signal " << r.signal << ")";
                if (!r.finished) continue;
                EXPECT_EQ(r.problems, "") << where;
                EXPECT_TRUE(r.exited) << where << ": the program did not end";
                EXPECT_EQ(r.exitCode, mode.exitCode(fault, use)) << where;
                EXPECT_EQ(r.liveObjects, clean.liveObjects) << where << ": drawing objects left behind";
                for (const std::string& l : Lines(after))
                    EXPECT_TRUE(allowed.count(l)) << where << ": control.ini holds the line '" << l << "'";
                if (after != before && after != cleanAfter) {
                    // A mix of old and new keys is fine; a key missing from both is not.
                    for (const std::string& l : Lines(before)) {
                        if (!Lines(cleanAfter).count(l) && l.find('=') == std::string::npos) {
                            EXPECT_TRUE(Lines(after).count(l)) << where << ": lost the line '" << l << "'";
                        }
                    }
                }
            }
        }
    }
    std::printf("%s: %d faults injected\n", mode.name, injected);
    EXPECT_GT(injected, 10);
}

INSTANTIATE_TEST_SUITE_P(Modes, FaultSweep, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
