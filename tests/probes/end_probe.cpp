// A main function that returns just after a Close has stopped it: the stopped worker then parks
// inside its own close request while the first thread ends the program. The process must end at
// once with exit code 0, without destroying the backend the parked worker waits in.
#include <chrono>
#include <thread>

#include "host/host.h"
#include "platform/headless/headless_platform.h"

int main() {
    using namespace vellica;
    static HeadlessPlatform system(windowProc);  // destroyed at exit, unless the exit skips it
    system.quietBoxes = true;
    setPlatform(&system);
    MainFunction = [] {
        system.post(wm::Close);
        // Return once the window thread has stopped this worker.
        while (hostState.closeAllowed.load(std::memory_order_acquire) == 0) {
            std::this_thread::yield();
        }
    };
    // The window thread lingers in the destruction, so the worker is parked by the time the
    // message loop ends.
    onDestroy = [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
    return runProgram(nullptr);
}
