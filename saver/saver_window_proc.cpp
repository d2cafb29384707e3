// saver_window_proc.cpp - the saver window's own messages: creation, the
// one black erase, closing, and the start of the demo module that draws
// the picture.  Everything else goes on to the shell's wake-up rules.
#include "system16.h"
#include "shell/exports.h"
#include "shell/shell.h"
#include "saver/saver.h"

// The system's error boxes stay away while the module loads.
#define LAUNCH_ERROR_MODE (SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS)
#define FIRST_INSTANCE_RESULT 32    // LoadModule results below it are errors

// Room for the longest message: "Can't Find File: " and a 98-character path.
#define FALLBACK_MESSAGE_SIZE 116
#define DEMO_COMMAND_LINE_SIZE 20
#define DEMO_MODULE_PATH_SIZE 120

INT EraseOnceFlag = 1;

static char      DemoCommandLine[DEMO_COMMAND_LINE_SIZE];
static UINT      DemoShow[2];
static LOADPARMS DemoLaunchBlock;
static char      DemoModulePath[DEMO_MODULE_PATH_SIZE];
static UINT      LaunchErrorMode;
// Kept so that closing can tell whether the module still runs to end us.
static HINSTANCE DemoInstance;

static void FormatFallbackMessage(LPSTR message, HINSTANCE result)
{
    switch (result) {
    case 0:
        lstrcpy(message, "Insufficient Memory to Load Screen Saver");
        break;
    case 2:
    case 3:
        wsprintf(message, "Can't Find File: %s", (LPSTR)DemoModulePath);
        break;
    case 10:
        lstrcpy(message, "Incorrect Windows Version for Screen Saver");
        break;
    case 18:
        lstrcpy(message, "Screen Saver requires protected mode");
        break;
    default:
        wsprintf(message, "Unable to Load Screen Saver.\nUnkown Error: %d.", (INT)result);
        break;
    }
}

static void LaunchDemo(HWND hwnd)
{
    char message[FALLBACK_MESSAGE_SIZE];

    wsprintf(DemoCommandLine, " %d", (INT)hwnd);
    DemoShow[0] = 2;
    DemoShow[1] = SW_SHOWNORMAL;
    DemoLaunchBlock.segEnv = 0;
    DemoLaunchBlock.lpszCmdLine = DemoCommandLine;
    DemoLaunchBlock.lpShow = DemoShow;

    // The separator is always added: an empty folder gives "\ssquil.ssv",
    // a folder ending in "\" a doubled one; both go on as they are.
    lstrcpy(DemoModulePath, DemoFolder);
    lstrcat(DemoModulePath, "\\");
    lstrcat(DemoModulePath, DemoFileName);

    LaunchErrorMode = SetErrorMode(LAUNCH_ERROR_MODE);
    DemoInstance = LoadModule(DemoModulePath, &DemoLaunchBlock);
    SetErrorMode(LaunchErrorMode);

    if (DemoInstance >= FIRST_INSTANCE_RESULT)
        return;    // the module draws, and ends us once the window is hidden
    FormatFallbackMessage(message, DemoInstance);
    RunFallbackAnimation(hwnd, message);
}

// A module that exited or crashed can no longer end the saver: the window
// would stay hidden for ever and block every later start.  End it as the
// fallback path does.
static void EndSaverIfDemoGone(HWND hwnd)
{
    if (DemoInstance >= FIRST_INSTANCE_RESULT && GetModuleUsage(DemoInstance) == 0)
        PostMessage(hwnd, WM_COMMAND, CMD_END_SAVER, 0);
}

LRESULT CALLBACK SCREENSAVERPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    RECT client;

    switch (msg) {
    case WM_CREATE:
        LoadSaverTexts();
        ReadSaverSettings();
        PostMessage(hwnd, WM_COMMAND, CMD_START_DEMO, 0);
        ShowCursor(FALSE);
        EraseOnceFlag = 1;
        break;

    case WM_CLOSE:
        // Hidden, not destroyed: the end command destroys it.
        ShowWindow(hwnd, SW_HIDE);
        ShowCursor(TRUE);
        EndSaverIfDemoGone(hwnd);
        return 0;

    case WM_ERASEBKGND:
        // Black once; later erases would wipe what the demo module drew.
        if (!EraseOnceFlag)
            return 0;
        GetClientRect(hwnd, &client);
        FillRect((HDC)wParam, &client, (HBRUSH)GetStockObject(BLACK_BRUSH));
        EraseOnceFlag = 0;
        break;

    case WM_COMMAND:
        if (wParam == CMD_START_DEMO) {
            LaunchDemo(hwnd);
            break;
        }
        if (wParam == CMD_END_SAVER) {
            DestroyWindow(hwnd);
            return 0;
        }
        break;
    }
    return SaverShellWndProc(hwnd, msg, wParam, lParam);
}
