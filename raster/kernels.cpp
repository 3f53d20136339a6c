// Chooses the widest kernel set the processor runs, once.
#include "raster/kernels.h"

#include <cstdlib>
#include <cstring>

namespace vellica {

namespace {
bool hasAvx2() {
#if defined(VELLICA_X86_KERNELS) && defined(__GNUC__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
}  // namespace

KernelSetList availableKernelSets() {
    KernelSetList list{{&scalarKernels(), nullptr, nullptr}, 1};
#ifdef VELLICA_X86_KERNELS
    list.sets[list.count++] = &sse2Kernels();
    if (hasAvx2()) list.sets[list.count++] = &avx2Kernels();
#endif
    return list;
}

const KernelSet& kernels() {
    // Thread-safe one-time choice; every later call is a load and a compare. VELLICA_KERNELS
    // names a narrower set to use instead (scalar, sse2), for reference runs and comparisons.
    static const KernelSet& chosen = []() -> const KernelSet& {
        KernelSetList list = availableKernelSets();
        const char* wanted = std::getenv("VELLICA_KERNELS");
        for (int i = 0; wanted != nullptr && i < list.count; ++i) {
            if (std::strcmp(list.sets[i]->isa, wanted) == 0) return *list.sets[i];
        }
        return *list.sets[list.count - 1];
    }();
    return chosen;
}

}  // namespace vellica
