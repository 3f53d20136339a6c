// Resampling through pixman: a separable cubic (Mitchell-Netravali) filter on premultiplied
// colour, run as two one-dimensional passes (rows, then columns) so that the cost of a strong
// reduction grows with the filter width, not with its square.
//
// The source is first premultiplied and, along an axis reduced by more than a few pixels per
// destination pixel, area-averaged (codec_image.h): the cubic filter then never spans more than
// a few dozen source pixels per destination pixel, whatever the ratio.
//
// Pass 1 scales the source horizontally into an intermediate image that has the destination
// columns and all source rows; pass 2 scales that vertically into the destination rows. Each
// pass sees the same edge behaviour (pixman's reflect or none) on the axis it filters, which
// equals applying it to the two-dimensional filter at once. The result is composited over the
// cleared destination and turned back into straight ARGB.
//
// The images handed to pixman are 8-bit premultiplied a8r8g8b8, the format its filters are
// exact in (its floating-point format accumulates convolutions in integers and drifts). Like
// any premultiplied 8-bit pipeline this keeps the colour of nearly transparent pixels only
// coarsely; their visible contribution stays within a step.
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "platform/codecs/codec_internal.h"

namespace vellica {
namespace {

struct PixmanImage {
    std::unique_ptr<std::uint32_t[]> data;
    pixman_image_t* image = nullptr;

    PixmanImage() = default;
    PixmanImage(const PixmanImage&) = delete;
    PixmanImage& operator=(const PixmanImage&) = delete;
    ~PixmanImage() {
        if (image != nullptr) pixman_image_unref(image);
    }

    // Takes over w x h pixels that are already premultiplied a8r8g8b8 (null: out of memory).
    bool adopt(std::unique_ptr<std::uint32_t[]> pixels, std::int32_t w, std::int32_t h) {
        if (!pixels) return false;
        data = std::move(pixels);
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, data.get(),
                                         w * int(sizeof(std::uint32_t)));
        return image != nullptr;
    }

    // pixman addresses rows with int arithmetic in 32-bit units, so an image must stay below
    // 2^31 pixels (every image allowed here does).
    bool create(std::int32_t w, std::int32_t h) {
        const std::uint64_t count = std::uint64_t(w) * std::uint64_t(h);
        if (count >= (std::uint64_t{1} << 31) ||
            count > std::numeric_limits<std::size_t>::max() / sizeof(std::uint32_t)) {
            return false;
        }
        data.reset(new (std::nothrow) std::uint32_t[std::size_t(count)]);
        if (!data) return false;
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, data.get(),
                                         w * int(sizeof(std::uint32_t)));
        return image != nullptr;
    }
};

// The filter along one axis. `scale` is source pixels per destination pixel.
struct AxisFilter {
    pixman_kernel_t reconstruct;
    pixman_kernel_t sample;
    int subsampleBits;
};

// pixman evaluates the filter at 2^bits phases between two pixels and samples each
// destination pixel at the middle of the phase its position falls in: the position moves by up
// to half a phase. 2^8 phases keep that below 1/500 pixel; very wide filters (strong
// reductions) get fewer so that the table stays near 2^20 values.
int subsampleBits(double scale) {
    const double taps = 4.0 * std::max(scale, 1.0) + 2.0;
    int bits = 8;
    while (bits > 0 && taps * double(1 << bits) > double(1 << 20)) --bits;
    return bits;
}

AxisFilter axisFilter(double scale, double offset) {
    // An exact copy (unit scale, pixel centres on pixel centres) takes the nearest pixel,
    // so that it stays exact: the cubic filter does not interpolate.
    if (scale == 1.0 && offset == std::floor(offset)) {
        return {PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_IMPULSE, 0};
    }
    // Enlarging: the cubic reconstructs between source pixels. Reducing: the cubic, widened
    // by the reduction, averages the source pixels under each destination pixel.
    if (scale <= 1.0) return {PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_IMPULSE, subsampleBits(scale)};
    return {PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_CUBIC, subsampleBits(scale)};
}

// pixman holds coordinates in 16.16 fixed point. Whether every source position one axis reads
// (the sample positions of `count` destination pixels, widened by the filter's reach) stays
// within that range.
bool axisRepresentable(double scale, double offset, std::int32_t count) {
    constexpr double kLimit = 32767.0;
    const double reach = 2.0 * std::max(scale, 1.0) + 2.0;
    return scale < kLimit && offset - reach > -kLimit && offset + scale * count + reach < kLimit;
}

// Sets the transform source = (x * scaleX + offsetX, y * scaleY + offsetY) and the separable
// filter on `source`.
bool setSampling(pixman_image_t* source, double scaleX, double offsetX, double scaleY,
                 double offsetY, pixman_repeat_t repeat) {
    pixman_f_transform ft;
    pixman_f_transform_init_identity(&ft);
    ft.m[0][0] = scaleX;
    ft.m[0][2] = offsetX;
    ft.m[1][1] = scaleY;
    ft.m[1][2] = offsetY;
    pixman_transform_t t;
    if (!pixman_transform_from_pixman_f_transform(&t, &ft)) return false;
    if (!pixman_image_set_transform(source, &t)) return false;

    const AxisFilter fx = axisFilter(scaleX, offsetX);
    const AxisFilter fy = axisFilter(scaleY, offsetY);
    int count = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &count, pixman_double_to_fixed(scaleX), pixman_double_to_fixed(scaleY), fx.reconstruct,
        fy.reconstruct, fx.sample, fy.sample, fx.subsampleBits, fy.subsampleBits);
    if (params == nullptr) return false;
    const bool ok =
        pixman_image_set_filter(source, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count) != 0;
    std::free(params);
    pixman_image_set_repeat(source, repeat);
    return ok;
}

std::uint32_t channel(std::uint32_t argb, int shift) {
    return (argb >> shift) & 0xFFu;
}

std::uint32_t toByte(float v) {
    return std::uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Draws source rectangle `s` of `image` into the destination pixels [cx, cx + cw) x
// [cy, cy + ch) (already clipped), the full destination rectangle being `d`. False when memory
// runs out; true also when the geometry cannot be represented and nothing was drawn.
bool drawScaled(const CodecImage& image, CodecImage& result, const CodecRect& d,
                const CodecRectF& s, std::int32_t cx, std::int32_t cy, std::int32_t cw,
                std::int32_t ch, CodecEdge edge) {
    const double scaleX = double(s.width) / double(d.width);
    const double scaleY = double(s.height) / double(d.height);
    // The axes as they reach the cubic filter: averaged where the reduction is strong, the
    // geometry then in averaged pixels.
    const codec::AxisPlan planX = codec::planAxis(image.width, scaleX);
    const codec::AxisPlan planY = codec::planAxis(image.height, scaleY);
    if (!planX.draws || !planY.draws) return true;
    const double filterScaleX = scaleX / planX.factor;
    const double filterScaleY = scaleY / planY.factor;
    const double offsetX = (double(s.x) + double(cx - std::int64_t{d.x}) * scaleX) / planX.factor;
    const double offsetY = (double(s.y) + double(cy - std::int64_t{d.y}) * scaleY) / planY.factor;
    const pixman_repeat_t repeat =
        edge == CodecEdge::Mirror ? PIXMAN_REPEAT_REFLECT : PIXMAN_REPEAT_NONE;
    // Geometry beyond pixman's coordinates is not drawn (it would wrap around).
    if (!axisRepresentable(filterScaleX, offsetX, cw) ||
        !axisRepresentable(filterScaleY, offsetY, ch)) {
        return true;
    }

    PixmanImage source, across, scaled;
    if (!source.adopt(codec::areaAverage(image, planX.length, planY.length, true), planX.length,
                      planY.length) ||
        !across.create(cw, planY.length) || !scaled.create(cw, ch)) {
        return false;
    }

    if (!setSampling(source.image, filterScaleX, offsetX, 1.0, 0.0, repeat)) return false;
    pixman_image_composite32(PIXMAN_OP_SRC, source.image, nullptr, across.image, 0, 0, 0, 0, 0, 0,
                             cw, planY.length);
    if (!setSampling(across.image, 1.0, 0.0, filterScaleY, offsetY, repeat)) return false;
    pixman_image_composite32(PIXMAN_OP_SRC, across.image, nullptr, scaled.image, 0, 0, 0, 0, 0, 0,
                             cw, ch);

    // Over the cleared destination: out = src + dst * (1 - src alpha), premultiplied. Where
    // the source is fully transparent the destination is left exactly as cleared.
    for (std::int32_t y = 0; y < ch; ++y) {
        const std::uint32_t* in = scaled.data.get() + std::size_t(y) * std::size_t(cw);
        std::uint32_t* out =
            result.pixels.get() + std::size_t(cy + y) * std::size_t(result.width) + cx;
        for (std::int32_t x = 0; x < cw; ++x) {
            const std::uint32_t a8 = channel(in[x], 24);
            if (a8 == 0) continue;
            const float a = float(a8) / 255.0f;
            const std::uint32_t dst = out[x];
            const float keep = float(channel(dst, 24)) / 255.0f * (1.0f - a);
            const float outA = a + keep;
            float rgb[3];
            for (int c = 0; c < 3; ++c) {
                const int shift = 16 - 8 * c;
                // The cubic's negative lobes can overshoot: keep colour <= alpha.
                const float src = float(std::min(channel(in[x], shift), a8)) / 255.0f;
                rgb[c] = (src + float(channel(dst, shift)) / 255.0f * keep) / outA;
            }
            out[x] = codec::argb(toByte(outA), toByte(rgb[0]), toByte(rgb[1]), toByte(rgb[2]));
        }
    }
    return true;
}

}  // namespace

CodecImage* codecResample(const CodecImage* image, std::int32_t width, std::int32_t height,
                          std::uint32_t clearColor, const CodecRect& dest, const CodecRectF& source,
                          CodecEdge edge) {
    if (image == nullptr || image->locked || !image->pixels) return nullptr;
    try {
        codec::ResampleTarget target =
            codec::startResample(width, height, clearColor, dest, source);
        if (!target.image) return nullptr;
        const CodecRect& c = target.clipped;
        if (target.draws &&
            !drawScaled(*image, *target.image, dest, source, c.x, c.y, c.width, c.height, edge)) {
            return nullptr;
        }
        return target.image.release();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace vellica
