// Conversions between the UTF-16 text handed to the system and UTF-8.
#pragma once

#include <string>

namespace vellica {

std::string utf16ToUtf8(const char16_t* text);

}  // namespace vellica
