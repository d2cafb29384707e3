// exports.h - the procedures the module exports (see resources/tessaly.def).
#pragma once

#include "system16.h"
