// Placing and drawing sprites: pixel blocks through the row blitters, or grids of dots.
#include <algorithm>
#include <climits>

#include "canvas/canvas.h"
#include "platform/random.h"
#include "raster/blend_ops.h"
#include "raster/disc.h"
#include "raster/kernels.h"
#include "sprites/sprite.h"

namespace vellica {

namespace {

// The sprite's mode from a drawing call's flags: copy becomes alpha for varying alpha.
std::int32_t modeFromFlags(std::int32_t flags, std::int32_t alphaVaries) {
    // Only the low four bits of flags give the mode. Copy becomes alpha only when alphaVaries is
    // exactly 1.
    std::int32_t mode = flags & 0x0F;
    return (alphaVaries == 1 && mode == BlendCopy) ? BlendAlpha : mode;
}

// Red, green and blue plus an offset, each clamped to 0..255; alpha 0xFF.
Color offsetChannels(Color c, std::int32_t blue, std::int32_t green, std::int32_t red) {
    // The sum is taken in 64 bits, so no offset can overflow before the clamp to 0..255.
    auto channel = [&](int shift, std::int32_t offset) {
        std::int64_t v = std::int64_t((c >> shift) & 0xFF) + offset;
        return std::uint32_t(std::clamp<std::int64_t>(v, 0, 255)) << shift;
    };
    return 0xFF000000u | channel(16, red) | channel(8, green) | channel(0, blue);
}

}  // namespace

SpriteSettings spriteSettings;

// The footprint of w dots is w * pitch - dotSpacing: 3 dots of size 3 with spacing 1 are 3 * 4 - 1
// = 11 pixels wide. With AlignRight, x 10, a clip width of 640 and a width of 100 give left 530.
// When both bits of a pair are set, the default case uses x or y as it is.
void PlaceRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t flags,
               Rect& rect, std::int32_t dotSize, std::int32_t dotSpacing) {
    std::int64_t fullWidth = w, fullHeight = h;
    if (dotSize != 0) {
        std::int64_t pitch = std::int64_t(dotSize) + dotSpacing;
        fullWidth = std::int64_t(w) * pitch - dotSpacing;
        fullHeight = std::int64_t(h) * pitch - dotSpacing;
    }
    std::int64_t left = x, top = y;
    switch (flags & 0x30) {
        case AlignRight:
            left = std::int64_t(canvas.clipWidth) - x - fullWidth;
            break;
        case AlignCenterX:
            left = std::int64_t(x) + canvas.clipWidth / 2 - fullWidth / 2;
            break;
        default:
            break;
    }
    switch (flags & 0xC0) {
        case AlignBottom:
            top = std::int64_t(canvas.clipHeight) - y - fullHeight;
            break;
        case AlignCenterY:
            top = std::int64_t(y) + canvas.clipHeight / 2 - fullHeight / 2;
            break;
        default:
            break;
    }
    // The edges are inclusive. A width of 0 leaves right one less than left, and the clipping
    // later treats that as empty.
    rect = {clampToInt32(left), clampToInt32(top), clampToInt32(left + fullWidth - 1),
            clampToInt32(top + fullHeight - 1)};
}

void ClipToView(Rect& rect, const Color*& source, std::int32_t rowLengthIn,
                std::int32_t& rowLengthOut, std::int32_t& width, std::int32_t& height) {
    // The row length is taken from the unclipped rectangle, so it still matches the source's rows
    // after the edges move.
    std::int64_t rowLength =
        rowLengthIn == -1 ? std::int64_t(rect.right) - rect.left + 1 : std::int64_t(rowLengthIn);
    std::int64_t skipX = 0, skipY = 0;
    // Only clipping at the left and top edges skips source pixels. Clipping at the right and
    // bottom edges only shortens the rows and the row count.
    if (rect.left < 0) {
        skipX = -std::int64_t(rect.left);
        rect.left = 0;
    }
    if (rect.right > canvas.clipMaxX) rect.right = canvas.clipMaxX;
    if (rect.top < 0) {
        skipY = -std::int64_t(rect.top);
        rect.top = 0;
    }
    if (rect.bottom > canvas.clipMaxY) rect.bottom = canvas.clipMaxY;
    width = clampToInt32(std::int64_t(rect.right) - rect.left + 1);
    height = clampToInt32(std::int64_t(rect.bottom) - rect.top + 1);
    rowLengthOut = clampToInt32(rowLength);
    // Only a rectangle that keeps something is drawn, so only then does the source move.
    if (width >= 1 && height >= 1) source += skipY * rowLength + skipX;
}

void BlitSprite(Rect rect, const Color* source, std::int32_t mode, std::int32_t rowLength) {
    std::int32_t width, height, length;
    ClipToView(rect, source, rowLength, length, width, height);
    if (width < 1 || height < 1) return;
    // The blitter starts at the clipped top-left pixel of the canvas and steps by the canvas's
    // rowStep. Each source row advances by the unclipped row length.
    kernels().blitRows[kernelSlot(mode)](canvas.rows[rect.top] + rect.left, source, length, width,
                                         height, canvas.rowStep);
}

void BaseSPR::SetPosition(std::int32_t x, std::int32_t y, std::int32_t flags) {
    // A sprite without pixels keeps both its mode and its rectangle.
    if (pixels == nullptr) return;
    blendMode = modeFromFlags(flags, alphaVaries);
    PlaceRect(x, y, width, height, flags, rect, dotSize, dotSpacing);
}

void BaseSPR::Draw(std::int32_t mode) {
    if (pixels == nullptr) return;
    // An explicit mode goes through the same mapping as the flags, so only its low four bits
    // count.
    if (mode != -1) blendMode = modeFromFlags(mode, alphaVaries);
    std::int32_t used =
        spriteSettings.forcedBlendMode != 0 ? spriteSettings.forcedBlendMode : blendMode;
    if (dotSize != 0) {
        DrawDots(rect.left, rect.top, used, width, height, pixels, dotSize, dotSpacing, rowShift);
        return;
    }
    // A rectangle set by hand may differ from the sprite's size: draw at most the sprite, reading
    // its rows at their real length.
    Rect target = rect;
    // A hand-set rectangle of 10..109 on a sprite 50 pixels wide is cut to 10..59, so reads never
    // pass the end of a row.
    target.right =
        clampToInt32(std::min<std::int64_t>(target.right, std::int64_t(target.left) + width - 1));
    target.bottom =
        clampToInt32(std::min<std::int64_t>(target.bottom, std::int64_t(target.top) + height - 1));
    BlitSprite(target, pixels, used, width);
}

Color JitterColorUniform(Color c, std::int32_t amount) {
    if (amount == 0) return c;
    // One random offset is shared by all three channels, so the colour's brightness changes but
    // not its hue.
    std::int32_t offset = randomOffset(amount);
    return offsetChannels(c, offset, offset, offset);
}

Color JitterColorPerChannel(Color c, std::int32_t amount) {
    if (amount == 0) return c;
    std::int32_t blue = randomOffset(amount);
    std::int32_t green = randomOffset(amount);
    std::int32_t red = randomOffset(amount);
    return offsetChannels(c, blue, green, red);
}

void DrawDots(std::int32_t x, std::int32_t y, std::int32_t mode, std::int32_t w, std::int32_t h,
              const Color* source, std::int32_t dotSize, std::int32_t dotSpacing,
              std::int32_t rowShift) {
    if (source == nullptr) return;
    float r = static_cast<float>(dotSize) * 0.5f;
    // The first dot's centre is the corner plus the radius, rounded: dotSize 5 at x 10 gives 10 +
    // 2.5 + 0.501, which truncates to 13.
    auto x0 = static_cast<std::int64_t>(double(x) + double(r) + 0.501);
    auto y0 = static_cast<std::int64_t>(double(y) + double(r) + 0.501);
    std::int64_t pitch = std::int64_t(dotSize) + dotSpacing;
    const SpriteSettings& settings = spriteSettings;
    const RasterTarget target = canvasTarget();
    // With no jitter and a white RGB dot colour, the pixels are drawn as they are and the multiply
    // is skipped.
    bool plain = settings.dotJitter == 0 && (settings.dotColor & 0x00FFFFFFu) == 0x00FFFFFFu;
    for (std::int32_t i = 0; i < h; ++i) {
        // Staggered rows shift every odd row by half a pitch (pitch 5 gives 2). Otherwise row i
        // moves by (h - 1 - i) * rowShift: with h 3 and rowShift 2 the offsets are 4, 2 and 0, so
        // the bottom row stays in place.
        std::int64_t offset =
            rowShift == staggeredRows ? ((i & 1) * pitch) >> 1 : std::int64_t(h - 1 - i) * rowShift;
        std::int64_t cy = y0 + std::int64_t(i) * pitch;
        for (std::int32_t j = 0; j < w; ++j) {
            // The source is read row by row, with row length w.
            Color p = source[std::size_t(i) * std::size_t(w) + std::size_t(j)];
            Color colour = p;
            if (!plain) {
                // The jitter advances the generator for every dot, drawn or not.
                Color factor = settings.dotJitter == 0 ? settings.dotColor
                               : settings.dotJitterUniform != 0
                                   ? JitterColorUniform(settings.dotColor, settings.dotJitter)
                                   : JitterColorPerChannel(settings.dotColor, settings.dotJitter);
                colour = ops::pixel<ops::Multiply>(p, factor);
            }
            std::int64_t cx = x0 + offset + std::int64_t(j) * pitch;
            // Centres beyond 32 bits lie far outside any viewport.
            if (cx < INT32_MIN || cx > INT32_MAX || cy < INT32_MIN || cy > INT32_MAX) continue;
            // Each dot is a disc of radius dotSize / 2 around its centre, drawn in the given mode.
            drawDisc(target, static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy), r,
                     colour, mode);
        }
    }
}

}  // namespace vellica
