// The cost of presenting one 800 x 600 frame to an X window, through shared memory and through
// plain XPutImage. Needs a display (DISPLAY); skipped without one. Run under Xvfb, e.g.
//   xvfb-run -s "-screen 0 1024x768x24" build/linux/bench/vellica_bench --benchmark_filter=Present
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/x11/x11_platform.h"

namespace {

vellica::MessageResult noProcedure(void*, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return {};
}

void PresentFrame(benchmark::State& state) {
    bool shared = state.range(0) != 0;
    setenv("VELLICA_X11_SHM", shared ? "1" : "0", 1);
    // One backend per case, kept for the process: its connections stay open.
    auto* system = new vellica::X11Platform(noProcedure);
    std::string error;
    if (!system->open(nullptr, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    vellica::WindowRequest request;
    request.caption = u"present bench";
    request.width = 800;
    request.height = 600;
    void* window = system->createWindow(request);
    system->showWindow(window, 1);  // SW_SHOWNORMAL
    vellica::FrameBuffer frame;
    if (window == nullptr || !system->createFrameBuffer(800, 600, frame)) {
        state.SkipWithError("no window or frame buffer");
        return;
    }
    if (system->sharedMemory() != shared) {
        state.SkipWithError("shared memory is not available on this display");
        return;
    }
    std::uint32_t colour = 0;
    for (auto _ : state) {
        frame.pixels[0] = ++colour;  // a frame that changes
        system->presentRect(frame, 0, 0, 800, 600);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 800 * 600 * 4);
}
BENCHMARK(PresentFrame)->Arg(1)->Arg(0)->ArgName("shm")->Unit(benchmark::kMicrosecond);

}  // namespace
