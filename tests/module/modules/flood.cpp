// A module that asks its saver for something as fast as it can, for ever:
// the end command again and again, and its window's state.
#include <cstdlib>

#include "system16.h"

INT PASCAL TestModuleMain(HINSTANCE, HINSTANCE, LPSTR commandLine, INT)
{
    HWND saver = (HWND)atoi(commandLine);
    for (;;) {
        PostMessage(saver, WM_COMMAND, 1025, 0);
        IsWindowVisible(saver);
    }
}
