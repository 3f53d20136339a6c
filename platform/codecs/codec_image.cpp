// The parts of the codec interface that only read or free a decoded image, and the area-average
// reduction both systems' resamplers put in front of a strong reduction.
#include "platform/codecs/codec_image.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

namespace vellica {

std::int32_t codecWidth(const CodecImage* image) {
    return image != nullptr ? image->width : 0;
}

std::int32_t codecHeight(const CodecImage* image) {
    return image != nullptr ? image->height : 0;
}

const std::uint32_t* codecLockPixels(CodecImage* image) {
    if (image == nullptr || image->locked) return nullptr;
    image->locked = true;
    return image->pixels.get();
}

void codecUnlockPixels(CodecImage* image) {
    if (image != nullptr) image->locked = false;
}

void codecClose(CodecImage* image) {
    delete image;
}

namespace codec {

AxisPlan planAxis(std::int32_t length, double scale) {
    AxisPlan plan{length, 1.0, true};
    if (scale > kAreaAverageAbove) {
        const double wanted = std::ceil(double(length) * kAreaAverageTarget / scale);
        plan.length = std::int32_t(std::clamp(wanted, 1.0, double(length)));
    } else if (scale > 1.0 && length > kAreaAverageLength) {
        plan.length = (length + 1) / 2;
    }
    plan.factor = double(length) / double(plan.length);
    plan.draws = scale / plan.factor <= kMaxFilterReduction;
    return plan;
}

namespace {

// Along one axis, source pixel i covers [i * to, (i + 1) * to) and averaged pixel j covers
// [j * from, (j + 1) * from), in units of 1 / (from * to) source pixels (to <= from). A source
// pixel therefore overlaps one averaged pixel or two neighbours: `first` and the length of its
// overlap with it; the rest of its `to` units fall into first + 1.
struct Span {
    std::int32_t first;
    std::uint32_t weight;
};

std::vector<Span> spans(std::int32_t from, std::int32_t to) {
    std::vector<Span> out(static_cast<std::size_t>(from));
    for (std::int32_t i = 0; i < from; ++i) {
        const std::uint64_t begin = std::uint64_t(i) * std::uint64_t(to);
        const std::uint64_t first = begin / std::uint64_t(from);
        const std::uint64_t split = (first + 1) * std::uint64_t(from);
        out[std::size_t(i)] = {std::int32_t(first),
                               std::uint32_t(std::min<std::uint64_t>(split - begin, to))};
    }
    return out;
}

// Sums per averaged pixel: alpha, and red, green and blue times alpha, each weighted.
struct Sums {
    std::uint64_t a = 0, r = 0, g = 0, b = 0;
};

void addWeighted(Sums& to, const Sums& from, std::uint64_t weight) {
    to.a += from.a * weight;
    to.r += from.r * weight;
    to.g += from.g * weight;
    to.b += from.b * weight;
}

}  // namespace

std::unique_ptr<std::uint32_t[]> areaAverage(const CodecImage& image, std::int32_t width,
                                             std::int32_t height, bool premultiplied) {
    const std::int32_t iw = image.width, ih = image.height;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    std::unique_ptr<std::uint32_t[]> out(new (std::nothrow) std::uint32_t[count]);
    if (!out) return nullptr;
    const std::uint32_t* in = image.pixels.get();

    if (width == iw && height == ih && !premultiplied) {
        std::copy_n(in, count, out.get());
        return out;
    }
    if (width == iw && height == ih) {
        // Nothing to average: each colour times alpha / 255, rounded.
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t p = in[i], a = p >> 24;
            auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            out[i] = a << 24 | scale(p >> 16 & 0xFFu) << 16 | scale(p >> 8 & 0xFFu) << 8 |
                     scale(p & 0xFFu);
        }
        return out;
    }

    try {
        const std::vector<Span> columns = spans(iw, width);
        const std::vector<Span> rows = spans(ih, height);
        // One source row summed across, and the two averaged rows it may fall into.
        std::vector<Sums> across(std::size_t(width) + 1), current(std::size_t(width) + 1),
            next(std::size_t(width) + 1);
        // Every averaged pixel gathers iw x ih units of weight: sums of up to 255 x 255 x 2^30,
        // well inside 64 bits.
        const std::uint64_t total = std::uint64_t(iw) * std::uint64_t(ih);
        std::int32_t row = 0;
        auto emit = [&]() {
            std::uint32_t* line = out.get() + std::size_t(row) * std::size_t(width);
            for (std::int32_t x = 0; x < width; ++x) {
                const Sums& s = current[std::size_t(x)];
                // Premultiplied: the weighted sum of colour x alpha over 255 x the weight.
                // Straight: the same over the weighted sum of alpha.
                const std::uint64_t divisor = premultiplied ? 255 * total : s.a;
                auto colour = [divisor](std::uint64_t v) {
                    return divisor == 0 ? 0u : std::uint32_t((v + divisor / 2) / divisor);
                };
                line[x] = std::uint32_t((s.a + total / 2) / total) << 24 | colour(s.r) << 16 |
                          colour(s.g) << 8 | colour(s.b);
            }
            std::swap(current, next);
            std::fill(next.begin(), next.end(), Sums{});
            ++row;
        };
        for (std::int32_t y = 0; y < ih; ++y) {
            const Span& down = rows[std::size_t(y)];
            while (row < down.first) emit();
            std::fill(across.begin(), across.end(), Sums{});
            const std::uint32_t* source = in + std::size_t(y) * std::size_t(iw);
            for (std::int32_t x = 0; x < iw; ++x) {
                const std::uint32_t p = source[x], a = p >> 24;
                const Sums v{a, a * (p >> 16 & 0xFFu), a * (p >> 8 & 0xFFu), a * (p & 0xFFu)};
                const Span& span = columns[std::size_t(x)];
                addWeighted(across[std::size_t(span.first)], v, span.weight);
                addWeighted(across[std::size_t(span.first) + 1], v,
                            std::uint32_t(width) - span.weight);
            }
            for (std::int32_t x = 0; x < width; ++x) {
                addWeighted(current[std::size_t(x)], across[std::size_t(x)], down.weight);
                addWeighted(next[std::size_t(x)], across[std::size_t(x)],
                            std::uint32_t(height) - down.weight);
            }
        }
        while (row < height) emit();
        return out;
    } catch (...) {
        return nullptr;  // the row sums could not be allocated
    }
}

}  // namespace codec
}  // namespace vellica
