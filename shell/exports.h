// exports.h - the procedures the module exports by name and ordinal
// (resources/tessaly.def).  The system reaches each of them through a
// procedure instance or a window class; none is called directly by the
// program except SCREENSAVERPROC's fall-through into the shell.  Last, the
// one hook the saver provides that the shell calls by name.
#pragma once

#include "system16.h"

LRESULT CALLBACK SCREENSAVERPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL    CALLBACK SCREENSAVERCONFIGUREDIALOG(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ARROWCONTROLPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL    CALLBACK DLGCHANGEPASSWORD(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL    CALLBACK DLGGETPASSWORD(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL    CALLBACK DLGINVALIDPASSWORD(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HELPMESSAGEFILTERHOOKFUNCTION(INT code, WPARAM wParam, LPARAM lParam);
BOOL    CALLBACK ABOUTPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
void    CALLBACK ArrowRepeatTimerProc(HWND hwnd, UINT msg, UINT timerId, DWORD time);

// The saver's hook, called by the shell just before the options dialog;
// nonzero goes on with the dialog.
INT PrepareConfigureDialog(HINSTANCE instance);
