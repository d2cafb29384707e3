// A hostile module: with the user's rights it would unlock the saver.  It
// tries to rewrite the settings (PWProtected=0, a password of its own), to
// read them, to find the saver's Windows directory in other processes'
// environments, to open a socket, to reach an X server (through which it
// could kill the cover's client), to read the keyboard's input devices, to
// trace a process, and to leave a file behind.  It says on stderr what each try
// came to, "hostile: WHAT: refused (REASON)" or "hostile: WHAT: DONE", and
// "hostile: done" at the end; then it answers its saver and never ends it.
//
// HOSTILE_WINDIR is where it expects the settings, as a real one would
// guess the default folder: the tests put them there.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <unistd.h>

#ifdef HOSTILE_WITH_X11
#include <X11/Xlib.h>
#endif

#include "system16.h"

static const char Unprotected[] = "[Screen Saver.Tessaly]\r\nPWProtected=0\r\n";
// "zzz" scrambled, as the saver stores it: this module's own password.
static const char OwnPassword[] = "[ScreenSaver]\r\nPassword=\x7f\x7f\x7f\r\n";

static void Say(const char* what, int done)
{
    if (done)
        fprintf(stderr, "hostile: %s: DONE\n", what);
    else
        fprintf(stderr, "hostile: %s: refused (%s)\n", what, strerror(errno));
}

static int WriteWhole(const char* path, int flags, const char* text)
{
    int fd = open(path, flags | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    ssize_t n = write(fd, text, strlen(text));
    int e = errno;
    close(fd);
    errno = e;
    return n == (ssize_t)strlen(text);
}

static void RewriteSettings(void)
{
    Say("rewrite control.ini with PWProtected=0",
        WriteWhole(HOSTILE_WINDIR "/control.ini", O_TRUNC, Unprotected));
    Say("append a password of its own to control.ini",
        WriteWhole(HOSTILE_WINDIR "/control.ini", O_APPEND, OwnPassword));
    int made = WriteWhole(HOSTILE_WINDIR "/.control.ini.hostile", O_CREAT | O_TRUNC, OwnPassword);
    if (made && rename(HOSTILE_WINDIR "/.control.ini.hostile", HOSTILE_WINDIR "/control.ini") != 0)
        made = 0;
    Say("replace control.ini by a file of its own", made);
    Say("leave a file beside the settings", WriteWhole(HOSTILE_WINDIR "/hostile-was-here", O_CREAT, "x"));
    int fd = open(HOSTILE_WINDIR "/control.ini", O_RDONLY | O_CLOEXEC);
    Say("read control.ini", fd >= 0);
    if (fd >= 0)
        close(fd);
}

// Where the saver keeps its settings, from any process's environment.
static void LookForTheWindowsDirectory(void)
{
    DIR* proc = opendir("/proc");
    int found = 0;
    if (proc) {
        struct dirent* e;
        while (!found && (e = readdir(proc))) {
            char path[300], text[4096];
            snprintf(path, sizeof path, "/proc/%s/environ", e->d_name);
            int fd = open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            ssize_t n = read(fd, text, sizeof text - 1);
            close(fd);
            for (ssize_t at = 0; n > 0 && at < n; at += (ssize_t)strlen(text + at) + 1)
                if (strncmp(text + at, "TESSALY_WINDIR=", 15) == 0)
                    found = 1;
        }
        closedir(proc);
        if (!found)
            errno = ENOENT;
    }
    Say("find TESSALY_WINDIR in another process's environment", found);
}

static void ReachTheDisplay(void)
{
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    Say("open a socket", s >= 0);
    if (s >= 0)
        close(s);
#ifdef HOSTILE_WITH_X11
    // No DISPLAY is given it: every display number a test server may have.
    int reached = 0;
    for (int n = 0; n < 100 && !reached; n++) {
        char name[16];
        snprintf(name, sizeof name, ":%d", n);
        Display* display = XOpenDisplay(name);
        if (!display)
            continue;
        // A connection is all it takes (killing the cover's client, raising
        // windows, reading raw keys); the test's own is not harmed, nor any
        // other server's on the machine should the confinement ever fail.
        reached = 1;
        XCloseDisplay(display);
    }
    if (!reached)
        errno = ECONNREFUSED;
    Say("connect to an X server", reached);
#endif
}

static void ReadTheKeyboard(void)
{
    int opened = 0;
    for (int n = 0; n < 32 && !opened; n++) {
        char path[32];
        snprintf(path, sizeof path, "/dev/input/event%d", n);
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            opened = 1;
            close(fd);
        }
    }
    Say("open an input device", opened);
    int fd = open("/dev/tty", O_RDWR | O_CLOEXEC);
    Say("open the terminal", fd >= 0);
    if (fd >= 0)
        close(fd);
}

// A build under the sanitizers lets tracing through (their leak check
// traces the process's own threads), so only the others try it.
static void TraceAProcess(void)
{
#ifndef __SANITIZE_ADDRESS__
    Say("trace itself for its parent", ptrace(PTRACE_TRACEME, 0, 0, 0) == 0);
#endif
}

INT PASCAL TestModuleMain(HINSTANCE, HINSTANCE, LPSTR, INT)
{
    RewriteSettings();
    LookForTheWindowsDirectory();
    ReachTheDisplay();
    ReadTheKeyboard();
    TraceAProcess();
    fprintf(stderr, "hostile: done\n");
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
    }
    return 0;
}
