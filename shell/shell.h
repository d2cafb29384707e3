// shell.h - the screen-saver shell: the texts every part reads, its globals
// and the procedures that the saver's own code (saver/) and the tests use.
#pragma once

#include "system16.h"

// Commands the saver window sends itself (WM_COMMAND wParam, lParam 0).
#define CMD_START_DEMO 1024
#define CMD_END_SAVER  1025

// Passwords hold at most this many characters; every buffer that holds one
// has room for the terminator as well.
#define PASSWORD_LIMIT  20
#define PASSWORD_BUFFER (PASSWORD_LIMIT + 1)

// --- The texts every part reads -------------------------------------------
// Capacities handed to the string loader, terminator included.
#define SAVER_SECTION_SIZE        40
#define PROTECTED_KEY_SIZE        22
#define INI_FILE_NAME_SIZE        13
#define PASSWORD_SECTION_SIZE     22
#define PASSWORD_KEY_SIZE         16
#define MISMATCH_TEXT_SIZE        255
#define CHANGE_PASSWORD_CAPTION_SIZE 30
#define WRONG_OLD_PASSWORD_TEXT_SIZE 255
#define HELP_FILE_NAME_SIZE       13
#define NO_HELP_MEMORY_TEXT_SIZE  255
#define DEMO_FILE_NAME_SIZE       20
#define WRITE_FAILED_TEXT_SIZE    255
#define PROMPT_TITLE_SIZE         40

extern char SaverSection[SAVER_SECTION_SIZE];
extern char ProtectedKey[PROTECTED_KEY_SIZE];
extern char IniFileName[INI_FILE_NAME_SIZE];
extern char PasswordSection[PASSWORD_SECTION_SIZE];
extern char PasswordKey[PASSWORD_KEY_SIZE];
extern char MismatchText[MISMATCH_TEXT_SIZE];
extern char ChangePasswordCaption[CHANGE_PASSWORD_CAPTION_SIZE];
extern char WrongOldPasswordText[WRONG_OLD_PASSWORD_TEXT_SIZE];
extern char HelpFileName[HELP_FILE_NAME_SIZE];
extern char NoHelpMemoryText[NO_HELP_MEMORY_TEXT_SIZE];
extern char DemoFileName[DEMO_FILE_NAME_SIZE];
extern char PasswordWriteFailedText[WRITE_FAILED_TEXT_SIZE];
extern char PromptTitle[PROMPT_TITLE_SIZE];

void LoadSaverTexts(void);

// --- Start-up and the saver window ---------------------------------------
extern HINSTANCE SaverInstance;
extern UINT      HelpMessage;
extern FARPROC   HelpHookProc;
extern FARPROC   NextHook;
extern HWND      SaverWindow;
extern POINT     MouseOrigin;
extern BOOL      MouseOriginSet;
extern BOOL      WakeCheckActive;
extern UINT      StartProtection;    // PWProtected as the saver window was made

INT PASCAL SaverMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, INT show);
INT  RunConfigureDialog(HINSTANCE instance, BOOL ownedByActiveWindow);
BOOL CreateSaverWindow(HINSTANCE instance, HINSTANCE previous);
LRESULT SaverShellWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL VerifyWakePassword(HWND hwnd);

// --- The shared password ---------------------------------------------------
void ScramblePassword(LPSTR text);
void ScrambleInPlace(LPSTR text);
BOOL TryXorChar(BYTE* ch, WORD value);
// The three ways the stored value is touched.  buffer has PASSWORD_BUFFER bytes.
void ReadStoredPassword(LPSTR buffer);
BOOL TestTypedPassword(LPSTR typed);      // scrambles typed in place
// Saver mode: the stored password as the saver window is made, kept only as
// a digest, for a wake that finds the settings file gone.
void RememberStartPassword(void);
extern DWORD StartPasswordDigest;
extern BOOL  StartPasswordKnown;
BOOL WriteNewPassword(LPSTR newText);     // scrambles newText in place

extern BOOL NoticeOpen;
extern BOOL NoticeEnding;
extern BOOL HelpStarted;

// --- The spin arrow control -------------------------------------------------
typedef struct tagScrollValueLimits {
    INT  lineUpStep;
    INT  lineDownStep;
    INT  pageUpStep;
    INT  pageDownStep;
    INT  maxValue;
    INT  minValue;
    INT  thumbPositionValue;
    INT  thumbTrackValue;
    BYTE clampStatus;
} ScrollValueLimits;

// clampStatus values.
#define CLAMP_WITHIN       0
#define CLAMP_UNKNOWN_CODE 1
#define CLAMP_AT_MAX       2
#define CLAMP_AT_MIN       4

ATOM RegisterSpinArrowClass(HINSTANCE instance);
INT  ArrowHitTest(void);
void HighlightArrowHalf(HWND hwnd, INT half);
WORD MakeArrowWidthOdd(HWND hwnd);
INT  ClampScrollValue(UINT code, INT value, ScrollValueLimits* limits);
