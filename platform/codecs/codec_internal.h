// What the codec sources share: size checks and the per-format decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/codecs/codec_image.h"
#include "platform/codecs/image_codec.h"

namespace vellica {

namespace codec {

// True when a width x height image is allowed: both sides in 1..kCodecMaxDimension and at most
// maxPixels pixels. Takes 64-bit sides so that a caller can pass unchecked header values.
bool sizeAllowed(std::int64_t width, std::int64_t height, std::uint64_t maxPixels);

// Gives `image` an unfilled pixel buffer of width x height (already checked with sizeAllowed).
// False when memory runs out.
bool allocatePixels(CodecImage& image, std::int32_t width, std::int32_t height);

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
