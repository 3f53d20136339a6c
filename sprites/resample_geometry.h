// The arithmetic of resizing a loaded image: the target size from the request and the scale
// settings, and how the source is fitted into a target of another aspect ratio.
#pragma once

#include <cstdint>

namespace vellica {

// The size a resize request (w, h) asks for from an iw x ih image, with the scale settings:
// scaleX > 0.00001 scales both sides (scaleY, if set, the height), else h = -1 keeps the aspect.
// Single-precision arithmetic, truncating.
struct ResizeSize {
    std::int32_t width, height;
};
ResizeSize resizeTarget(std::int32_t iw, std::int32_t ih, float scaleX, float scaleY,
                        std::int32_t w, std::int32_t h);

// How an iw x ih image is drawn into a w x h target: whether anything is drawn, the source
// rectangle (it may reach outside the image: fit-inside leaves bars), and whether the edges are
// extended by mirrored tiling (stretch and crop) rather than left empty.
struct ResampleFit {
    bool aspectsAgree;  // the fit setting is then put back to stretch
    bool draws;
    std::int32_t sourceX, sourceY, sourceWidth, sourceHeight;
    bool mirroredEdges;
};
ResampleFit resampleFit(std::int32_t iw, std::int32_t ih, std::int32_t w, std::int32_t h,
                        std::int32_t fit);

}  // namespace vellica
