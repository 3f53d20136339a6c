// BitmapFont: sheet scanning, measuring, placing and rendering, on a synthetic sheet written to
// a temporary BMP file and on the project's FONT_EN sheet.
#include "sprites/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "canvas_fixture.h"
#include "sprites/sprite.h"

namespace vellica {
namespace {

// The synthetic sheet: cells of 7 x 3 pixels. Every pixel has its own colour (cell, row, column),
// so a canvas pixel tells which cell pixel was drawn there. Cell k's marker sits at column
// 1 + (5k + 3) mod 6 ('A' 5, 'B' 4); cell 200 has no marker.
constexpr std::int32_t sheetWidth = 7;
constexpr std::int32_t cellRows = 3;
constexpr int unmarkedCell = 200;

std::int32_t sheetAdvance(int k) {
    return k == unmarkedCell ? 0 : 1 + (k * 5 + 3) % 6;
}

Color cellColor(int k, int row, int column) {
    return 0xFF000000u | Color(k) << 16 | Color(row + 1) << 8 | Color(column + 1) << 4;
}

// Row 1, column W - 1 of the sheet: the colour that replaces the markers.
const Color background = cellColor(0, 1, sheetWidth - 1);

// The sheet as written: the cell colours with a magenta marker in each marked cell's first row.
Color writtenPixel(int k, int row, int column) {
    if (row == 0 && k != unmarkedCell && column == sheetAdvance(k)) return 0xFFFF00FFu;
    return cellColor(k, row, column);
}

// The same cell pixel after loading: markers hidden under the background.
Color loadedPixel(int k, int row, int column) {
    if (row == 0 && k != unmarkedCell && column == sheetAdvance(k)) return background;
    return cellColor(k, row, column);
}

constexpr Color clearColour = 0xFF406080u;

// The blend modes as plain flag values, to combine with the placement flags.
constexpr std::int32_t copy = BlendCopy;
constexpr std::int32_t subtract = BlendSubtract;
constexpr std::int32_t add = BlendAdd;

// Per-channel reference of the two modes the tests draw with.
Color blendReference(Color d, Color s, std::int32_t mode) {
    if (mode != BlendSubtract) return s;
    Color out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        std::int32_t v = std::int32_t((d >> shift) & 0xFF) - std::int32_t((s >> shift) & 0xFF);
        out |= Color(std::max(v, 0)) << shift;
    }
    return out;
}

class FontTest : public testing::CanvasFixture {
  public:
    std::vector<std::filesystem::path> files;

    void SetUp() override {
        CanvasFixture::SetUp();
        spriteSettings = SpriteSettings{};
        begin(800, 600, clearColour);
    }
    void TearDown() override {
        spriteSettings = SpriteSettings{};
        std::error_code ignored;
        for (const auto& f : files) std::filesystem::remove(f, ignored);
        CanvasFixture::TearDown();
    }

    // Writes a 24-bit BMP of w x h pixels (alpha becomes 0xFF) and returns its path.
    std::u16string writeBmp(std::int32_t w, std::int32_t h,
                            const std::function<Color(std::int32_t, std::int32_t)>& pixel) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        auto path =
            std::filesystem::temp_directory_path() / (std::string("vellica_font_") + info->name() +
                                                      "_" + std::to_string(files.size()) + ".bmp");
        files.push_back(path);
        const std::uint32_t rowBytes = (std::uint32_t(w) * 3 + 3) & ~3u;
        const std::uint32_t imageBytes = rowBytes * std::uint32_t(h);
        std::vector<unsigned char> bytes;
        auto put = [&](std::uint32_t v, int size) {
            for (int i = 0; i < size; ++i)
                bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
        };
        put('B', 1), put('M', 1), put(54 + imageBytes, 4), put(0, 4), put(54, 4);
        put(40, 4), put(std::uint32_t(w), 4), put(std::uint32_t(h), 4), put(1, 2), put(24, 2);
        put(0, 4), put(imageBytes, 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
        for (std::int32_t y = h - 1; y >= 0; --y) {  // bottom row first
            for (std::int32_t x = 0; x < w; ++x) put(pixel(x, y) & 0xFFFFFFu, 3);
            for (std::uint32_t pad = std::uint32_t(w) * 3; pad < rowBytes; ++pad) put(0, 1);
        }
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.u16string();
    }

    // The synthetic sheet, or only its first `rows` rows.
    std::u16string syntheticSheet(std::int32_t rows = 256 * cellRows) {
        return writeBmp(sheetWidth, rows, [](std::int32_t x, std::int32_t y) {
            return writtenPixel(y / cellRows, y % cellRows, x);
        });
    }

    static std::vector<Color> snapshot() {
        std::vector<Color> out;
        for (std::int32_t y = 0; y < 600; ++y)
            for (std::int32_t x = 0; x < 800; ++x) out.push_back(at(x, y));
        return out;
    }

    // Compares two whole canvases and names the first differing pixel.
    static void expectSameCanvas(const std::vector<Color>& got, const std::vector<Color>& want) {
        for (std::size_t i = 0; i < want.size(); ++i) {
            if (got[i] != want[i]) {
                ADD_FAILURE() << "pixel (" << i % 800 << ", " << i / 800 << "): got " << std::hex
                              << got[i] << ", expected " << want[i];
                return;
            }
        }
    }
};

// A canvas model: a cell of `pixelAt` painted whole at (x, y), clipped to 800 x 600.
struct CanvasModel {
    std::vector<Color> pixels = std::vector<Color>(800 * 600, clearColour);
    void paint(std::int64_t x, std::int64_t y, std::int32_t w, std::int32_t h, std::int32_t mode,
               const std::function<Color(std::int32_t, std::int32_t)>& pixelAt) {
        for (std::int32_t r = 0; r < h; ++r) {
            for (std::int32_t c = 0; c < w; ++c) {
                std::int64_t cx = x + c, cy = y + r;
                if (cx < 0 || cx >= 800 || cy < 0 || cy >= 600) continue;
                Color& d = pixels[std::size_t(cy) * 800 + std::size_t(cx)];
                d = blendReference(d, pixelAt(c, r), mode);
            }
        }
    }
};

TEST_F(FontTest, SheetGivesCellSizeAndAdvancesAndHidesMarkers) {
    BitmapFont font(syntheticSheet().c_str(), nullptr);
    ASSERT_NE(font.sheet, nullptr);
    ASSERT_NE(font.sheet->pixels, nullptr);
    EXPECT_EQ(font.cellWidth, sheetWidth);
    EXPECT_EQ(font.cellHeight, cellRows);
    EXPECT_EQ(font.flags, -1);
    EXPECT_EQ(font.charSpacing, 1);
    EXPECT_EQ(font.lineSpacing, 0);
    EXPECT_EQ(font.text, nullptr);
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(font.advance[k], sheetAdvance(k)) << "cell " << k;
        for (std::int32_t c = 0; c < sheetWidth; ++c) {
            Color got = font.sheet->pixels[std::size_t(k) * cellRows * sheetWidth + std::size_t(c)];
            ASSERT_EQ(got, loadedPixel(k, 0, c)) << "cell " << k << " column " << c;
        }
    }
}

TEST_F(FontTest, LoadSheetAgainStartsTheAdvancesAtZero) {
    BitmapFont font(syntheticSheet().c_str(), nullptr);
    // A sheet without any marker: every advance goes back to 0.
    font.LoadSheet(writeBmp(4, 512, [](std::int32_t, std::int32_t) { return 0xFF000000u; }).c_str(),
                   nullptr);
    EXPECT_EQ(font.cellWidth, 4);
    EXPECT_EQ(font.cellHeight, 2);
    EXPECT_TRUE(std::all_of(std::begin(font.advance), std::end(font.advance),
                            [](std::int32_t a) { return a == 0; }));
}

struct MeasureCase {
    const char* text;
    std::int32_t charSpacing, lineSpacing;
    std::int32_t blockWidth, blockHeight;
    std::vector<std::int32_t> lineWidths;
};

TEST_F(FontTest, MeasureSumsAdvancesPerLine) {
    BitmapFont font(syntheticSheet().c_str(), nullptr);
    // Advances: 'A' 5, 'B' 4, 0x80 2, 0xFF 1, cell 200 (no marker) 0.
    const MeasureCase cases[] = {
        {"AB", 1, 0, 10, 3, {10}},           // 5 + 1 + 4
        {"A\nBB", 1, 0, 9, 6, {5, 9}},       // the widest line sets the block
        {"", 1, 0, 0, 3, {-1}},              // one empty line of width -charSpacing
        {"AB\n", 1, 0, 10, 6, {10, -1}},     // a trailing line feed adds an empty line
        {"\n\n", 1, 0, 0, 9, {-1, -1, -1}},  //
        {"\x80\xff", 1, 0, 4, 3, {4}},       // bytes above 127 are cells 128..255
        {"\xc8\xc8", 1, 0, 1, 3, {1}},       // a cell without a marker advances 0
        {"AB\nA", 3, 2, 12, 8, {12, 5}},     // spacings: 5 + 3 + 4; 3 + 2 + 3
        {"\x01\t", 1, 0, 5, 3, {5}},         // control bytes are glyphs: 3 + 1 + 1
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "text \"" << c.text << "\"");
        font.charSpacing = c.charSpacing;
        font.lineSpacing = c.lineSpacing;
        font.Print(0, 0, copy, c.text);
        EXPECT_EQ(font.blockWidth, c.blockWidth);
        EXPECT_EQ(font.blockHeight, c.blockHeight);
        ASSERT_EQ(font.lineCount, std::int32_t(c.lineWidths.size()));
        for (std::size_t i = 0; i < c.lineWidths.size(); ++i)
            EXPECT_EQ(font.lineWidths[i], c.lineWidths[i]) << "line " << i;
    }
}

TEST_F(FontTest, PrintPlacesTheBlockWithTheAnchorFlags) {
    BitmapFont font(syntheticSheet().c_str(), nullptr);
    font.Print(8, 0, 148, "AB");  // subtract, right-anchored, vertically centred; w 10, h 3
    EXPECT_EQ(font.sheet->blendMode, subtract);
    EXPECT_EQ(font.blockRect.left, 800 - 8 - 10);
    EXPECT_EQ(font.blockRect.right, 791);
    EXPECT_EQ(font.blockRect.top, 300 - 1);
    EXPECT_EQ(font.blockRect.bottom, 301);

    font.Print(-4, 7, copy | LineRight, "A\nBB");
    EXPECT_EQ(font.sheet->blendMode, copy);
    EXPECT_EQ(font.blockRect.left, -4);
    EXPECT_EQ(font.blockRect.top, 7);
    EXPECT_EQ(font.blockRect.right, 4);
    EXPECT_EQ(font.blockRect.bottom, 12);
}

TEST_F(FontTest, FlagsZeroOrNegativeKeepThePreviousBlock) {
    BitmapFont font(syntheticSheet().c_str(), nullptr);
    font.Print(10, 20, BlendAdd, "AB");
    const Rect placed = font.blockRect;
    for (std::int32_t flags : {0, -1, INT32_MIN}) {
        const char* other = "A\nBBBB";
        font.Print(300, 300, flags, other);
        EXPECT_EQ(font.text, other);
        EXPECT_EQ(font.flags, flags);
        EXPECT_EQ(font.sheet->blendMode, flags & 0x0F);
        EXPECT_EQ(font.blockWidth, 10);
        EXPECT_EQ(font.lineCount, 1);
        EXPECT_EQ(font.blockRect.left, placed.left);
        EXPECT_EQ(font.blockRect.top, placed.top);
        EXPECT_EQ(font.blockRect.right, placed.right);
        EXPECT_EQ(font.blockRect.bottom, placed.bottom);
    }
    // A null text keeps the stored one and is measured again.
    font.Print(0, 0, copy, nullptr);
    EXPECT_STREQ(font.text, "A\nBBBB");
    EXPECT_EQ(font.lineCount, 2);
}

// Renders with every glyph cell painted whole, each line aligned within the block, and clipped to
// the viewport, against a model painted from the sheet's own description.
TEST_F(FontTest, RenderDrawsWholeCellsAlignedAndClipped) {
    BitmapFont font(syntheticSheet().c_str(), nullptr);
    struct Block {
        std::int32_t x, y, flags;
        const char* text;
    };
    const Block blocks[] = {
        {-3, -1, copy, "AB\n\x80Q\xff\n\x01\xc8Z"},              // crosses the top-left
        {2, 595, copy | LineCenter, "AB\nA\nBB\n"},              // crosses the bottom
        {1, 1, subtract | AlignRight | LineRight, "A\nBB\nMQ"},  // crosses the right
        {0, 0, copy | AlignCenterX | AlignCenterY | LineCenter | LineRight, "AB\nA"},
    };
    CanvasModel model;
    for (const Block& b : blocks) {
        font.Print(b.x, b.y, b.flags, b.text);
        font.Render();
        // The model: lines by the sheet's advances, starts by the alignment rule.
        std::vector<std::int64_t> widths{0};
        std::vector<std::int64_t> glyphs{0};
        for (const char* p = b.text; *p != 0; ++p) {
            if (*p == '\n') {
                widths.push_back(0), glyphs.push_back(0);
            } else {
                widths.back() += sheetAdvance(static_cast<unsigned char>(*p)) + 1;
                ++glyphs.back();
            }
        }
        std::int64_t blockWidth = 0;
        for (auto& w : widths) blockWidth = std::max(blockWidth, w -= 1);
        std::int64_t left = b.flags & AlignRight     ? 800 - b.x - blockWidth
                            : b.flags & AlignCenterX ? b.x + 400 - blockWidth / 2
                                                     : b.x;
        std::int64_t y =
            b.flags & AlignCenterY ? b.y + 300 - std::int64_t(widths.size()) * 3 / 2 : b.y;
        auto start = [&](std::size_t line) {
            switch (b.flags & 0x300) {
                case LineCenter:
                    return left + blockWidth / 2 - widths[line] / 2;
                case LineRight:
                    return left + blockWidth - widths[line];
                default:
                    return left;
            }
        };
        std::size_t line = 0;
        std::int64_t x = start(0);
        for (const char* p = b.text; *p != 0; ++p) {
            if (*p == '\n') {
                x = start(++line);
                y += cellRows;
                continue;
            }
            const int k = static_cast<unsigned char>(*p);
            model.paint(x, y, sheetWidth, cellRows, b.flags & 0x0F,
                        [k](std::int32_t c, std::int32_t r) { return loadedPixel(k, r, c); });
            x += sheetAdvance(k) + 1;
        }
        SCOPED_TRACE(b.text);
        expectSameCanvas(snapshot(), model.pixels);
        // Render leaves the sheet as it found it.
        EXPECT_EQ(font.sheet->height, 256 * cellRows);
        EXPECT_EQ(font.sheet->rect.left, 0);
        EXPECT_EQ(font.sheet->rect.right, 0);
    }
}

TEST_F(FontTest, RenderWithoutTextOrWithEmptyTextDrawsNothing) {
    BitmapFont font(syntheticSheet().c_str(), nullptr);
    const std::vector<Color> before = snapshot();
    font.Render();  // nothing printed yet
    font.Print(0, 0, copy, nullptr);
    font.Render();
    font.Print(5, 5, copy, "");
    font.Render();
    font.Print(5, 5, copy, "\n\n");
    font.Render();
    expectSameCanvas(snapshot(), before);
}

// A dot sheet draws every glyph pixel as a dot of pitch f = dotSize + dotSpacing; the pen and the
// line starts move by f times the unscaled widths.
TEST_F(FontTest, DotSheetScalesPenAndLineStarts) {
    spriteSettings.loadDotSize = 3;
    spriteSettings.loadDotSpacing = 1;
    BitmapFont font(syntheticSheet().c_str(), nullptr);
    ASSERT_EQ(font.sheet->dotSize, 3);
    constexpr std::int64_t f = 4;
    font.Print(10, 20, copy | LineRight, "A\nBB");
    EXPECT_EQ(font.blockWidth, 9);                        // measured before scaling
    EXPECT_EQ(font.blockRect.right, 10 + 9 * f - 1 - 1);  // the dot footprint: 9f - spacing
    EXPECT_EQ(font.blockRect.bottom, 20 + 6 * f - 1 - 1);
    font.Render();
    const std::vector<Color> rendered = snapshot();

    canvasClear();
    auto cell = [&](int k) { return font.sheet->pixels + std::size_t(k) * cellRows * sheetWidth; };
    // Line 'A' (width 5) right-aligned in the block of width 9; line 'BB' from the left.
    DrawDots(std::int32_t(10 + f * 9 - f * 5), 20, copy, sheetWidth, cellRows, cell('A'), 3, 1, 0);
    DrawDots(10, std::int32_t(20 + f * cellRows), copy, sheetWidth, cellRows, cell('B'), 3, 1, 0);
    DrawDots(std::int32_t(10 + f * (4 + 1)), std::int32_t(20 + f * cellRows), copy, sheetWidth,
             cellRows, cell('B'), 3, 1, 0);
    expectSameCanvas(rendered, snapshot());
}

TEST_F(FontTest, FailedSheetsMakeAFontThatDrawsNothing) {
    spriteSettings.reportLoadErrors = 0;
    const std::u16string missing =
        (std::filesystem::temp_directory_path() / "vellica_font_no_such_sheet.bmp").u16string();
    const std::u16string sheets[] = {
        missing,
        syntheticSheet(255),  // one row short of 256 cells
    };
    const std::vector<Color> before = snapshot();
    for (const std::u16string& name : sheets) {
        spriteSettings.reportLoadErrors = 0;
        BitmapFont font(name.c_str(), nullptr);
        EXPECT_EQ(font.cellWidth, 0);
        EXPECT_EQ(font.cellHeight, 0);
        EXPECT_TRUE(std::all_of(std::begin(font.advance), std::end(font.advance),
                                [](std::int32_t a) { return a == 0; }));
        font.Print(0, 0, copy, "AB\nC");
        EXPECT_EQ(font.lineCount, 2);
        font.Render();
    }
    expectSameCanvas(snapshot(), before);

    // A cell size changed by hand beyond the sheet is refused rather than read past the pixels.
    BitmapFont font(syntheticSheet().c_str(), nullptr);
    font.cellHeight = 1000;
    font.Print(0, 0, copy, "\xff");
    font.Render();
    expectSameCanvas(snapshot(), before);
}

TEST_F(FontTest, ManyLinesKeep256WidthsAndStillCountTheRest) {
    BitmapFont font(syntheticSheet().c_str(), nullptr);
    std::string text;
    for (int i = 0; i < 299; ++i) text += "A\n";
    text += "ABBA";  // line 300, the widest
    font.Print(0, -700, copy | LineRight, text.c_str());
    EXPECT_EQ(font.lineCount, 300);
    EXPECT_EQ(font.blockHeight, 300 * cellRows);
    EXPECT_EQ(font.blockWidth, 5 + 4 + 4 + 5 + 3);
    EXPECT_EQ(font.lineWidths[255], 5);
    ASSERT_NE(font.sheet, nullptr);  // lineWidths is followed by the sheet
    font.Render();
    // Lines whose widths are kept are right-aligned; later ones start at the block's left edge.
    EXPECT_EQ(at(21 - 5, 255 * cellRows - 700), cellColor('A', 0, 0));
    EXPECT_EQ(at(0, 256 * cellRows - 700), cellColor('A', 0, 0));
}

TEST_F(FontTest, HugeSpacingsSaturateInsteadOfOverflowing) {
    BitmapFont font(syntheticSheet().c_str(), nullptr);
    struct Case {
        std::int32_t charSpacing, lineSpacing;
        const char* text;
        std::int32_t blockWidth, blockHeight;
        bool firstGlyphAtOrigin;
    };
    const Case cases[] = {
        {INT32_MAX, 0, "AAAA", INT32_MAX, 3, true},
        // The line is clamped to INT32_MIN wide: centring puts it 2^30 to the right.
        {INT32_MIN, 0, "AAAA", 0, 3, false},
        {1, INT32_MAX, "A\nA\nA", 5, INT32_MAX, true},
        {1, INT32_MIN, "A\nA\nA", 5, INT32_MIN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.charSpacing << " " << c.lineSpacing);
        font.charSpacing = c.charSpacing;
        font.lineSpacing = c.lineSpacing;
        font.Print(0, 0, copy | LineCenter, c.text);
        EXPECT_EQ(font.blockWidth, c.blockWidth);
        EXPECT_EQ(font.blockHeight, c.blockHeight);
        canvasClear();
        font.Render();
        // No other glyph reaches the viewport.
        std::size_t drawn = 0;
        for (Color p : snapshot()) drawn += p != clearColour;
        EXPECT_EQ(drawn, c.firstGlyphAtOrigin ? std::size_t(sheetWidth * cellRows) : 0u);
        if (c.firstGlyphAtOrigin) {
            EXPECT_EQ(at(0, 0), cellColor('A', 0, 0));
        }
    }
}

// With a dot scale of 2^31 every pen step is 2^62 (or whatever cap a step gets, up to 2^62): 16
// steps of any power of two from 2^60 on wrap a 64-bit pen back to the block's left edge, and the
// 17th glyph would be drawn over the first.
TEST_F(FontTest, PenStepsOfADotSheetSaturateInsteadOfWrapping) {
    spriteSettings.loadDotSize = 1;
    spriteSettings.loadDotSpacing = INT32_MAX;
    BitmapFont font(syntheticSheet().c_str(), nullptr);
    font.charSpacing = INT32_MAX - 4;  // 'A' advances 5: (5 + charSpacing) x 2^31 = 2^62
    font.Print(0, 0, add, "A");
    font.Render();
    const std::vector<Color> oneGlyph = snapshot();
    canvasClear();
    const std::string seventeen(17, 'A');
    font.Print(0, 0, add, seventeen.c_str());
    font.Render();
    expectSameCanvas(snapshot(), oneGlyph);  // added once, not twice
}

// The project's own sheet: cells of 8 x 10 with a marker in every cell.
class FontEnTest : public FontTest {};

TEST_F(FontEnTest, SheetHasEightByTenCellsAndNoVisibleMarkers) {
    BitmapFont font(u"FONT_EN", nullptr);
    ASSERT_NE(font.sheet->pixels, nullptr);
    EXPECT_EQ(font.cellWidth, 8);
    EXPECT_EQ(font.cellHeight, 10);
    for (int k = 0; k < 256; ++k) {
        EXPECT_GE(font.advance[k], 0) << "cell " << k;
        EXPECT_LE(font.advance[k], 7) << "cell " << k;
    }
    const std::size_t n = std::size_t(font.sheet->width) * std::size_t(font.sheet->height);
    EXPECT_EQ(std::count_if(font.sheet->pixels, font.sheet->pixels + n,
                            [](Color p) { return (p & 0xFFFFFFu) == 0xFF00FFu; }),
              0);
}

TEST_F(FontEnTest, StatusLineIsPlacedRightAndCentredAndDrawnSubtractively) {
    BitmapFont font(u"FONT_EN", nullptr);
    ASSERT_NE(font.sheet->pixels, nullptr);
    const std::int32_t a = font.advance['A'], b = font.advance['B'];
    font.Print(0, 0, copy, "AB");
    EXPECT_EQ(font.blockWidth, a + 1 + b);
    font.Print(0, 0, copy, "A\nBB");
    EXPECT_EQ(font.blockWidth, std::max(a, 2 * b + 1));
    EXPECT_EQ(font.blockHeight, 20);
    EXPECT_EQ(font.lineWidths[0], a);
    EXPECT_EQ(font.lineWidths[1], 2 * b + 1);

    const char* text = "1000 Sprites  59 FPS";
    std::int32_t w = -1;
    for (const char* p = text; *p != 0; ++p) w += font.advance[static_cast<unsigned char>(*p)] + 1;
    font.Print(8, 0, 148, text);
    EXPECT_EQ(font.blockRect.left, 800 - 8 - w);
    EXPECT_EQ(font.blockRect.right, 791);
    EXPECT_EQ(font.blockRect.top, 295);
    EXPECT_EQ(font.blockRect.bottom, 304);

    font.Render();
    CanvasModel model;
    std::int64_t x = font.blockRect.left;
    for (const char* p = text; *p != 0; ++p) {
        const int k = static_cast<unsigned char>(*p);
        const Color* cell = font.sheet->pixels + std::size_t(k) * 80;
        model.paint(x, 295, 8, 10, subtract,
                    [cell](std::int32_t c, std::int32_t r) { return cell[r * 8 + c]; });
        x += font.advance[k] + 1;
    }
    expectSameCanvas(snapshot(), model.pixels);
}

}  // namespace
}  // namespace vellica
