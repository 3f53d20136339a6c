// Sprite placement, drawing in every mode with clipping, dots and their jitter.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "blend_formula.h"
#include "canvas/canvas.h"
#include "canvas_fixture.h"
#include "host/config.h"
#include "platform/memory.h"
#include "raster/blend_ops.h"
#include "sprites/sprite.h"

using namespace vellica;

namespace {

class SpriteDrawTest : public vellica::testing::CanvasFixture {
  protected:
    void SetUp() override {
        CanvasFixture::SetUp();
        spriteSettings = SpriteSettings{};
    }
    // A w x h sprite whose pixel (x, y) is colourAt(x, y).
    static void fill(BaseSPR& sprite, std::int32_t w, std::int32_t h, Color (*colourAt)(int, int)) {
        alignedFree(sprite.pixels);
        sprite.pixels = static_cast<Color*>(alignedAlloc(std::uint32_t(w * h * 4), 16, 0));
        sprite.width = w;
        sprite.height = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) sprite.pixels[y * w + x] = colourAt(x, y);
    }
};

Color pattern(int x, int y) {
    return 0xFF000000u | std::uint32_t(y << 8) | std::uint32_t(x);
}

}  // namespace

TEST_F(SpriteDrawTest, PlacementFlagsAndModes) {
    begin(800, 600);
    BaseSPR sprite(nullptr, nullptr, -1, -1);
    fill(sprite, 64, 64, pattern);
    struct Case {
        std::int32_t flags;
        Rect expected;
        std::int32_t mode;
    } cases[] = {
        {0x10 | 0x40 | 3, {736, 536, 799, 599}, 3},
        {0x20 | 0x80 | 1, {368, 268, 431, 331}, 1},
        {0x30 | 0xC0 | 5, {0, 0, 63, 63}, 5},  // both bits: plain placement
        {-1, {0, 0, 63, 63}, 15},
    };
    for (const Case& c : cases) {
        sprite.SetPosition(0, 0, c.flags);
        EXPECT_EQ(sprite.rect.left, c.expected.left) << c.flags;
        EXPECT_EQ(sprite.rect.top, c.expected.top) << c.flags;
        EXPECT_EQ(sprite.rect.right, c.expected.right) << c.flags;
        EXPECT_EQ(sprite.rect.bottom, c.expected.bottom) << c.flags;
        EXPECT_EQ(sprite.blendMode, c.mode) << c.flags;
    }
    // Varying alpha turns copy into alpha blending, in SetPosition and in Draw alike.
    sprite.alphaVaries = 1;
    sprite.SetPosition(0, 0, 1);
    EXPECT_EQ(sprite.blendMode, BlendAlpha);
    sprite.Draw(0x21);
    EXPECT_EQ(sprite.blendMode, BlendAlpha);
    sprite.Draw(0x25);
    EXPECT_EQ(sprite.blendMode, 5);
    sprite.Draw(12);
    EXPECT_EQ(sprite.blendMode, 12);
    sprite.Draw(-1);
    EXPECT_EQ(sprite.blendMode, 12);
    // A sprite without pixels is left alone.
    BaseSPR empty(nullptr, nullptr, -1, -1);
    empty.SetPosition(5, 5, 3);
    EXPECT_EQ(empty.blendMode, 1);
    EXPECT_EQ(empty.rect.left, 0);
}

TEST_F(SpriteDrawTest, PlaceRectNeverOverflows) {
    begin(800, 600);
    Rect r;
    PlaceRect(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 0, r, 0, 0);
    EXPECT_EQ(r.left, INT32_MAX);
    EXPECT_EQ(r.right, INT32_MAX);
    PlaceRect(INT32_MIN, 0, INT32_MAX, 1, 0x10, r, 255, 255);
    EXPECT_EQ(r.left, INT32_MIN);  // clamped, not wrapped
    EXPECT_LE(r.left, r.right);
    // Centred near the limits: the offset and the half viewport add beyond 32 bits.
    PlaceRect(INT32_MAX - 1, INT32_MAX - 1, 64, 64, 0x20 | 0x80, r, 0, 0);
    EXPECT_EQ(r.left, INT32_MAX);
    EXPECT_EQ(r.top, INT32_MAX);
    PlaceRect(INT32_MIN, INT32_MIN, 1000, 1000, 0x20 | 0x80, r, 0, 0);
    EXPECT_EQ(r.left, INT32_MIN);
    EXPECT_EQ(r.bottom, INT32_MIN + 799);  // INT32_MIN + 300 - 500, then 999 rows down
    // The dot footprint: 2 x 2 dots of size 3 and spacing 1 are 7 pixels wide.
    PlaceRect(0, 0, 2, 2, 0x10, r, 3, 1);
    EXPECT_EQ(r.left, 800 - 7);
    EXPECT_EQ(r.right, 799);
}

TEST_F(SpriteDrawTest, ClippingOffsetsTheSource) {
    begin(800, 600, 0xFFFFFFFF);
    BaseSPR sprite(nullptr, nullptr, -1, -1);
    fill(sprite, 64, 64, pattern);
    sprite.SetPosition(-10, -3, 1);
    sprite.Draw(-1);
    EXPECT_EQ(at(0, 0), pattern(10, 3));
    EXPECT_EQ(at(53, 60), pattern(63, 63));
    EXPECT_EQ(at(54, 0), 0xFFFFFFFFu);
    // At clipMaxX - 9 only ten columns are drawn; beyond the edge nothing.
    sprite.SetPosition(canvas.clipMaxX - 9, 100, 1);
    sprite.Draw(-1);
    EXPECT_EQ(at(799, 100), pattern(9, 0));
    EXPECT_EQ(at(789, 100), 0xFFFFFFFFu);
    canvas.clearColor = 0xFF0000FF;
    frameBegin();
    sprite.SetPosition(canvas.clipMaxX + 1, 100, 1);
    sprite.Draw(-1);
    sprite.SetPosition(INT32_MIN, INT32_MAX, 1);
    sprite.Draw(-1);
    for (std::int32_t y = 0; y < 600; y += 7) ASSERT_EQ(at(799, y), 0xFF0000FFu);
    // A rectangle set by hand larger than the sprite draws the sprite alone.
    sprite.rect = {0, 0, 200, 200};
    sprite.Draw(-1);
    EXPECT_EQ(at(63, 63), pattern(63, 63));
    EXPECT_EQ(at(64, 10), 0xFF0000FFu);
    EXPECT_EQ(at(10, 64), 0xFF0000FFu);
}

TEST_F(SpriteDrawTest, ForcedModeAndEveryModeThroughTheBlitters) {
    begin(64, 32, 0xFF808080);
    BaseSPR sprite(nullptr, nullptr, -1, -1);
    fill(sprite, 5, 1, [](int x, int) { return 0x80402010u * std::uint32_t(x + 1); });
    for (std::int32_t mode = 0; mode <= 10; ++mode) {
        frameBegin();
        sprite.SetPosition(3, 2, mode);
        sprite.Draw(-1);
        for (int x = 0; x < 5; ++x) {
            Color s = sprite.pixels[x], d = 0xFF808080u;
            Color expected = vellica::testing::formulaPixel(mode, d, s);
            EXPECT_EQ(at(3 + x, 2), expected) << "mode " << mode << " x " << x;
        }
    }
    spriteSettings.forcedBlendMode = BlendSubtract;
    frameBegin();
    sprite.SetPosition(3, 2, BlendAdd);
    sprite.Draw(-1);
    EXPECT_EQ(sprite.blendMode, BlendAdd);
    EXPECT_EQ(at(3, 2), ops::pixel<ops::Subtract>(0xFF808080u, sprite.pixels[0]));
}

TEST_F(SpriteDrawTest, DotCentresAndRowShifts) {
    begin(64, 32, 0xFFFFFFFF);
    BaseSPR sprite(nullptr, nullptr, -1, -1);
    fill(sprite, 2, 3, [](int, int) { return 0xFF000000u; });
    // Dots of size 1 are single pixels at full coverage, so each centre shows as one black pixel.
    sprite.dotSize = 1;
    sprite.dotSpacing = 3;  // pitch 4, radius 0.5: centres at x0 = trunc(x + 0.5 + 0.501)
    struct Case {
        std::int32_t rowShift;
        std::int32_t offsets[3];
    } cases[] = {{0, {0, 0, 0}}, {staggeredRows, {0, 2, 0}}, {2, {4, 2, 0}}};
    for (const Case& c : cases) {
        frameBegin();
        sprite.rowShift = c.rowShift;
        sprite.rect = {0, 0, 0, 0};
        sprite.Draw(BlendCopy);
        int black = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) black += at(x, y) == 0xFF000000u;
        EXPECT_EQ(black, 6) << c.rowShift;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 2; ++j) {
                EXPECT_EQ(at(1 + c.offsets[i] + 4 * j, 1 + 4 * i), 0xFF000000u)
                    << "shift " << c.rowShift << " row " << i << " column " << j;
            }
        }
    }
}

TEST_F(SpriteDrawTest, DotColourAndJitter) {
    begin(64, 32, 0xFF000000);
    BaseSPR sprite(nullptr, nullptr, -1, -1);
    fill(sprite, 1, 1, [](int, int) { return 0xFFC0C0C0u; });
    sprite.dotSize = 3;  // radius 1.5: the centre pixel is drawn at full coverage
    sprite.rect = {4, 4, 4, 4};
    // dotColor with white colour channels and no jitter is the unchanged case.
    spriteSettings.dotColor = 0x00FFFFFF;
    sprite.Draw(BlendCopy);
    EXPECT_EQ(at(6, 6), 0xFFC0C0C0u);
    spriteSettings.dotColor = 0xFF808080;
    sprite.Draw(BlendCopy);
    EXPECT_EQ(at(6, 6), 0xFE606060u);  // each byte (p x c) >> 8
    // Jitter: one step per dot (uniform) or three (per channel), on the framework's generator.
    hostConfig.randomSeed = 12345;
    Color uniform = JitterColorUniform(0xFF808080u, 10);
    EXPECT_EQ(hostConfig.randomSeed, 12345u * 16807u);
    std::int32_t offset = std::int32_t((uniform >> 16) & 0xFF) - 0x80;
    EXPECT_GE(offset, -10);
    EXPECT_LE(offset, 10);
    EXPECT_EQ(uniform, 0xFF000000u | (0x010101u * std::uint32_t(0x80 + offset)));
    hostConfig.randomSeed = 12345;
    JitterColorPerChannel(0xFF808080u, 10);
    EXPECT_EQ(hostConfig.randomSeed, 12345u * 16807u * 16807u * 16807u);
    EXPECT_EQ(JitterColorUniform(0x12345678u, 0), 0x12345678u);
    EXPECT_EQ(JitterColorPerChannel(0xFFFFFFF0u, 1000) >> 24, 0xFFu);
}
