// Rules of the file formats that the library decoders and the Windows pre-check share, so that
// both systems accept, refuse and show the same files alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellica::codec {

// How many palette entries a BMP with `bitCount` bits per pixel carries, given its colour count
// field `colorsUsed` (0 when the header has none), where its headers end (`headerEnd`, the
// palette's start: after the info header and any bit-field masks) and where its pixels start
// (`pixelOffset`, the file header's bfOffBits). False for a malformed layout:
// - pixels that start inside the headers;
// - a colour count above 2^bitCount;
// - for 1, 4 and 8 bits: a palette of the declared count that reaches past the start of the
//   pixels (the pixels would be read from it), or none at all.
// Without a declared count the palette holds 2^bitCount entries, or as many as fit before the
// pixels: writers of the OS/2 header, which has no count, often store a shorter one. Above 8
// bits there is no palette to index (a count there only sizes an optional display palette),
// and `count` is 0.
inline bool bmpPaletteEntries(std::uint32_t bitCount, std::uint32_t colorsUsed,
                              std::size_t headerEnd, std::size_t pixelOffset,
                              std::size_t entryBytes, std::uint32_t& count) {
    count = 0;
    if (pixelOffset < headerEnd) return false;
    if (bitCount < 32 && std::uint64_t(colorsUsed) > (std::uint64_t{1} << bitCount)) return false;
    if (bitCount > 8) return true;
    const std::size_t room = (pixelOffset - headerEnd) / entryBytes;
    if (colorsUsed != 0) {
        count = colorsUsed;
        return room >= colorsUsed;
    }
    const std::uint32_t full = 1u << bitCount;
    count = room < full ? std::uint32_t(room) : full;
    return count > 0;
}

// The colour table of a GIF that carries none, neither for the screen nor for its frame: the
// format leaves the colours to the decoder then, recommending black and white as the first two
// entries so that two-colour pictures show right. Entries 0 and 1 are black and white; every
// other entry i is the grey (i, i, i), so that the indices' order stays visible as brightness.
inline std::uint32_t gifDefaultColour(std::uint32_t index) {
    if (index == 0) return 0xFF000000u;
    if (index == 1) return 0xFFFFFFFFu;
    return 0xFF000000u | (index & 0xFFu) * 0x010101u;
}

}  // namespace vellica::codec
