// Chooses the widest kernel set the processor runs, once.
#include "raster/kernels.h"

#include <cstdlib>
#include <cstring>

namespace vellica {

namespace {
// What the processor offers beyond SSE2. The compiler's feature test reports AVX2 and AVX-512 only
// when the operating system saves the wider registers too.
struct WideFeatures {
    bool avx2 = false, avx512bw = false;
};
WideFeatures wideFeatures() {
    WideFeatures f;
#if defined(VELLICA_X86_KERNELS) && defined(__GNUC__)
    __builtin_cpu_init();
    f.avx2 = __builtin_cpu_supports("avx2") != 0;
    f.avx512bw = f.avx2 && __builtin_cpu_supports("avx512bw") != 0;
#endif
    return f;
}

// Every set name this code knows, narrowest first; a cap is a position in this order.
const char* const widthOrder[] = {"scalar", "sse2", "avx2", "avx512bw"};

int rankOf(const char* isa) {
    for (int i = 0; i < int(sizeof widthOrder / sizeof widthOrder[0]); ++i) {
        if (std::strcmp(widthOrder[i], isa) == 0) return i;
    }
    return -1;
}

// The set in use; set once from the environment, replaced only by useKernelSet.
const KernelSet*& activeSet() {
    static const KernelSet* active = &chooseKernelSet(std::getenv("VELLICA_KERNELS"));
    return active;
}
}  // namespace

KernelSetList availableKernelSets() {
    KernelSetList list{{&scalarKernels(), nullptr, nullptr, nullptr}, 1};
#ifdef VELLICA_X86_KERNELS
    WideFeatures wide = wideFeatures();
    list.sets[list.count++] = &sse2Kernels();
    if (wide.avx2) list.sets[list.count++] = &avx2Kernels();
    if (wide.avx512bw) list.sets[list.count++] = &avx512Kernels();
#endif
    return list;
}

const KernelSet& chooseKernelSet(const char* cap) {
    KernelSetList list = availableKernelSets();
    int limit = cap != nullptr ? rankOf(cap) : -1;
    for (int i = list.count - 1; i > 0; --i) {
        if (limit < 0 || rankOf(list.sets[i]->isa) <= limit) return *list.sets[i];
    }
    return *list.sets[0];
}

const KernelSet& kernels() {
    return *activeSet();
}

void useKernelSet(const KernelSet& set) {
    activeSet() = &set;
}

}  // namespace vellica
