// Key scripts of headless runs: reading a script file and turning its text into window
// messages due at given frames. One line per event, '#' starts a comment:
//   FRAME down|up|press KEY     KEY a virtual-key code 1-255 or a key name (Esc, CL, CR, ...)
//   FRAME move X Y              client coordinates, 0-65535 each
//   FRAME left|middle|right down|up
//   FRAME close
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellica {

// A window message to deliver once `frame` frames have been presented.
struct KeyScriptEvent {
    std::uint64_t frame;
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    bool operator==(const KeyScriptEvent&) const = default;
};

// The largest script read: anything longer is refused, so an endless stream cannot exhaust memory.
constexpr std::size_t keyScriptLimit = std::size_t(64) << 20;
constexpr std::uint64_t keyScriptLastFrame = 1000000000;

// Reads the whole file at `path` into `text`. False, with the reason in `error`, when the file
// cannot be opened or read to its end or is larger than keyScriptLimit.
bool readKeyScript(const std::string& path, std::string& text, std::string& error);

// Parses a script's text; `name` names it in messages. Appends the events in script order
// (a press is a down and an up). False at the first bad line, with "NAME:LINE: reason" in
// `error`; `events` then holds the events of the lines before it.
bool parseKeyScript(std::string_view text, const std::string& name,
                    std::vector<KeyScriptEvent>& events, std::string& error);

}  // namespace vellica
