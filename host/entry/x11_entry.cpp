// A program's run in a window on an X display.
#include "host/entry/x11_entry.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "canvas/canvas.h"
#include "host/host.h"
#include "platform/x11/x11_platform.h"

namespace vellica {

int runX11(int argc, char** argv, Routine setup) {
    // Static, so that a worker parked at the end of the process still finds its backend.
    static X11Platform system(windowProc);
    system.setArguments(argc, argv);
    std::string error;
    if (!system.open(nullptr, error)) {
        const char* name = argc > 0 && argv[0] != nullptr ? argv[0] : "program";
        const char* slash = std::strrchr(name, '/');
        std::fprintf(stderr,
                     "%s: %s.\n"
                     "It needs an X display (X11, or XWayland on a Wayland desktop). Without one, "
                     "VELLICA_BACKEND=headless runs it headless.\n",
                     slash != nullptr ? slash + 1 : name, error.c_str());
        return 1;
    }
    setPlatform(&system);
    hostStartup(setup);
    // Inside a foreign window (a screen-saver daemon's, or the root) the canvas fills it.
    std::int32_t width = 0, height = 0;
    if (system.targetSize(width, height)) canvasSetSize(width, height);
    return hostEnd(hostMain(1));
}

}  // namespace vellica
