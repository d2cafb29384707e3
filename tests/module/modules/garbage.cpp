// A module that writes bytes on its channel that are no message, then goes
// on as if nothing had happened.
#include <sys/socket.h>

#include "system16.h"

INT PASCAL TestModuleMain(HINSTANCE, HINSTANCE, LPSTR, INT)
{
    static const char garbage[] = "\x7f\x13not a message at all";
    send(3, garbage, sizeof garbage, MSG_NOSIGNAL);
    SetTimer(0, 0, 16, 0);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
    }
    return 0;
}
