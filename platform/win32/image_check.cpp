// The structural check of PNG, GIF, JPEG and BMP files (see image_check.h).
//
// Every read is preceded by a bounds test against the bytes left; all sizes are computed in
// 64 bits or checked before they are added, so no header value can overflow an offset.
#include "platform/win32/image_check.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/codecs/format_rules.h"
#include "platform/codecs/image_codec.h"

namespace vellica::win32 {
namespace {

std::uint32_t be16(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]);
}
std::uint32_t be32(const std::uint8_t* p) {
    return be16(p) << 16 | be16(p + 2);
}
using codec::readLe16;
using codec::readLe32;

// ---- PNG --------------------------------------------------------------------------------------

// The CRC-32 of PNG chunks (polynomial 0xEDB88320, reflected), one table entry per byte value.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) crc = kCrcTable[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Samples per pixel of a colour type with the bit depths it allows; 0 for an invalid pair.
int pngChannels(std::uint32_t colorType, std::uint32_t depth) {
    const bool eightOrSixteen = depth == 8 || depth == 16;
    switch (colorType) {
        case 0:
            return (depth == 1 || depth == 2 || depth == 4 || eightOrSixteen) ? 1 : 0;
        case 2:
            return eightOrSixteen ? 3 : 0;
        case 3:
            return (depth == 1 || depth == 2 || depth == 4 || depth == 8) ? 1 : 0;
        case 4:
            return eightOrSixteen ? 2 : 0;
        case 6:
            return eightOrSixteen ? 4 : 0;
        default:
            return 0;
    }
}

// Chunks from the signature to IEND, each whole and with a matching CRC; IHDR first and valid;
// at least one IDAT, holding enough compressed bytes for the rows IHDR declares.
bool checkPng(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
              ImageLayout& layout) {
    std::size_t pos = 8;
    std::uint64_t width = 0, height = 0, bitsPerPixel = 0, idatBytes = 0;
    bool first = true;
    for (;;) {
        if (size - pos < 12) return false;  // length, type and CRC of the next chunk
        const std::uint32_t length = be32(data + pos);
        if (length > 0x7FFFFFFFu || length > size - pos - 12) return false;
        const std::uint8_t* type = data + pos + 4;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t c = std::uint8_t(type[i] | 0x20);  // letters only, either case
            if (c < 'a' || c > 'z') return false;
        }
        if (crc32(type, std::size_t(length) + 4) != be32(type + 4 + length)) return false;
        const std::uint8_t* body = type + 4;
        const bool isHeader = std::memcmp(type, "IHDR", 4) == 0;
        if (first != isHeader) return false;  // exactly one IHDR, and it comes first
        if (isHeader) {
            if (length != 13) return false;
            width = be32(body);
            height = be32(body + 4);
            const std::uint32_t depth = body[8];
            const int channels = pngChannels(body[9], depth);
            if (channels == 0 || body[10] != 0 || body[11] != 0 || body[12] > 1) return false;
            if (!codec::sizeAllowed(std::int64_t(width), std::int64_t(height), maxPixels)) {
                return false;
            }
            bitsPerPixel = std::uint64_t(channels) * depth;
            layout.width = std::int32_t(width);
            layout.height = std::int32_t(height);
            first = false;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            idatBytes += length;
        }
        pos += std::size_t(length) + 12;
        if (std::memcmp(type, "IEND", 4) == 0) break;
    }
    // Deflate expands at most 1032:1, and the rows hold at least width x height x bits.
    const std::uint64_t stored = width * height * bitsPerPixel / 8;
    return idatBytes > 0 && stored / 1032 <= idatBytes;
}

// ---- GIF --------------------------------------------------------------------------------------

// Skips a chain of sub-blocks (length byte, bytes) up to its zero terminator, adding up the
// bytes. False when the file ends first.
bool skipSubBlocks(const std::uint8_t* data, std::size_t size, std::size_t& pos,
                   std::uint64_t& bytes) {
    for (;;) {
        if (pos >= size) return false;
        const std::size_t n = data[pos++];
        if (n == 0) return true;
        if (n > size - pos) return false;
        pos += n;
        bytes += n;
    }
}

// Each LZW code is at least 3 bits and stands for at most 4096 pixels: no more than 11000
// pixels can come from one byte of data.
constexpr std::uint64_t kGifPixelsPerByte = 11000;

// The screen descriptor, extensions, and the first frame with all of its data blocks. Later
// frames and the trailer are not needed: only the first frame is shown.
bool checkGif(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
              ImageLayout& layout) {
    if (size < 13) return false;
    const std::uint64_t screenWidth = readLe16(data + 6);
    const std::uint64_t screenHeight = readLe16(data + 8);
    std::size_t pos = 13;
    if ((data[10] & 0x80) != 0) pos += std::size_t(3) << ((data[10] & 7) + 1);
    for (;;) {
        if (pos >= size) return false;
        const std::uint8_t block = data[pos];
        if (block == 0x21) {  // an extension: label, then sub-blocks
            if (size - pos < 2) return false;
            pos += 2;
            std::uint64_t ignored = 0;
            if (!skipSubBlocks(data, size, pos, ignored)) return false;
            continue;
        }
        if (block != 0x2C) return false;  // the trailer before any frame, or no GIF block
        if (size - pos < 10) return false;
        const std::uint64_t left = readLe16(data + pos + 1);
        const std::uint64_t top = readLe16(data + pos + 3);
        const std::uint64_t width = readLe16(data + pos + 5);
        const std::uint64_t height = readLe16(data + pos + 7);
        const std::uint8_t flags = data[pos + 9];
        pos += 10;
        layout.gifColourTable = (data[10] & 0x80) != 0 || (flags & 0x80) != 0;
        if ((flags & 0x80) != 0) {
            const std::size_t table = std::size_t(3) << ((flags & 7) + 1);
            if (table > size - pos) return false;
            pos += table;
        }
        if (pos >= size) return false;
        const std::uint8_t minimumCodeSize = data[pos++];
        if (minimumCodeSize < 1 || minimumCodeSize > 8) return false;
        std::uint64_t lzwBytes = 0;
        if (!skipSubBlocks(data, size, pos, lzwBytes)) return false;

        if (width == 0 || height == 0) return false;
        // A frame reaching past the logical screen widens the image to hold it.
        const std::uint64_t fullWidth = std::max(screenWidth, left + width);
        const std::uint64_t fullHeight = std::max(screenHeight, top + height);
        if (!codec::sizeAllowed(std::int64_t(fullWidth), std::int64_t(fullHeight), maxPixels)) {
            return false;
        }
        layout.width = std::int32_t(fullWidth);
        layout.height = std::int32_t(fullHeight);
        layout.screenWidth = std::int32_t(screenWidth);
        layout.screenHeight = std::int32_t(screenHeight);
        layout.frameLeft = std::int32_t(left);
        layout.frameTop = std::int32_t(top);
        layout.frameWidth = std::int32_t(width);
        layout.frameHeight = std::int32_t(height);
        // The frame must fit its data; a small frame on a vast screen would still cost the
        // whole screen, which is held to the same bound against the file.
        return width * height / kGifPixelsPerByte <= lzwBytes &&
               fullWidth * fullHeight / kGifPixelsPerByte <= size;
    }
}

// ---- JPEG -------------------------------------------------------------------------------------

bool isStartOfFrame(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers from SOI to EOI, every segment whole; one frame header of a Huffman-coded 8-bit
// frame (baseline, extended or progressive: the coding processes Windows decodes) before the
// first scan; each scan's entropy-coded data followed by a marker. Every block of a component
// costs at least one bit of entropy-coded data (its DC coefficient's Huffman code), so a frame
// that claims more blocks than the data has bits is refused before anything is allocated.
bool checkJpeg(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
               ImageLayout& layout) {
    std::size_t pos = 2;
    bool frameSeen = false;
    std::uint64_t scans = 0, entropyBytes = 0, firstComponentBlocks = 0;
    for (;;) {
        // Stray bytes before a marker are tolerated, as decoders do; fill bytes (FF) too.
        while (pos < size && data[pos] != 0xFF) ++pos;
        while (pos < size && data[pos] == 0xFF) ++pos;
        if (pos >= size) return false;  // no end-of-image marker
        const std::uint8_t marker = data[pos++];
        if (marker == 0xD9) break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no segment
        if (marker == 0x00 || marker == 0xD8) return false;
        if (size - pos < 2) return false;
        const std::size_t length = be16(data + pos);
        if (length < 2 || length > size - pos) return false;
        const std::uint8_t* segment = data + pos + 2;
        const std::size_t segmentLength = length - 2;
        pos += length;

        if (isStartOfFrame(marker)) {
            if (frameSeen || (marker != 0xC0 && marker != 0xC1 && marker != 0xC2)) return false;
            if (segmentLength < 6 || segment[0] != 8) return false;
            const std::uint64_t height = be16(segment + 1);
            const std::uint64_t width = be16(segment + 3);
            const std::size_t components = segment[5];
            if (components < 1 || components > 4 || segmentLength < 6 + 3 * components) {
                return false;
            }
            // A height of 0 is to be given later by a DNL marker: not supported.
            if (!codec::sizeAllowed(std::int64_t(width), std::int64_t(height), maxPixels)) {
                return false;
            }
            std::uint64_t maxH = 1, maxV = 1;
            for (std::size_t i = 0; i < components; ++i) {
                const std::uint32_t h = segment[7 + 3 * i] >> 4, v = segment[7 + 3 * i] & 15u;
                if (h < 1 || h > 4 || v < 1 || v > 4) return false;
                maxH = std::max<std::uint64_t>(maxH, h);
                maxV = std::max<std::uint64_t>(maxV, v);
            }
            const std::uint64_t h0 = segment[7] >> 4, v0 = segment[7] & 15u;
            const std::uint64_t columns = (width * h0 + maxH - 1) / maxH;
            const std::uint64_t rows = (height * v0 + maxV - 1) / maxV;
            firstComponentBlocks = ((columns + 7) / 8) * ((rows + 7) / 8);
            layout.width = std::int32_t(width);
            layout.height = std::int32_t(height);
            frameSeen = true;
        } else if (marker == 0xDA) {
            if (!frameSeen) return false;
            // Entropy-coded data up to the next marker: FF 00 is a stuffed FF, FF D0..D7 a
            // restart marker inside the scan, further FFs fill bytes.
            for (;;) {
                if (pos >= size) return false;
                if (data[pos] != 0xFF) {
                    ++pos;
                    ++entropyBytes;
                    continue;
                }
                if (size - pos < 2) return false;
                const std::uint8_t next = data[pos + 1];
                if (next == 0x00) {
                    pos += 2;
                    ++entropyBytes;
                } else if (next >= 0xD0 && next <= 0xD7) {
                    pos += 2;
                } else if (next == 0xFF) {
                    ++pos;
                } else {
                    break;  // the marker after the scan
                }
            }
            ++scans;
        }
    }
    return frameSeen && scans > 0 && firstComponentBlocks <= entropyBytes * 8;
}

// ---- BMP --------------------------------------------------------------------------------------

using codec::BmpHeader;
using codec::kBiRle4;
using codec::kBiRle8;

// Walks the run-length codes from `pos` on: they must reach the end-of-bitmap code, or fill
// every row, without running past the file. With `pixels` (width x height, top-down), every
// pixel the codes skip is set to `fill`; rows are counted from the bottom.
bool walkRunLength(const std::uint8_t* data, std::size_t size, std::size_t pos, bool four,
                   std::uint64_t width, std::uint64_t height, std::uint32_t* pixels,
                   std::uint32_t fill) {
    // Skipped: pixels [from, to) of row `row` (both clipped to the image).
    auto skip = [&](std::uint64_t row, std::uint64_t from, std::uint64_t to) {
        if (pixels == nullptr || row >= height) return;
        std::uint32_t* line = pixels + (height - 1 - row) * width;
        for (to = std::min(to, width); from < to; ++from) line[from] = fill;
    };
    std::uint64_t x = 0, row = 0;
    while (size - pos >= 2) {
        const std::uint32_t count = data[pos];
        const std::uint32_t value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            x += count;  // an encoded run
        } else if (value == 0) {
            skip(row, x, width);  // end of line
            ++row;
            x = 0;
        } else if (value == 1) {
            // End of bitmap: the rest of this row and every row above stay unpainted.
            skip(row, x, width);
            for (std::uint64_t r = row + 1; r < height; ++r) skip(r, 0, width);
            return true;
        } else if (value == 2) {
            // A delta: right by dx and up by dy.
            if (size - pos < 2) return false;
            const std::uint64_t dx = data[pos], dy = data[pos + 1];
            pos += 2;
            if (dy == 0) {
                skip(row, x, x + dx);
            } else {
                skip(row, x, width);
                for (std::uint64_t r = row + 1; r < row + dy && r < height; ++r) skip(r, 0, width);
                skip(row + dy, 0, x + dx);
            }
            x += dx;
            row += dy;
        } else {
            // An absolute run of `value` indices, padded to a 16-bit boundary.
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            const std::size_t padded = (bytes + 1) / 2 * 2;
            if (size - pos < padded) return false;
            pos += padded;
            x += value;
        }
        if (row >= height) return true;  // nothing more can be drawn
    }
    return false;
}

bool checkBmp(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
              ImageLayout& layout) {
    if (size < 14) return false;
    const std::size_t pixelOffset = readLe32(data + 10);
    BmpHeader h;
    if (!codec::readBmpHeader(data + 14, size - 14, 14, h)) return false;
    const std::int64_t height = h.height < 0 ? -h.height : h.height;
    if (!codec::sizeAllowed(h.width, height, maxPixels) || !codec::bmpLayoutValid(h)) {
        return false;
    }
    layout.width = std::int32_t(h.width);
    layout.height = std::int32_t(height);
    layout.pixelOffset = pixelOffset;
    layout.bmpOs2Header = h.headerSize == 64;
    std::uint32_t count = 0;
    if (!codec::bmpPaletteEntries(h.bitCount, h.colorsUsed, h.headerEnd, pixelOffset,
                                  h.paletteEntryBytes, count)) {
        return false;
    }
    if (h.bitCount <= 8) {
        if (h.headerEnd > size || count * h.paletteEntryBytes > size - h.headerEnd) return false;
        if (count > 0) {
            const std::uint8_t* first = data + h.headerEnd;  // blue, green, red
            layout.firstColor = 0xFF000000u | std::uint32_t(first[2]) << 16 |
                                std::uint32_t(first[1]) << 8 | first[0];
        }
    }
    if (pixelOffset > size) return false;
    if (h.compression == kBiRle8 || h.compression == kBiRle4) {
        layout.runLengthBits = h.compression == kBiRle4 ? 4 : 8;
        return walkRunLength(data, size, pixelOffset, h.compression == kBiRle4,
                             std::uint64_t(h.width), std::uint64_t(height), nullptr, 0);
    }
    return codec::bmpRowsPresent(size, pixelOffset, h);
}

}  // namespace

bool checkImageFile(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                    ImageLayout& layout) {
    layout = ImageLayout{};
    layout.format = codec::sniffFormat(data, size);
    switch (layout.format) {
        case codec::ImageFormat::Png:
            return checkPng(data, size, maxPixels, layout);
        case codec::ImageFormat::Gif:
            return checkGif(data, size, maxPixels, layout);
        case codec::ImageFormat::Jpeg:
            return checkJpeg(data, size, maxPixels, layout);
        case codec::ImageFormat::Bmp:
            return checkBmp(data, size, maxPixels, layout);
        case codec::ImageFormat::Unknown:
            break;
    }
    return false;
}

void paintRunLengthGaps(const std::uint8_t* data, std::size_t size, const ImageLayout& layout,
                        std::uint32_t* pixels) {
    if (layout.runLengthBits == 0 || layout.pixelOffset > size) return;
    walkRunLength(data, size, layout.pixelOffset, layout.runLengthBits == 4,
                  std::uint64_t(layout.width), std::uint64_t(layout.height), pixels,
                  layout.firstColor);
}

bool checkDibResource(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels) {
    BmpHeader h;
    // A resource goes to the system decoder as it is: only the headers it reads.
    if (data == nullptr || !codec::readBmpHeader(data, size, 0, h) || h.headerSize == 64) {
        return false;
    }
    const std::int64_t height = h.height < 0 ? -h.height : h.height;
    // The pixels follow the palette: only the colour count can be wrong.
    std::uint32_t colours = 0;
    return codec::sizeAllowed(h.width, height, maxPixels) && codec::bmpLayoutValid(h) &&
           codec::bmpPaletteEntries(h.bitCount, h.colorsUsed, h.headerEnd, SIZE_MAX,
                                    h.paletteEntryBytes, colours);
}

}  // namespace vellica::win32
