// Resource lookup, the embedded asset table, and the structure of the committed asset files.
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vellica {

ResourceTable builtinResources();  // generated with the library

namespace {

// ---------------------------------------------------------------------------------------------
// Helpers

std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

std::uint32_t littleEndian16(const unsigned char* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8);
}

std::uint32_t littleEndian32(const unsigned char* p) {
    return littleEndian16(p) | (littleEndian16(p + 2) << 16);
}

// Walks the chunks of a PNG. Returns "" when the file is a 64 x 64 8-bit RGBA PNG whose IEND
// chunk ends exactly at `size`, else what is wrong.
std::string checkSpritePng(const ResourceData& data) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data.size < 8 ||
        std::string(data.bytes, data.bytes + 8) != std::string(signature, signature + 8))
        return "no PNG signature";
    std::size_t pos = 8;
    bool sawHeader = false;
    while (pos + 12 <= data.size) {
        std::uint32_t length = bigEndian32(data.bytes + pos);
        std::string kind(data.bytes + pos + 4, data.bytes + pos + 8);
        if (length > data.size - pos - 12) return "chunk " + kind + " runs past the end";
        const unsigned char* body = data.bytes + pos + 8;
        if (kind == "IHDR") {
            if (length != 13) return "bad IHDR length";
            if (bigEndian32(body) != 64 || bigEndian32(body + 4) != 64) return "not 64 x 64";
            if (body[8] != 8 || body[9] != 6) return "not 8-bit RGBA";
            sawHeader = true;
        }
        pos += 12 + length;
        if (kind == "IEND") {
            if (!sawHeader) return "no IHDR";
            return pos == data.size ? "" : "bytes after IEND";
        }
    }
    return "no IEND chunk";
}

// A single-frame GIF, decoded: palette colours as 0xRRGGBB and one index per pixel.
struct GifImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> pixels;
};

// A small GIF decoder, independent of the library's codecs: global or local colour table,
// extensions skipped, no interlacing. Returns "" on success, else what is wrong. The trailer
// must be the last byte, so a file padded or cut short fails.
std::string decodeGif(const ResourceData& data, GifImage& image) {
    const unsigned char* p = data.bytes;
    const std::size_t size = data.size;
    if (size < 13 || std::string(p, p + 6) != "GIF89a") return "no GIF89a header";
    image.width = littleEndian16(p + 6);
    image.height = littleEndian16(p + 8);
    std::size_t pos = 13;
    auto readPalette = [&](unsigned flags) {
        std::size_t count = std::size_t{2} << (flags & 7);
        if (pos + 3 * count > size) return false;
        image.palette.clear();
        for (std::size_t i = 0; i < count; ++i, pos += 3) {
            image.palette.push_back((std::uint32_t{p[pos]} << 16) |
                                    (std::uint32_t{p[pos + 1]} << 8) | p[pos + 2]);
        }
        return true;
    };
    if ((p[10] & 0x80) && !readPalette(p[10])) return "global palette cut short";
    auto skipSubBlocks = [&]() {
        while (pos < size && p[pos] != 0) pos += p[pos] + std::size_t{1};
        if (pos >= size) return false;
        ++pos;
        return true;
    };
    while (pos < size && p[pos] == 0x21) {
        pos += 2;
        if (!skipSubBlocks()) return "extension cut short";
    }
    if (pos + 10 > size || p[pos] != 0x2C) return "no image descriptor";
    if (littleEndian16(p + pos + 5) != image.width || littleEndian16(p + pos + 7) != image.height)
        return "frame differs from the screen size";
    unsigned imageFlags = p[pos + 9];
    pos += 10;
    if (imageFlags & 0x40) return "interlaced";
    if ((imageFlags & 0x80) && !readPalette(imageFlags)) return "local palette cut short";
    if (pos >= size) return "no LZW data";
    const unsigned minCodeSize = p[pos++];
    if (minCodeSize < 2 || minCodeSize > 8) return "bad LZW code size";
    std::vector<std::uint8_t> stream;
    while (pos < size && p[pos] != 0) {
        std::size_t length = p[pos];
        if (pos + 1 + length > size) return "data block cut short";
        stream.insert(stream.end(), p + pos + 1, p + pos + 1 + length);
        pos += length + 1;
    }
    if (pos + 2 != size || p[pos + 1] != 0x3B) return "trailer is not the last byte";

    // LZW: each table entry is a prefix code plus one final index.
    const unsigned clear = 1u << minCodeSize;
    const unsigned end = clear + 1;
    std::vector<std::uint16_t> prefix(4096);
    std::vector<std::uint8_t> suffix(4096);
    for (unsigned i = 0; i < clear; ++i) suffix[i] = static_cast<std::uint8_t>(i);
    unsigned next = end + 1;
    unsigned width = minCodeSize + 1;
    int previous = -1;
    std::size_t bit = 0;
    std::vector<std::uint8_t> scratch;
    auto firstOf = [&](unsigned code) {
        while (code >= clear) code = prefix[code];
        return static_cast<std::uint8_t>(code);
    };
    image.pixels.clear();
    for (;;) {
        if (bit + width > stream.size() * 8) return "LZW data ends without an end code";
        unsigned code = 0;
        for (unsigned k = 0; k < width; ++k, ++bit) {
            code |= ((stream[bit >> 3] >> (bit & 7)) & 1u) << k;
        }
        if (code == clear) {
            next = end + 1;
            width = minCodeSize + 1;
            previous = -1;
            continue;
        }
        if (code == end) break;
        if (previous < 0) {
            if (code >= clear) return "first code is not a colour";
            image.pixels.push_back(static_cast<std::uint8_t>(code));
            previous = static_cast<int>(code);
            continue;
        }
        if (code > next || (code == next && next >= 4096)) return "code beyond the table";
        std::uint8_t first = firstOf(code < next ? code : static_cast<unsigned>(previous));
        if (next < 4096) {
            prefix[next] = static_cast<std::uint16_t>(previous);
            suffix[next] = first;
            ++next;
            if (next == (1u << width) && width < 12) ++width;
        }
        scratch.clear();
        for (unsigned c = code;; c = prefix[c]) {
            scratch.push_back(suffix[c]);
            if (c < clear) break;
        }
        image.pixels.insert(image.pixels.end(), scratch.rbegin(), scratch.rend());
        previous = static_cast<int>(code);
    }
    if (image.pixels.size() != std::size_t{image.width} * image.height)
        return "pixel count is " + std::to_string(image.pixels.size());
    for (std::uint8_t index : image.pixels) {
        if (index >= image.palette.size()) return "index outside the palette";
    }
    return "";
}

// Whether this test program carries the benchmark's assets as a table (vellica_add_assets off
// Windows) rather than as resources of the executable.
bool embedsAssets() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

// Registers a table for the length of a test, so a failing assertion cannot leak it.
class RegisteredTable {
  public:
    RegisteredTable(const ResourceEntry* entries, std::size_t count) : entries_(entries) {
        registered_ = registerResourceTable(entries, count);
    }
    ~RegisteredTable() { unregisterResourceTable(entries_); }
    bool registered() const { return registered_; }

  private:
    const ResourceEntry* entries_;
    bool registered_;
};

// ---------------------------------------------------------------------------------------------
// Lookup rules, on a table of the test's own (these run in every build).

const unsigned char first[] = {1, 2, 3};
const unsigned char second[] = {4, 5};
const unsigned char latin[] = {6};
const ResourceEntry testEntries[] = {
    {u"TEST_ONE", u"BINARYDATA", first, sizeof(first)},
    {u"TEST_ONE", u"OTHER", second, sizeof(second)},
    {u"CAF\u00c9", u"BINARYDATA", latin, sizeof(latin)},
};

TEST(ResourceLookup, MatchesNamesAndTypesWithoutRegardToCase) {
    RegisteredTable table(testEntries, 3);
    ASSERT_TRUE(table.registered());
    struct Case {
        const char16_t* name;
        const char16_t* type;
        const unsigned char* bytes;
    };
    const Case cases[] = {
        {u"TEST_ONE", u"BINARYDATA", first},  {u"test_one", u"binarydata", first},
        {u"Test_One", u"BinaryData", first},  {u"TEST_ONE", u"other", second},
        {u"caf\u00e9", u"BINARYDATA", latin}, {u"Caf\u00c9", u"binaryDATA", latin},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        ResourceData found;
        ASSERT_TRUE(findResource(c.name, c.type, found)) << "case " << i;
        EXPECT_EQ(found.bytes, c.bytes);
        EXPECT_EQ(found.size, c.bytes == first ? 3u : c.bytes == second ? 2u : 1u);
    }
}

TEST(ResourceLookup, MissesLeaveTheResultUntouched) {
    RegisteredTable table(testEntries, 3);
    ASSERT_TRUE(table.registered());
    struct Case {
        const char16_t* name;
        const char16_t* type;
    };
    const Case cases[] = {
        {u"TEST_TWO", u"BINARYDATA"},   // unknown name
        {u"TEST_ON", u"BINARYDATA"},    // a prefix of a name
        {u"TEST_ONE_", u"BINARYDATA"},  // a name extended
        {u"TEST_ONE", u"BITMAP"},       // a type the name does not have
        {u"TEST_ONE", u"BINARY"},       // a prefix of the type
        {u"", u"BINARYDATA"},          {u"TEST_ONE", u""},
        {nullptr, u"BINARYDATA"},      {u"TEST_ONE", nullptr},
        {u"SPRITE01", u"BITMAP"},      {u"NO_SUCH_ASSET", resourceTypeBinaryData},
    };
    static const unsigned char sentinel[] = {0};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        ResourceData found{sentinel, 77};
        EXPECT_FALSE(findResource(c.name, c.type, found)) << "case " << i;
        EXPECT_EQ(found.bytes, sentinel);
        EXPECT_EQ(found.size, 77u);
    }
}

TEST(ResourceLookup, LaterTablesShadowEarlierOnesUntilRemoved) {
    static const unsigned char other[] = {9, 9, 9, 9};
    static const ResourceEntry shadow[] = {{u"test_one", u"binarydata", other, sizeof(other)}};
    RegisteredTable base(testEntries, 3);
    ResourceData found;
    {
        RegisteredTable top(shadow, 1);
        ASSERT_TRUE(findResource(u"TEST_ONE", u"BINARYDATA", found));
        EXPECT_EQ(found.bytes, other);
        // Entries the newer table lacks still come from the older one.
        ASSERT_TRUE(findResource(u"TEST_ONE", u"OTHER", found));
        EXPECT_EQ(found.bytes, second);
    }
    ASSERT_TRUE(findResource(u"TEST_ONE", u"BINARYDATA", found));
    EXPECT_EQ(found.bytes, first);
}

TEST(ResourceLookup, RegistrationIsBoundedAndRejectsNull) {
    EXPECT_FALSE(registerResourceTable(nullptr, 1));
    // Distinct entry arrays: a table is identified by its entries when removed.
    static const ResourceEntry tables[9][1] = {
        {{u"T0", u"X", first, 1}}, {{u"T1", u"X", first, 1}}, {{u"T2", u"X", first, 1}},
        {{u"T3", u"X", first, 1}}, {{u"T4", u"X", first, 1}}, {{u"T5", u"X", first, 1}},
        {{u"T6", u"X", first, 1}}, {{u"T7", u"X", first, 1}}, {{u"T8", u"X", first, 1}},
    };
    std::vector<std::unique_ptr<RegisteredTable>> held;
    for (const auto& t : tables) held.push_back(std::make_unique<RegisteredTable>(t, 1));
    for (std::size_t i = 0; i < 8; ++i) EXPECT_TRUE(held[i]->registered()) << i;
    EXPECT_FALSE(held[8]->registered());
    ResourceData found;
    EXPECT_TRUE(findResource(u"T7", u"X", found));
    EXPECT_FALSE(findResource(u"T8", u"X", found));
    // Removing one makes room again.
    held[3].reset();
    EXPECT_FALSE(findResource(u"T3", u"X", found));
    EXPECT_TRUE(findResource(u"T0", u"X", found));
    RegisteredTable again(tables[8], 1);
    EXPECT_TRUE(again.registered());
    EXPECT_TRUE(findResource(u"T8", u"X", found));
}

// ---------------------------------------------------------------------------------------------
// The embedded assets.

TEST(ResourceEmbedded, FindsTheSpritesAndTheFontInAnyCase) {
    if (!embedsAssets()) GTEST_SKIP() << "this build carries its assets as system resources";
    for (const char16_t* name : {u"SPRITE01", u"sprite01", u"Sprite01"}) {
        ResourceData found;
        ASSERT_TRUE(findResource(name, u"BINARYDATA", found));
        EXPECT_EQ(checkSpritePng(found), "");
    }
    for (const char16_t* name : {u"SPRITE02", u"sprite02"}) {
        ResourceData found;
        ASSERT_TRUE(findResource(name, u"binarydata", found));
        EXPECT_EQ(checkSpritePng(found), "");
    }
    ResourceData one, two;
    ASSERT_TRUE(findResource(u"SPRITE01", resourceTypeBinaryData, one));
    ASSERT_TRUE(findResource(u"SPRITE02", resourceTypeBinaryData, two));
    EXPECT_NE(std::string(one.bytes, one.bytes + one.size),
              std::string(two.bytes, two.bytes + two.size));

    for (const char16_t* name : {u"FONT_EN", u"font_en", u"Font_En"}) {
        ResourceData found;
        ASSERT_TRUE(findResource(name, resourceTypeBinaryData, found));
        GifImage image;
        EXPECT_EQ(decodeGif(found, image), "");
    }

    ResourceData icon;
    ASSERT_TRUE(findResource(u"ICON_MAIN", resourceTypeIcon, icon));
    ASSERT_GE(icon.size, 6u);
    EXPECT_EQ(littleEndian16(icon.bytes), 0u);
    EXPECT_EQ(littleEndian16(icon.bytes + 2), 1u);  // an icon, not a cursor
    const std::uint32_t count = littleEndian16(icon.bytes + 4);
    ASSERT_GE(count, 1u);
    ASSERT_GE(icon.size, 6 + 16 * std::size_t{count});
    std::size_t end = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* entry = icon.bytes + 6 + 16 * i;
        std::size_t entryEnd = std::size_t{littleEndian32(entry + 12)} + littleEndian32(entry + 8);
        EXPECT_LE(entryEnd, icon.size);
        end = std::max(end, entryEnd);
    }
    EXPECT_EQ(end, icon.size);
    // The icon is no image resource and the images are no icons.
    ResourceData none;
    EXPECT_FALSE(findResource(u"ICON_MAIN", resourceTypeBinaryData, none));
    EXPECT_FALSE(findResource(u"SPRITE01", resourceTypeIcon, none));
}

// ---------------------------------------------------------------------------------------------
// The glyph sheet: the layout the bitmap-font loader depends on, in the framework's built-in
// table, which every program has whatever assets it carries.

class ResourceFontSheet : public ::testing::Test {
  protected:
    static constexpr std::uint32_t magenta = 0xFF00FF;
    static constexpr std::uint32_t black = 0x000000;
    static constexpr int cellHeight = 10;

    void SetUp() override {
        ResourceTable builtin = builtinResources();
        ASSERT_EQ(builtin.count, 1u);
        ASSERT_EQ(std::u16string(builtin.entries[0].name), u"FONT_EN");
        ASSERT_EQ(std::u16string(builtin.entries[0].type), resourceTypeBinaryData);
        ResourceData found{builtin.entries[0].bytes, builtin.entries[0].size};
        ASSERT_EQ(decodeGif(found, image), "");
        // 256 cells of 8 x 10, one above the other.
        ASSERT_EQ(image.width, 8u);
        ASSERT_EQ(image.height, 2560u);
    }

    std::uint32_t at(int x, int y) const {
        return image.palette[image.pixels[static_cast<std::size_t>(y) * image.width +
                                          static_cast<std::size_t>(x)]];
    }
    // The marker column of a cell, or -1.
    int advance(int cell) const {
        for (int x = 0; x < static_cast<int>(image.width); ++x)
            if (at(x, cell * cellHeight) == magenta) return x;
        return -1;
    }
    // Rows and columns of a cell holding ink (anything but background and marker).
    void inkExtent(int cell, int& top, int& bottom, int& right) const {
        top = cellHeight;
        bottom = -1;
        right = -1;
        for (int y = 0; y < cellHeight; ++y)
            for (int x = 0; x < static_cast<int>(image.width); ++x) {
                std::uint32_t c = at(x, cell * cellHeight + y);
                if (c == black || c == magenta) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                right = std::max(right, x);
            }
    }

    GifImage image;
};

TEST_F(ResourceFontSheet, UsesExactlyTheFourColours) {
    std::set<std::uint32_t> used;
    for (std::uint8_t index : image.pixels) used.insert(image.palette[index]);
    EXPECT_EQ(used, (std::set<std::uint32_t>{0x000000, 0x303030, 0x707070, 0xFF00FF}));
    // The loader paints every marker with the pixel at column 7 of row 1: it must be the
    // background, or markers would show.
    EXPECT_EQ(at(7, 1), black);
}

TEST_F(ResourceFontSheet, EveryCellHasOneMarkerInItsFirstRowPastItsInk) {
    for (int cell = 0; cell < 256; ++cell) {
        int markers = 0;
        int markerRow = -1;
        for (int y = 0; y < cellHeight; ++y)
            for (int x = 0; x < 8; ++x)
                if (at(x, cell * cellHeight + y) == magenta) {
                    ++markers;
                    markerRow = y;
                }
        EXPECT_EQ(markers, 1) << "cell " << cell;
        EXPECT_EQ(markerRow, 0) << "cell " << cell;
        // Ink left of the advance column: with one pixel of character spacing a glyph never
        // touches the next one.
        int top, bottom, right;
        inkExtent(cell, top, bottom, right);
        EXPECT_LT(right, advance(cell)) << "cell " << cell;
    }
}

TEST_F(ResourceFontSheet, MetricsFitTheStatusLine) {
    EXPECT_EQ(advance('A'), 7);
    EXPECT_EQ(advance('B'), 7);
    // Digits share one advance, so the frame-rate counter does not shift as it changes.
    for (int digit = '0'; digit <= '9'; ++digit) EXPECT_EQ(advance(digit), 5) << char(digit);
    for (int cell = '!'; cell <= '~'; ++cell) {
        int top, bottom, right;
        inkExtent(cell, top, bottom, right);
        EXPECT_GE(right, 0) << "printable character without ink: " << char(cell);
        EXPECT_GE(top, 1) << char(cell);  // the marker row stays free of ink
    }
    for (int cell = 'A'; cell <= 'Z'; ++cell) {
        int top, bottom, right;
        inkExtent(cell, top, bottom, right);
        EXPECT_EQ(top, 1) << char(cell);
        EXPECT_EQ(bottom, 7) << char(cell);
    }
    for (int cell : {'g', 'j', 'p', 'q', 'y'}) {
        int top, bottom, right;
        inkExtent(cell, top, bottom, right);
        EXPECT_GE(bottom, 8) << char(cell);
    }
    int top, bottom, right;
    inkExtent(' ', top, bottom, right);
    EXPECT_EQ(right, -1);
    EXPECT_GT(advance(' '), 0);
}

}  // namespace
}  // namespace vellica
