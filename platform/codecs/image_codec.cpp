// Decoding images from memory through the format libraries.
#include "platform/codecs/image_codec.h"

#include <memory>

#include "platform/codecs/codec_core.h"
#include "platform/codecs/codec_internal.h"

namespace vellica {

// The format libraries need no global setup, so this always reports success and codecShutdown has
// nothing to undo.
bool codecStartup() {
    return true;
}

void codecShutdown() {}

// Null or empty input is refused before anything is allocated.
CodecImage* codecOpenMemory(const void* bytes, std::size_t size, std::uint64_t maxPixels) {
    if (bytes == nullptr || size == 0) return nullptr;
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    try {
        auto image = std::make_unique<CodecImage>();
        bool ok = false;
        // The first bytes alone pick the decoder; an unknown format leaves ok false and so returns
        // null.
        switch (codec::sniffFormat(data, size)) {
            case codec::ImageFormat::Png:
                ok = codec::decodePng(data, size, maxPixels, *image);
                break;
            case codec::ImageFormat::Gif:
                ok = codec::decodeGif(data, size, maxPixels, *image);
                break;
            case codec::ImageFormat::Jpeg:
                ok = codec::decodeJpeg(data, size, maxPixels, *image);
                break;
            case codec::ImageFormat::Bmp:
                ok = codec::decodeBmp(data, size, maxPixels, *image);
                break;
            case codec::ImageFormat::Unknown:
                break;
        }
        // An image with no pixels is refused even when its decoder reported success; on every null
        // return the unique_ptr frees the partly filled image.
        if (!ok || !image->pixels) return nullptr;
        // Ownership passes to the caller, who frees the image with codecClose.
        return image.release();
    } catch (...) {
        // Only allocation can throw on the way; it is reported like any other failure.
        return nullptr;
    }
}

}  // namespace vellica
