// SSE2 kernels: the x86 baseline.
#include "raster/kernel_loops.h"
#include "raster/simd_sse2.h"

namespace vellica {

const KernelSet& sse2Kernels() {
    static constexpr KernelSet set = loops::makeKernelSet<Sse2Isa>();
    return set;
}

}  // namespace vellica
