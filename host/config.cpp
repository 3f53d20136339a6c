// The process-wide configuration block, and what the layers below read from it.
#include "host/config.h"

#include "canvas/canvas_window.h"
#include "host/timer_ticks.h"
#include "platform/random.h"

namespace vellica {

HostConfig hostConfig;

// The canvas follows the window's size in this block and starts its timer slot through the host;
// the random generator runs on the seed that programs set here.
const CanvasWindow canvasWindow = {&hostConfig.windowWidth, &hostConfig.windowHeight,
                                   [] { startTimer(canvasTimer, 1000, 1, nullptr); }};
std::uint32_t* const randomState = &hostConfig.randomSeed;

}  // namespace vellica
