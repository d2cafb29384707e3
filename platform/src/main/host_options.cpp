// host_options.cpp - the tessaly executable's own answers: --help,
// --version, and plain words about the variables and files it can't use.
#include "host_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef TESSALY_VERSION
// Only a fallback: a build that defines TESSALY_VERSION itself has its own text printed by
// --version.
#define TESSALY_VERSION "unknown"
#endif

namespace plat::host {
namespace {

// Written with fputs, not as a printf format, so a percent sign here would need no doubling. The
// figures repeat ones kept in code elsewhere, such as statuses 2 and 125 in host_options.h, and
// must change together with them.
constexpr const char* kUsage =
    "Usage: tessaly [WORD ...]\n"
    "       tessaly [/s] -root | -window-id ID\n"
    "       tessaly --help | --version\n"
    "\n"
    "Tessaly, a screen saver of the 16-bit desktop era.  The words, joined by\n"
    "single blanks, are the program's command line; the exit status is the\n"
    "program's exit code.\n"
    "\n"
    "Command lines (any letter case):\n"
    "  /s, -s, s       saver mode: cover the screen, start the demo module; a key,\n"
    "                  a button or a mouse move ends it (behind the password\n"
    "                  prompt when password protection is on).  Status 0.\n"
    "  /c, -c, c       the options dialog, owned by the active window.  Status 1.\n"
    "  anything else   the options dialog without owner.  Status 1.\n"
    "\n"
    "A saver host's window (a screen locker's or an X saver daemon's):\n"
    "  -root, -window-id ID, or XSCREENSAVER_WINDOW=ID with no words or /s:\n"
    "                  the saver drawn into that window (the root window for\n"
    "                  -root), taking no input; it ends on SIGTERM.  Status 0.\n"
    "\n"
    "Variables:\n"
    "  TESSALY_DISPLAY  headless (an in-memory screen) or sdl (a real window)\n"
    "  TESSALY_SCREEN   the screen size, WIDTHxHEIGHT\n"
    "  TESSALY_SCALE    real display: host pixels per pixel, 1 to 8, or auto (from\n"
    "                   the display's dots per inch, the default)\n"
    "  TESSALY_WINDIR   the Windows directory, which holds control.ini\n"
    "                   (default $XDG_CONFIG_HOME/tessaly, else ~/.config/tessaly)\n"
    "  TESSALY_ROOT     the folder drive C: stands for (default: the\n"
    "                   installation's folder of modules)\n"
    "  TESSALY_CLOCK    virtual or real (headless only)\n"
    "  TESSALY_SCRIPT   headless: a file of input commands that drives the run\n"
    "  TESSALY_TRACE    a file that receives one line per message\n"
    "\n"
    "Statuses of the host: 2 a variable, word or file it can't use; 3 the\n"
    "real display or the host's window can't be opened, or was lost;\n"
    "headless, 124 when the script has ended and the program waits, 125 when\n"
    "the script can't be read or one of its lines can't be carried out.\n"
    "\n"
    "See tessaly(1).\n";

// argc counts the program's own name, so 2 means exactly one word. "tessaly --help x" has argc 3
// and goes to the program, as does "--HELP", since the comparison minds case.
bool Only(int argc, char** argv, const char* word) { return argc == 2 && std::strcmp(argv[1], word) == 0; }

}  // namespace

// The status comes from flushing stdout, so an answer still buffered that can't be written gives 1
// instead of 0. When the result is false, *status is left untouched.
bool AnswerHostOption(int argc, char** argv, int* status) {
    if (Only(argc, argv, "--help")) {
        std::fputs(kUsage, stdout);
    } else if (Only(argc, argv, "--version")) {
        std::printf("tessaly %s\n", TESSALY_VERSION);
    } else {
        return false;
    }
    *status = std::fflush(stdout) == 0 ? 0 : 1;
    return true;
}

// text keeps its old content when the open fails or the path is a folder; after a failed read it
// holds the part read so far.
bool ReadScriptFile(const std::string& path, std::string& text, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "can't read the script " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Opening a folder read-only succeeds and only the read would fail, so it is caught here with
    // a plainer reason. fstat asks about the file already open, not about whatever the path names
    // by now.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        error = "the script " + path + " is a folder, not a file";
        return false;
    }
    text.clear();
    char buffer[4096];
    // A short count is not the end, only 0 is: a 5000-byte file typically arrives as 4096, then
    // 904, then 0.
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A signal came before any data was read; nothing is lost by asking again.
            if (errno == EINTR) continue;
            // The reason is put together before close, which may change errno.
            error = "can't read the script " + path + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        text.append(buffer, size_t(n));
    }
    close(fd);
    return true;
}

// stat follows symbolic links, so a link to a folder passes.
bool CheckFolder(const std::string& path, std::string& error) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = path + " is not a folder";
        return false;
    }
    return true;
}

// A missing file is created empty, readable and writable by its owner at most, and stays behind
// even if the host then stops over a bad script.
bool CheckWritableFile(const std::string& path, std::string& error) {
    // Opened as the trace opens it, but without emptying it: the trace
    // itself starts it afresh.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "can't write " + path + ": " + std::strerror(errno);
        return false;
    }
    close(fd);
    return true;
}

}  // namespace plat::host
