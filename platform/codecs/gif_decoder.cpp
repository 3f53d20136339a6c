// GIF through giflib: the first frame, placed on the logical screen, with its transparent
// colour. The screen outside the frame is transparent.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/codecs/codec_internal.h"
#include "platform/codecs/format_rules.h"

namespace vellica::codec {
namespace {

struct GifSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

int readBytes(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    if (length <= 0) return 0;
    const std::size_t n = std::min(std::size_t(length), source->size - source->offset);
    std::memcpy(out, source->data + source->offset, n);
    source->offset += n;
    return int(n);
}

// Skips the sub-blocks that follow an extension's first block.
bool skipExtensionBlocks(GifFileType* gif, GifByteType* block) {
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

// Each LZW code is at least 3 bits and stands for at most 4096 pixels: a frame that would
// need more than 11000 pixels per byte of file cannot be in it.
constexpr std::uint64_t kMaxPixelsPerByte = 11000;

bool decodeFirstFrame(GifFileType* gif, std::size_t size, std::uint64_t maxPixels,
                      CodecImage& image) {
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return false;
        if (record == TERMINATE_RECORD_TYPE) return false;  // no frame at all
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
                GraphicsControlBlock control;
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                    transparent = control.TransparentColor;
                }
            }
            if (!skipExtensionBlocks(gif, block)) return false;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
        break;
    }

    const GifImageDesc& frame = gif->Image;
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) return false;
    const std::int64_t frameWidth = frame.Width;
    const std::int64_t frameHeight = frame.Height;
    if (std::uint64_t(frameWidth * frameHeight) / kMaxPixelsPerByte > size) return false;
    const std::int64_t screenWidth = std::max<std::int64_t>(gif->SWidth, frame.Left + frameWidth);
    const std::int64_t screenHeight = std::max<std::int64_t>(gif->SHeight, frame.Top + frameHeight);
    if (!sizeAllowed(screenWidth, screenHeight, maxPixels)) return false;
    // A few bytes that put a small frame on a vast screen would still cost the whole screen:
    // the screen is held to the same bound as the frame.
    if (std::uint64_t(screenWidth * screenHeight) / kMaxPixelsPerByte > size) return false;

    const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    std::uint32_t palette[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        if (map == nullptr || map->Colors == nullptr) {
            palette[i] = gifDefaultColour(i);  // no colour table at all
        } else if (i < std::uint32_t(std::max(map->ColorCount, 0))) {
            const GifColorType& c = map->Colors[i];
            palette[i] = argb(0xFF, c.Red, c.Green, c.Blue);
        } else {
            palette[i] = 0xFF000000u;  // an index past the colour table shows black
        }
    }
    if (transparent >= 0 && transparent < 256) palette[transparent] &= 0x00FFFFFFu;

    if (!allocatePixels(image, std::int32_t(screenWidth), std::int32_t(screenHeight))) {
        return false;
    }
    std::fill_n(image.pixels.get(), std::size_t(screenWidth) * std::size_t(screenHeight), 0u);

    // Interlaced frames store every 8th row from 0, every 8th from 4, every 4th from 2 and
    // every 2nd from 1.
    static constexpr int kPassStart[4] = {0, 4, 2, 1};
    static constexpr int kPassStep[4] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    std::vector<GifPixelType> line(static_cast<std::size_t>(frameWidth));
    for (int pass = 0; pass < passes; ++pass) {
        const int start = frame.Interlace ? kPassStart[pass] : 0;
        const int step = frame.Interlace ? kPassStep[pass] : 1;
        for (std::int64_t y = start; y < frameHeight; y += step) {
            if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
            std::uint32_t* out = image.pixels.get() +
                                 std::size_t(frame.Top + y) * std::size_t(screenWidth) +
                                 std::size_t(frame.Left);
            for (std::int64_t x = 0; x < frameWidth; ++x) out[x] = palette[line[std::size_t(x)]];
        }
    }
    return true;
}

}  // namespace

bool decodeGif(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
               CodecImage& image) {
    GifSource source{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, readBytes, &error);
    if (gif == nullptr) return false;
    bool ok = false;
    try {
        ok = decodeFirstFrame(gif, size, maxPixels, image);
    } catch (...) {
        ok = false;  // the line buffer could not be allocated
    }
    DGifCloseFile(gif, &error);
    return ok;
}

}  // namespace vellica::codec
