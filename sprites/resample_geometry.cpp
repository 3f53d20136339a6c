// Resize targets and fit rectangles.
#include "sprites/resample_geometry.h"

namespace vellica {

// Returns the size a resize request asks for. With scaleX 0.5 and no scaleY, a 200 x 100 image
// gives 0.5 for both sides, so 100 x 50. Adding 0.5 before the cast rounds positive products to
// nearest.
ResizeSize resizeTarget(std::int32_t iw, std::int32_t ih, float scaleX, float scaleY,
                        std::int32_t w, std::int32_t h) {
    if (scaleX > 0.00001f) {
        float s = scaleY > 0.00001f ? scaleY : scaleX;
        return {static_cast<std::int32_t>(static_cast<float>(iw) * scaleX + 0.5f),
                static_cast<std::int32_t>(static_cast<float>(ih) * s + 0.5f)};
    }
    // The 64-bit product keeps ih * w from overflowing: 400 x 300 with w 200 gives a height of 300
    // * 200 / 400 = 150. With iw 0 or h other than -1, the request is returned unchanged.
    if (h == -1 && iw > 0) return {w, static_cast<std::int32_t>(std::int64_t(ih) * w / iw)};
    return {w, h};
}

ResampleFit resampleFit(std::int32_t iw, std::int32_t ih, std::int32_t w, std::int32_t h,
                        std::int32_t fit) {
    // The defaults are a stretch of the whole image that draws, with mirrored edges; the fit cases
    // below change only what differs.
    ResampleFit r{false, true, 0, 0, iw, ih, true};
    float requested = static_cast<float>(w) / static_cast<float>(h);
    float source = static_cast<float>(iw) / static_cast<float>(ih);
    float ratio = source / requested;
    // The aspects count as equal when they agree to three decimals after truncation, as for 1920 x
    // 1080 into 1280 x 720; the fit is then treated as a stretch.
    r.aspectsAgree = static_cast<std::int32_t>(source * 1000.0f) ==
                     static_cast<std::int32_t>(requested * 1000.0f);
    if (r.aspectsAgree) fit = 0;
    // Between 0.9999 and 1.0001 the source counts as wider, as above 1.0001.
    bool wider = !(ratio < 0.9999f);
    switch (fit) {
        case 0:
            break;
        // Fit inside grows the source rectangle beyond the image so the empty margin becomes bars.
        // 200 x 100 into 100 x 100 gives ratio 2, v = (200 - 100) / 2 = 50, so sourceY -50 and
        // sourceHeight 200.
        case 1:
            r.mirroredEdges = false;
            if (wider) {
                std::int32_t v =
                    (static_cast<std::int32_t>(static_cast<float>(ih) * ratio + 0.5f) - ih) / 2;
                r.sourceY = -v;
                r.sourceHeight = ih + 2 * v;
            } else {
                std::int32_t u =
                    (static_cast<std::int32_t>(static_cast<float>(iw) / ratio + 0.5f) - iw) / 2;
                r.sourceX = -u;
                r.sourceWidth = iw + 2 * u;
            }
            break;
        // Fill and crop shrinks the source: the same 200 x 100 into 100 x 100 gives u = (200 -
        // 100) / 2 = 50, so sourceX 50 and sourceWidth 100.
        case 2:
            if (wider) {
                std::int32_t u =
                    (iw - static_cast<std::int32_t>(static_cast<float>(iw) / ratio + 0.5f)) / 2;
                r.sourceX = u;
                r.sourceWidth = iw - 2 * u;
            } else {
                std::int32_t v =
                    (ih - static_cast<std::int32_t>(static_cast<float>(ih) * ratio + 0.5f)) / 2;
                r.sourceY = v;
                r.sourceHeight = ih - 2 * v;
            }
            break;
        // Any other fit value draws nothing.
        default:
            r.draws = false;
            r.mirroredEdges = false;
            break;
    }
    return r;
}

}  // namespace vellica
