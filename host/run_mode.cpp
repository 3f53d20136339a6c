// The run mode from the command line (Normal, Preview inside a foreign window, Config), the
// program's name, and the routines of the Preview and Config modes.
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "host/host.h"

namespace vellica {

namespace {

char16_t lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

bool sameSwitch(const std::u16string& argument, const char16_t* name) {
    std::size_t i = 0;
    for (; name[i] != 0; ++i) {
        if (i >= argument.size() || lower(argument[i]) != name[i]) return false;
    }
    return i == argument.size();
}

// A signed decimal number as the C runtime reads one: leading white space, a sign, digits; no
// digits reads as 0. The low 32 bits of the exact value are kept.
std::int32_t readSignedDecimal(const std::u16string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10u + std::uint32_t(text[i] - u'0');
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

}  // namespace

void readProgramName() {
    std::vector<std::u16string> arguments = platform().commandLine();
    std::u16string first = arguments.empty() ? std::u16string() : arguments[0];
    // The name starts after the last folder separator ("\\", and "/" which is one too).
    std::size_t start = first.find_last_of(u"\\/");
    start = start == std::u16string::npos ? 0 : start + 1;
    std::size_t length = 0;
    while (start + length < first.size() && first[start + length] != u'.' && length < 255) {
        hostState.programName[length] = first[start + length];
        ++length;
    }
    hostState.programName[length] = 0;
}

std::int32_t readRunMode() {
    hostState.previewMode = 0;
    hostState.configMode = 0;
    std::vector<std::u16string> arguments = platform().commandLine();
    if (arguments.size() < 2 || sameSwitch(arguments[1], u"/s")) return 0;
    if (sameSwitch(arguments[1], u"/p") && arguments.size() >= 3) {
        std::int32_t handle = readSignedDecimal(arguments[2]);
        hostState.parentWindow = reinterpret_cast<void*>(static_cast<std::intptr_t>(handle));
        if (handle == 0) return 1;
        hostState.previewMode = 1;
        return 0;
    }
    if (configPaintHook != nullptr) {
        hostState.configMode = 1;
        return 0;
    }
    platform().messageBox(hostConfig.helpText, hostConfig.helpTitle, MessageBoxOk);
    return 1;
}

void paintPreview() {
    Rect& r = hostState.parentRect;
    void* dc = canvas.windowDc;
    windowSystem().fillGrey(dc, r.left, r.top, r.right, r.bottom, 0x404040);  // DKGRAY_BRUSH
    r = {5, 5, 147, 107};
    windowSystem().fillGrey(dc, r.left, r.top, r.right, r.bottom, 0x808080);  // GRAY_BRUSH
    windowSystem().drawCentredText(dc, 76, 47, hostConfig.previewText, 0x7F7F7F, 0xFFFFFF);
}

void configIdle() {
    for (;;) platform().sleep(1000);
}

}  // namespace vellica
