// Key codes the framework and its programs name: Windows virtual-key codes, the values every
// backend delivers in KeyDown and KeyUp.
#pragma once

#include <cstdint>

namespace vellica {

// Letters and digits are their upper-case ASCII codes ('A', '7'); the rest are named here.
enum KeyCode : std::int32_t {
    KeyBackspace = 0x08,
    KeyTab = 0x09,
    KeyEnter = 0x0D,
    KeyShift = 0x10,
    KeyControl = 0x11,
    KeyAlt = 0x12,
    KeyPause = 0x13,  // Break
    KeyEscape = 0x1B,
    KeySpace = 0x20,
    KeyPageUp = 0x21,
    KeyPageDown = 0x22,
    KeyEnd = 0x23,
    KeyHome = 0x24,
    KeyLeft = 0x25,
    KeyUp = 0x26,
    KeyRight = 0x27,
    KeyDown = 0x28,
    KeyInsert = 0x2D,
    KeyDelete = 0x2E,
    KeyPadAdd = 0x6B,       // + on the number pad
    KeyPadSubtract = 0x6D,  // - on the number pad
    KeyF1 = 0x70,           // KeyF1 + n - 1 is Fn, up to F12
    KeyPlus = 0xBB,         // the =/+ key of the main block
    KeyMinus = 0xBD,        // the -/_ key of the main block
};

}  // namespace vellica
