// The process-wide backend pointer.
#include "platform/platform.h"

#include "platform/headless/memory_platform.h"

namespace vellica {

namespace {
Platform* installed = nullptr;
}

Platform& platform() {
    if (installed == nullptr) {
        static MemoryPlatform fallback;
        installed = &fallback;
    }
    return *installed;
}

void setPlatform(Platform* backend) {
    installed = backend;
}

}  // namespace vellica
