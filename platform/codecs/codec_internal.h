// What the library decoders share: the per-format decoders and a pixel helper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/codecs/codec_core.h"
#include "platform/codecs/codec_image.h"
#include "platform/codecs/image_codec.h"

namespace vellica {

namespace codec {

inline std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Each decoder is handed a whole file whose first bytes carry its format's signature, and
// either fills `image` completely and returns true, or returns false; `image` is then thrown
// away by the caller.
bool decodePng(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
               CodecImage& image);
bool decodeGif(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
               CodecImage& image);
bool decodeJpeg(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                CodecImage& image);
bool decodeBmp(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
               CodecImage& image);

}  // namespace codec
}  // namespace vellica
