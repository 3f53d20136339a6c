// libFuzzer target for the start-up's reading of the command line: the program name and the run
// mode, from arbitrary UTF-16 arguments (unpaired surrogates, NULs aside, any length) handed over
// by a backend's commandLine(). The input's first byte chooses whether the program has a Config
// mode; the rest are UTF-16 units, little-endian, with unit 0 ending each argument.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/headless/memory_platform.h"

namespace {

class CommandLineBackend : public vellica::MemoryPlatform {
  public:
    std::vector<std::u16string> arguments;
    std::vector<std::u16string> commandLine() override { return arguments; }
};

CommandLineBackend* backend = nullptr;

void paintNothing() {}

bool isSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

char16_t lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

bool isSwitch(const std::u16string& argument, const char16_t* name) {
    return argument.size() == 2 && lower(argument[0]) == name[0] && lower(argument[1]) == name[1];
}

// The program name is the longest run of the first argument's last path component that holds
// no ".", cut to 255 units.
void checkProgramName(const std::vector<std::u16string>& arguments) {
    const char16_t* name = vellica::hostState.programName;
    std::size_t length = 0;
    while (length < 256 && name[length] != 0) ++length;
    if (length > 255) std::abort();  // unterminated
    const std::u16string first = arguments.empty() ? std::u16string() : arguments[0];
    std::size_t start = first.size();
    while (start > 0 && !isSeparator(first[start - 1])) --start;
    if (first.compare(start, length, name, length) != 0) std::abort();
    for (std::size_t i = 0; i < length; ++i) {
        if (name[i] == u'.') std::abort();
    }
    const std::size_t next = start + length;
    if (length < 255 && next < first.size() && first[next] != u'.') std::abort();
}

// A decimal number as the C library reads one, for arguments in plain ASCII that are short
// enough not to overflow its 64 bits.
bool referenceHandle(const std::u16string& text, std::int32_t& handle) {
    if (text.size() > 18) return false;
    std::string ascii;
    for (char16_t c : text) {
        if (c == 0 || c > 0x7F) return false;
        ascii.push_back(static_cast<char>(c));
    }
    handle = static_cast<std::int32_t>(static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(std::strtoll(ascii.c_str(), nullptr, 10))));
    return true;
}

void checkRunMode(const std::vector<std::u16string>& arguments, std::int32_t result,
                  bool withConfig, std::size_t boxesBefore) {
    const vellica::HostState& state = vellica::hostState;
    const bool boxShown = backend->boxes.size() != boxesBefore;
    if (result != 0 && result != 1) std::abort();
    if (state.previewMode != 0 && state.configMode != 0) std::abort();
    const bool normal = arguments.size() < 2 || isSwitch(arguments[1], u"/s");
    const bool preview = !normal && arguments.size() >= 3 && isSwitch(arguments[1], u"/p");
    if (normal) {
        if (result != 0 || state.previewMode != 0 || state.configMode != 0 || boxShown)
            std::abort();
    } else if (preview) {
        const auto handle =
            static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(state.parentWindow));
        std::int32_t expected = 0;
        if (referenceHandle(arguments[2], expected) && expected != handle) std::abort();
        if (boxShown || state.configMode != 0) std::abort();
        if ((handle == 0) != (result == 1) || (handle != 0) != (state.previewMode != 0))
            std::abort();
    } else if (withConfig) {
        if (result != 0 || state.configMode != 1 || boxShown) std::abort();
    } else {
        if (result != 1 || state.configMode != 0 || state.previewMode != 0 || !boxShown)
            std::abort();
        if (backend->boxes.back().text != vellica::hostConfig.helpText) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    backend = new CommandLineBackend;
    backend->quietBoxes = true;
    vellica::setPlatform(backend);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool withConfig = (data[0] & 1) != 0;
    std::vector<std::u16string> arguments;
    std::u16string current;
    bool any = false;
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        any = true;
        if (unit == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(unit);
        }
    }
    if (any) arguments.push_back(current);
    backend->arguments = arguments;
    backend->boxes.clear();

    vellica::hostState.parentWindow = nullptr;
    vellica::configPaintHook = withConfig ? paintNothing : nullptr;
    vellica::readProgramName();
    checkProgramName(arguments);
    const std::size_t boxesBefore = backend->boxes.size();
    const std::int32_t result = vellica::readRunMode();
    checkRunMode(arguments, result, withConfig, boxesBefore);
    return 0;
}
