// The multiplicative generator on the seed the host keeps in its configuration.
#include "platform/random.h"

#include <bit>
#include <cmath>

namespace vellica {

float randomStep() {
    std::uint32_t state = *randomState * 16807u;
    *randomState = state;
    float f = std::bit_cast<float>((state >> 9) | 0x40000000u);
    return std::fabs(f - 3.0f);
}

std::int32_t randomOffset(std::int32_t amount) {
    float u = randomStep();
    // 2b and -b as floats, as the generator has always computed them; the 64-bit products keep
    // extreme amounts from overflowing before the conversion.
    float twice = static_cast<float>(2 * std::int64_t(amount));
    float negative = static_cast<float>(-std::int64_t(amount));
    float value = u * twice + negative + 0.5f;
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return value > 0 ? amount : -amount;
    return static_cast<std::int32_t>(value);
}

}  // namespace vellica
