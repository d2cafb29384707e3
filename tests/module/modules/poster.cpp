// A module that posts its saver window a message it may not (POST_MESSAGE
// with POST_WPARAM, built in) at start and at every frame; once the window
// is hidden it posts it once more and then ends the saver as it should.
#include <cstdlib>

#include "system16.h"

#define END_COMMAND 1025

INT PASCAL TestModuleMain(HINSTANCE, HINSTANCE, LPSTR commandLine, INT)
{
    HWND saver = (HWND)atoi(commandLine);
    PostMessage(saver, POST_MESSAGE, POST_WPARAM, 0);
    SetTimer(0, 0, 16, 0);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        BOOL hidden = !IsWindowVisible(saver);
        PostMessage(saver, POST_MESSAGE, POST_WPARAM, 0);
        if (hidden) {
            PostMessage(saver, WM_COMMAND, END_COMMAND, 0);
            break;
        }
    }
    return 0;
}
