// BitmapFont: proportional text drawn from a glyph sheet of 256 cells, one per byte value.
// Worker thread only: Render re-points the sheet sprite at each glyph while it draws.
#pragma once

#include <cstdint>
#include <memory>

#include "../canvas/canvas.h"
#include "../sprites/sprite.h"

namespace vellica {

// Glyph sheet: one column of 256 cells of W x C pixels (the image is W x 256C). The first row of
// each cell holds one magenta marker (RGB 0xFF00FF) whose column is the glyph's advance; the
// pixel at column W - 1 of row 1 is the background that replaces every marker on loading.
//
// A sheet that failed to load, is narrower than one pixel or lower than 256 rows makes a failed
// font: cell size 0 x 0, every advance 0, and Render draws nothing. Text still measures and
// places (from charSpacing and lineSpacing alone), so the block stays defined.
class BitmapFont {
  public:
    std::int32_t blockWidth = 0;     // widest line of the last measured text (before dot scaling)
    std::int32_t blockHeight = 0;    // height of the last measured text (before dot scaling)
    std::int32_t cellWidth = 0;      // W
    std::int32_t cellHeight = 0;     // C: the sheet's height / 256
    std::int32_t flags = -1;         // placement flags and line alignment of the last Print
    std::int32_t lineCount = 0;      // lines of the last measured text
    std::int32_t lineSpacing = 0;    // extra pixels between lines
    std::int32_t charSpacing = 1;    // extra pixels between characters
    Rect blockRect{0, 0, 0, 0};      // the placed block, viewport coordinates, inclusive
    const char* text = nullptr;      // zero-terminated bytes of the last Print; not owned
    std::int32_t advance[256] = {};  // advance of each byte value (0 for a cell without marker)
    std::int32_t lineWidths[256] = {};  // widths of the first 256 lines of the last measured text
    std::unique_ptr<BaseSPR> sheet;     // the glyph sheet, owned

    // Loads the sheet from a resource name or file path (and an optional alpha mask).
    BitmapFont(const char16_t* name, const char16_t* maskName);
    ~BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // Replaces the sheet and reads the advances from its markers.
    void LoadSheet(const char16_t* name, const char16_t* maskName);
    // Stores flags and (when non-null) the text; the sheet's mode becomes flags & 0x0F. For
    // flags > 0 the text is measured and its block placed at (x, y) with the anchor bits of
    // PlaceRect; flags <= 0 keep the previous block and line widths. The caller keeps the text
    // alive and unchanged until the last Render.
    void Print(std::int32_t x, std::int32_t y, std::int32_t flags, const char* text);
    // Fills blockWidth, blockHeight, lineCount and lineWidths from `text`.
    void Measure();
    // Draws the stored text glyph by glyph in the block, each line aligned by flags & 0x300.
    void Render();

  private:
    // True when the sheet holds 256 cells of at least 1 x 1 pixels.
    bool usable() const;
};

}  // namespace vellica
