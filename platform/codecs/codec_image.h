// The decoded image behind the codec interface, and what every system's codec does with it
// alike: reading, freeing, and the area-average reduction that comes before a strong resample.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/codecs/image_codec.h"

namespace vellica {

struct CodecImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // width x height pixels, rows top-down, back to back; allocated without a fill: whoever makes
    // the image writes every pixel.
    std::unique_ptr<std::uint32_t[]> pixels;
    bool locked = false;
};

namespace codec {

// Strong reductions in two steps. A cubic filter widened to a reduction of thousands of source
// pixels per destination pixel is slow, and the resampling libraries break on it (pixman's
// separable filter returns blank pixels or refuses its own parameters beyond about 8100).
// So an axis reduced by more than kAreaAverageAbove is first area-averaged to about
// kAreaAverageTarget source pixels per destination pixel, exactly, in integers; the cubic
// filter then does the rest. Averaging over areas a fraction of the cubic's width changes the
// result by far less than a step, and a mirrored edge stays a mirrored edge, since the
// averaged pixels tile the image exactly.
inline constexpr double kAreaAverageAbove = 16.0;
inline constexpr double kAreaAverageTarget = 8.0;
// The filters hold positions in 16.16 fixed point, below 32767 pixels with the filter's reach:
// a longer axis that is reduced at all is first averaged in pairs, to at most 16384 pixels.
inline constexpr std::int32_t kAreaAverageLength = 16384;
// After the averaging, a reduction above this is left only where the image is a band far
// thinner than one destination pixel (a fit-inside geometry of an extreme aspect ratio): each
// destination pixel then sees less than 1/1024 of the image's colour, below half a step, and
// nothing is drawn.
inline constexpr double kMaxFilterReduction = 1024.0;

// How one axis of `length` source pixels is prepared for a resample in which one destination
// pixel spans `scale` of them.
struct AxisPlan {
    std::int32_t length;  // the averaged length (`length` itself when no averaging is needed)
    double factor;        // source pixels per averaged pixel: length / averaged length
    bool draws;           // false: the remaining reduction exceeds kMaxFilterReduction
};
AxisPlan planAxis(std::int32_t length, double scale);

// The image's area averaged down to width x height (each between 1 and the image's own side):
// averaged pixel (x, y) is the alpha-weighted mean of the source over [x * iw / width,
// (x + 1) * iw / width) x [y * ih / height, (y + 1) * ih / height), partial source pixels
// weighted by the part they cover, rounded once. With `premultiplied` the colour comes
// premultiplied by alpha (8 bits per channel, each colour <= alpha; at the image's own size
// this is the premultiplied image), else straight (a flat colour stays exactly itself, at any
// alpha but 0). Null when memory runs out.
std::unique_ptr<std::uint32_t[]> areaAverage(const CodecImage& image, std::int32_t width,
                                             std::int32_t height, bool premultiplied);

}  // namespace codec
}  // namespace vellica
