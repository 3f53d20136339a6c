// Resampling: the geometry of source and destination rectangles, the edges, and alpha.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "platform/codecs/codec_image.h"
#include "platform/codecs/image_codec.h"
#include "tests/fixtures/codecs/codec_helpers.h"
#include "tests/fixtures/codecs/image_writers.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace vellica {
namespace {

using namespace codec_fixtures;

// Wine's GDI+ has no bicubic filter: it draws InterpolationModeHighQualityBicubic bilinearly
// ("Unimplemented interpolation 7"), with no widening of the filter when reducing and no
// half-pixel offset of the pixel centres. Checks of those properties of the filter cannot pass
// there; they hold on Windows and with the library resampler.
bool bilinearWineResampler() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// An image of the given straight ARGB pixels, made through an RGBA PNG (a lossless path).
ImagePtr imageOf(std::uint32_t width, std::uint32_t height,
                 const std::vector<std::uint32_t>& pixels) {
    PngPicture s;
    s.width = width, s.height = height, s.colorType = 6;
    for (std::uint32_t p : pixels) {
        s.samples.insert(s.samples.end(), {p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF, p >> 24});
    }
    return decode(encodePng(s));
}

ImagePtr solid(std::uint32_t width, std::uint32_t height, std::uint32_t colour) {
    return imageOf(width, height, std::vector<std::uint32_t>(std::size_t(width) * height, colour));
}

std::vector<std::uint32_t> randomPixels(std::size_t count, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> out(count);
    for (auto& p : out) p = std::uint32_t(rng());
    return out;
}

// Resamples the whole image into the whole of a width x height result.
ImagePtr stretch(CodecImage* image, std::int32_t width, std::int32_t height, CodecEdge edge,
                 std::uint32_t clear = 0) {
    const CodecRectF source{0, 0, float(codecWidth(image)), float(codecHeight(image))};
    return ImagePtr(
        codecResample(image, width, height, clear, {0, 0, width, height}, source, edge));
}

int channelOf(std::uint32_t p, int shift) {
    return int(p >> shift & 0xFF);
}

// Whether pixel p shows the colour rgb. Below it, each channel's error weighted by p's alpha
// (what of it can be seen) stays within one step: premultiplied 8-bit filtering keeps no more.
// Above it, the cubic filter may overshoot next to transparent pixels (its negative lobe
// pushes alpha past 1, which is clipped, while the colour is not): up to 4 %.
::testing::AssertionResult showsColour(std::uint32_t p, std::uint32_t rgb) {
    const int a = channelOf(p, 24);
    for (int shift = 0; shift < 24; shift += 8) {
        const int got = channelOf(p, shift);
        const int want = channelOf(rgb, shift);
        if ((want - got) * a > 255 || (got - want) * a > 255 + want * a / 25) {
            return ::testing::AssertionFailure() << hex(p) << " does not show " << hex(rgb);
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(CodecResample, SolidImagesStaySolid) {
    struct Case {
        std::uint32_t iw, ih;
        std::int32_t w, h;
    };
    const Case cases[] = {{7, 5, 7, 5}, {7, 5, 20, 13}, {64, 64, 13, 9}, {5, 5, 1, 1},
                          {1, 1, 9, 9}, {3, 40, 40, 3}, {100, 1, 3, 7}};
    for (std::uint32_t colour : {0xFF3366CCu, 0x80FF8000u, 0x01FFFFFFu}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(hex(colour) + " " + std::to_string(c.iw) + "x" + std::to_string(c.ih) +
                         " to " + std::to_string(c.w) + "x" + std::to_string(c.h));
            ImagePtr image = solid(c.iw, c.ih, colour);
            ImagePtr mirrored = stretch(image.get(), c.w, c.h, CodecEdge::Mirror);
            ASSERT_NE(mirrored, nullptr);
            ASSERT_EQ(codecWidth(mirrored.get()), c.w);
            ASSERT_EQ(codecHeight(mirrored.get()), c.h);
            const std::vector<std::uint32_t> expected(std::size_t(c.w) * c.h, colour);
            EXPECT_TRUE(pixelsNear(pixelsOf(mirrored.get()), expected, c.w));
        }
    }

    // With transparent surroundings the edges fade; the colour stays, and pixels beyond the
    // filter's reach of the edges keep the full alpha.
    ImagePtr image = solid(40, 40, 0xFF3366CCu);
    ImagePtr soft = stretch(image.get(), 20, 20, CodecEdge::Transparent);
    const std::vector<std::uint32_t> pixels = pixelsOf(soft.get());
    if (!bilinearWineResampler()) {
        EXPECT_LT(channelOf(pixels[0], 24), 255);
    }
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const std::uint32_t p = pixels[std::size_t(y) * 20 + x];
            EXPECT_TRUE(showsColour(p, 0x3366CCu)) << x << ", " << y;
            if (x >= 2 && x < 18 && y >= 2 && y < 18) {
                EXPECT_EQ(p, 0xFF3366CCu) << x << ", " << y;
            }
        }
    }
}

// Filtering straight colour would pull transparent (black) pixels' colour into their
// neighbours; premultiplied filtering keeps the colour of everything that is visible.
TEST(CodecResample, TransparentNeighboursDoNotDarken) {
    for (auto [visible, hidden] :
         {std::pair{0xFFFFFFFFu, 0x00000000u}, std::pair{0x80FF0000u, 0x0000FF00u}}) {
        std::vector<std::uint32_t> pixels(64);
        for (int i = 0; i < 64; ++i) pixels[i] = (i % 8 < 4) ? visible : hidden;
        ImagePtr image = imageOf(8, 8, pixels);
        for (auto [w, h] : {std::pair{3, 3}, std::pair{13, 8}, std::pair{30, 30}}) {
            for (CodecEdge edge : {CodecEdge::Mirror, CodecEdge::Transparent}) {
                ImagePtr out = stretch(image.get(), w, h, edge);
                ASSERT_NE(out, nullptr);
                for (std::uint32_t p : pixelsOf(out.get())) {
                    EXPECT_TRUE(showsColour(p, visible)) << w << "x" << h;
                }
            }
        }
    }
}

// At unit scale with whole-pixel offsets the source rectangle is copied exactly into the
// destination rectangle, and nothing outside it changes.
TEST(CodecResample, UnitScaleCopiesTheSourceRectangle) {
    // Opaque pixels over an opaque clear colour: an exact copy.
    std::vector<std::uint32_t> opaque = randomPixels(9 * 7, 3);
    for (auto& p : opaque) p |= 0xFF000000u;
    ImagePtr image = imageOf(9, 7, opaque);
    const std::uint32_t clear = 0xFF102030u;
    for (CodecEdge edge : {CodecEdge::Mirror, CodecEdge::Transparent}) {
        ImagePtr out(codecResample(image.get(), 10, 8, clear, {3, 2, 5, 4}, {2, 1, 5, 4}, edge));
        ASSERT_NE(out, nullptr);
        std::vector<std::uint32_t> expected(80, clear);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                expected[std::size_t(2 + y) * 10 + 3 + x] = opaque[std::size_t(1 + y) * 9 + 2 + x];
            }
        }
        EXPECT_TRUE(pixelsNear(pixelsOf(out.get()), expected, 10));
    }

    // Any alpha over a transparent clear: alpha exactly, colour as precisely as 8-bit
    // premultiplied filtering keeps it (its visible part within a step).
    const std::vector<std::uint32_t> pixels = randomPixels(9 * 7, 4);
    ImagePtr translucent = imageOf(9, 7, pixels);
    ImagePtr copy(
        codecResample(translucent.get(), 7, 6, 0, {1, 1, 5, 4}, {2, 1, 5, 4}, CodecEdge::Mirror));
    const std::vector<std::uint32_t> got = pixelsOf(copy.get());
    ASSERT_EQ(got.size(), 42u);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 7; ++x) {
            const std::uint32_t g = got[std::size_t(y) * 7 + x];
            const bool inside = x >= 1 && x < 6 && y >= 1 && y < 5;
            const std::uint32_t e = inside ? pixels[std::size_t(y) * 9 + 1 + x] : 0;
            const int a = channelOf(e, 24);
            ASSERT_EQ(channelOf(g, 24), a) << x << ", " << y << ": " << hex(g) << " for " << hex(e);
            for (int shift = 0; shift < 24; shift += 8) {
                EXPECT_NEAR(channelOf(g, shift) * a / 255.0, channelOf(e, shift) * a / 255.0, 1.0)
                    << x << ", " << y << ": " << hex(g) << " for " << hex(e);
            }
        }
    }
    // The source is not changed.
    EXPECT_EQ(pixelsOf(translucent.get()), pixels);
}

// Pixel centres map to pixel centres: enlarging a black | white step keeps the step in the
// middle and the result symmetric about it.
TEST(CodecResample, EnlargingKeepsPixelCentresAligned) {
    if (bilinearWineResampler()) GTEST_SKIP() << "Wine's GDI+ samples at pixel corners";
    std::vector<std::uint32_t> pixels(16);
    for (int i = 0; i < 16; ++i) pixels[i] = i % 4 < 2 ? 0xFF000000u : 0xFFFFFFFFu;
    ImagePtr image = imageOf(4, 4, pixels);
    for (int w : {8, 12, 20}) {
        ImagePtr out = stretch(image.get(), w, 5, CodecEdge::Mirror);
        const std::vector<std::uint32_t> got = pixelsOf(out.get());
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < w; ++x) {
                const int v = channelOf(got[std::size_t(y) * w + x], 0);
                const int mirror = channelOf(got[std::size_t(y) * w + (w - 1 - x)], 0);
                EXPECT_NEAR(v + mirror, 255, 1) << "width " << w << " x " << x;
                if (x < w / 2) {
                    EXPECT_LT(v, 128) << "width " << w << " x " << x;
                }
                EXPECT_EQ(got[std::size_t(y) * w + x], got[x]) << "rows differ";
            }
        }
    }
    // A source rectangle of the middle two columns (black, white) puts the step in the
    // middle of the destination as well.
    ImagePtr middle(
        codecResample(image.get(), 8, 2, 0, {0, 0, 8, 2}, {1, 0, 2, 4}, CodecEdge::Mirror));
    const std::vector<std::uint32_t> got = pixelsOf(middle.get());
    for (int x = 0; x < 8; ++x) {
        EXPECT_NEAR(channelOf(got[x], 0) + channelOf(got[7 - x], 0), 255, 1) << x;
    }
    EXPECT_LT(channelOf(got[3], 0), 128);
    EXPECT_GT(channelOf(got[4], 0), 128);
}

// Fitting 100 x 50 into 50 x 50: the source rectangle (0, -25, 100, 100) reaches outside the
// image, which leaves bars of the clear colour above and below; where the image edge is
// filtered it blends over the clear colour without darkening.
TEST(CodecResample, FitInsideLeavesBarsOfTheClearColour) {
    ImagePtr image = solid(100, 50, 0xFFFF0000u);
    for (std::uint32_t clear : {0xFF0000FFu, 0x00000000u}) {
        ImagePtr out(codecResample(image.get(), 50, 50, clear, {0, 0, 50, 50}, {0, -25, 100, 100},
                                   CodecEdge::Transparent));
        ASSERT_NE(out, nullptr);
        const std::vector<std::uint32_t> got = pixelsOf(out.get());
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 50; ++x) {
                const std::uint32_t p = got[std::size_t(y) * 50 + x];
                if (y < 10 || y >= 40) {
                    EXPECT_EQ(hex(p), hex(clear)) << x << ", " << y;
                } else if (y >= 15 && y < 35 && x >= 5 && x < 45) {
                    EXPECT_EQ(hex(p), "FFFF0000") << x << ", " << y;
                }
                if (clear == 0xFF0000FFu) {
                    // Red over blue: the two shares add up, nothing turns dark.
                    EXPECT_EQ(channelOf(p, 24), 255);
                    EXPECT_EQ(channelOf(p, 8), 0);
                    EXPECT_NEAR(channelOf(p, 16) + channelOf(p, 0), 255, 2) << x << ", " << y;
                } else {
                    EXPECT_TRUE(showsColour(p, 0xFF0000u)) << x << ", " << y;
                }
            }
        }
    }
}

// Filling 50 x 50 from 100 x 50 crops the middle: the source rectangle (25, 0, 50, 50).
TEST(CodecResample, FillAndCropTakesTheMiddle) {
    std::vector<std::uint32_t> pixels = randomPixels(100 * 50, 9);
    for (auto& p : pixels) p |= 0xFF000000u;
    ImagePtr image = imageOf(100, 50, pixels);
    ImagePtr out(
        codecResample(image.get(), 50, 50, 0, {0, 0, 50, 50}, {25, 0, 50, 50}, CodecEdge::Mirror));
    std::vector<std::uint32_t> expected;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 50; ++x) expected.push_back(pixels[std::size_t(y) * 100 + 25 + x]);
    }
    EXPECT_TRUE(pixelsNear(pixelsOf(out.get()), expected, 50));
}

TEST(CodecResample, DestinationRectangleIsClipped) {
    ImagePtr image = solid(4, 4, 0xFF00FF00u);
    const std::uint32_t clear = 0xFFABCDEFu;
    const CodecRectF all{0, 0, 4, 4};
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        CodecRect dest;
        bool covers;  // the whole result, else none of it
    };
    const Case cases[] = {
        {{-3, -2, 12, 9}, true},         {{6, 0, 4, 4}, false},
        {{0, 5, 4, 4}, false},           {{-4, 0, 4, 4}, false},
        {{0, 0, 0, 4}, false},           {{0, 0, 4, -4}, false},
        {{kMax - 1, 0, kMax, 5}, false}, {{kMin, kMin, kMax, kMax}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dest.x) + ", " + std::to_string(c.dest.y) + ", " +
                     std::to_string(c.dest.width) + ", " + std::to_string(c.dest.height));
        ImagePtr out(codecResample(image.get(), 6, 5, clear, c.dest, all, CodecEdge::Mirror));
        ASSERT_NE(out, nullptr);
        const std::vector<std::uint32_t> expected(30, c.covers ? 0xFF00FF00u : clear);
        EXPECT_TRUE(pixelsNear(pixelsOf(out.get()), expected, 6));
    }
}

// Source rectangles that are empty, not numbers, or beyond what the filter's fixed-point
// geometry holds draw nothing: the result is the cleared image.
TEST(CodecResample, DegenerateSourceRectanglesDrawNothing) {
    ImagePtr image = solid(8, 8, 0xFF00FF00u);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CodecRectF sources[] = {
        {0, 0, 0, 8},    {0, 0, 8, -1},   {nan, 0, 8, 8},   {0, 0, inf, 8},
        {0, -inf, 8, 8}, {1e9f, 0, 8, 8}, {0, 0, 70000, 8}, {0, 40000, 8, 8},
    };
    for (const CodecRectF& s : sources) {
        ImagePtr out(
            codecResample(image.get(), 2, 2, 0xFF000001u, {0, 0, 2, 2}, s, CodecEdge::Transparent));
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(pixelsNear(pixelsOf(out.get()), std::vector<std::uint32_t>(4, 0xFF000001u), 2))
            << s.x << ", " << s.y << ", " << s.width << ", " << s.height;
    }
}

// The area-average expectation of resampling a band of `length` source pixels, pixel i of grey
// level valueAt(i), to `count` pixels along it: each destination pixel averages the source it
// covers, partial source pixels by the part they cover.
std::vector<double> boxAverages(std::uint32_t length, std::int32_t count,
                                double (*valueAt)(std::uint32_t, std::uint32_t)) {
    std::vector<double> out;
    for (std::int32_t j = 0; j < count; ++j) {
        const double begin = double(j) * length / count, end = double(j + 1) * length / count;
        double sum = 0;
        for (auto i = std::uint32_t(begin); i < length && double(i) < end; ++i) {
            sum += (std::min(end, i + 1.0) - std::max(begin, double(i))) * valueAt(i, length);
        }
        out.push_back(sum / (end - begin));
    }
    return out;
}

double flatGrey(std::uint32_t, std::uint32_t) {
    return 0xC8;
}
double greyRamp(std::uint32_t i, std::uint32_t length) {
    return std::round(255.0 * i / (length - 1));
}

// Reductions of thousands, up to the largest image side, to one or a few pixels, along either
// axis: every pixel shows the average of the source it covers. Filters that are not boxes
// differ from it by a step or two at mirrored edges. Wine's point-sampling resampler shows a
// flat colour right, but a ramp only where its corner sample happens to fall.
TEST(CodecResample, StrongReductionsShowTheAverage) {
    struct Case {
        std::uint32_t length;  // of the long side; the other is 1
        std::int32_t along, across;
    };
    const Case cases[] = {{12000, 1, 1}, {20000, 3, 3}, {10000, 1, 1},   {32768, 1, 1},
                          {32768, 5, 2}, {9000, 2, 1},  {32768, 5000, 1}};
    for (const Case& c : cases) {
        for (bool horizontal : {true, false}) {
            for (auto valueAt : {flatGrey, greyRamp}) {
                const bool flat = valueAt == flatGrey;
                if (!flat && bilinearWineResampler()) continue;
                SCOPED_TRACE(std::to_string(c.length) + (horizontal ? " wide" : " tall") +
                             (flat ? ", flat" : ", ramp") + " to " + std::to_string(c.along));
                std::vector<std::uint32_t> pixels;
                for (std::uint32_t i = 0; i < c.length; ++i) {
                    pixels.push_back(0xFF000000u | 0x010101u * std::uint32_t(valueAt(i, c.length)));
                }
                ImagePtr image =
                    horizontal ? imageOf(c.length, 1, pixels) : imageOf(1, c.length, pixels);
                const std::int32_t w = horizontal ? c.along : c.across;
                const std::int32_t h = horizontal ? c.across : c.along;
                ImagePtr out = stretch(image.get(), w, h, CodecEdge::Mirror);
                ASSERT_NE(out, nullptr);
                const std::vector<double> expected = boxAverages(c.length, c.along, valueAt);
                const std::vector<std::uint32_t> got = pixelsOf(out.get());
                ASSERT_EQ(got.size(), std::size_t(w) * std::size_t(h));
                for (std::int32_t y = 0; y < h; ++y) {
                    for (std::int32_t x = 0; x < w; ++x) {
                        const std::uint32_t p = got[std::size_t(y) * std::size_t(w) + x];
                        const double e = expected[std::size_t(horizontal ? x : y)];
                        ASSERT_EQ(channelOf(p, 24), 255) << hex(p) << " at " << x << ", " << y;
                        for (int shift = 0; shift < 24; shift += 8) {
                            ASSERT_NEAR(channelOf(p, shift), e, flat ? 0.5 : 2.5)
                                << hex(p) << " at " << x << ", " << y;
                        }
                    }
                }
            }
        }
    }
}

// The area average before a strong reduction, against the same sums in floating point: each
// averaged pixel the alpha-weighted mean of the source it covers, partial pixels in part, in
// both forms.
TEST(CodecResample, AreaAverageWeighsEverySourcePixelByItsShare) {
    std::mt19937 rng(21);
    for (int round = 0; round < 40; ++round) {
        const std::int32_t iw = std::int32_t(rng() % 37 + 1), ih = std::int32_t(rng() % 23 + 1);
        const std::int32_t w = std::int32_t(rng() % std::uint32_t(iw) + 1);
        const std::int32_t h = std::int32_t(rng() % std::uint32_t(ih) + 1);
        SCOPED_TRACE(std::to_string(iw) + "x" + std::to_string(ih) + " to " + std::to_string(w) +
                     "x" + std::to_string(h));
        CodecImage image;
        image.width = iw, image.height = ih;
        image.pixels = std::make_unique<std::uint32_t[]>(std::size_t(iw) * std::size_t(ih));
        for (std::size_t i = 0; i < std::size_t(iw) * std::size_t(ih); ++i) {
            image.pixels[i] = std::uint32_t(rng());
            if (round % 4 == 0) image.pixels[i] |= 0xFF000000u;
        }
        const std::unique_ptr<std::uint32_t[]> got = codec::areaAverage(image, w, h, true);
        const std::unique_ptr<std::uint32_t[]> straight = codec::areaAverage(image, w, h, false);
        ASSERT_NE(got, nullptr);
        ASSERT_NE(straight, nullptr);
        // The share of source pixel i (of n) in averaged pixel j (of m).
        auto share = [](std::int32_t i, std::int32_t n, std::int32_t j, std::int32_t m) {
            const double lo = std::max(double(i) / n, double(j) / m);
            const double hi = std::min(double(i + 1) / n, double(j + 1) / m);
            return std::max(0.0, hi - lo) * m;
        };
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x) {
                double sums[4] = {0, 0, 0, 0};  // alpha, then colour times alpha
                for (std::int32_t sy = 0; sy < ih; ++sy) {
                    for (std::int32_t sx = 0; sx < iw; ++sx) {
                        const double weight = share(sx, iw, x, w) * share(sy, ih, y, h);
                        const std::uint32_t p = image.pixels[std::size_t(sy) * iw + sx];
                        const double a = channelOf(p, 24);
                        sums[0] += weight * a;
                        for (int c = 1; c < 4; ++c) {
                            sums[c] += weight * a * channelOf(p, 24 - 8 * c) / 255.0;
                        }
                    }
                }
                const std::uint32_t p = got[std::size_t(y) * std::size_t(w) + x];
                const std::uint32_t q = straight[std::size_t(y) * std::size_t(w) + x];
                for (int c = 0; c < 4; ++c) {
                    ASSERT_NEAR(channelOf(p, 24 - 8 * c), sums[c], 0.5 + 1e-9)
                        << "channel " << c << " of " << hex(p) << " at " << x << ", " << y;
                    // Straight colour: the premultiplied sum over the alpha sum.
                    const double colour =
                        c == 0 || sums[0] == 0 ? sums[c] : sums[c] * 255 / sums[0];
                    ASSERT_NEAR(channelOf(q, 24 - 8 * c), colour, 0.5 + 1e-9)
                        << "channel " << c << " of " << hex(q) << " at " << x << ", " << y;
                }
            }
        }
    }
}

// An image made directly, for sizes whose PNG would be slow to write.
ImagePtr direct(std::int32_t width, std::int32_t height, std::uint32_t colour) {
    auto image = std::make_unique<CodecImage>();
    image->width = width, image->height = height;
    image->pixels = std::make_unique<std::uint32_t[]>(std::size_t(width) * std::size_t(height));
    std::fill_n(image->pixels.get(), std::size_t(width) * std::size_t(height), colour);
    return ImagePtr(image.release());
}

// Fitting a long band into a 3 x 3 square (the short side's source range widened to the
// destination's aspect, transparent beyond the image) leaves a line across the middle as thick
// as the band's share of the source range: grey over the blue clear colour in that proportion,
// summed across the line. A band of one source pixel is far below a step.
TEST(CodecResample, ExtremeFitInsideDrawsTheBandInProportion) {
    const std::uint32_t clear = 0xFF0000FFu;
    for (std::int32_t thickness : {1, 400}) {
        for (bool horizontal : {true, false}) {
            SCOPED_TRACE(std::to_string(thickness) + (horizontal ? " high" : " wide"));
            constexpr std::int32_t kLength = 30000;
            const std::int32_t iw = horizontal ? kLength : thickness;
            const std::int32_t ih = horizontal ? thickness : kLength;
            ImagePtr image = direct(iw, ih, 0xFFC8C8C8u);
            const float length = kLength, bar = float(kLength - thickness) / 2;
            const CodecRectF source = horizontal ? CodecRectF{0, -bar, length, length}
                                                 : CodecRectF{-bar, 0, length, length};
            ImagePtr out(codecResample(image.get(), 3, 3, clear, {0, 0, 3, 3}, source,
                                       CodecEdge::Transparent));
            ASSERT_NE(out, nullptr);
            const std::vector<std::uint32_t> got = pixelsOf(out.get());
            for (int line = 0; line < 3; ++line) {
                double share = 0;  // of grey, summed across the line
                for (int k = 0; k < 3; ++k) {
                    const std::uint32_t p =
                        got[std::size_t(horizontal ? k * 3 + line : line * 3 + k)];
                    EXPECT_EQ(channelOf(p, 24), 255) << hex(p);
                    EXPECT_EQ(channelOf(p, 16), channelOf(p, 8)) << hex(p);
                    const double grey = channelOf(p, 16) / 200.0;
                    EXPECT_NEAR(channelOf(p, 0), 200 * grey + 255 * (1 - grey), 1.5) << hex(p);
                    share += grey;
                }
                if (!bilinearWineResampler()) {
                    EXPECT_NEAR(share, 3.0 * thickness / kLength, 0.02) << "line " << line;
                }
            }
        }
    }
}

TEST(CodecResample, RefusedArguments) {
    ImagePtr image = solid(2, 2, 0xFFFFFFFFu);
    const CodecRectF all{0, 0, 2, 2};
    for (auto [w, h] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-1, 5}, std::pair{32769, 1},
                        std::pair{1, 32769}}) {
        EXPECT_EQ(codecResample(image.get(), w, h, 0, {0, 0, 1, 1}, all, CodecEdge::Mirror),
                  nullptr)
            << w << "x" << h;
    }
    EXPECT_EQ(codecResample(nullptr, 1, 1, 0, {0, 0, 1, 1}, all, CodecEdge::Mirror), nullptr);
    ASSERT_NE(codecLockPixels(image.get()), nullptr);
    EXPECT_EQ(codecResample(image.get(), 1, 1, 0, {0, 0, 1, 1}, all, CodecEdge::Mirror), nullptr);
    codecUnlockPixels(image.get());
    ImagePtr wide(
        codecResample(image.get(), 32768, 1, 0, {0, 0, 32768, 1}, all, CodecEdge::Mirror));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(codecWidth(wide.get()), 32768);
}

}  // namespace
}  // namespace vellica

