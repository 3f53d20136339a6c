// Stopwatch slots over the backend's millisecond clock, and numberToText.
#include "host/stopwatch.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace vellica {

std::uint64_t stopwatch[stopwatchSlots];
std::int32_t stopwatchRate;
char numberText[64];

std::uint64_t stopwatchNow() {
    return std::uint64_t(platform().milliseconds()) * 100u;
}

void stopwatchStart(std::int32_t slot) {
    if (slot < 0 || slot >= stopwatchSlots) return;
    stopwatch[slot] = stopwatchNow();
}

std::uint64_t stopwatchElapsed(std::int32_t slot) {
    if (slot < 0 || slot >= stopwatchSlots) return 0;
    std::uint64_t now = stopwatchNow();
    if (stopwatch[slot] < now) {
        stopwatch[slot] = now - stopwatch[slot];
        return stopwatch[slot];
    }
    stopwatch[slot] = 0;
    return now;
}

std::int32_t numberToText(std::int32_t value, std::int32_t width) {
    numberText[0] = 0;
    char digits[16];
    int length = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
    if (width == 0) {
        std::memcpy(numberText, digits, std::size_t(length) + 1);
        return 1;
    }
    // Widths beyond the buffer cannot be honoured; treat them as "does not fit" rather than
    // writing past numberText.
    std::int32_t pad = width - length;
    if (pad < 0 || width >= std::int32_t(sizeof numberText)) return 0;
    std::memset(numberText, '0', std::size_t(pad));
    std::memcpy(numberText + pad, digits, std::size_t(length) + 1);
    return 1;
}

}  // namespace vellica
