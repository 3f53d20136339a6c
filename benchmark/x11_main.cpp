// tessaloria: the benchmark in a window on an X display.
#include <cstdio>

#include "benchmark/status_trace.h"
#include "benchmark/tessaloria.h"
#include "canvas/canvas.h"
#include "host/host.h"
#include "platform/x11/x11_platform.h"

using namespace vellica;

int main(int argc, char** argv) {
    static X11Platform system(windowProc);
    system.setArguments(argc, argv);
    std::string error;
    if (!system.open(nullptr, error)) {
        std::fprintf(stderr,
                     "tessaloria: %s.\n"
                     "It needs an X display (X11, or XWayland on a Wayland desktop). Without one, "
                     "run tessaloria-headless.\n",
                     error.c_str());
        return 1;
    }
    setPlatform(&system);
    hostStartup(tessaloria::benchmarkSetup);
    // Inside a foreign window (a screen-saver daemon's, or the root) the canvas fills it.
    std::int32_t width = 0, height = 0;
    if (system.targetSize(width, height)) canvasSetSize(width, height);
    tessaloria::installStatusTrace();
    return hostEnd(hostMain(1));
}
