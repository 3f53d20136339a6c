// A seeded storm of random drawing calls: rectangles, discs, sprites (blocks and dots) and text,
// with extreme coordinates, sizes, radii, spacings and clip rectangles (empty, one pixel,
// off-canvas, the int32 limits). Run under the sanitizers it finds out-of-bounds writes and
// overflows; its final picture's CRC is the same for every kernel set and on every platform,
// which shows that the vector paths and the Windows builds draw exactly what the scalar
// reference draws, edge cases included.
//
// The expected CRC is that of the scalar kernels on Linux. After a deliberate change to what
// any of these calls draws, regenerate it with
//   VELLICA_KERNELS=scalar build/linux/tests/vellica_tests --gtest_filter='RandomDraw.*'
// and copy the printed CRC into `expectedCrc`.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/fill.h"
#include "canvas_fixture.h"
#include "host/config.h"
#include "platform/memory.h"
#include "raster/disc.h"
#include "raster/kernels.h"
#include "sprites/font.h"
#include "sprites/sprite.h"

namespace vellica {
namespace {

constexpr std::uint32_t expectedCrc = 0xc94e499du;
constexpr std::int64_t callCount = 1000000;

// splitmix64: the same sequence on every compiler and platform (the standard distributions
// are not specified bit for bit).
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t bits() { return static_cast<std::uint32_t>(next() >> 32); }
    // 0 .. n - 1
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
    // lo .. hi inclusive
    std::int32_t range(std::int32_t lo, std::int32_t hi) {
        return static_cast<std::int32_t>(
            std::int64_t(lo) + std::int64_t(below(std::uint32_t(std::int64_t(hi) - lo + 1))));
    }
    bool chance(std::uint32_t percent) { return below(100) < percent; }

  private:
    std::uint64_t state_;
};

// CRC-32 (the polynomial of zip and PNG) over the bytes of the pixels.
std::uint32_t crc32(const std::uint32_t* pixels, std::size_t count) {
    static const std::vector<std::uint32_t> table = [] {
        std::vector<std::uint32_t> t(256);
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            crc = table[(crc ^ (pixels[i] >> shift)) & 0xFF] ^ (crc >> 8);
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

constexpr std::int32_t canvasWidth = 96;
constexpr std::int32_t canvasHeight = 64;

class RandomDrawStorm {
  public:
    explicit RandomDrawStorm(std::uint64_t seed) : rng_(seed) {
        makeSprite(1, 1, false);
        makeSprite(3, 2, true);
        makeSprite(7, 5, true);
        makeSprite(8, 8, false);
        makeSprite(17, 3, true);
        makeSprite(33, 21, true);
        font_ = std::make_unique<BitmapFont>(u"FONT_EN", nullptr);
        spriteSettings.loadDotSize = 1;
        dotFont_ = std::make_unique<BitmapFont>(u"FONT_EN", nullptr);
        spriteSettings = SpriteSettings{};
    }

    void step() {
        const std::uint32_t kind = rng_.below(100);
        if (kind < 30) {
            fillRect(coordinate(), coordinate(), coordinate(), coordinate(), rng_.bits(), mode());
        } else if (kind < 60) {
            drawDisc(canvasTarget(), coordinate(), coordinate(), radius(), rng_.bits(), mode());
        } else if (kind < 85) {
            sprite();
        } else if (kind < 95) {
            text();
        } else {
            settings();
        }
    }

  private:
    Random rng_;
    std::vector<std::unique_ptr<BaseSPR>> sprites_;
    std::unique_ptr<BitmapFont> font_, dotFont_;
    char text_[40] = {};

    void makeSprite(std::int32_t w, std::int32_t h, bool varyingAlpha) {
        auto sprite = std::make_unique<BaseSPR>(nullptr, nullptr, -1, -1);
        sprite->pixels = static_cast<Color*>(alignedAlloc(std::uint32_t(w * h * 4), 16, 0));
        sprite->width = w;
        sprite->height = h;
        sprite->alphaVaries = varyingAlpha ? 1 : 0;
        const Color alpha = rng_.bits() & 0xFF000000u;
        for (std::int32_t i = 0; i < w * h; ++i) {
            sprite->pixels[i] = varyingAlpha ? rng_.bits() : (rng_.bits() & 0xFFFFFFu) | alpha;
        }
        sprites_.push_back(std::move(sprite));
    }

    std::int32_t extreme() {
        static const std::int32_t values[] = {INT32_MIN,
                                              INT32_MIN + 1,
                                              INT32_MAX,
                                              INT32_MAX - 1,
                                              -1,
                                              0,
                                              1,
                                              canvasWidth - 1,
                                              canvasWidth,
                                              canvasHeight - 1,
                                              canvasHeight,
                                              -canvasWidth,
                                              INT32_MAX / 2,
                                              INT32_MIN / 2,
                                              1 << 16,
                                              -(1 << 16),
                                              INT32_MAX - 100,
                                              INT32_MIN + 100};
        return values[rng_.below(sizeof values / sizeof values[0])];
    }

    // Mostly near the canvas, sometimes far off or at the int32 limits.
    std::int32_t coordinate() {
        const std::uint32_t k = rng_.below(100);
        if (k < 70) return rng_.range(-16, canvasWidth + 16);
        if (k < 80) return rng_.range(-2000, 2000);
        if (k < 92) return extreme();
        return static_cast<std::int32_t>(rng_.bits());
    }

    // Every mode value the calls know, and some they do not.
    std::int32_t mode() {
        const std::uint32_t k = rng_.below(100);
        if (k < 90) return rng_.range(0, 10);
        if (k < 95) return rng_.range(-3, 20);
        return extreme();
    }

    float radius() {
        const std::uint32_t k = rng_.below(100);
        if (k < 20) return float(rng_.below(600)) / 1000.0f;   // points and the 0.501 boundary
        if (k < 40) return float(rng_.below(3000)) / 1000.0f;  // small discs
        if (k < 80) return float(rng_.below(40000)) / 1000.0f;
        if (k < 88) return float(rng_.below(200000)) / 100.0f;
        if (k < 95) {
            static const float values[] = {0.0f,
                                           0.501f,
                                           0.502f,
                                           1.5f,
                                           -1.0f,
                                           1e5f,
                                           65535.9f,
                                           65536.0f,
                                           536870912.0f,
                                           1e9f,
                                           3.0e38f,
                                           1e-40f,
                                           std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity(),
                                           std::numeric_limits<float>::quiet_NaN()};
            return values[rng_.below(sizeof values / sizeof values[0])];
        }
        // Any bit pattern: denormals, NaNs with payloads, huge and negative values.
        std::uint32_t bits = rng_.bits();
        float r;
        std::memcpy(&r, &bits, sizeof r);
        return r;
    }

    // A small number, now and then an extreme one.
    std::int32_t spacing(std::int32_t lo, std::int32_t hi) {
        return rng_.chance(95) ? rng_.range(lo, hi) : extreme();
    }

    void sprite() {
        BaseSPR& s = *sprites_[rng_.below(std::uint32_t(sprites_.size()))];
        // Dots for the small sprites only: each pixel is a disc.
        if (s.width * s.height <= 64 && rng_.chance(30)) {
            const std::uint32_t k = rng_.below(100);
            s.dotSize = k < 90 ? rng_.range(1, 9) : k < 97 ? rng_.range(-3, 0) : extreme();
            s.dotSpacing = spacing(-3, 4);
            s.rowShift = rng_.chance(30) ? staggeredRows : spacing(-4, 4);
        } else {
            s.dotSize = 0;
        }
        const std::uint32_t k = rng_.below(100);
        if (k < 85) {
            s.SetPosition(coordinate(), coordinate(), static_cast<std::int32_t>(rng_.bits()));
        } else if (k < 95) {
            s.SetPosition(coordinate(), coordinate(), rng_.range(0, 0xFF));
        } else {
            // A rectangle set by hand, whatever its size.
            s.rect = {coordinate(), coordinate(), coordinate(), coordinate()};
        }
        s.Draw(rng_.chance(50) ? -1 : mode());
    }

    void text() {
        BitmapFont& f = rng_.chance(85) ? *font_ : *dotFont_;
        const std::uint32_t length = rng_.below(sizeof text_);
        for (std::uint32_t i = 0; i < length; ++i) {
            const std::uint32_t k = rng_.below(100);
            text_[i] = static_cast<char>(k < 10   ? '\n'
                                         : k < 80 ? rng_.range(32, 126)
                                                  : rng_.range(1, 255));
        }
        text_[length] = 0;
        f.charSpacing = spacing(-3, 4);
        f.lineSpacing = spacing(-12, 6);
        std::int32_t flags = rng_.range(0, 0x3FF);
        if (rng_.chance(5)) flags = extreme();  // zero and negative flags keep the last block
        f.Print(coordinate(), coordinate(), flags, rng_.chance(97) ? text_ : nullptr);
        f.Render();
    }

    void settings() {
        const std::uint32_t k = rng_.below(100);
        if (k < 60) {
            clip();
        } else if (k < 75) {
            spriteSettings.forcedBlendMode = rng_.chance(70) ? 0 : mode();
        } else if (k < 90) {
            spriteSettings.dotColor = rng_.chance(40) ? 0xFFFFFFFFu : rng_.bits();
            spriteSettings.dotJitter = rng_.chance(40) ? 0 : spacing(1, 300);
            spriteSettings.dotJitterUniform = rng_.range(0, 1);
        } else {
            hostConfig.randomSeed = rng_.bits();
        }
    }

    void clip() {
        const std::uint32_t k = rng_.below(100);
        const std::int32_t alignTo8 = rng_.chance(20) ? 1 : 0;
        const std::int32_t topDown = rng_.chance(80) ? 1 : 0;
        if (k < 25) {
            canvasSetClip(-1, -1, -1, -1, alignTo8, topDown);  // the whole canvas
        } else if (k < 40) {
            const std::int32_t x = rng_.range(0, canvasWidth - 1);
            const std::int32_t y = rng_.range(0, canvasHeight - 1);
            canvasSetClip(x, y, x, y, alignTo8, topDown);  // one pixel
        } else if (k < 75) {
            canvasSetClip(rng_.range(-8, canvasWidth + 8), rng_.range(-8, canvasHeight + 8),
                          rng_.range(-8, canvasWidth + 8), rng_.range(-8, canvasHeight + 8),
                          alignTo8, topDown);
        } else {
            // Off the canvas, or reaching the int32 limits.
            canvasSetClip(coordinate(), coordinate(), coordinate(), coordinate(), alignTo8,
                          topDown);
        }
    }
};

class RandomDraw : public testing::CanvasFixture {
  public:
    void SetUp() override {
        CanvasFixture::SetUp();
        spriteSettings = SpriteSettings{};
        begin(canvasWidth, canvasHeight, 0xFF204060u);
    }
    void TearDown() override {
        spriteSettings = SpriteSettings{};
        CanvasFixture::TearDown();
    }
};

TEST_F(RandomDraw, MillionCallsGiveTheReferencePicture) {
    // A run that names a kernel set must really draw with it.
    if (const char* wanted = std::getenv("VELLICA_KERNELS")) {
        ASSERT_STREQ(kernels().isa, wanted);
    }
    RandomDrawStorm storm(20261213);
    const std::size_t pixelCount = std::size_t(canvas.bufferWidth) * canvas.bufferHeight;
    for (std::int64_t i = 1; i <= callCount; ++i) {
        storm.step();
        if (i % 100000 == 0) {
            // Progress, so that two kernel sets that part can be told where.
            std::printf("after %lld calls: %08x\n", static_cast<long long>(i),
                        crc32(canvas.pixels, pixelCount));
        }
    }
    const std::uint32_t crc = crc32(canvas.pixels, pixelCount);
    std::printf("random-draw CRC (%s kernels): %08x\n", kernels().isa, crc);
    EXPECT_EQ(crc, expectedCrc);
}

}  // namespace
}  // namespace vellica
