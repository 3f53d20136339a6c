// Fuzz target for the headless runner's key-script parser (libFuzzer). Arbitrary text must parse
// or be refused with "NAME:LINE: reason" for a line that exists; a script that parses is written
// back line by line and must parse again to the same events.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/entry/key_script.h"
#include "platform/platform.h"

using namespace vellica;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::string lineOf(const KeyScriptEvent& e) {
    std::string frame = std::to_string(e.frame) + " ";
    switch (e.message) {
        case wm::KeyDown:
            return frame + "down " + std::to_string(e.wParam);
        case wm::KeyUp:
            return frame + "up " + std::to_string(e.wParam);
        case wm::MouseMove:
            return frame + "move " + std::to_string(e.lParam & 0xFFFF) + " " +
                   std::to_string(e.lParam >> 16);
        case wm::Close:
            return frame + "close";
        case wm::LeftDown:
            return frame + "left down";
        case wm::LeftUp:
            return frame + "left up";
        case wm::MiddleDown:
            return frame + "middle down";
        case wm::MiddleUp:
            return frame + "middle up";
        case wm::RightDown:
            return frame + "right down";
        case wm::RightUp:
            return frame + "right up";
        default:
            check(false);
            return {};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<KeyScriptEvent> events;
    std::string error;
    if (!parseKeyScript(text, "s", events, error)) {
        // "s:LINE: reason", LINE a line of the text.
        check(error.rfind("s:", 0) == 0);
        std::size_t lines = 1;
        for (char c : text) lines += c == '\n';
        std::size_t line = std::strtoull(error.c_str() + 2, nullptr, 10);
        check(line >= 1 && line <= lines);
        return 0;
    }
    std::string written;
    for (const KeyScriptEvent& e : events) {
        check(e.frame <= keyScriptLastFrame);
        if (e.message == wm::KeyDown || e.message == wm::KeyUp) {
            check(e.wParam >= 1 && e.wParam <= 255 && e.lParam == 0);
        } else {
            check(e.wParam == 0 && e.lParam >= 0 && e.lParam <= 0xFFFFFFFF);
        }
        written += lineOf(e) + "\n";
    }
    std::vector<KeyScriptEvent> again;
    check(parseKeyScript(written, "s", again, error));
    check(again == events);
    return 0;
}
