// AVX2 kernels, compiled with -mavx2 and used only after a processor check.
#include "raster/kernel_loops.h"
#include "raster/simd_avx2.h"

namespace vellica {

const KernelSet& avx2Kernels() {
    static constexpr KernelSet set = loops::makeKernelSet<Avx2Isa>();
    return set;
}

}  // namespace vellica
