// Tessaloria: set-up and main function.
#include "benchmark/tessaloria.h"

#include <cstring>
#include <memory>

#include "canvas/canvas.h"
#include "canvas/fill.h"
#include "host/host.h"
#include "host/stopwatch.h"
#include "input/input.h"
#include "platform/random.h"
#include "sprites/font.h"
#include "sprites/sprite.h"

namespace vellica::tessaloria {

std::int32_t spriteCount = 1000;
std::int32_t spriteX[maxSprites], spriteY[maxSprites];
std::int32_t spriteDX[maxSprites], spriteDY[maxSprites];
char statusText[256];
std::optional<std::uint32_t> seedOverride;
void (*statusHook)(const char*) = nullptr;

namespace {

// The average is written at index statusPrefixLength, so the prefix length must match that
// constant, as the assert checks.
constexpr char statusPrefix[] = "Cursors Keys: Sprites Count [100, 1000, 10000] ||| Fps: ";
static_assert(sizeof statusPrefix - 1 == statusPrefixLength);
constexpr std::int32_t frameStopwatch = 7;
// The average divides by 25 over a ring that starts at zero, so for the first 24 frames it reads
// lower than the samples.
constexpr std::int32_t ringSize = 25;
constexpr Rect statusBar{468, 292, 799, 306};

// Every sprite is copied where it stands, in the mode its SetPosition gave it; the status line
// is subtracted, 8 pixels from the right edge and centred vertically.
constexpr std::int32_t spriteFlags = BlendCopy;
constexpr std::int32_t spriteDrawMode = -1;  // Draw: keep the mode from SetPosition
constexpr std::int32_t statusFlags = BlendSubtract | AlignRight | AlignCenterY;
// Pins the numeric values of both flag combinations.
static_assert(spriteFlags == 1 && statusFlags == 148);

// Nonzero while the key's release flag is set; the main loop clears every flag after each frame.
std::int32_t released(std::int32_t key) {
    return inputState.keyReleased[key].load(std::memory_order_relaxed);
}

}  // namespace

// For example, 16 ticks give 100000 / 16 + 0.5 = 6250.5, stored as 6250, and 3 ticks give 33333.8,
// stored as 33334.
std::int32_t frameRateSample(std::uint64_t ticks, std::int32_t previous) {
    if (ticks == 0) return previous;
    return static_cast<std::int32_t>(100000.0 / double(ticks) + 0.5);
}

void benchmarkSetup() {
    hostConfig.caption = u"Tessaloria";
    canvas.clearColor = 0xFFFFFFFFu;
    canvasSetSize(800, 600);
    MainFunction = benchmarkMain;
}

void benchmarkMain() {
    // Without an override, the seed keeps the low 15 bits of the millisecond clock.
    hostConfig.randomSeed = seedOverride ? *seedOverride : platform().milliseconds() & 0x7FFF;
    canvasBegin();
    auto spriteA = std::make_unique<BaseSPR>(u"SPRITE01", nullptr, -1, -1);
    auto spriteB = std::make_unique<BaseSPR>(u"SPRITE02", nullptr, -1, -1);
    auto font = std::make_unique<BitmapFont>(u"FONT_EN", nullptr);

    std::memset(statusText, 0, sizeof statusText);
    std::memcpy(statusText, statusPrefix, statusPrefixLength);
    std::int32_t fpsRing[ringSize] = {};
    std::int32_t ringIndex = 0;

    const float xMax = static_cast<float>(canvas.clipMaxX - 64);
    const float yMax = static_cast<float>(canvas.clipMaxY - 64);
    // All 10000 sprites get positions and speeds, so a later increase shows sprites already
    // placed. For each draw r, r below 0.5 gives sign +1 or speed 1, and r from 0.5 up to below
    // 1.5 gives sign -1 or speed 2.
    for (std::int32_t i = 0; i < maxSprites; ++i) {
        spriteX[i] = static_cast<std::int32_t>(randomStep() * xMax + 0.5f);
        spriteY[i] = static_cast<std::int32_t>(randomStep() * yMax + 0.5f);
        std::int32_t signX = 1 - 2 * static_cast<std::int32_t>(randomStep() + 0.5f);
        spriteDX[i] = static_cast<std::int32_t>(randomStep() + 1.5f) * signX;
        std::int32_t signY = 1 - 2 * static_cast<std::int32_t>(randomStep() + 0.5f);
        spriteDY[i] = static_cast<std::int32_t>(randomStep() + 1.5f) * signY;
    }

    std::int32_t previousSample = 0;
    for (;;) {
        frameBegin();
        const std::uint32_t limitX = static_cast<std::uint32_t>(canvas.clipMaxX - 64);
        const std::uint32_t limitY = static_cast<std::uint32_t>(canvas.clipMaxY - 64);
        for (std::int32_t i = 0; i < spriteCount; ++i) {
            // Unsigned: a sprite that left on the left or top turns back too.
            if (static_cast<std::uint32_t>(spriteX[i]) > limitX) spriteDX[i] = -spriteDX[i];
            if (static_cast<std::uint32_t>(spriteY[i]) > limitY) spriteDY[i] = -spriteDY[i];
            // The direction flips before the step. With a limit of 735, a sprite at 736 moving at
            // speed 2 lands on 734 in that frame.
            spriteX[i] += spriteDX[i];
            spriteY[i] += spriteDY[i];
            // Odd indices draw SPRITE01, even ones SPRITE02.
            BaseSPR& sprite = (i & 1) ? *spriteA : *spriteB;
            sprite.SetPosition(spriteX[i], spriteY[i], spriteFlags);
            sprite.Draw(spriteDrawMode);
        }
        stopwatchElapsed(frameStopwatch);
        // The interval runs from the stopwatchStart just before the previous framePresent up to
        // here. It covers presenting, key handling, clearing and the sprite loop, but not the
        // status line.
        std::int32_t sample = frameRateSample(stopwatch[frameStopwatch], previousSample);
        previousSample = sample;
        fpsRing[ringIndex] = sample;
        std::int32_t nextIndex = (ringIndex + 1) % ringSize;
        std::int32_t sum = 0;
        for (std::int32_t s : fpsRing) sum += s;
        numberToText(sum / ringSize, 4);
        // Cutting at the prefix drops the previous frame's number before the new one is appended.
        // The strncat bound leaves room for the terminator.
        statusText[statusPrefixLength] = 0;
        std::strncat(statusText, numberText, sizeof statusText - statusPrefixLength - 1);
        // The hook sees the line before it is drawn.
        if (statusHook != nullptr) statusHook(statusText);
        fillRect(statusBar.left, statusBar.top, statusBar.right, statusBar.bottom, 0xFF646464u,
                 BlendAdd);
        font->Print(8, 0, statusFlags, statusText);
        font->Render();
        stopwatchStart(frameStopwatch);
        framePresent();

        if (released(KeyEscape) != 0) break;
        if (released(KeyLeft) != 0 || released(KeyDown) != 0) {
            // 1000 becomes 100, and 100 stays at 100 through the floor.
            spriteCount = spriteCount / 10 < 100 ? 100 : spriteCount / 10;
        }
        if (released(KeyRight) != 0 || released(KeyUp) != 0) {
            // 1000 becomes 10000, and 10000 stays at maxSprites. When Left and Right are both
            // released, 1000 goes to 100 and back to 1000.
            spriteCount = spriteCount * 10 > maxSprites ? maxSprites : spriteCount * 10;
        }
        // Clearing after reading makes each release act on one frame only.
        for (auto& flag : inputState.keyReleased) flag.store(0, std::memory_order_relaxed);
        inputState.keyReleasedEvent.store(0, std::memory_order_relaxed);
        inputState.keyEvent.store(0, std::memory_order_relaxed);
        ringIndex = nextIndex;
    }

    canvasEnd();
    // The font and sprites are released after the buffer, in the reverse of their creation order.
    font.reset();
    spriteB.reset();
    spriteA.reset();
}

}  // namespace vellica::tessaloria
