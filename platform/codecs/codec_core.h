// The steps of the codec interface that do not depend on who decodes or resamples: telling the
// format, the size bounds, making an image, reading a file, the BMP headers, and the start of a
// resample (the cleared result and its clipped destination). Both systems' codecs build on this
// one source, so that they accept, refuse and place alike; only decoding and filtering differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/codecs/codec_image.h"
#include "platform/codecs/image_codec.h"

namespace vellica::codec {

enum class ImageFormat { Unknown, Png, Gif, Jpeg, Bmp };

// The format is told by the first bytes only: PNG, GIF87a/GIF89a, JPEG (FF D8 FF) or BM.
ImageFormat sniffFormat(const std::uint8_t* data, std::size_t size);

// True when a width x height image is allowed: both sides in 1..kCodecMaxDimension and at most
// maxPixels pixels. Takes 64-bit sides so that a caller can pass unchecked header values.
bool sizeAllowed(std::int64_t width, std::int64_t height, std::uint64_t maxPixels);

// Gives `image` an unfilled pixel buffer of width x height (already checked with sizeAllowed).
// False when memory runs out.
bool allocatePixels(CodecImage& image, std::int32_t width, std::int32_t height);

// A new image with an unfilled buffer of width x height (checked with sizeAllowed); null when
// memory runs out.
std::unique_ptr<CodecImage> newImage(std::int32_t width, std::int32_t height);

// Files above this size are refused before reading; no image this framework loads is near it.
inline constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;

// Reads the regular file at a UTF-16 path whole into `out`. Anything else is refused at once,
// without waiting for data: a directory, a FIFO or pipe, a device (a terminal, an endless
// one such as a zero device), as well as a missing file or one above kMaxFileBytes.
bool readWholeFile(const char16_t* path, std::vector<std::uint8_t>& out);

// Little-endian fields of the BMP headers.
inline std::uint32_t readLe16(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}
inline std::uint32_t readLe32(const std::uint8_t* p) {
    return readLe16(p) | readLe16(p + 2) << 16;
}

// The compression codes of a BMP info header.
inline constexpr std::uint32_t kBiRgb = 0;
inline constexpr std::uint32_t kBiRle8 = 1;
inline constexpr std::uint32_t kBiRle4 = 2;
inline constexpr std::uint32_t kBiBitfields = 3;
inline constexpr std::uint32_t kBiAlphaBitfields = 6;

// What a BMP info header declares.
struct BmpHeader {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: rows stored top-down
    std::uint32_t bitCount = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t colorsUsed = 0;
    std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue: bit-field compressions only
    std::size_t headerEnd = 0;  // the first byte after the header and its masks: the palette
    std::size_t paletteEntryBytes = 4;
};

// The header that starts at `info` (`available` bytes from there): the OS/2 core header (12
// bytes), the OS/2 2.x header (64 bytes) or a Windows info header of 40, 52, 56, 108 or 124
// bytes. `base` is its offset in the file (14 after a file header, 0 in a resource). False
// when it is none of these or cut short.
bool readBmpHeader(const std::uint8_t* info, std::size_t available, std::size_t base,
                   BmpHeader& header);

// Whether the bit count and compression go together: uncompressed 1, 4, 8, 16, 24 or 32 bits,
// bit fields at 16 or 32, RLE8 at 8 and RLE4 at 4 bits (run-length rows only bottom-up).
bool bmpLayoutValid(const BmpHeader& header);

// Whether `size` bytes of file hold every uncompressed row starting at `pixelOffset` (the last
// row may lack its padding).
bool bmpRowsPresent(std::size_t size, std::size_t pixelOffset, const BmpHeader& header);

// The start of every resample: a width x height image filled with clearColor (null when the
// size is not allowed or memory runs out), and the part of it that `dest` covers.
struct ResampleTarget {
    std::unique_ptr<CodecImage> image;
    // False when nothing is drawn: an empty or non-finite rectangle, or one outside the image.
    bool draws = false;
    // `dest` clipped to the image (computed in 64 bits: x + width may overflow).
    CodecRect clipped{0, 0, 0, 0};
};
ResampleTarget startResample(std::int32_t width, std::int32_t height, std::uint32_t clearColor,
                             const CodecRect& dest, const CodecRectF& source);

}  // namespace vellica::codec
