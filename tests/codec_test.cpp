// Image decoding: every format and layout against independently computed pixels, and every
// kind of bad input refused without harm.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/codecs/image_codec.h"
#include "tests/fixtures/codecs/codec_helpers.h"
#include "tests/fixtures/codecs/image_writers.h"
#include "tests/fixtures/codecs/jpeg_fixtures.h"

namespace vellica {
namespace {

using namespace codec_fixtures;

std::uint32_t next(std::mt19937& rng) {
    return std::uint32_t(rng());
}

std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// ---- PNG ------------------------------------------------------------------------------------

// A sample of `depth` bits as 8 bits: small depths scale up exactly, 16 bits round.
std::uint32_t to8(std::uint32_t v, int depth) {
    if (depth == 16) return (v * 255 + 32767) / 65535;
    return v * 255 / ((1u << depth) - 1);
}

// What a PNG written from these samples shows, by the format's rules.
std::vector<std::uint32_t> pngExpected(const PngPicture& s) {
    const int channels = pngChannels(s.colorType);
    std::vector<std::uint32_t> out;
    auto trns16 = [&](int i) {
        return std::uint32_t(s.transparency[2 * i]) << 8 | s.transparency[2 * i + 1];
    };
    for (std::size_t i = 0; i < std::size_t(s.width) * s.height; ++i) {
        const std::uint32_t* v = &s.samples[i * channels];
        const int d = s.bitDepth;
        switch (s.colorType) {
            case 0: {
                const bool key = !s.transparency.empty() && v[0] == trns16(0);
                out.push_back(argb(key ? 0 : 255, to8(v[0], d), to8(v[0], d), to8(v[0], d)));
                break;
            }
            case 2: {
                const bool key = !s.transparency.empty() && v[0] == trns16(0) &&
                                 v[1] == trns16(1) && v[2] == trns16(2);
                out.push_back(argb(key ? 0 : 255, to8(v[0], d), to8(v[1], d), to8(v[2], d)));
                break;
            }
            case 3: {
                const std::uint8_t* c = &s.palette[v[0] * 3];
                const std::uint32_t a = v[0] < s.transparency.size() ? s.transparency[v[0]] : 255;
                out.push_back(argb(a, c[0], c[1], c[2]));
                break;
            }
            case 4:
                out.push_back(argb(to8(v[1], d), to8(v[0], d), to8(v[0], d), to8(v[0], d)));
                break;
            default:
                out.push_back(argb(to8(v[3], d), to8(v[0], d), to8(v[1], d), to8(v[2], d)));
                break;
        }
    }
    return out;
}

struct PngCase {
    const char* name;
    int colorType, bitDepth;
    std::uint32_t width, height;
    bool interlaced;
    int paletteSize;  // palette: entries; others: 0
    int trnsCount;    // palette: alpha entries; others: 1 for a colour key taken from pixel 0
};

PngPicture makePng(const PngCase& c, std::mt19937& rng) {
    PngPicture s;
    s.width = c.width, s.height = c.height, s.colorType = c.colorType, s.bitDepth = c.bitDepth;
    s.interlaced = c.interlaced;
    const std::uint32_t limit =
        c.colorType == 3 ? std::uint32_t(c.paletteSize) : (1u << c.bitDepth);
    s.samples.resize(std::size_t(c.width) * c.height * pngChannels(c.colorType));
    for (auto& v : s.samples) v = next(rng) % limit;
    for (int i = 0; i < c.paletteSize * 3; ++i) s.palette.push_back(std::uint8_t(next(rng)));
    if (c.colorType == 3) {
        for (int i = 0; i < c.trnsCount; ++i) s.transparency.push_back(std::uint8_t(next(rng)));
    } else if (c.trnsCount > 0) {
        // The key is the first pixel's colour, so that some pixels match it.
        for (int ch = 0; ch < pngChannels(c.colorType); ++ch) {
            put8(s.transparency, s.samples[ch] >> 8), put8(s.transparency, s.samples[ch]);
        }
    }
    return s;
}

#ifdef _WIN32
// GDI+ brings 16-bit samples to 8 bits its own way (Wine's truncates some and rounds others),
// not by the rounding above: within one step of it.
constexpr int kSixteenBitPngTolerance = 1;
#else
constexpr int kSixteenBitPngTolerance = 0;
#endif

TEST(CodecPng, EveryColourTypeAndDepthDecodesExactly) {
    const PngCase cases[] = {
        {"rgba 8", 6, 8, 5, 3, false, 0, 0},
        {"rgb 8", 2, 8, 4, 3, false, 0, 0},
        {"rgb 8, colour key", 2, 8, 4, 4, false, 0, 1},
        {"grey 1", 0, 1, 9, 3, false, 0, 0},
        {"grey 2", 0, 2, 7, 2, false, 0, 0},
        {"grey 4", 0, 4, 5, 2, false, 0, 0},
        {"grey 8, key", 0, 8, 6, 3, false, 0, 1},
        {"grey 16, key", 0, 16, 3, 3, false, 0, 1},
        {"grey + alpha 8", 4, 8, 4, 2, false, 0, 0},
        {"grey + alpha 16", 4, 16, 4, 2, false, 0, 0},
        {"rgb 16", 2, 16, 3, 2, false, 0, 0},
        {"rgba 16", 6, 16, 3, 2, false, 0, 0},
        {"palette 1, tRNS", 3, 1, 11, 2, false, 2, 1},
        {"palette 2", 3, 2, 6, 3, false, 4, 0},
        {"palette 4, partial tRNS", 3, 4, 7, 3, false, 16, 5},
        {"palette 8, short palette", 3, 8, 8, 4, false, 200, 100},
        {"interlaced rgba 8", 6, 8, 11, 9, true, 0, 0},
        {"interlaced palette 4", 3, 4, 10, 10, true, 9, 9},
        {"interlaced grey 1", 0, 1, 13, 9, true, 0, 0},
        {"interlaced 1 x 1", 6, 8, 1, 1, true, 0, 0},
    };
    std::mt19937 rng(7);
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PngPicture picture = makePng(c, rng);
        ImagePtr image = decode(encodePng(picture));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(codecWidth(image.get()), std::int32_t(c.width));
        EXPECT_EQ(codecHeight(image.get()), std::int32_t(c.height));
        EXPECT_TRUE(pixelsNear(pixelsOf(image.get()), pngExpected(picture), std::int32_t(c.width),
                               c.bitDepth == 16 ? kSixteenBitPngTolerance : 0));
    }
}

// ---- GIF ------------------------------------------------------------------------------------

std::vector<std::uint32_t> gifExpected(const GifPicture& s) {
    std::vector<std::uint32_t> out(std::size_t(s.screenWidth) * s.screenHeight, 0);
    for (std::uint32_t y = 0; y < s.height; ++y) {
        for (std::uint32_t x = 0; x < s.width; ++x) {
            const std::uint32_t i = s.indices[std::size_t(y) * s.width + x];
            std::uint32_t c = 0xFF000000u;  // past the colour table: black
            if (i * 3 < s.palette.size()) {
                c = argb(255, s.palette[i * 3], s.palette[i * 3 + 1], s.palette[i * 3 + 2]);
            }
            if (int(i) == s.transparent) c &= 0x00FFFFFFu;
            out[std::size_t(s.top + y) * s.screenWidth + s.left + x] = c;
        }
    }
    return out;
}

struct GifCase {
    const char* name;
    std::uint32_t screenWidth, screenHeight, left, top, width, height;
    int colours;     // palette entries written
    int indexLimit;  // indices drawn from 0..indexLimit-1
    int transparent;
    bool interlaced, localPalette;
};

GifPicture makeGif(const GifCase& c, std::mt19937& rng) {
    GifPicture s;
    s.screenWidth = c.screenWidth, s.screenHeight = c.screenHeight;
    s.left = c.left, s.top = c.top, s.width = c.width, s.height = c.height;
    for (int i = 0; i < c.colours * 3; ++i) s.palette.push_back(std::uint8_t(next(rng)));
    s.indices.resize(std::size_t(c.width) * c.height);
    for (auto& v : s.indices) v = std::uint8_t(next(rng) % std::uint32_t(c.indexLimit));
    s.transparent = c.transparent;
    s.interlaced = c.interlaced;
    s.localPalette = c.localPalette;
    return s;
}

TEST(CodecGif, FirstFrameOnItsScreenWithTransparency) {
    const GifCase cases[] = {
        {"global palette", 5, 4, 0, 0, 5, 4, 4, 4, -1, false, false},
        {"transparent index", 6, 5, 0, 0, 6, 5, 4, 4, 2, false, false},
        {"interlaced, local palette", 6, 11, 0, 0, 6, 11, 8, 8, 5, true, true},
        {"frame inside a larger screen", 8, 6, 2, 1, 3, 2, 4, 4, -1, false, false},
        {"256 colours", 16, 16, 0, 0, 16, 16, 256, 256, 255, false, false},
        {"index past the colour table", 4, 4, 0, 0, 4, 4, 2, 4, -1, false, false},
        {"frame reaching past the screen", 2, 2, 1, 1, 3, 3, 4, 4, -1, false, false},
    };
    std::mt19937 rng(11);
    for (const GifCase& c : cases) {
        SCOPED_TRACE(c.name);
        GifPicture picture = makeGif(c, rng);
        ImagePtr image = decode(encodeGif(picture));
        ASSERT_NE(image, nullptr);
        // A frame reaching past the logical screen widens the image to hold it.
        picture.screenWidth = std::max(picture.screenWidth, picture.left + picture.width);
        picture.screenHeight = std::max(picture.screenHeight, picture.top + picture.height);
        EXPECT_EQ(codecWidth(image.get()), std::int32_t(picture.screenWidth));
        EXPECT_EQ(codecHeight(image.get()), std::int32_t(picture.screenHeight));
        EXPECT_TRUE(pixelsNear(pixelsOf(image.get()), gifExpected(picture),
                               std::int32_t(picture.screenWidth)));
    }
}

// A file with no colour table at all (allowed since the first version of the format) shows
// the default table: black, white, then the grey of each index.
TEST(CodecGif, WithoutAnyColourTableShowsTheDefaultTable) {
    for (bool version87a : {true, false}) {
        SCOPED_TRACE(version87a ? "GIF87a" : "GIF89a");
        GifPicture s;
        s.screenWidth = s.width = 6;
        s.screenHeight = s.height = 1;
        s.palette.resize(3 * 256);  // 8-bit codes
        s.indices = {0, 1, 2, 7, 200, 255};
        s.noColourTable = true;
        s.version87a = version87a;
        ImagePtr image = decode(encodeGif(s));
        ASSERT_NE(image, nullptr);
        const std::vector<std::uint32_t> expected = {0xFF000000u, 0xFFFFFFFFu, 0xFF020202u,
                                                     0xFF070707u, 0xFFC8C8C8u, 0xFFFFFFFFu};
        EXPECT_TRUE(pixelsNear(pixelsOf(image.get()), expected, 6));
    }
}

// ---- JPEG -----------------------------------------------------------------------------------

std::vector<std::uint32_t> quadrants(const std::uint32_t (&colours)[4]) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) out.push_back(colours[(y >= 8 ? 2 : 0) + (x >= 8 ? 1 : 0)]);
    }
    return out;
}

TEST(CodecJpeg, ColourGreyProgressiveAndCmykDecodeClosely) {
    const std::uint32_t colour[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    const std::uint32_t grey[4] = {0xFF282828u, 0xFF646464u, 0xFFA0A0A0u, 0xFFDCDCDCu};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"baseline colour", {std::begin(kJpegRgb), std::end(kJpegRgb)}, quadrants(colour)},
        {"progressive colour",
         {std::begin(kJpegRgbProgressive), std::end(kJpegRgbProgressive)},
         quadrants(colour)},
        {"greyscale", {std::begin(kJpegGrey), std::end(kJpegGrey)}, quadrants(grey)},
        {"Adobe CMYK", {std::begin(kJpegAdobeCmyk), std::end(kJpegAdobeCmyk)}, quadrants(colour)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr image = decode(c.bytes);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(codecWidth(image.get()), 16);
        ASSERT_EQ(codecHeight(image.get()), 16);
        // Lossy: flat blocks at quality 100 come back within a few steps.
        EXPECT_TRUE(pixelsNear(pixelsOf(image.get()), c.expected, 16, 4));
    }
}

// ---- BMP ------------------------------------------------------------------------------------

struct BmpCase {
    const char* name;
    int bitCount;
    std::uint32_t compression;  // 0 RGB, 3 bit fields
    int headerSize;
    std::int32_t width, height;  // negative height: top-down
    int paletteSize;             // indexed forms
    std::uint32_t masks[3];      // bit fields
};

// Bit-field channel v scaled from its mask's range to 0..255, rounded.
std::uint32_t scaleField(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const std::uint64_t max = mask >> shift;
    return std::uint32_t(((pixel & mask) >> shift) * 255 / double(max) + 0.5);
}

// A random picture in the case's layout, and the pixels it must decode to.
BmpPicture makeBmp(const BmpCase& c, std::mt19937& rng, std::vector<std::uint32_t>& expected) {
    BmpPicture s;
    s.width = c.width, s.height = c.height, s.bitCount = c.bitCount;
    s.compression = c.compression, s.headerSize = c.headerSize;
    for (int i = 0; i < 3; ++i) s.masks[i] = c.masks[i];
    std::uint32_t masks[3] = {c.masks[0], c.masks[1], c.masks[2]};
    if (c.bitCount == 16 && c.compression == 0)
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x1F;
    for (int i = 0; i < c.paletteSize; ++i) s.palette.push_back(next(rng) & 0xFFFFFFu);

    const std::int32_t rows = c.height < 0 ? -c.height : c.height;
    const std::size_t stride = (std::size_t(c.width) * c.bitCount + 31) / 32 * 4;
    expected.assign(std::size_t(c.width) * rows, 0);
    for (std::int32_t r = 0; r < rows; ++r) {
        const std::int32_t y = c.height < 0 ? r : rows - 1 - r;
        Bytes row;
        std::uint32_t acc = 0;
        int bits = 0;
        for (std::int32_t x = 0; x < c.width; ++x) {
            const std::uint32_t v = next(rng);
            std::uint32_t& e = expected[std::size_t(y) * c.width + x];
            if (c.bitCount <= 8) {
                const std::uint32_t index = v % std::uint32_t(c.paletteSize);
                e = 0xFF000000u | s.palette[index];
                acc = acc << c.bitCount | index;
                bits += c.bitCount;
                if (bits == 8) put8(row, acc), acc = 0, bits = 0;
            } else if (c.bitCount == 24) {
                put8(row, v), put8(row, v >> 8), put8(row, v >> 16);
                e = 0xFF000000u | (v & 0xFFFFFFu);
            } else {
                if (c.bitCount == 16) put16le(row, v & 0xFFFF);
                if (c.bitCount == 32) put32le(row, v);
                const std::uint32_t p = c.bitCount == 16 ? (v & 0xFFFF) : v;
                e = (c.bitCount == 32 && c.compression == 0)
                        ? (0xFF000000u | (v & 0xFFFFFFu))  // the fourth byte is not alpha
                        : argb(255, scaleField(p, masks[0]), scaleField(p, masks[1]),
                               scaleField(p, masks[2]));
            }
        }
        if (bits > 0) put8(row, acc << (8 - bits));
        row.resize(stride, 0);
        s.pixels.insert(s.pixels.end(), row.begin(), row.end());
    }
    return s;
}

TEST(CodecBmp, UncompressedLayoutsDecodeExactly) {
    const BmpCase cases[] = {
        {"1 bit", 1, 0, 40, 13, 3, 2, {}},
        {"4 bit", 4, 0, 40, 5, 3, 16, {}},
        {"4 bit, short palette", 4, 0, 40, 6, 2, 5, {}},
        {"8 bit", 8, 0, 40, 7, 4, 256, {}},
        {"8 bit top-down", 8, 0, 40, 3, -5, 20, {}},
        {"16 bit 5-5-5", 16, 0, 40, 5, 3, 0, {}},
        {"16 bit fields 5-6-5", 16, 3, 40, 3, 3, 0, {0xF800, 0x07E0, 0x001F}},
        {"24 bit", 24, 0, 40, 5, 3, 0, {}},
        {"24 bit top-down", 24, 0, 40, 3, -4, 0, {}},
        {"32 bit, unused fourth byte", 32, 0, 40, 4, 3, 0, {}},
        {"32 bit fields, V4 header", 32, 3, 108, 3, 2, 0, {0x00FF0000, 0x0000FF00, 0x000000FF}},
        {"32 bit 10-bit fields, V5 header", 32, 3, 124, 3, 2, 0, {0x3FF00000, 0x000FFC00, 0x3FF}},
        {"OS/2 core 8 bit", 8, 0, 12, 5, 2, 7, {}},
        {"OS/2 core 24 bit", 24, 0, 12, 2, 2, 0, {}},
        {"OS/2 2.x 8 bit", 8, 0, 64, 5, 3, 256, {}},
        {"OS/2 2.x 24 bit", 24, 0, 64, 3, 2, 0, {}},
    };
    std::mt19937 rng(5);
    for (const BmpCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> expected;
        const BmpPicture picture = makeBmp(c, rng, expected);
#ifdef _WIN32
        // Bit fields wider than 8 bits are not for GDI+ (Wine's refuses all but 5-5-5, 5-6-5
        // and 8-8-8 masks): that case is left to the library decoders.
        if (c.masks[0] == 0x3FF00000) continue;
        // The OS/2 header has no colour count, and a palette shorter than 2^bits entries is
        // the library decoder's leniency: Wine's GDI+ shows wrong colours for it.
        if (c.headerSize == 12 && c.paletteSize > 0 && c.paletteSize < (1 << c.bitCount)) continue;
        // GDI+ widens 16-bit channels to 8 bits its own way (Wine's 5-5-5 green is up to 4
        // steps off the rounded scale).
        const int tolerance = c.bitCount == 16 ? 4 : 0;
#else
        const int tolerance = 0;
#endif
        ImagePtr image = decode(encodeBmp(picture));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(codecWidth(image.get()), c.width);
        EXPECT_EQ(codecHeight(image.get()), c.height < 0 ? -c.height : c.height);
        EXPECT_TRUE(pixelsNear(pixelsOf(image.get()), expected, c.width, tolerance));
    }
}

// Run-length files, written by hand. Palette: 0 black, then 1..6 distinct colours.
BmpPicture rleBmp(std::uint32_t compression) {
    BmpPicture s;
    s.compression = compression;
    s.bitCount = compression == 1 ? 8 : 4;
    s.palette = {0x000000, 0x110000, 0x002200, 0x000033, 0x440000, 0x005500, 0x000066};
    if (compression == 1) {
        // 5 x 3, bottom row first: a run of 5 x 1; then indices 4, 5, 6 and a run of 2 x 2;
        // then a skip of 2 and a run of 3 x 3, ending with end-of-bitmap.
        s.width = 5, s.height = 3;
        s.pixels = {5, 1, 0, 0, 0, 3, 4, 5, 6, 0, 2, 2, 0, 0, 0, 2, 2, 0, 3, 3, 0, 1};
    } else {
        // 5 x 2: a run alternating 1, 2; then indices 3, 4, 5 and a run of 2 x 6.
        s.width = 5, s.height = 2;
        s.pixels = {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0x66, 0, 1};
    }
    return s;
}

TEST(CodecBmp, RunLengthEncodings) {
    auto c = [](std::uint32_t i) {
        const std::uint32_t palette[] = {0x000000, 0x110000, 0x002200, 0x000033,
                                         0x440000, 0x005500, 0x000066};
        return 0xFF000000u | palette[i];
    };
    const std::vector<std::uint32_t> rle8 = {c(0), c(0), c(3), c(3), c(3),  // top: skipped 2
                                             c(4), c(5), c(6), c(2), c(2),  //
                                             c(1), c(1), c(1), c(1), c(1)};
    const std::vector<std::uint32_t> rle4 = {c(3), c(4), c(5), c(6), c(6),  //
                                             c(1), c(2), c(1), c(2), c(1)};
    ImagePtr image8 = decode(encodeBmp(rleBmp(1)));
    ASSERT_NE(image8, nullptr);
    EXPECT_TRUE(pixelsNear(pixelsOf(image8.get()), rle8, 5));
    ImagePtr image4 = decode(encodeBmp(rleBmp(2)));
    ASSERT_NE(image4, nullptr);
    EXPECT_TRUE(pixelsNear(pixelsOf(image4.get()), rle4, 5));
}

// ---- Bad input ------------------------------------------------------------------------------

Bytes fixturePng() {
    std::mt19937 rng(3);
    return encodePng(makePng({"", 6, 8, 6, 5, false, 0, 0}, rng));
}
Bytes fixtureGif() {
    std::mt19937 rng(3);
    return encodeGif(makeGif({"", 6, 5, 0, 0, 6, 5, 4, 4, 1, false, false}, rng));
}
Bytes fixtureBmp() {
    std::mt19937 rng(3);
    std::vector<std::uint32_t> expected;
    return encodeBmp(makeBmp({"", 24, 0, 40, 4, 3, 0, {}}, rng, expected));  // rows unpadded
}
Bytes fixtureJpeg() {
    return {std::begin(kJpegRgb), std::end(kJpegRgb)};
}

TEST(CodecInput, UnknownAndTinyInputsAreRefused) {
    const std::vector<Bytes> inputs = {
        {},
        {'B'},
        {'B', 'M'},
        {0xFF, 0xD8, 0xFF},
        {'G', 'I', 'F', '8', '9', 'a'},
        {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'},
        {'G', 'I', 'F', '8', '8', 'a', 1, 0, 1, 0, 0, 0, 0},  // no such version
        {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
    };
    for (const Bytes& bytes : inputs) {
        EXPECT_EQ(decode(bytes), nullptr) << bytes.size() << " bytes";
    }
    EXPECT_EQ(codecOpenMemory(nullptr, 100), nullptr);
    // The format is told by content: PNG bytes decode whatever name they came with, and a
    // file with another format's signature in front is refused.
    Bytes png = fixturePng();
    png[0] = 'B', png[1] = 'M';
    EXPECT_EQ(decode(png), nullptr);
}

TEST(CodecInput, EveryTruncationOfTheImageDataFails) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::size_t keep;  // bytes at the end the decoder does not need (trailers)
    };
    const Case cases[] = {
        {"png", fixturePng(), 12},  // IEND
        {"gif", fixtureGif(), 1},   // the trailer byte
        {"jpeg", fixtureJpeg(), 0},
        {"bmp", fixtureBmp(), 0},
        {"bmp rle8", encodeBmp(rleBmp(1)), 0},
        {"bmp rle4", encodeBmp(rleBmp(2)), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(decode(c.bytes), nullptr);
        for (std::size_t n = 0; n + c.keep < c.bytes.size(); ++n) {
            const Bytes cut(c.bytes.begin(), c.bytes.begin() + std::ptrdiff_t(n));
            EXPECT_EQ(decode(cut), nullptr) << "first " << n << " of " << c.bytes.size();
        }
    }
}

TEST(CodecInput, CorruptDataFails) {
    std::vector<std::pair<const char*, Bytes>> cases;
    Bytes png = fixturePng();
    png[29] ^= 1;  // the IHDR checksum
    cases.emplace_back("png header checksum", png);
    png = fixturePng();
    png[png.size() - 17] ^= 1;  // the IDAT checksum
    cases.emplace_back("png data checksum", png);
    Bytes gif = fixtureGif();
    const std::size_t lzwStart = 13 + 12 + 8 + 10 + 1 + 1;  // minimum code size, block length
    gif[lzwStart] = 0xFF;  // after the clear code, codes far past the table
    cases.emplace_back("gif code past the table", gif);
    Bytes jpeg = fixtureJpeg();
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) jpeg[i + 1] = 0xCF;  // SOF0 to nothing known
    }
    cases.emplace_back("jpeg without a frame header", jpeg);
    Bytes bmp = fixtureBmp();
    bmp[28] = 7;  // bits per pixel
    cases.emplace_back("bmp 7 bits per pixel", bmp);
    bmp = fixtureBmp();
    bmp[14] = 41;  // header size
    cases.emplace_back("bmp unknown header size", bmp);
    bmp = fixtureBmp();
    bmp[10] = 0xF0, bmp[11] = 0xFF;  // pixel data offset past the end
    cases.emplace_back("bmp data offset past the end", bmp);
    bmp = fixtureBmp();
    bmp[22] = bmp[23] = bmp[24] = bmp[25] = 0;  // height 0
    cases.emplace_back("bmp height 0", bmp);
    BmpPicture rle = rleBmp(1);
    rle.height = -rle.height;
    cases.emplace_back("bmp top-down rle", encodeBmp(rle));
    for (const auto& [name, bytes] : cases) EXPECT_EQ(decode(bytes), nullptr) << name;
}

// Where the pixels start and how many colours the palette has must agree with the headers:
// pixel data inside the headers or the palette (it would be read from them), or a colour count
// beyond what the pixel depth can index, is a malformed file. A palette that is merely larger
// than the pixels use stays accepted.
TEST(CodecBmp, LayoutsThatContradictTheHeadersAreRefused) {
    std::mt19937 rng(13);
    std::vector<std::uint32_t> expected;
    const Bytes palette8 = encodeBmp(makeBmp({"", 8, 0, 40, 127, 64, 256, {}}, rng, expected));
    const Bytes palette4 = encodeBmp(makeBmp({"", 4, 0, 40, 9, 3, 16, {}}, rng, expected));
    const Bytes core8 = encodeBmp(makeBmp({"", 8, 0, 12, 5, 2, 7, {}}, rng, expected));
    const Bytes fields16 =
        encodeBmp(makeBmp({"", 16, 3, 40, 3, 3, 0, {0xF800, 0x07E0, 0x001F}}, rng, expected));
    const Bytes direct24 = fixtureBmp();
    struct Case {
        const char* name;
        const Bytes& file;
        std::uint32_t pixelOffset;  // 0: as written
        std::uint32_t colorsUsed;   // written into a 40-byte header unless ~0
        bool decodes;
    };
    constexpr std::uint32_t kKeep = ~0u;
    const Case cases[] = {
        {"8 bit as written", palette8, 0, kKeep, true},
        {"8 bit, pixels at the palette", palette8, 54, kKeep, false},
        {"8 bit, pixels at the palette, no count", palette8, 54, 0, false},
        {"8 bit, pixels inside the palette", palette8, 54 + 4 * 100, kKeep, false},
        {"8 bit, pixels inside the info header", palette8, 30, kKeep, false},
        {"8 bit, pixels inside the file header", palette8, 6, kKeep, false},
        {"8 bit, 0x12341234 colours", palette8, 0, 0x12341234u, false},
        {"8 bit, 257 colours", palette8, 0, 257, false},
        {"8 bit, fewer colours than written", palette8, 0, 200, true},
        {"4 bit, 17 colours", palette4, 0, 17, false},
        {"4 bit, 16 colours", palette4, 0, 16, true},
        {"OS/2 core, pixels inside the header", core8, 20, kKeep, false},
        {"OS/2 core, pixels right after the header", core8, 26, kKeep, false},
        {"OS/2 core, short palette", core8, 26 + 3 * 7, kKeep, true},
        {"bit fields, pixels inside the masks", fields16, 60, kKeep, false},
        {"24 bit, pixels inside the info header", direct24, 40, kKeep, false},
        {"24 bit, 0x12341234 colours", direct24, 0, 0x12341234u, false},
    };
    for (const Case& c : cases) {
        Bytes file = c.file;
        if (c.pixelOffset != 0) {
            // The pixels move back to the new offset, so that only the layout is wrong.
            const std::uint32_t old = std::uint32_t(file[10]) | std::uint32_t(file[11]) << 8;
            const Bytes pixels(file.begin() + old, file.end());
            file.resize(std::max<std::size_t>(c.pixelOffset, 14));
            file.insert(file.end(), pixels.begin(), pixels.end());
            file[10] = std::uint8_t(c.pixelOffset), file[11] = std::uint8_t(c.pixelOffset >> 8);
            file[12] = file[13] = 0;
        }
        if (c.colorsUsed != kKeep) {
            for (int i = 0; i < 4; ++i) file[46 + i] = std::uint8_t(c.colorsUsed >> (8 * i));
        }
        EXPECT_EQ(decode(file) != nullptr, c.decodes) << c.name;
    }
}

// Files that declare more pixels than the bound, or than their data could hold.
TEST(CodecInput, SizeLimits) {
    std::mt19937 rng(1);
    struct Case {
        const char* name;
        Bytes bytes;
        bool decodes;
    };
    std::vector<Case> cases;
    for (std::uint32_t w : {32768u, 32769u}) {
        cases.push_back(
            {"png", encodePng(makePng({"", 2, 8, w, 1, false, 0, 0}, rng)), w == 32768u});
        cases.push_back({"gif",
                         encodeGif(makeGif({"", w, 1, 0, 0, w, 1, 2, 2, -1, false, false}, rng)),
                         w == 32768u});
        std::vector<std::uint32_t> expected;
        cases.push_back(
            {"bmp", encodeBmp(makeBmp({"", 24, 0, 40, std::int32_t(w), 1, 0, {}}, rng, expected)),
             w == 32768u});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.bytes) != nullptr, c.decodes) << c.name << " of " << c.bytes.size();
    }

    // JPEG frame headers claiming more than the bound, and a size the 16 x 16 data of the
    // file cannot fill.
    for (std::uint32_t side : {40000u, 32767u}) {
        Bytes jpeg = fixtureJpeg();
        for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
            if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
                jpeg[i + 5] = jpeg[i + 7] = std::uint8_t(side >> 8);
                jpeg[i + 6] = jpeg[i + 8] = std::uint8_t(side);
            }
        }
        EXPECT_EQ(decode(jpeg), nullptr) << side;
    }

    // Headers that declare 30000 x 30000 over a few bytes of data are refused before the
    // pixels are allocated.
    PngPicture hugePng;
    hugePng.width = hugePng.height = 1;
    hugePng.colorType = 2;
    hugePng.samples = {1, 2, 3};
    Bytes png = encodePng(hugePng);
    png[16 + 1] = png[20 + 1] = 0x75, png[16 + 2] = png[20 + 2] = 0x30;  // 0x00007530
    png[16 + 3] = png[20 + 3] = 0x00;
    png[16] = png[20] = 0;
    EXPECT_EQ(decode(png), nullptr);
    BmpPicture hugeBmp;
    hugeBmp.width = 30000, hugeBmp.height = 30000, hugeBmp.bitCount = 32;
    EXPECT_EQ(decode(encodeBmp(hugeBmp)), nullptr);
    const GifPicture smallGif = makeGif({"", 2, 2, 0, 0, 2, 2, 2, 2, -1, false, false}, rng);
    const std::size_t frame = 13 + 6;  // after the screen descriptor and two colours
    for (int claims = 1; claims <= 2; ++claims) {
        // The screen alone, then the screen and the frame.
        Bytes gif = encodeGif(smallGif);
        for (std::size_t at : {std::size_t(6), std::size_t(8), frame + 5, frame + 7}) {
            if (at > 8 && claims == 1) continue;
            gif[at] = 0x30, gif[at + 1] = 0x75;
        }
        EXPECT_EQ(decode(gif), nullptr) << claims;
    }

    // The caller's pixel bound.
    for (const Bytes& bytes : {fixturePng(), fixtureGif(), fixtureBmp(), fixtureJpeg()}) {
        ImagePtr image = decode(bytes);
        ASSERT_NE(image, nullptr);
        const std::uint64_t pixels =
            std::uint64_t(codecWidth(image.get())) * std::uint64_t(codecHeight(image.get()));
        EXPECT_NE(decode(bytes, pixels), nullptr);
        EXPECT_EQ(decode(bytes, pixels - 1), nullptr);
    }
}

// ---- Files and the handle -------------------------------------------------------------------

TEST(CodecFile, OpensByUtf16PathAndRefusesWhatIsNoFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "vellica_codec_test";
    fs::create_directories(dir);
    const fs::path file = dir / fs::path(u8"bild_üß.png");
    const Bytes png = fixturePng();
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    const std::u16string path = file.u16string();
    ImagePtr image(codecOpenFile(path.c_str()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixelsOf(image.get()), pixelsOf(decode(png).get()));

    const std::u16string missing = (dir / "missing.png").u16string();
    const std::u16string directory = dir.u16string();
    EXPECT_EQ(codecOpenFile(missing.c_str()), nullptr);
    EXPECT_EQ(codecOpenFile(directory.c_str()), nullptr);
    EXPECT_EQ(codecOpenFile(u""), nullptr);
    EXPECT_EQ(codecOpenFile(nullptr), nullptr);
    fs::remove_all(dir);
}

TEST(CodecHandle, LockingAndNullHandles) {
    EXPECT_TRUE(codecStartup());
    ImagePtr image = decode(fixturePng());
    ASSERT_NE(image, nullptr);
    const std::uint32_t* pixels = codecLockPixels(image.get());
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(codecLockPixels(image.get()), nullptr);  // already locked
    codecUnlockPixels(image.get());
    codecUnlockPixels(image.get());  // not locked: nothing happens
    EXPECT_EQ(codecLockPixels(image.get()), pixels);
    codecUnlockPixels(image.get());

    EXPECT_EQ(codecWidth(nullptr), 0);
    EXPECT_EQ(codecHeight(nullptr), 0);
    EXPECT_EQ(codecLockPixels(nullptr), nullptr);
    codecUnlockPixels(nullptr);
    codecClose(nullptr);
    // An image closed while locked is freed all the same (the sanitizer build checks it).
    ASSERT_NE(codecLockPixels(image.get()), nullptr);
    image.reset();
    codecShutdown();
}

}  // namespace
}  // namespace vellica

