// AVX-512BW kernels, compiled with -mavx512bw and used only after a processor check.
#include "raster/kernel_loops.h"
#include "raster/simd_avx512.h"

namespace vellica {

const KernelSet& avx512Kernels() {
    static constexpr KernelSet set = loops::makeKernelSet<Avx512Isa>();
    return set;
}

}  // namespace vellica
