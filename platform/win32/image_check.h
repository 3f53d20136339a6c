// A structural check of an image file before the system decoder sees it.
//
// GDI+ decodes whatever it is handed, more leniently than the codec interface allows, and
// allocates the whole declared size before it finds out that the data cannot fill it: Wine's,
// for one, takes a PNG whose header checksum is wrong and a top-down RLE bitmap, and crashes
// in its JPEG decoder on a frame header claiming 32767 x 32767 pixels over 16 x 16 of data.
// This check walks the file's container (chunks, blocks, markers, headers) without decoding
// pixels, and refuses what the interface says is refused: an unknown format, a file cut short,
// a damaged container, a size out of bounds, or a size the data could not possibly fill. What
// it lets through still goes to GDI+, whose status decides the rest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/codecs/codec_core.h"

namespace vellica::win32 {

// What the file declares, as far as the decoded result depends on it.
struct ImageLayout {
    codec::ImageFormat format = codec::ImageFormat::Unknown;
    // The size of the decoded image. For a GIF, the logical screen, widened to hold a first
    // frame that reaches past it.
    std::int32_t width = 0;
    std::int32_t height = 0;
    // GIF only: the logical screen and the first frame's rectangle on it.
    std::int32_t screenWidth = 0, screenHeight = 0;
    std::int32_t frameLeft = 0, frameTop = 0, frameWidth = 0, frameHeight = 0;
    // GIF only: whether the first frame has a colour table (the screen's or its own).
    bool gifColourTable = false;
    // BMP only: 4 or 8 for run-length data (RLE4, RLE8), else 0; where the data starts; and
    // palette colour 0 (opaque), which the pixels the runs skip show.
    std::int32_t runLengthBits = 0;
    std::size_t pixelOffset = 0;
    std::uint32_t firstColor = 0xFF000000u;
    // BMP only: the 64-byte OS/2 2.x header, whose first 40 bytes are a Windows info header's.
    bool bmpOs2Header = false;
};

// Walks the whole file. False when it is not one of the four formats or not sound as described
// above; `layout` is then meaningless but for its format (Unknown when the signature is none of
// the four).
bool checkImageFile(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                    ImageLayout& layout);

// Paints the pixels that the run-length data of a checked RLE4 or RLE8 file (layout from
// checkImageFile of the same bytes) does not draw, skipped by a delta, an early end of line or
// the end of the bitmap, in the palette's colour 0. Decoders differ there (Wine's leaves them
// as it found its memory); this makes them defined. `pixels`: width x height, top-down.
void paintRunLengthGaps(const std::uint8_t* data, std::size_t size, const ImageLayout& layout,
                        std::uint32_t* pixels);

// The size a Windows bitmap resource (a DIB: BITMAPINFOHEADER or BITMAPCOREHEADER, colours,
// pixels; no file header) declares, checked like a BMP file's. False when it is unsound.
bool checkDibResource(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels);

}  // namespace vellica::win32
