// saver_main.cpp - the program's entry: pen registration, the help message
// and its hook, the choice of mode by command line, and the undoing of it
// all before the exit code goes back to the system.
#include "system16.h"
#include "shell/exports.h"
#include "shell/shell.h"
#include "resources/resource.h"

HINSTANCE SaverInstance;
UINT      HelpMessage;
FARPROC   HelpHookProc;
FARPROC   NextHook;
HWND      SaverWindow;

// The pen extension's registration call, found at run time.
typedef void (PASCAL* REGISTERPENAPPPROC)(UINT flags, BOOL registering);

enum SaverMode { MODE_SAVER, MODE_CONFIGURE_OWNED, MODE_CONFIGURE_UNOWNED };

// The whole command line is compared, ignoring case; the first match wins
// and anything else (the empty line too) opens the options dialog unowned.
static const struct { LPCSTR text; INT mode; } CommandLineTable[] = {
    {"/s", MODE_SAVER},
    {"-s", MODE_SAVER},
    {"s",  MODE_SAVER},
    {"/c", MODE_CONFIGURE_OWNED},
    {"-c", MODE_CONFIGURE_OWNED},
    {"c",  MODE_CONFIGURE_OWNED},
};

static INT ModeOfCommandLine(LPCSTR commandLine)
{
    for (UINT i = 0; i < sizeof CommandLineTable / sizeof CommandLineTable[0]; i++)
        if (lstrcmpi(commandLine, CommandLineTable[i].text) == 0)
            return CommandLineTable[i].mode;
    return MODE_CONFIGURE_UNOWNED;
}

static INT RunSaverMode(HINSTANCE instance, HINSTANCE previous)
{
    MSG msg;

    if (!CreateSaverWindow(instance, previous))
        return 0;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return (INT)msg.wParam;
}

INT RunConfigureDialog(HINSTANCE instance, BOOL ownedByActiveWindow)
{
    FARPROC dialogProc = MakeProcInstance((DLGPROC)SCREENSAVERCONFIGUREDIALOG, instance);
    if (!dialogProc)
        return 0;
    HWND owner = ownedByActiveWindow ? GetActiveWindow() : 0;
    if (PrepareConfigureDialog(instance)) {
        SaverWindow = 0;    // no saver window in this mode
        DialogBox(instance, MAKEINTRESOURCE(DLG_OPTIONS), owner, dialogProc);
    }
    FreeProcInstance(dialogProc);
    return 1;
}

INT PASCAL SaverMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, INT show)
{
    (void)show;    // the saver window is created visible whatever the show command
    INT result;
    REGISTERPENAPPPROC registerPenApp = 0;

    SaverInstance = instance;

    // SM_PENWINDOWS is the pen extension's module, 0 when none is loaded.
    FARPROC penProc = GetProcAddress((HINSTANCE)GetSystemMetrics(SM_PENWINDOWS), "RegisterPenApp");
    if (penProc) {
        registerPenApp = (REGISTERPENAPPPROC)ProcTarget(penProc);
        registerPenApp(RPA_DEFAULT, TRUE);
    }

    // The help message bears the saver's section name, so it is loaded
    // here already, before the other texts.
    LoadString(instance, IDS_SAVER_SECTION, SaverSection, SAVER_SECTION_SIZE);
    HelpMessage = RegisterWindowMessage(SaverSection);
    if (HelpMessage) {
        HelpHookProc = MakeProcInstance((HOOKPROC)HELPMESSAGEFILTERHOOKFUNCTION, SaverInstance);
        if (HelpHookProc)
            NextHook = SetWindowsHook(WH_MSGFILTER, HelpHookProc);
    }

    switch (ModeOfCommandLine(commandLine)) {
    case MODE_SAVER:
        result = RunSaverMode(instance, previous);
        break;
    case MODE_CONFIGURE_OWNED:
        result = RunConfigureDialog(instance, TRUE);
        break;
    default:
        result = RunConfigureDialog(instance, FALSE);
        break;
    }

    if (registerPenApp)
        registerPenApp(RPA_DEFAULT, FALSE);
    if (HelpHookProc) {
        UnhookWindowsHook(WH_MSGFILTER, HelpHookProc);
        FreeProcInstance(HelpHookProc);
        HelpHookProc = 0;
    }
    return result;
}
