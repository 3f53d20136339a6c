// The worker thread that runs the program's main function: its start, its life and its stop.
#include "host/host.h"

namespace vellica {

namespace {
constexpr auto release = std::memory_order_release;
}  // namespace

void startWorker() {
    hostState.closeAllowed.store(1, release);
    if (MainFunction == nullptr) return;
    // Counted as running before the thread exists, so that no path can miss it.
    hostState.workerRunning.store(1, release);
    if (platform().startWorker(workerEntry, workerPriority)) {
        // The backend owns the thread; the field only records that one exists.
        hostState.workerThread = &hostState.workerThreadId;
    } else {
        hostState.workerRunning.store(0, release);
    }
}

void workerEntry() {
    platform().sleep(10);  // let the window thread reach its message loop first
    hostState.mainFinished.store(0, release);
    hostState.closeAllowed.store(0, release);
    MainFunction();
    hostState.closeAllowed.store(1, release);
    hostState.mainFinished.store(1, release);
    platform().requestClose();
    // The last thing the worker does: from here on it touches nothing the process may release.
    hostState.workerRunning.store(0, release);
}

void stopWorker() {
    if (MainFunction == nullptr) return;
    hostState.workerStopped = 1;
    platform().stopWorker();
    hostState.closeAllowed.store(1, release);
}

}  // namespace vellica
