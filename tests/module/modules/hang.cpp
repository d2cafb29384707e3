// A module that stops answering at once: it never reads its channel again.
#include <unistd.h>

#include "system16.h"

INT PASCAL TestModuleMain(HINSTANCE, HINSTANCE, LPSTR, INT)
{
    for (;;)
        pause();
}
