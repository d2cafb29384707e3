// wayland_session.cpp - headless sway, grim, wtype and swaymsg for the
// end-to-end tests.
#include "wayland_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace e2e {
namespace {

// Limits each wait on its own. Start-up goes through several waits in turn, so a slow start can
// last a multiple of this.
constexpr int kStartMs = 15000;
constexpr uid_t kNobody = 65534;   // sway refuses to run as root
constexpr const char* kPath = "PATH=/usr/local/bin:/usr/bin:/bin";

// Where scripts/wayland-chroot keeps the trixie root.
fs::path TrixieRoot() {
    // A variable that is set but empty counts as unset.
    const char* set = std::getenv("TESSALY_TRIXIE_ROOT");
    return set && *set ? fs::path(set) : fs::path("/var/cache/tessaly/trixie-sway");
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

long MagentaPixels(const plat::Surface& s) {
    long n = 0;
    // The comparison is exact, so it relies on pixels whose top byte is zero, as ParsePpm makes
    // them.
    for (uint32_t p : s.pixels) n += p == kMagenta;
    return n;
}

plat::Surface ParsePpm(const std::string& d) {
    std::istringstream in(d);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // Takes the single byte that ends the header. Formatted reads skip whitespace, and a pixel
    // byte may well look like whitespace, so from here on the data is addressed by offset.
    in.get();
    if (magic != "P6" || w <= 0 || h <= 0 || max != 255) return {};
    const size_t at = size_t(in.tellg());
    // The header's promise is checked against the data before any pixel is read. "P6\n2 1\n255\n"
    // is 11 bytes, so a 2x1 picture needs at least 17; bytes beyond that are ignored.
    if (d.size() < at + size_t(w) * h * 3) return {};
    plat::Surface s{w, h};
    const auto* p = reinterpret_cast<const uint8_t*>(d.data() + at);
    // Packs red, green and blue as 0xRRGGBB: the bytes FF 00 FF become 0xFF00FF, which is
    // kMagenta.
    for (size_t i = 0; i < s.pixels.size(); ++i, p += 3) s.pixels[i] = (uint32_t(p[0]) << 16) | (p[1] << 8) | p[2];
    return s;
}

fs::path WaylandSession::ProgramFolders(const std::string& name) const {
    const fs::path dir = dir_ / name;
    for (const char* sub : {"windows", "c", "runtime", "home"}) fs::create_directories(dir / sub);
    chmod((dir / "runtime").c_str(), 0700);
    // Comes last, so that the folders just made change hands too. Files that root writes into them
    // later need another GiveToUser.
    GiveToUser(dir);
    return dir;
}

void WaylandSession::GiveToUser(const fs::path& folder) const {
    if (getuid() != 0) return;
    (void)!chown(folder.c_str(), user_, user_);
    // The iterator yields what is inside the folder but not the folder itself, hence the separate
    // chown before it.
    for (const auto& e : fs::recursive_directory_iterator(folder)) (void)!chown(e.path().c_str(), user_, user_);
}

// Each failed check sets why_ and returns with ok_ still false. The checks come before anything is
// created, so a skipped test leaves no folder behind; once dir_ is set, the destructor clears up
// even after a failed start.
WaylandSession::WaylandSession(Sway which, const std::string& extraConfig) : which_(which) {
    // These three run outside the chroot for both compositors and reach sway through its sockets,
    // so they are needed here even when sway comes from the trixie root.
    for (const char* tool : {"grim", "wtype", "swaymsg"})
        if (!OnPath(tool)) { why_ = std::string(tool) + " is not installed (Debian packages sway, grim, wtype)"; return; }
    if (which == Sway::Host) {
        for (const char* tool : {"sway", "swaybg", "foot"})
            if (!OnPath(tool)) { why_ = std::string(tool) + " is not installed (Debian packages sway, swaybg, foot)"; return; }
    } else {
        root_ = TrixieRoot();
        if (getuid() != 0) { why_ = "the trixie compositor runs in a chroot, which needs root"; return; }
        if (access((root_ / "usr/bin/sway").c_str(), X_OK) != 0) {
            why_ = "no trixie root at " + root_.string() + " (scripts/wayland-chroot makes it, as root, from Debian's mirror)";
            return;
        }
        if (!OnPath("unshare")) { why_ = "unshare is not installed (Debian package util-linux)"; return; }
    }
    char tmpl[] = "/tmp/tessaly-sway-XXXXXX";
    if (!mkdtemp(tmpl)) { why_ = "no temporary folder"; return; }
    dir_ = tmpl;
    runtime_ = dir_ / "runtime";
    fs::create_directories(runtime_);
    // Must be set before StartCompositor, which uses it to hand over the folder and to build the
    // command that drops root.
    user_ = getuid() == 0 ? kNobody : getuid();
    ok_ = StartCompositor(extraConfig);
}

WaylandSession::~WaylandSession() {
    // The compositor goes first, since its sockets and log are in the folder removed next.
    sway_.Kill();
    if (!dir_.empty() && !keep_) fs::remove_all(dir_);
}

std::vector<std::string> WaylandSession::AsUser() const {
    if (getuid() != 0) return {};
    const std::string id = std::to_string(user_);
    // The parent-death signal is kept across the change of user, so that a
    // test killed by its time limit leaves nothing running.
    return {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--pdeathsig", "keep"};
}

bool WaylandSession::StartCompositor(const std::string& extraConfig) {
    const bool chrooted = which_ == Sway::Trixie;
    // Inside the root the runtime folder is its /tmp.
    const fs::path seen = chrooted ? fs::path("/tmp") : runtime_;
    // Sway applies an output's settings when that output appears, so HEADLESS-2 and HEADLESS-3 can
    // be described before they exist. Each starts where the one before ends: 640 + 800 = 1440.
    // extraConfig comes last, so it can override the lines above it.
    WriteText(runtime_ / "config",
              "output HEADLESS-1 resolution 640x480 position 0 0\n"
              "output HEADLESS-2 resolution 800x600 position 640 0\n"
              "output HEADLESS-3 resolution 640x480 position 1440 0\n"
              "output * bg #FF00FF solid_color\n"
              "xwayland disable\n"
              "default_border none\n"
              "default_floating_border none\n"
              "focus_follows_mouse no\n" +
                  extraConfig + "\n");
    // A terminal magenta all over: background, text and cursor.
    WriteText(runtime_ / "foot.ini",
              "[colors]\nbackground=ff00ff\nforeground=ff00ff\n[cursor]\ncolor=ff00ff ff00ff\n");
    // Sway runs this command, so the path is the one seen from inside its root. The long sleep
    // keeps the window open without a shell prompt.
    footCommand_ = "foot --config=" + (seen / "foot.ini").string() + " sleep 1000000";
    if (getuid() == 0) {
        // The compositor's runtime folder must be its own; we, as root, may still use it.
        GiveToUser(dir_);
    }
    chmod(runtime_.c_str(), 0700);

    // env -i drops the caller's environment, so the display variables of a desktop the tests are
    // run from can't reach this sway. The WLR_ settings make it do without a screen, a GPU or
    // input devices.
    const std::vector<std::string> env{"env", "-i", kPath, "LANG=C.UTF-8", "XDG_RUNTIME_DIR=" + seen.string(), "HOME=" + seen.string(),
                                       "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                                       "sway", "-c", (seen / "config").string()};
    std::vector<std::string> argv;
    if (chrooted) {
        // The bind mounts live in a mount namespace of the compositor's own,
        // and go when it ends: nothing of them shows on this machine.
        std::string inner = "mount --rbind /dev \"$1/dev\" && mount --bind /proc \"$1/proc\" && "
                            "mount --bind \"$2\" \"$1/tmp\" && exec chroot \"$1\"";
        // Pasted in unquoted, which works because AsUser returns only plain words with no spaces
        // or shell characters.
        for (const auto& word : AsUser()) inner += " " + word;
        // The quotes keep each setting one word for the shell; they hold as long as no word
        // contains a single quote itself.
        for (const auto& word : env) inner += " '" + word + "'";
        // The words after the script become $0, $1 (the root) and $2 (the runtime folder), so the
        // shell never parses the paths as code. Each stage replaces the one before it by exec, so
        // the process started here ends up as sway itself, which compositorPid and Kill depend on.
        argv = {"unshare", "--mount", "--propagation", "private", "sh", "-c", inner, "sh", root_.string(), runtime_.string()};
    } else {
        argv = AsUser();
        argv.insert(argv.end(), env.begin(), env.end());
    }
    if (!Spawn(sway_, argv, {}, (dir_ / "sway.txt").string())) { why_ = "sway could not be started"; return false; }

    bool ended = false;
    WaitFor([&] {
        // A compositor that has died ends the wait at once instead of using up the whole limit;
        // ended tells the two outcomes apart afterwards.
        if (sway_.Wait(0) != -1) return ended = true;
        for (const auto& e : fs::directory_iterator(runtime_)) {
            const std::string name = e.path().filename();
            // The lock file lies beside the socket under the same name plus ".lock", and must not
            // be taken for it.
            if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) socket_ = e.path();
            if (name.rfind("sway-ipc.", 0) == 0) ipc_ = e.path();
        }
        // The socket files can exist before sway answers on them, so a command without effect is
        // sent until one succeeds.
        return !socket_.empty() && !ipc_.empty() && Msg("nop") == 0;
    }, kStartMs);
    const auto fail = [&](const std::string& what) {
        const std::string log = ReadFile(dir_ / "sway.txt");
        // Keeps the last 600 characters: a log of 1000 is cut at 400. The test guards the unsigned
        // subtraction, which would wrap on a shorter log.
        why_ = what + ": " + log.substr(log.size() > 600 ? log.size() - 600 : 0);
        return false;
    };
    if (ended || socket_.empty() || ipc_.empty()) return fail("the headless compositor did not start");
    std::string out;
    Msg("-t get_version", &out);
    std::smatch m;
    if (std::regex_search(out, m, std::regex("\"human_readable\": \"([^\"]*)\""))) version_ = m[1];
    if (AddOutput().empty()) return fail("no second output");
    if (!OpenTerminal()) return fail("the magenta terminal did not open");
    // A mapped window need not have drawn yet, and the new output's background takes time too, so
    // the pictures themselves are checked last.
    if (!WaitFor([&] { return Bare(); }, kStartMs)) return fail("the outputs never showed the magenta desktop");
    return true;
}

int WaylandSession::Msg(const std::string& command, std::string* out) const {
    std::vector<std::string> argv{"swaymsg", "-s", ipc_};
    std::istringstream words(command);
    // A query is split into swaymsg's own options. Any other command stays one argument, so that
    // its quotes and semicolons reach sway untouched.
    if (command.rfind("-t ", 0) == 0) {
        for (std::string w; words >> w;) argv.push_back(w);
        argv.push_back("-r");
    } else {
        argv.push_back(command);
    }
    std::string reply;
    const int status = Run(argv, &reply);
    if (out) *out = reply;
    // A command the compositor ran but refused still ends swaymsg with 2.
    return status;
}

std::vector<Output> WaylandSession::Outputs() const {
    std::string json;
    if (Msg("-t get_outputs", &json) != 0) return {};
    std::vector<Output> outputs;
    const std::regex name("\"name\": \"([^\"]*)\"");
    const std::regex rect("\"rect\": \\{\\s*\"x\": (-?\\d+),\\s*\"y\": (-?\\d+),\\s*\"width\": (\\d+),\\s*\"height\": (\\d+)");
    // Each output's own "name" comes before its "rect".
    std::smatch m;
    std::string rest = json;
    while (std::regex_search(rest, m, name)) {
        // The name is copied before rest is overwritten, because the match points into rest's old
        // text.
        Output o{m[1], {}};
        rest = m.suffix();
        std::smatch r;
        if (std::regex_search(rest, r, rect)) {
            const int x = std::stoi(r[1]), y = std::stoi(r[2]);
            // Width and height become right and bottom edges: 800x600 at 640,0 gives {640, 0,
            // 1440, 600}.
            o.box = {x, y, x + std::stoi(r[3]), y + std::stoi(r[4])};
        }
        outputs.push_back(o);
    }
    return outputs;
}

std::string WaylandSession::AddOutput() {
    const size_t before = Outputs().size();
    if (Msg("create_output") != 0) return "";
    std::string added;
    WaitFor([&] {
        const auto now = Outputs();
        // The command can succeed before the output is listed, so the list must have grown before
        // its last entry is taken as the new one.
        if (now.size() <= before) return false;
        added = now.back().name;
        return true;
    }, kStartMs);
    return added;
}

plat::Surface WaylandSession::Shot(const std::string& output) const {
    std::string ppm;
    // grim says on stderr when an output can't be copied (one switched off):
    // the empty picture says it here.
    if (Run({"sh", "-c", "WAYLAND_DISPLAY=\"$1\" exec grim -o \"$2\" -t ppm - 2>/dev/null", "sh", socket_, output}, &ppm) != 0)
        return {};
    return ParsePpm(ppm);
}

int WaylandSession::Type(const std::vector<std::string>& args) const {
    // wtype works through its arguments in order, so the 400 ms sleep has to precede the keys.
    std::vector<std::string> argv{"env", "WAYLAND_DISPLAY=" + socket_, "wtype", "-s", "400"};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv);
}

std::string WaylandSession::AppIds() const {
    std::string json, ids;
    Msg("-t get_tree", &json);
    const std::regex appId("\"app_id\": \"([^\"]*)\"");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), appId); it != std::sregex_iterator(); ++it)
        ids += (*it)[1].str() + "\n";
    return ids;
}

bool WaylandSession::OpenTerminal() {
    auto count = [&] {
        const std::string ids = AppIds();
        int n = 0;
        for (size_t at = ids.find("foot\n"); at != std::string::npos; at = ids.find("foot\n", at + 1)) ++n;
        return n;
    };
    // Counted beforehand, so that terminals already open don't pass for the new one.
    const int before = count();
    if (Msg("exec " + footCommand_) != 0) return false;
    return WaitFor([&] { return count() > before; }, kStartMs);
}

std::vector<std::pair<std::string, plat::Surface>> WaylandSession::Shots() const {
    std::vector<std::pair<std::string, plat::Surface>> shots;
    for (const auto& o : Outputs()) shots.emplace_back(o.name, Shot(o.name));
    return shots;
}

bool WaylandSession::Covered() const {
    const auto shots = Shots();
    // Without this, a failed output query would pass as covered, since the loop would find nothing
    // to object to.
    if (shots.empty()) return false;
    for (const auto& [name, shot] : shots)
        if (shot.width == 0 || MagentaPixels(shot) > 0) return false;
    return true;
}

bool WaylandSession::StaysCovered(int ms) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Looks at least once, even when ms is 0. These are samples with a pause between them, so a
    // shorter gap in the cover can go unseen.
    do {
        if (!Covered()) return false;
        Pause(50);
    } while (std::chrono::steady_clock::now() < until);
    return true;
}

bool WaylandSession::SaverShown() const {
    const auto shots = Shots();
    if (shots.empty()) return false;
    for (const auto& [name, shot] : shots) {
        long black = 0;
        for (uint32_t p : shot.pixels) black += p == 0;
        // At 640x480 that is 230400 black pixels of 307200, on each output by itself.
        if (shot.width == 0 || MagentaPixels(shot) > 0 || black < long(shot.pixels.size()) * 3 / 4) return false;
    }
    return true;
}

bool WaylandSession::Bare() const {
    const auto shots = Shots();
    if (shots.empty()) return false;
    for (const auto& [name, shot] : shots)
        if (shot.width == 0 || MagentaPixels(shot) < long(shot.pixels.size()) * 99 / 100) return false;
    return true;
}

std::string WaylandSession::Describe(const std::string& name) {
    // Stops the destructor from removing the folder, so the pictures and sway's log outlive the
    // test. The shots are taken anew here and may show a later moment than the check that failed.
    keep_ = true;
    std::string said;
    for (const auto& [output, shot] : Shots()) {
        if (shot.width) SavePng(shot, (dir_ / (name + "-" + output + ".png")).string());
        said += output + ": " + (shot.width ? std::to_string(MagentaPixels(shot)) + " of " +
                                                  std::to_string(shot.pixels.size()) + " pixels magenta"
                                            : std::string("no shot")) + "; ";
    }
    return said + "pictures in " + dir_.string();
}

}  // namespace e2e
