// A module that starts a process meant to outlive it: a child that leaves
// the module's session and process group (setsid) and forks a grandchild,
// then ends, so that the grandchild is an orphan of another session; the
// grandchild sleeps for ever.  The module itself ends the saver as it
// should once the window is hidden; then it returns (FORKER_RETURNS 1) or
// lingers for ever (0).
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "system16.h"

#define END_COMMAND 1025

static void StartEscapee(void)
{
    pid_t child = fork();
    if (child != 0) {
        if (child > 0)
            waitpid(child, 0, 0);
        return;
    }
    setsid();
    if (fork() == 0)
        for (;;)
            pause();
    _exit(0);
}

INT PASCAL TestModuleMain(HINSTANCE, HINSTANCE, LPSTR commandLine, INT)
{
    HWND saver = (HWND)atoi(commandLine);
    StartEscapee();
    SetTimer(0, 0, 16, 0);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        if (!IsWindowVisible(saver)) {
            PostMessage(saver, WM_COMMAND, END_COMMAND, 0);
            break;
        }
    }
    if (FORKER_RETURNS)
        return 0;
    for (;;)
        pause();
}
