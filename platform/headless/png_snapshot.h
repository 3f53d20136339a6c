// Writes a picture as an opaque RGB PNG (the frame buffer's alpha byte is not shown by windows).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellica {

// `pixels` are width x height 0xAARRGGBB values, top row first. A plain file (or a new one) is
// replaced only by a complete picture; anything else that exists at `path` (a device, a pipe) is
// written in place. Returns false (with a reason in `error`) when the picture cannot be written;
// nothing that existed at `path` is removed then.
bool writePngSnapshot(const std::string& path, const std::vector<std::uint32_t>& pixels,
                      std::int32_t width, std::int32_t height, std::string& error);

}  // namespace vellica
