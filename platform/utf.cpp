// UTF-16 to UTF-8 and back, replacing what cannot be converted with U+FFFD.
#include "platform/utf.h"

namespace vellica {

// Each code unit is read in turn, a high surrogate followed by a low one is joined into one code
// point, and the point is written as 1 to 4 bytes. For example, D83D DE00 gives 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600, which is written as F0 9F 98 80.
std::string utf16ToUtf8(const char16_t* text) {
    std::string out;
    if (text == nullptr) return out;
    for (const char16_t* p = text; *p != 0; ++p) {
        char32_t c = *p;
        // Reading p[1] never passes the terminator: a 0 there is not a low surrogate, so the check
        // fails first.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string utf8ToUtf16(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        // The byte count comes from the lead byte's high bits. A continuation byte (10xxxxxx) or a
        // byte F8 to FF gives -1.
        int extra = lead < 0x80         ? 0
                    : (lead >> 5) == 6  ? 1
                    : (lead >> 4) == 14 ? 2
                    : (lead >> 3) == 30 ? 3
                                        : -1;
        char32_t code = extra == 0   ? lead
                        : extra == 1 ? lead & 0x1F
                        : extra == 2 ? lead & 0x0F
                                     : lead & 0x07;
        // Every continuation byte must lie inside the string.
        bool valid = extra >= 0 && i + std::size_t(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((next >> 6) != 2) valid = false;
            code = (code << 6) | (next & 0x3F);
        }
        // smallest[extra] is only indexed when valid is true, so extra is never -1 there. The
        // table rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
        static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (valid &&
            (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) {
            valid = false;
        }
        if (!valid) {
            out.push_back(u'\xFFFD');
            // Only the lead byte is skipped. The bytes after it are then read as leads, so C0 80
            // gives two U+FFFD.
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(char16_t(0xD800 + (code >> 10)));
            out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(char16_t(code));
        }
        i += std::size_t(extra) + 1;
    }
    return out;
}

}  // namespace vellica
