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

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

std::uint32_t read16(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

std::uint32_t read32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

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

struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: rows stored top-down
    std::uint32_t bitCount = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t colorsUsed = 0;
    std::uint32_t masks[3] = {0, 0, 0};
    std::size_t paletteOffset = 0;
    std::size_t paletteEntryBytes = 4;
    std::size_t pixelOffset = 0;
};

bool readHeader(const std::uint8_t* data, std::size_t size, Header& h) {
    if (size < 18) return false;
    h.pixelOffset = read32(data + 10);
    const std::uint32_t headerSize = read32(data + 14);
    const std::uint8_t* info = data + 14;
    if (headerSize == 12) {
        if (size < 14 + 12) return false;
        h.width = read16(info + 4);
        h.height = read16(info + 6);
        h.bitCount = read16(info + 10);
        h.paletteEntryBytes = 3;
        h.paletteOffset = 14 + 12;
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 ||
               headerSize == 108 || headerSize == 124) {
        if (size < 14 + std::size_t(headerSize)) return false;
        h.width = std::int32_t(read32(info + 4));
        h.height = std::int32_t(read32(info + 8));
        h.bitCount = read16(info + 14);
        h.compression = read32(info + 16);
        h.colorsUsed = read32(info + 32);
        // The OS/2 2.x header begins as the 40-byte one; its compressions 3 and 4 are Huffman
        // and RLE24 codes, not read here.
        if (headerSize == 64 && h.compression > kBiRle4) return false;
        h.paletteOffset = 14 + std::size_t(headerSize);
        if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
            if (headerSize == 40) {
                // The masks follow the 40-byte header (and a fourth, for alpha, may follow).
                const std::size_t maskBytes = h.compression == kBiAlphaBitfields ? 16 : 12;
                if (size < h.paletteOffset + maskBytes) return false;
                for (int i = 0; i < 3; ++i) h.masks[i] = read32(info + 40 + 4 * i);
                h.paletteOffset += maskBytes;
            } else {
                for (int i = 0; i < 3; ++i) h.masks[i] = read32(info + 40 + 4 * i);
            }
        }
    } else {
        return false;
    }
    return true;
}

// The palette's first `count` entries (bmpPaletteEntries) as opaque colours; indices past them
// show black.
bool readPalette(const std::uint8_t* data, std::size_t size, const Header& h, std::uint32_t count,
                 std::uint32_t (&palette)[256]) {
    std::fill_n(palette, 256, 0xFF000000u);
    const std::size_t end = h.paletteOffset + std::size_t(count) * h.paletteEntryBytes;
    if (end > size) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = data + h.paletteOffset + i * h.paletteEntryBytes;
        palette[i] = argb(0xFF, p[2], p[1], p[0]);
    }
    return true;
}

std::size_t rowStride(std::int64_t width, std::uint32_t bitCount) {
    return std::size_t((std::uint64_t(width) * bitCount + 31) / 32 * 4);
}

// Whether the file holds all the uncompressed rows (the last one may lack its padding).
bool rowsPresent(std::size_t size, const Header& h, std::int64_t width, std::int64_t height) {
    const std::uint64_t needed =
        std::uint64_t(rowStride(width, h.bitCount)) * std::uint64_t(height - 1) +
        (std::uint64_t(width) * h.bitCount + 7) / 8;
    return h.pixelOffset <= size && needed <= size - h.pixelOffset;
}

// Uncompressed rows, already checked with rowsPresent.
void readRows(const std::uint8_t* data, const Header& h, const std::uint32_t (&palette)[256],
              CodecImage& image) {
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
        const std::uint8_t* in = data + h.pixelOffset + row * stride;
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
                    const std::uint32_t p = read16(in + 2 * x);
                    out[x] = argb(0xFF, red(p), green(p), blue(p));
                    break;
                }
                case 24:
                    out[x] = argb(0xFF, in[3 * x + 2], in[3 * x + 1], in[3 * x]);
                    break;
                default: {
                    const std::uint8_t* p = in + 4 * x;
                    out[x] = fields ? argb(0xFF, red(read32(p)), green(read32(p)), blue(read32(p)))
                                    : argb(0xFF, p[2], p[1], p[0]);
                    break;
                }
            }
        }
    }
}

// Run-length rows (always bottom-up). Pixels that a delta or an early end of line skips keep
// palette colour 0. Running out of data before the end-of-bitmap code is an error.
bool readRle(const std::uint8_t* data, std::size_t size, const Header& h,
             const std::uint32_t (&palette)[256], CodecImage& image) {
    const std::size_t width = std::size_t(image.width);
    const std::size_t height = std::size_t(image.height);
    std::fill_n(image.pixels.get(), width * height, palette[0]);
    if (h.pixelOffset > size) return false;
    const std::uint8_t* p = data + h.pixelOffset;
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
    Header h;
    if (!readHeader(data, size, h)) return false;
    const bool topDown = h.height < 0;
    const std::int64_t height = topDown ? -h.height : h.height;
    if (!sizeAllowed(h.width, height, maxPixels)) return false;

    const std::uint32_t bits = h.bitCount;
    const std::uint32_t c = h.compression;
    const bool valid =
        (c == kBiRgb &&
         (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
        ((c == kBiBitfields || c == kBiAlphaBitfields) && (bits == 16 || bits == 32)) ||
        (c == kBiRle8 && bits == 8 && !topDown) || (c == kBiRle4 && bits == 4 && !topDown);
    if (!valid) return false;

    std::uint32_t colours = 0;
    if (!bmpPaletteEntries(bits, h.colorsUsed, h.paletteOffset, h.pixelOffset, h.paletteEntryBytes,
                           colours)) {
        return false;
    }
    std::uint32_t palette[256];
    std::fill_n(palette, 256, 0xFF000000u);
    if (bits <= 8 && !readPalette(data, size, h, colours, palette)) return false;
    // Checked before the allocation: a header alone must not cost a huge buffer.
    const bool rle = c == kBiRle8 || c == kBiRle4;
    if (!rle && !rowsPresent(size, h, h.width, height)) return false;
    if (!allocatePixels(image, std::int32_t(h.width), std::int32_t(height))) return false;
    if (rle) return readRle(data, size, h, palette, image);
    readRows(data, h, palette, image);
    return true;
}

}  // namespace vellica::codec
