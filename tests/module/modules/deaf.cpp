// A module that sends requests on its channel for ever and never reads an
// answer, so that the answers pile up on the saver's side.
#include <sys/socket.h>

#include "system16.h"

INT PASCAL TestModuleMain(HINSTANCE, HINSTANCE, LPSTR, INT)
{
    // GetTime: type 19 and a zero word.
    static const unsigned char request[] = {19, 0, 0, 0};
    for (;;)
        send(3, request, sizeof request, MSG_NOSIGNAL);
}
