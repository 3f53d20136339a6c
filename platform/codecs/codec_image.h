// The decoded image behind the codec interface, shared by every system's codec.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/codecs/image_codec.h"

namespace vellica {

struct CodecImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // width x height pixels, rows top-down, back to back; allocated without a fill: whoever makes
    // the image writes every pixel.
    std::unique_ptr<std::uint32_t[]> pixels;
    bool locked = false;
};

}  // namespace vellica
