// saver.h - the saver's own code as the shell sees it: the text buffers it
// fills from the string table, its settings, and its hooks into the shell.
#pragma once

#include "system16.h"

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
#define DEMO_FOLDER_SIZE          80
#define DEMO_FOLDER_READ_SIZE     79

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

extern INT  ProtectionFlag;
extern char DemoFolder[DEMO_FOLDER_SIZE];

void LoadSaverTexts(void);
void ReadSaverSettings(void);
void WriteSaverSettings(void);

// Called by the shell just before the options dialog; nonzero goes on.
INT PrepareConfigureDialog(HINSTANCE instance);

// The saver window's demo launch and its fallback.
extern INT   EraseOnceFlag;
extern DWORD LastFrameTick;
DWORD WaitFrameTick(void);
void  RunFallbackAnimation(HWND hwnd, LPCSTR message);

void DrawBitmapAt(HDC target, HBITMAP bitmap, INT x, INT y);
void PaintDialogLogo(HWND dlg, HBITMAP logo, INT centreX8, INT centreY16);
