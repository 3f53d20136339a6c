// The portable kernels: the reference every vector set must match, and the fallback.
#include "raster/kernel_loops.h"
#include "raster/simd_scalar.h"

namespace vellica {

const KernelSet& scalarKernels() {
    static constexpr KernelSet set = loops::makeKernelSet<ScalarIsa>();
    return set;
}

}  // namespace vellica
