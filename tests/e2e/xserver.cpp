// xserver.cpp - Xvfb, xwd and xdotool for the end-to-end tests.
#include "xserver.h"

#include "shell/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <png.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

// Runs the outside programs of a test and measures what they show. VirtualX starts an X server,
// learns its display number through a pipe and exports it as DISPLAY, so that programs started
// later by Spawn, Run or Xdotool find it. All of them are launched by StartProcess, which forks,
// sets up descriptors and executes. Screenshot captures an xwd dump and decodes it into 0xRRGGBB
// pixels, the form that NonBlackBox, OtherColoured and MainColour judge. WaitFor is the polling
// loop behind the timed waits for a child to end.
extern char** environ;

// SDL starts D-Bus, whose library keeps one block until a shutdown that
// nothing may call while others could still use it: not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return e2e::kLeakSuppressions; }

namespace e2e {
namespace {

constexpr const char* kScreen = "800x600x24";
constexpr int kStartTimeoutMs = 15000;

// The full path of a program, searched on PATH unless it has a slash;
// empty when there is none.
std::string FindProgram(const std::string& tool) {
    if (tool.find('/') != std::string::npos) return access(tool.c_str(), X_OK) == 0 ? tool : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // With "/usr/bin:/bin", 13 characters long, start is 0, then 9, and 14 ends the loop after the
    // last entry.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + tool;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// The environment of this process with some variables set or replaced.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
    // Keyed by name, so a variable in extra replaces the inherited one, and the last of several in
    // extra wins. Entries without an equals sign are dropped.
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const size_t eq = kv.find('=');
        if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv;
    }
    for (const auto& kv : extra) {
        const size_t eq = kv.find('=');
        if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv;
    }
    std::vector<std::string> out;
    for (auto& [k, kv] : vars) out.push_back(kv);
    return out;
}

// The pointers lead into the strings themselves, so the vector must outlive them and stay
// unchanged. The null at the end is what execve needs to find the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Starts a program that dies with this process (a test killed by its
// time limit leaves no X server or saver behind).  stdoutFd and stderrPath
// redirect its output when given; keepFd stays open in it.  -1 on failure.
pid_t StartProcess(std::vector<std::string> argv, std::vector<std::string> env, int stdoutFd,
                   const std::string& stderrPath, int keepFd = -1) {
    const std::string program = FindProgram(argv[0]);
    if (program.empty()) return -1;
    // Both arrays are built before the fork because the child must not allocate memory: another
    // thread may have held the allocator's lock at that moment, and nobody in the child would
    // release it.
    auto args = Pointers(argv);
    auto envp = Pointers(env);
    const pid_t parent = getpid();
    // The death signal set in the child follows the thread that forks, not the whole process: a
    // child started from a short-lived thread is killed when that thread ends.
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The child: only calls that are safe between fork and exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no signal would ever come; a changed parent id
    // reveals that case.
    if (getppid() != parent) _exit(127);
    // dup2 leaves the copy without the close-on-exec flag, so a pipe end opened with O_CLOEXEC
    // still serves as stdout after execve.
    if (stdoutFd >= 0) dup2(stdoutFd, STDOUT_FILENO);
    if (!stderrPath.empty()) {
        const int fd = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) dup2(fd, STDERR_FILENO);
    }
    // Closes what the child inherited beyond the standard streams, up to descriptor 1023. A pipe's
    // write end left open in some other child would keep its reader from ever seeing the end.
    const int maxFd = int(sysconf(_SC_OPEN_MAX));
    for (int fd = 3; fd < maxFd && fd < 1024; ++fd)
        if (fd != keepFd) close(fd);
    execve(program.c_str(), args.data(), envp.data());
    // The parent already has a pid by now, so a failed execve shows up as exit status 127 and not
    // as -1 from StartProcess.
    _exit(127);
}

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) out.emplace_back(*e);
    return out;
}

// Runs a program to its end, with stdout captured; its exit status.
int RunCapture(std::vector<std::string> argv, std::string* out) {
    int pipeFd[2];
    if (pipe2(pipeFd, O_CLOEXEC) != 0) return -1;
    const pid_t pid = StartProcess(std::move(argv), CurrentEnvironment(), pipeFd[1], "");
    // The child must hold the only write end, or the read loop below would never reach the end of
    // the output.
    close(pipeFd[1]);
    std::string data;
    if (pid > 0) {
        char buf[65536];
        ssize_t n;
        while ((n = read(pipeFd[0], buf, sizeof buf)) > 0) data.append(buf, size_t(n));
    }
    close(pipeFd[0]);
    if (pid <= 0) return -1;
    int status = 0;
    // Waiting comes after reading: a child that fills the pipe blocks until someone reads, and
    // would never end if waited for first.
    waitpid(pid, &status, 0);
    if (out) *out = std::move(data);
    // -2 means that a signal ended the program; -1 above means that it could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

uint32_t ReadBig32(const std::string& d, size_t at) {
    // The casts through uint8_t keep bytes of 0x80 and above from being sign-extended where char
    // is signed. The bytes 00 00 03 20 give 800.
    return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) |
           (uint32_t(uint8_t(d[at + 2])) << 8) | uint32_t(uint8_t(d[at + 3]));
}

int ShiftOf(uint32_t mask) {
    int shift = 0;
    // Counts the zero bits below the mask: 0xFF0000 gives 16. An empty mask gives 0 instead of
    // looping forever.
    while (mask && !(mask & 1)) { mask >>= 1; ++shift; }
    return shift;
}

// An xwd dump of a true-colour screen (24 or 32 bits a pixel) as a surface.
plat::Surface ParseXwd(const std::string& d) {
    constexpr size_t kHeaderFields = 25;
    if (d.size() < kHeaderFields * 4) return {};
    auto field = [&](int i) { return ReadBig32(d, size_t(i) * 4); };
    const uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7),
                   bitsPerPixel = field(11), bytesPerLine = field(12), redMask = field(14),
                   greenMask = field(15), blueMask = field(16), colours = field(19);
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 || height == 0) return {};
    const uint32_t bytes = bitsPerPixel / 8;
    if (bytesPerLine < width * bytes) return {};
    // The pixels come after the header, whose stated size includes the window name, and after a
    // colour table of 12 bytes an entry.
    const size_t image = size_t(headerSize) + size_t(colours) * 12;
    // With this check and the one on bytesPerLine, no row read below runs past the dump. At
    // 800x600 and 32 bits, the pixels need 3200 * 600 = 1920000 bytes.
    if (d.size() < image + size_t(bytesPerLine) * height) return {};
    plat::Surface s{int(width), int(height)};
    const int rs = ShiftOf(redMask), gs = ShiftOf(greenMask), bs = ShiftOf(blueMask);
    for (uint32_t y = 0; y < height; ++y) {
        // Rows are bytesPerLine apart, which may be more than width * bytes when the server pads
        // them.
        const auto* row = reinterpret_cast<const uint8_t*>(d.data() + image + size_t(y) * bytesPerLine);
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + x * bytes;
            // With byteOrder 0, the bytes 33 22 11 00 are taken from the last to the first and
            // give 0x00112233; with the usual masks, the pixel becomes 0x112233.
            uint32_t v = 0;
            for (uint32_t i = 0; i < bytes; ++i) {
                const uint32_t b = byteOrder ? p[i] : p[bytes - 1 - i];   // most significant first
                v = (v << 8) | b;
            }
            const uint32_t r = (v & redMask) >> rs, g = (v & greenMask) >> gs, b = (v & blueMask) >> bs;
            s.row(int(y))[x] = (r << 16) | (g << 8) | b;
        }
    }
    return s;
}

}  // namespace

bool OnPath(const std::string& tool) { return !FindProgram(tool).empty(); }

VirtualX::VirtualX(bool whiteRoot, const std::string& screen, int dpi, const std::vector<std::string>& extra) {
    // The first tool found missing is named in why_, and no server is started.
    if (!OnPath("Xvfb")) { why_ = "Xvfb is not installed (Debian package xvfb)"; return; }
    if (!OnPath("xdotool")) { why_ = "xdotool is not installed (Debian package xdotool)"; return; }
    if (!OnPath("xwd")) { why_ = "xwd is not installed (Debian package x11-apps)"; return; }
    // Without -noreset the server would start afresh each time its last client leaves, as after a
    // lone xdotool or xwd call, and the state of the root would be lost.
    std::vector<std::string> argv{"Xvfb", "-screen", "0", screen.empty() ? kScreen : screen, "-nolisten", "tcp",
                                  "-noreset", whiteRoot ? "-wr" : "-br"};
    if (dpi > 0) argv.insert(argv.end(), {"-dpi", std::to_string(dpi)});
    argv.insert(argv.end(), extra.begin(), extra.end());
    Start(argv);
}

VirtualX::VirtualX(const std::vector<std::string>& server) {
    // An empty list throws from at(0). The program named must understand -displayfd, which Start
    // adds.
    if (!OnPath(server.at(0))) { why_ = server[0] + " is not installed"; return; }
    Start(server);
}

void VirtualX::Start(std::vector<std::string> argv) {
    const std::string name = argv[0];
    int fds[2];
    // Unlike the pipe in RunCapture, this one has no close-on-exec flag: the server must still
    // have the write end after execve.
    if (pipe(fds) != 0) { why_ = "no pipe for " + name; return; }
    // The server picks a free display itself and writes its number to the pipe.
    argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(fds[1])});
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = StartProcess(argv, CurrentEnvironment(), devNull, "/dev/null", fds[1]);
    if (devNull >= 0) close(devNull);
    // With our copy closed, a server that dies early ends the read loop at once instead of after
    // the full time limit.
    close(fds[1]);
    if (pid <= 0) { close(fds[0]); why_ = name + " could not be started"; return; }

    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    // The newline marks the number as complete, since it may arrive in pieces: "1" and then "2\n"
    // make display 12. The deadline covers the whole wait, not each read.
    while (number.find('\n') == std::string::npos) {
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0 || poll(&pfd, 1, left) <= 0) break;
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        why_ = name + " started but never became ready";
        return;
    }
    number.erase(number.find('\n'));
    pid_ = pid;
    display_ = ":" + number;
    // This changes the environment of the whole test process, so with two servers alive, programs
    // started later go to the newer one.
    setenv("DISPLAY", display_.c_str(), 1);
    // Programs that prefer Wayland would otherwise open on the desktop session instead of this
    // server.
    unsetenv("WAYLAND_DISPLAY");
}

VirtualX::~VirtualX() {
    if (pid_ <= 0) return;
    // SIGTERM lets the server remove its socket and lock file; SIGKILL follows only if it has not
    // ended within 3 seconds.
    kill(pid_, SIGTERM);
    if (!WaitFor([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 3000)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

plat::Surface VirtualX::Screenshot() const {
    std::string dump;
    if (RunCapture({"xwd", "-root", "-silent", "-display", display_}, &dump) != 0) return {};
    return ParseXwd(dump);
}

int Run(const std::vector<std::string>& argv, std::string* out) { return RunCapture(argv, out); }

int Xdotool(const std::vector<std::string>& args, std::string* out) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCapture(argv, out);
}

int Child::Wait(int timeoutMs) {
    if (pid <= 0) return -2;
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
    // -1 means still running, and Wait may be called again; -2 stands for no process or one ended
    // by a signal.
    if (!ended) return -1;
    // The process is reaped, and its number may be given to another one; clearing it keeps Kill
    // and the destructor from hitting that.
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

void Child::Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

Child::~Child() { Kill(); }

bool Spawn(Child& child, const std::vector<std::string>& argv, const std::vector<std::string>& env,
           const std::string& stderrPath) {
    // A process that child already holds is overwritten, not ended, so pass one that is new or
    // finished.
    child.pid = StartProcess(argv, MergedEnvironment(env), -1, stderrPath);
    return child.pid > 0;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string LeakOptions(const std::string& folder) {
    const char* given = std::getenv("LSAN_OPTIONS");
    std::string options = given ? given : "", suppressions = kLeakSuppressions;
    const std::string key = "suppressions=";
    // The option names a single file, so a list already given is merged into ours. From
    // "suppressions=/a:verbosity=1", the text of /a is added, and the result is
    // "verbosity=1:suppressions=" plus the new path.
    if (const size_t at = options.find(key); at != std::string::npos) {
        const size_t end = std::min(options.find(':', at), options.size());
        std::string path = options.substr(at + key.size(), end - at - key.size());
        if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
        suppressions += "\n" + ReadFile(path) + "\n";
        options.erase(at, end < options.size() ? end - at + 1 : end - at);
    }
    const std::string file = folder + "/lsan.supp";
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. The folder must already exist.
    std::ofstream(file, std::ios::binary) << suppressions;
    if (!options.empty() && options.back() != ':') options += ':';
    return options + key + file;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string Scrambled(const std::string& plain) {
    char buffer[PASSWORD_BUFFER] = {};
    // At most one character less than the buffer is copied, so the text stays terminated; a longer
    // password is cut.
    plain.copy(buffer, sizeof buffer - 1);
    ScramblePassword(buffer);
    return buffer;
}

std::string ProtectedIni(const std::string& password) {
    return "[ScreenSaver]\r\nPassword=" + Scrambled(password) + "\r\n\r\n[Screen Saver.Tessaly]\r\nPWProtected=1\r\n";
}

bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Tested before the clock is read, so the condition gets at least one try even with a
        // timeout of 0.
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

plat::Rect NonBlackBox(const plat::Surface& s) {
    // Starts inside out, so that the first pixel found sets all four sides. Right and bottom are
    // exclusive: a lone pixel at (3, 5) gives 3, 5, 4, 6. With none found the box stays empty.
    plat::Rect box{s.width, s.height, 0, 0};
    for (int y = 0; y < s.height; ++y) {
        const uint32_t* row = s.row(y);
        for (int x = 0; x < s.width; ++x) {
            if (row[x] == 0) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box.empty() ? plat::Rect{} : box;
}

long OtherColoured(const plat::Surface& s) {
    long n = 0;
    for (uint32_t p : s.pixels) n += (p != 0 && p != 0xFFFFFF);
    return n;
}

uint32_t MainColour(const plat::Surface& s, const plat::Rect& r) {
    std::map<uint32_t, long> counts;
    // Only the part of r inside the surface is counted; when nothing is left, the result is 0, the
    // same as for black.
    for (int y = std::max(0, r.top); y < std::min(s.height, r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min(s.width, r.right); ++x) ++counts[s.at(x, y)];
    uint32_t best = 0;
    long bestCount = -1;
    // Colours come in ascending order and only a higher count replaces the best, so a tie goes to
    // the smaller value: 0x0000FF wins over 0xFF0000.
    for (auto [colour, count] : counts)
        if (count > bestCount) { best = colour; bestCount = count; }
    return best;
}

bool SavePng(const plat::Surface& s, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back here with a nonzero result, so this one branch
    // cleans up after a failed setup and a failed write alike.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(s.width) * 3);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const uint32_t p = s.at(x, y);
            row[size_t(x) * 3] = uint8_t(p >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing writes out what is still buffered, so a full disk may show only here.
    return std::fclose(f) == 0;
}

}  // namespace e2e
