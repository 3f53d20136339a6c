// Conversions between the UTF-16 text handed to the system and UTF-8.
#pragma once

#include <string>

namespace vellica {

// Unpaired surrogates become U+FFFD; null gives an empty text.
std::string utf16ToUtf8(const char16_t* text);
// Every byte of a malformed, overlong or surrogate sequence becomes U+FFFD.
std::u16string utf8ToUtf16(const std::string& text);

}  // namespace vellica
