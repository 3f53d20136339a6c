// A program whose main function spins without ever calling the framework, closed from outside:
// the process must end at once with exit code 0 (the worker is not waited for).
#include <atomic>

#include "host/host.h"
#include "platform/headless/headless_platform.h"

namespace {
std::atomic<unsigned> spins{0};
}

int main() {
    static vellica::HeadlessPlatform system(vellica::windowProc);
    system.quietBoxes = true;
    vellica::setPlatform(&system);
    vellica::MainFunction = [] {
        for (;;) spins.fetch_add(1, std::memory_order_relaxed);
    };
    std::thread closer([] {
        while (spins.load(std::memory_order_relaxed) == 0) std::this_thread::yield();
        system.post(vellica::wm::Close);
    });
    closer.detach();
    return vellica::runProgram(nullptr);
}
