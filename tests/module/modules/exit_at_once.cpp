// A module that ends as soon as it has started, without ending the saver.
#include "system16.h"

INT PASCAL TestModuleMain(HINSTANCE, HINSTANCE, LPSTR, INT) { return 0; }
