// Key codes the framework and its programs name: Windows virtual-key codes, the values every
// backend delivers in KeyDown and KeyUp.
#pragma once

#include <cstdint>

namespace vellica {

enum KeyCode : std::int32_t {
    KeyShift = 0x10,
    KeyControl = 0x11,
    KeyAlt = 0x12,
    KeyPause = 0x13,  // Break
    KeyEscape = 0x1B,
    KeyLeft = 0x25,
    KeyUp = 0x26,
    KeyRight = 0x27,
    KeyDown = 0x28,
};

}  // namespace vellica
