// BMP: a bounded reader for the common forms (no library for it is packaged).
//
// Headers: OS/2 core (12 bytes), OS/2 2.x (64 bytes) and Windows info headers of 40, 52, 56, 108
// and 124 bytes.
// Pixels: 1, 4 and 8 bits through a palette (uncompressed, or RLE4/RLE8), 16 bits (5-5-5 or
// bit fields), 24 bits, 32 bits (B, G, R, unused, or bit fields); rows bottom-up, or top-down
// for a negative height. The result is always opaque: an alpha byte or mask is not used.
// Every offset and size is checked against the file before it is read.
#include <algorithm>
#include <cstring>

#include "platform/codecs/codec_internal.h"
#include "platform/codecs/format_rules.h"

namespace vellica::codec {
namespace {

// One colour channel of a bit-field pixel, scaled from the mask's range to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    explicit Channel(std::uint32_t m) : mask(m) {
        if (mask == 0) return;
        while (((mask >> shift) & 1u) == 0) ++shift;
        max = mask >> shift;
    }
    std::uint32_t operator()(std::uint32_t pixel) const {
        if (max == 0) return 0;
        const std::uint64_t v = (pixel & mask) >> shift;
        return std::uint32_t((v * 255 + max / 2) / max);
    }
};

// The palette's first `count` entries (bmpPaletteEntries) as opaque colours; indices past them
// show black.
bool readPalette(const std::uint8_t* data, std::size_t size, const BmpHeader& h,
                 std::uint32_t count, std::uint32_t (&palette)[256]) {
    std::fill_n(palette, 256, 0xFF000000u);
    const std::size_t end = h.headerEnd + std::size_t(count) * h.paletteEntryBytes;
    if (end > size) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = data + h.headerEnd + i * h.paletteEntryBytes;
        palette[i] = argb(0xFF, p[2], p[1], p[0]);
    }
    return true;
}

std::size_t rowStride(std::int64_t width, std::uint32_t bitCount) {
    return std::size_t((std::uint64_t(width) * bitCount + 31) / 32 * 4);
}

// Uncompressed rows starting at `pixelOffset`, already checked with bmpRowsPresent.
void readRows(const std::uint8_t* data, std::size_t pixelOffset, const BmpHeader& h,
              const std::uint32_t (&palette)[256], CodecImage& image) {
    const std::size_t width = std::size_t(image.width);
    const std::size_t height = std::size_t(image.height);
    const std::size_t stride = rowStride(image.width, h.bitCount);

    std::uint32_t masks[3] = {h.masks[0], h.masks[1], h.masks[2]};
    if (h.compression == kBiRgb && h.bitCount == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    const bool fields =
        h.compression == kBiBitfields || h.compression == kBiAlphaBitfields || h.bitCount == 16;

    for (std::size_t row = 0; row < height; ++row) {
        const std::uint8_t* in = data + pixelOffset + row * stride;
        const std::size_t y = h.height < 0 ? row : height - 1 - row;
        std::uint32_t* out = image.pixels.get() + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            switch (h.bitCount) {
                case 1:
                    out[x] = palette[(in[x / 8] >> (7 - x % 8)) & 1u];
                    break;
                case 4:
                    out[x] = palette[(in[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15u];
                    break;
                case 8:
                    out[x] = palette[in[x]];
                    break;
                case 16: {
                    const std::uint32_t p = readLe16(in + 2 * x);
                    out[x] = argb(0xFF, red(p), green(p), blue(p));
                    break;
                }
                case 24:
                    out[x] = argb(0xFF, in[3 * x + 2], in[3 * x + 1], in[3 * x]);
                    break;
                default: {
                    const std::uint8_t* p = in + 4 * x;
                    out[x] =
                        fields ? argb(0xFF, red(readLe32(p)), green(readLe32(p)), blue(readLe32(p)))
                               : argb(0xFF, p[2], p[1], p[0]);
                    break;
                }
            }
        }
    }
}

// Run-length rows (always bottom-up). Pixels that a delta or an early end of line skips keep
// palette colour 0. Running out of data before the end-of-bitmap code is an error.
bool readRle(const std::uint8_t* data, std::size_t size, std::size_t pixelOffset,
             const BmpHeader& h, const std::uint32_t (&palette)[256], CodecImage& image) {
    const std::size_t width = std::size_t(image.width);
    const std::size_t height = std::size_t(image.height);
    std::fill_n(image.pixels.get(), width * height, palette[0]);
    if (pixelOffset > size) return false;
    const std::uint8_t* p = data + pixelOffset;
    const std::uint8_t* end = data + size;
    const bool four = h.compression == kBiRle4;
    std::size_t x = 0;
    std::size_t row = 0;  // counted from the bottom
    auto put = [&](std::uint32_t index) {
        if (x < width && row < height)
            image.pixels[(height - 1 - row) * width + x] = palette[index];
        ++x;
    };
    while (end - p >= 2) {
        const std::uint32_t count = p[0];
        const std::uint32_t value = p[1];
        p += 2;
        if (count > 0) {
            // An encoded run: count pixels of one index (RLE4: two alternating indices).
            for (std::uint32_t i = 0; i < count; ++i) {
                put(four ? (i % 2 == 0 ? value >> 4 : value & 15u) : value);
            }
        } else if (value == 0) {
            x = 0, ++row;  // end of line
        } else if (value == 1) {
            return true;  // end of bitmap
        } else if (value == 2) {
            if (end - p < 2) return false;
            x += p[0], row += p[1];
            p += 2;
        } else {
            // An absolute run of `value` indices, padded to a 16-bit boundary.
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            const std::size_t padded = (bytes + 1) / 2 * 2;
            if (std::size_t(end - p) < padded) return false;
            for (std::uint32_t i = 0; i < value; ++i) {
                put(four ? (i % 2 == 0 ? p[i / 2] >> 4 : p[i / 2] & 15u) : p[i]);
            }
            p += padded;
        }
        if (row >= height) return true;  // nothing more can be drawn
    }
    return false;
}

}  // namespace

bool decodeBmp(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
               CodecImage& image) {
    BmpHeader h;
    if (size < 14 || !readBmpHeader(data + 14, size - 14, 14, h)) return false;
    const std::size_t pixelOffset = readLe32(data + 10);
    const std::int64_t height = h.height < 0 ? -h.height : h.height;
    if (!sizeAllowed(h.width, height, maxPixels) || !bmpLayoutValid(h)) return false;

    std::uint32_t colours = 0;
    if (!bmpPaletteEntries(h.bitCount, h.colorsUsed, h.headerEnd, pixelOffset, h.paletteEntryBytes,
                           colours)) {
        return false;
    }
    std::uint32_t palette[256];
    std::fill_n(palette, 256, 0xFF000000u);
    if (h.bitCount <= 8 && !readPalette(data, size, h, colours, palette)) return false;
    // Checked before the allocation: a header alone must not cost a huge buffer.
    const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
    if (!rle && !bmpRowsPresent(size, pixelOffset, h)) return false;
    if (!allocatePixels(image, std::int32_t(h.width), std::int32_t(height))) return false;
    if (rle) return readRle(data, size, pixelOffset, h, palette, image);
    readRows(data, pixelOffset, h, palette, image);
    return true;
}

}  // namespace vellica::codec
