// Bitmap-font text: advances from the sheet's markers, measuring, placing and drawing glyphs.
#include "sprites/font.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace vellica {

namespace {

// Pen positions and widths are kept in 64 bits and saturate at +-2^60, far outside any viewport:
// huge advances, spacings or dot scales and very long texts can then neither overflow nor wrap
// back into view. Two saturated values always add without overflow.
constexpr std::int64_t positionLimit = std::int64_t(1) << 60;

std::int64_t saturate(std::int64_t v) {
    return std::clamp(v, -positionLimit, positionLimit);
}

// a + b for a and b within +-2^62 (the sum fits in 64 bits), saturated.
std::int64_t addSaturated(std::int64_t a, std::int64_t b) {
    return saturate(a + b);
}

// a x b for any a and b within +-2^62, saturated.
std::int64_t mulSaturated(std::int64_t a, std::int64_t b) {
    if (a == 0 || b == 0) return 0;
    const bool negative = (a < 0) != (b < 0);
    const std::int64_t magA = a < 0 ? -a : a;
    const std::int64_t magB = b < 0 ? -b : b;
    if (magA > positionLimit / magB) return negative ? -positionLimit : positionLimit;
    return a * b;
}

bool fitsInt32(std::int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

constexpr unsigned char lineFeed = 10;
constexpr Color markerColor = 0x00FF00FFu;  // magenta; the alpha byte is ignored

}  // namespace

BitmapFont::BitmapFont(const char16_t* name, const char16_t* maskName) {
    LoadSheet(name, maskName);
}

BitmapFont::~BitmapFont() = default;

bool BitmapFont::usable() const {
    // Checked against the sheet itself, so a cell size changed by hand can never make Render
    // read beyond the sheet's pixels.
    return sheet != nullptr && sheet->pixels != nullptr && cellWidth >= 1 && cellHeight >= 1 &&
           cellWidth == sheet->width && std::int64_t(cellHeight) * 256 <= sheet->height;
}

void BitmapFont::LoadSheet(const char16_t* name, const char16_t* maskName) {
    sheet.reset();
    // The load settings of spriteSettings (dot size, tint, ...) apply to the sheet as to any
    // sprite.
    sheet = std::make_unique<BaseSPR>(name, maskName, -1, -1);
    cellWidth = 0;
    cellHeight = 0;
    std::fill(std::begin(advance), std::end(advance), 0);
    BaseSPR& s = *sheet;
    if (s.pixels == nullptr || s.width < 1 || s.height < 256) return;  // a failed font
    cellWidth = s.width;
    cellHeight = s.height / 256;
    const std::size_t width = std::size_t(s.width);
    // Column W - 1 of row 1: the background that hides the markers.
    const Color background = s.pixels[2 * width - 1];
    for (std::size_t k = 0; k < 256; ++k) {
        Color* firstRow = s.pixels + k * std::size_t(cellHeight) * width;
        for (std::size_t x = 0; x < width; ++x) {
            if ((firstRow[x] & 0x00FFFFFFu) == markerColor) {
                advance[k] = static_cast<std::int32_t>(x);
                firstRow[x] = background;
                break;
            }
        }
    }
}

void BitmapFont::Print(std::int32_t x, std::int32_t y, std::int32_t printFlags,
                       const char* newText) {
    flags = printFlags;
    if (newText != nullptr) text = newText;
    // Render draws in exactly this mode: copy is not promoted to alpha as SetPosition does.
    if (sheet != nullptr) sheet->blendMode = printFlags & 0x0F;
    if (text == nullptr || printFlags <= 0) return;
    Measure();
    const std::int32_t dotSize = sheet != nullptr ? sheet->dotSize : 0;
    const std::int32_t dotSpacing = sheet != nullptr ? sheet->dotSpacing : 1;
    PlaceRect(x, y, blockWidth, blockHeight, printFlags, blockRect, dotSize, dotSpacing);
}

// A line's width is the sum of advance + charSpacing over its bytes, less one charSpacing (an
// empty line is -charSpacing wide). Only the first 256 line widths are kept; later lines still
// count in lineCount, blockHeight and blockWidth. Sums saturate, and the stored values are
// clamped to 32 bits.
void BitmapFont::Measure() {
    blockWidth = 0;
    blockHeight = 0;
    if (text == nullptr) return;
    std::int64_t height = cellHeight;
    std::int64_t lines = 0;
    std::int64_t width = 0;
    const std::int64_t lineStep = std::int64_t(lineSpacing) + cellHeight;
    auto closeLine = [&] {
        const std::int32_t lineWidth = clampToInt32(width - charSpacing);
        blockWidth = std::max(blockWidth, lineWidth);
        if (lines < 256) lineWidths[lines] = lineWidth;
        ++lines;
        width = 0;
    };
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (*p == lineFeed) {
            height = addSaturated(height, lineStep);
            closeLine();
        } else {
            width = addSaturated(width, std::int64_t(advance[*p]) + charSpacing);
        }
    }
    closeLine();
    blockHeight = clampToInt32(height);
    lineCount = clampToInt32(lines);
}

void BitmapFont::Render() {
    if (text == nullptr || !usable()) return;
    BaseSPR& s = *sheet;
    Color* const sheetPixels = s.pixels;
    const std::int32_t sheetHeight = s.height;
    const Rect sheetRect = s.rect;
    s.height = cellHeight;

    // Dot scale: a dot sheet draws every pixel as a dot of pitch dotSize + dotSpacing.
    const std::int64_t f = s.dotSize != 0 ? std::int64_t(s.dotSpacing) + s.dotSize : 1;
    const std::int64_t scaledBlock = mulSaturated(f, blockWidth);
    const std::int64_t left = blockRect.left;
    const std::int32_t alignment = flags & 0x300;
    // Lines past the 256 whose widths are kept start at the block's left edge.
    auto lineStart = [&](std::int64_t line) -> std::int64_t {
        if (line >= 256) return left;
        const std::int64_t scaledLine = mulSaturated(f, lineWidths[line]);
        switch (alignment) {
            case LineCenter:
                return saturate(left + scaledBlock / 2 - scaledLine / 2);
            case LineRight:
                return addSaturated(addSaturated(left, scaledBlock), -scaledLine);
            default:
                return left;
        }
    };
    const std::int64_t glyphWidth = mulSaturated(f, cellWidth);
    const std::int64_t glyphHeight = mulSaturated(f, cellHeight);
    const std::int64_t lineStep = addSaturated(glyphHeight, lineSpacing);
    const std::size_t cellPixels = std::size_t(cellWidth) * std::size_t(cellHeight);

    std::int64_t line = 0;
    std::int64_t x = lineStart(0);
    std::int64_t y = blockRect.top;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        const unsigned char b = *p;
        if (b == lineFeed) {
            ++line;
            x = lineStart(line);
            y = addSaturated(y, lineStep);
            continue;
        }
        // A glyph whose corner lies beyond 32 bits is far outside the viewport.
        if (fitsInt32(x) && fitsInt32(y)) {
            // The whole cell is drawn; the sheet is re-pointed, never copied.
            s.pixels = sheetPixels + std::size_t(b) * cellPixels;
            s.rect = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                      clampToInt32(x + glyphWidth - 1), clampToInt32(y + glyphHeight - 1)};
            s.Draw(-1);
        }
        x = addSaturated(x, mulSaturated(f, std::int64_t(advance[b]) + charSpacing));
    }

    s.pixels = sheetPixels;
    s.height = sheetHeight;
    s.rect = sheetRect;
}

}  // namespace vellica
