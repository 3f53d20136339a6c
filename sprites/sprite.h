// BaseSPR: a block of 32-bit pixels with its placement, blend mode and dot rendering, and the
// process-wide SpriteSettings. Worker thread (or start-up) only; two threads never draw at once.
#pragma once

#include <cstdint>

#include "../canvas/canvas.h"
#include "../raster/blend.h"

namespace vellica {

// Placement flags: bits 0x0F the blend mode, then the anchors; 0x300 is the text line alignment.
// AlignRight: x is the distance of the right edge from the viewport's right side; AlignBottom: y
// is the distance of the bottom edge from the viewport's bottom side; AlignCenterX/Y: x or y is
// an offset from the centred position. LineCenter/LineRight align each line of a text block.
inline constexpr std::int32_t AlignRight = 0x10;
inline constexpr std::int32_t AlignCenterX = 0x20;
inline constexpr std::int32_t AlignBottom = 0x40;
inline constexpr std::int32_t AlignCenterY = 0x80;
inline constexpr std::int32_t LineCenter = 0x100;
inline constexpr std::int32_t LineRight = 0x200;

// A rowShift of exactly this value staggers dot rows by half a pitch instead of shifting them.
constexpr std::int32_t staggeredRows = 347;

// Per-call options of loading and drawing, set by a program right before the call they are for.
// The first five go back to their defaults at the end of every Load.
struct SpriteSettings {
    std::int32_t reportLoadErrors = 1;  // 0: the next unopenable name fails silently
    Color loadTint = 0xFFFFFFFFu;       // loaded colours are multiplied by it (white RGB: no tint)
    std::int32_t loadDotSize = 0;       // becomes dotSize (even values + 1)
    std::int32_t loadDotSpacing = 1;
    std::int32_t loadRowShift = 0;
    float resampleScaleX = 0.0f;        // > 0.00001: a resize scales by this instead of the width
    float resampleScaleY = 0.0f;        // likewise for the height (else resampleScaleX)
    std::int32_t resampleFit = 0;       // 0 stretch, 1 fit inside with bars, 2 fill and crop
    std::int32_t resampleClear = 0;     // 1: a resampled image starts as the canvas clearColor
    std::int32_t forcedBlendMode = 0;   // non-zero: every sprite draw uses this mode
    Color dotColor = 0xFFFFFFFFu;       // dots are multiplied by it
    std::int32_t dotJitter = 0;         // amplitude of the random variation of dot colours
    std::int32_t dotJitterUniform = 1;  // 1: one offset for all three channels
};

extern SpriteSettings spriteSettings;

class BaseSPR {
  public:
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t blendMode = BlendCopy;  // the mode of the next draw
    std::int32_t alphaVaries = 0;        // 1: non-uniform alpha or a mask; copy is drawn as alpha
    std::int32_t dotSize = 0;  // 0: a pixel block; else each pixel is a disc this wide (odd)
    std::int32_t dotSpacing = 1;
    std::int32_t rowShift = 0;
    Rect rect{0, 0, 0, 0};    // destination in viewport coordinates, inclusive
    Color* pixels = nullptr;  // width x height, top row first; owned (alignedAlloc)

    // Name and mask name: a resource name or a file path, or null. width -1 keeps the image's
    // size; otherwise it is resampled, and height -1 keeps the aspect ratio.
    BaseSPR(const char16_t* name, const char16_t* maskName, std::int32_t width,
            std::int32_t height);
    ~BaseSPR();
    BaseSPR(const BaseSPR&) = delete;
    BaseSPR& operator=(const BaseSPR&) = delete;

    // Replaces the image; returns 1 when the sprite holds pixels afterwards.
    std::int32_t Load(const char16_t* name, const char16_t* maskName, std::int32_t width,
                      std::int32_t height);
    // Places the sprite for the next Draw and sets its mode from flags & 0x0F.
    void SetPosition(std::int32_t x, std::int32_t y, std::int32_t flags);
    // Draws at `rect`; mode -1 keeps the sprite's mode.
    void Draw(std::int32_t mode);
};

// The rectangle of a w x h block (or its dot footprint) placed at (x, y) with anchor flags.
// Computed in 64 bits; edges beyond 32 bits are clamped.
void PlaceRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t flags,
               Rect& rect, std::int32_t dotSize, std::int32_t dotSpacing);

// Clips `rect` to the viewport and moves `source` past the clipped-off rows and columns.
// rowLengthIn -1 means the unclipped rectangle's width. Width or height < 1: nothing is left.
void ClipToView(Rect& rect, const Color*& source, std::int32_t rowLengthIn,
                std::int32_t& rowLengthOut, std::int32_t& width, std::int32_t& height);

// Draws a block of source pixels at `rect`, clipped, with the blitter of `mode` (outside 1..9:
// copy). rowLength -1: the rectangle's width.
void BlitSprite(Rect rect, const Color* source, std::int32_t mode, std::int32_t rowLength);

// Each source pixel as a disc of diameter dotSize on a grid of pitch dotSize + dotSpacing.
void DrawDots(std::int32_t x, std::int32_t y, std::int32_t mode, std::int32_t w, std::int32_t h,
              const Color* source, std::int32_t dotSize, std::int32_t dotSpacing,
              std::int32_t rowShift);

// Colour c with a random offset in -amount..amount added to red, green and blue (one offset, or
// one per channel: blue, green, red), clamped; alpha 0xFF. amount 0 returns c.
Color JitterColorUniform(Color c, std::int32_t amount);
Color JitterColorPerChannel(Color c, std::int32_t amount);

}  // namespace vellica
