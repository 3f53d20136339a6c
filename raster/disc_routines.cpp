// The disc routine table and the switch that installs a family into it.
#include "raster/disc_family.h"

namespace vellica {

DiscRoutineTable DiscRoutines{};
BlendMode currentDiscMode = -1;
RasterTarget discTarget;

void selectDiscMode(BlendMode mode) {
    if (mode == currentDiscMode) return;
    switch (mode) {
        case BlendAlpha:
            DiscRoutines = DiscFamily<AlphaDiscFamily>::routines;
            break;
        case BlendAdd:
            DiscRoutines = DiscFamily<AddDiscFamily>::routines;
            break;
        case BlendSubtract:
            DiscRoutines = DiscFamily<SubtractDiscFamily>::routines;
            break;
        case BlendMultiply:
            DiscRoutines = DiscFamily<MultiplyDiscFamily>::routines;
            break;
        default:
            DiscRoutines = DiscFamily<CopyDiscFamily>::routines;
            break;
    }
    // The mode itself, not its family: 6 after 7 reinstalls the copy family, to no effect.
    currentDiscMode = mode;
}

}  // namespace vellica
