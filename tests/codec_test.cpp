// Image decoding: every format and layout against independently computed pixels, and every
// kind of bad input refused without harm.
#if defined(VELLICA_IMAGE_CODECS)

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

std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// ---- PNG ------------------------------------------------------------------------------------

// A sample of `depth` bits as 8 bits: small depths scale up exactly, 16 bits round.
std::uint32_t to8(std::uint32_t v, int depth) {
    if (depth == 16) return (v * 255 + 32767) / 65535;
    return v * 255 / ((1u << depth) - 1);
}

// What a PNG of this spec shows, from the format's rules.
std::vector<std::uint32_t> pngExpected(const PngSpec& s) {
    const int channels = pngChannels(s.colorType);
    std::vector<std::uint32_t> out;
    auto trns16 = [&](int i) { return std::uint32_t(s.transparency[2 * i]) << 8 | s.transparency[2 * i + 1]; };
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
            case 4: out.push_back(argb(to8(v[1], d), to8(v[0], d), to8(v[0], d), to8(v[0], d))); break;
            default: out.push_back(argb(to8(v[3], d), to8(v[0], d), to8(v[1], d), to8(v[2], d))); break;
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

PngSpec makePng(const PngCase& c, std::mt19937& rng) {
    PngSpec s;
    s.width = c.width, s.height = c.height, s.colorType = c.colorType, s.bitDepth = c.bitDepth;
    s.interlaced = c.interlaced;
    const std::uint32_t limit = c.colorType == 3 ? std::uint32_t(c.paletteSize) : (1u << c.bitDepth);
    s.samples.resize(std::size_t(c.width) * c.height * pngChannels(c.colorType));
    for (auto& v : s.samples) v = rng() % limit;
    for (int i = 0; i < c.paletteSize * 3; ++i) s.palette.push_back(std::uint8_t(rng()));
    if (c.colorType == 3) {
        for (int i = 0; i < c.trnsCount; ++i) s.transparency.push_back(std::uint8_t(rng()));
    } else if (c.trnsCount > 0) {
        for (int ch = 0; ch < pngChannels(c.colorType); ++ch) put16le(s.transparency, 0), put8(s.transparency.data()[0] ? s.transparency : s.transparency, 0);
    }
    return s;
}

}  // namespace
}  // namespace vellica

#endif  // VELLICA_IMAGE_CODECS
