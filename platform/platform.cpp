// The process-wide backend pointer.
#include "platform/platform.h"

#include <atomic>

#include "platform/headless/memory_platform.h"

namespace vellica {

namespace {
// Atomic so that a backend installed while a worker still runs (tests do) is no data race.
std::atomic<Platform*> installed{nullptr};
}  // namespace

Platform& platform() {
    Platform* backend = installed.load(std::memory_order_acquire);
    if (backend != nullptr) return *backend;
    static MemoryPlatform fallback;
    Platform* expected = nullptr;
    installed.compare_exchange_strong(expected, &fallback, std::memory_order_acq_rel);
    return *installed.load(std::memory_order_acquire);
}

void setPlatform(Platform* backend) { installed.store(backend, std::memory_order_release); }

}  // namespace vellica
