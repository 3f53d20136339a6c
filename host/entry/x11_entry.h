// A program's run in a window on an X display.
#pragma once

#include "host/config.h"

namespace vellica {

// Opens the display named by DISPLAY and runs the program there: start-up with `setup`, the
// window, the end. Without a display it says so on stderr and returns 1.
int runX11(int argc, char** argv, Routine setup);

}  // namespace vellica
