// saver.h - the saver's own code, as its files share it: its two settings,
// the demo launch and the fallback line of its window, and the logo drawing
// of its dialogs.  The shell does not include it.
#pragma once

#include "system16.h"

// The settings, PWProtected and DemoPath; the second size is the one
// handed to the profile reader for DemoPath.
#define DEMO_FOLDER_SIZE          80
#define DEMO_FOLDER_READ_SIZE     79

extern INT  ProtectionFlag;
extern char DemoFolder[DEMO_FOLDER_SIZE];

void ReadSaverSettings(void);
void WriteSaverSettings(void);

// The saver window's demo launch and its fallback.
extern INT   EraseOnceFlag;
extern DWORD LastFrameTick;
DWORD WaitFrameTick(void);
void  RunFallbackAnimation(HWND hwnd, LPCSTR message);

void DrawBitmapAt(HDC target, HBITMAP bitmap, INT x, INT y);
void PaintDialogLogo(HWND dlg, HBITMAP logo, INT centreX8, INT centreY16);
