// Placeholder entry until the shell lands.
#include "system16.h"

INT PASCAL SaverMain(HINSTANCE, HINSTANCE, LPSTR, INT) { return 0; }
