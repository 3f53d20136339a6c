// The obvious scalar alpha blend, for comparison only.
#pragma once

#include <cstdint>

namespace vellica::bench {

// (d(256 - A) + sA) >> 8 on every channel of a width x height block; row lengths in pixels.
void plainAlphaRows(std::uint32_t* destination, std::int32_t destinationRowLength,
                    const std::uint32_t* source, std::int32_t sourceRowLength, std::int32_t width,
                    std::int32_t height);

}  // namespace vellica::bench
