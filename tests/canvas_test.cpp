// The canvas: sizes, the clip rectangle and row table in both memory orientations, clearing,
// presenting, hooks, and the buffer's life.
#include "canvas/canvas.h"

#include <gtest/gtest.h>

#include <climits>

#include "canvas/fill.h"
#include "canvas_fixture.h"
#include "host/timer_ticks.h"

using namespace vellica;
using CanvasTest = vellica::testing::CanvasFixture;

// Each case starts from zeroed canvas and window sizes, so a refused request must leave both at 0.
// Widths round up to a multiple of 8: 801 gives 808. Heights are kept as asked up to 32768, and
// 32769 is refused. INT32_MAX - 6 would round past INT32_MAX and is refused.
TEST_F(CanvasTest, SetSizeRoundsWidthAndRefusesWhatTheRowTableCannotCarry) {
    struct Case {
        std::int32_t width, height, expectWidth, expectHeight;
    } cases[] = {
        {801, 600, 808, 600},
        {800, 601, 800, 601},
        {8, 32768, 8, 32768},
        {0, 0, 0, 0},
        {800, 32769, 0, 0},
        {-8, 10, 0, 0},
        {800, -1, 0, 0},
        {INT32_MAX, 1, 0, 0},
        {INT32_MAX - 6, 1, 0, 0},
        {40000, 30000, 0, 0},
        {fullScreenWidth, 5, 1920, 1000},
    };
    // A screen width of 1917 is not a multiple of 8, so the fullScreenWidth case shows rounding to
    // 1920. Its height comes from the screen (1000), not from the 5 requested.
    backend.screenWidth = 1917;
    backend.screenHeight = 1000;
    for (const Case& c : cases) {
        canvas.width = canvas.height = 0;
        hostConfig.windowWidth = hostConfig.windowHeight = 0;
        canvasSetSize(c.width, c.height);
        EXPECT_EQ(canvas.width, c.expectWidth) << c.width << " x " << c.height;
        EXPECT_EQ(canvas.height, c.expectHeight) << c.width << " x " << c.height;
        EXPECT_EQ(hostConfig.windowWidth, c.expectWidth);
        EXPECT_EQ(hostConfig.windowHeight, c.expectHeight);
    }
}

// With no size set, canvasBegin still allocates a 240 x 180 buffer. The clip stays empty (width 0,
// clipMaxX -1) and the canvas is not presentable.
TEST_F(CanvasTest, BeginWithoutSizeMakesTheDefaultBufferButAnEmptyViewport) {
    ASSERT_EQ(canvasBegin(), 1);
    EXPECT_EQ(canvas.bufferWidth, 240);
    EXPECT_EQ(canvas.bufferHeight, 180);
    EXPECT_EQ(canvas.clipWidth, 0);
    EXPECT_EQ(canvas.clipMaxX, -1);
    EXPECT_EQ(canvas.presentable, 0);
    canvas.clearColor = 0xFFFFFFFF;
    // Neither the frame clear to white nor the fill reaches the buffer, and nothing is presented.
    frameBegin();
    fillRect(0, 0, 10, 10, 0xFF123456, BlendCopy);
    framePresent();
    EXPECT_EQ(at(0, 0), 0xFF000000u);
    EXPECT_EQ(backend.presents, 0);
}

TEST_F(CanvasTest, FirstBeginClipsToTheWholeCanvasInEitherMemoryOrientation) {
    for (std::int32_t bottomUp : {1, 0}) {
        resetCanvas();
        begin(800, 600, 0xFF112233, bottomUp);
        EXPECT_EQ(canvas.clipLeft, 0);
        EXPECT_EQ(canvas.clipTop, 0);
        EXPECT_EQ(canvas.clipRight, 799);
        EXPECT_EQ(canvas.clipBottom, 599);
        EXPECT_EQ(canvas.clipMaxX, 799);
        EXPECT_EQ(canvas.clipMaxY, 599);
        EXPECT_EQ(canvas.clipArea, 480000);
        EXPECT_EQ(canvas.clipFullWidth, 1);
        EXPECT_EQ(canvas.presentable, 1);
        // Bottom-up memory: canvas row 0 starts 599 * 800 = 479200 pixels in, and each next row is
        // 3200 bytes (800 pixels of 4 bytes) lower. clipStart is the lowest address in both
        // orientations.
        if (bottomUp) {  // row 0 of the canvas is the last row of memory
            EXPECT_EQ(canvas.rows[0], canvas.pixels + 599 * 800);
            EXPECT_EQ(canvas.rowStep, -3200);
            EXPECT_EQ(canvas.clipStart, canvas.pixels);
        } else {
            EXPECT_EQ(canvas.rows[0], canvas.pixels);
            EXPECT_EQ(canvas.rowStep, 3200);
            EXPECT_EQ(canvas.clipStart, canvas.pixels);
        }
        for (std::size_t i = 0; i < 800u * 600u; ++i) ASSERT_EQ(canvas.pixels[i], 0xFF112233u);
    }
}

// A left of -1 restores the whole canvas. Swapped corners are put in order, giving inclusive sizes
// such as 700 - 100 + 1 = 601. With align 1, the left and top edges round down to a multiple of 8,
// and the right and bottom edges round so that the size is a multiple of 8. So 3..20 becomes
// 0..15, 3..5 becomes empty, and INT32_MAX - 1 rounds down to INT32_MAX - 7.
TEST_F(CanvasTest, SetClipTable) {
    begin(800, 600);
    struct Case {
        std::int32_t l, t, r, b, align;
        Rect expected;
        std::int32_t width, height;
    } cases[] = {
        {-1, 5, 6, 7, 0, {0, 0, 799, 599}, 800, 600},
        {700, 500, 100, 50, 0, {100, 50, 700, 500}, 601, 451},
        {-20, -20, 2000, 2000, 0, {0, 0, 799, 599}, 800, 600},
        {3, 3, 20, 20, 1, {0, 0, 15, 15}, 16, 16},
        {3, 3, 5, 5, 1, {0, 0, -1, -1}, 0, 0},
        {900, 700, 2000, 800, 0, {900, 700, 799, 599}, 0, 0},
        {INT32_MIN, INT32_MIN, INT32_MIN + 1, INT32_MIN + 1, 1, {0, 0, INT32_MIN, INT32_MIN}, 0, 0},
        {INT32_MAX - 1, 0, INT32_MAX, 5, 1, {INT32_MAX - 7, 0, 799, -1}, 0, 0},
    };
    for (const Case& c : cases) {
        canvasSetClip(c.l, c.t, c.r, c.b, c.align, 1);
        EXPECT_EQ(canvas.clipLeft, c.expected.left) << c.l;
        EXPECT_EQ(canvas.clipTop, c.expected.top) << c.l;
        EXPECT_EQ(canvas.clipRight, c.expected.right) << c.l;
        EXPECT_EQ(canvas.clipBottom, c.expected.bottom) << c.l;
        EXPECT_EQ(canvas.clipWidth, c.width) << c.l;
        EXPECT_EQ(canvas.clipHeight, c.height) << c.l;
        EXPECT_EQ(canvas.clipArea, c.width * c.height) << c.l;
        // clipMaxX is always the width minus one, so an empty clip gives -1.
        EXPECT_EQ(canvas.clipMaxX, c.width - 1);
    }
}

// Drawing coordinates are relative to the clip's corner: (2, 3) inside a clip at (8, 4) lands on
// canvas pixel (10, 7). In either memory orientation, that pixel is shown at top-row-first index 7
// * 64 + 10.
TEST_F(CanvasTest, ViewportCoordinatesLandOnTheSameScreenPixelInBothOrientations) {
    for (std::int32_t bottomUp : {1, 0}) {
        resetCanvas();
        begin(64, 48, 0xFF000000, bottomUp);
        canvasSetClip(8, 4, 39, 29, 0, 1);
        fillRect(2, 3, 2, 3, 0xFFAABBCC, BlendCopy);
        EXPECT_EQ(at(10, 7), 0xFFAABBCCu);
        canvas.presentWholeRequested = 1;
        framePresent();
        EXPECT_EQ(backend.shown[7 * 64 + 10], 0xFFAABBCCu) << "bottomUp " << bottomUp;
    }
}

// After a full present, frameBegin clears only the clip rectangle, and the next present copies
// only that rectangle. The second present is counted as the 2nd.
TEST_F(CanvasTest, NarrowClipIsClearedAndPresentedAlone) {
    begin(64, 32, 0xFF000000);
    canvas.presentWholeRequested = 1;
    framePresent();  // the window now shows the black canvas
    canvas.clearColor = 0xFFFFFFFF;
    canvasSetClip(16, 8, 31, 15, 0, 1);
    frameBegin();
    for (std::int32_t y = 0; y < 32; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) {
            bool inside = x >= 16 && x <= 31 && y >= 8 && y <= 15;
            ASSERT_EQ(at(x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
    }
    at(0, 0) = 0xFF00FF00;  // outside the clip: not presented
    framePresent();
    EXPECT_EQ(backend.shown[0], 0xFF000000u);
    EXPECT_EQ(backend.shown[8 * 64 + 16], 0xFFFFFFFFu);
    EXPECT_EQ(backend.shown[15 * 64 + 31], 0xFFFFFFFFu);
    EXPECT_EQ(backend.presents, 2);
}

// A window width of 240 against a 64-wide canvas makes the canvas unpresentable. A whole-frame
// request then stays pending until the sizes agree and a re-clip runs; the following present sends
// it and clears the request.
TEST_F(CanvasTest, PresentWaitsWhileTheCanvasDiffersFromTheWindow) {
    begin(64, 32);
    hostConfig.windowWidth = 240;  // as Config mode does after a size request
    canvasSetClip(-1, 0, 0, 0, 0, 1);
    EXPECT_EQ(canvas.presentable, 0);
    canvas.presentWholeRequested = 1;
    framePresent();
    EXPECT_EQ(backend.presents, 0);
    EXPECT_EQ(canvas.presentWholeRequested, 1);  // still pending
    hostConfig.windowWidth = 64;
    canvasSetClip(-1, 0, 0, 0, 0, 1);
    framePresent();
    EXPECT_EQ(backend.presents, 1);
    EXPECT_EQ(canvas.presentWholeRequested, 0);
}

// A size request on an active canvas changes canvas.width at once, but the clip stays inside the
// existing 64 x 32 buffer. That keeps every row pointer and the oversized fill within bounds.
TEST_F(CanvasTest, ResizingAnActiveCanvasNeverPointsRowsOutsideTheBuffer) {
    begin(64, 32, 0xFF000000);
    canvasSetSize(1024, 768);  // the buffer stays 64 x 32 until the next canvasBegin
    EXPECT_EQ(canvas.width, 1024);
    EXPECT_LE(canvas.clipWidth, 64);
    EXPECT_LE(canvas.clipHeight, 32);
    const std::uint32_t* end = canvas.pixels + 64 * 32;
    for (std::int32_t i = 0; i < canvas.clipHeight; ++i) {
        ASSERT_GE(canvas.rows[i], canvas.pixels);
        ASSERT_LE(canvas.rows[i] + canvas.clipWidth, end);
    }
    fillRect(-5, -5, 5000, 5000, 0xFFFFFFFF, BlendCopy);  // ASan watches the buffer's edges
    frameBegin();
    framePresent();
    // The new buffer takes the requested 1024 width. The stored 64-wide clip is kept until a full
    // re-clip with -1.
    ASSERT_EQ(canvasBegin(), 1);
    EXPECT_EQ(canvas.bufferWidth, 1024);
    EXPECT_EQ(canvas.clipWidth, 64);  // the stored rectangle stays in force
    canvasSetClip(-1, 0, 0, 0, 0, 1);
    EXPECT_EQ(canvas.clipWidth, 1024);
    EXPECT_EQ(canvas.clipHeight, 768);
}

// clearHook replaces the clear, so the white clear color never reaches the buffer, which reads 0.
// A frameBeginHook that returns 0 stops frameBegin before frameClearHook runs. A canvasTimer of
// 255 makes canvasBegin set backend timer 255 + timerIdBase with the value 1000, marked one-shot.
TEST_F(CanvasTest, HooksReplaceTheirStepsAndTheResizeReclipIsSilent) {
    static int clears, frameClears, clipChanges, allowFrame;
    clears = frameClears = clipChanges = 0;
    allowFrame = 1;
    canvas.clearHook = [] { ++clears; };
    canvas.frameClearHook = [] { ++frameClears; };
    canvas.frameBeginHook = [] { return allowFrame; };
    canvas.clipChangedHook = [] { ++clipChanges; };
    canvasTimer = 255;
    begin(64, 32, 0xFFFFFFFF);
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(at(0, 0), 0u);  // canvasClear did not run
    EXPECT_EQ(backend.timers.at(255 + timerIdBase), 1000);
    EXPECT_EQ(timerOneShot[255].load(), 1);
    int afterBegin = clipChanges;
    canvasSetSize(56, 32);
    EXPECT_EQ(clipChanges, afterBegin);  // the re-clip of a size request calls no hook
    canvasSetClip(0, 0, 10, 10, 0, 1);
    EXPECT_EQ(clipChanges, afterBegin + 1);
    frameBegin();
    EXPECT_EQ(frameClears, 1);
    allowFrame = 0;
    frameBegin();
    EXPECT_EQ(frameClears, 1);
    // The timer is stopped and canvasTimer goes back to -1 before the test ends.
    stopTimer(255);
    canvasTimer = -1;
}

// canvasEnd releases the buffer and memory DC but keeps the clip rectangle. Drawing, frameBegin
// and framePresent then find no buffer and write nothing.
TEST_F(CanvasTest, EndKeepsTheViewportForTheNextBeginAndDrawsNothingMeanwhile) {
    begin(64, 32);
    canvasSetClip(8, 8, 23, 15, 0, 1);
    canvasEnd();
    EXPECT_EQ(canvas.pixels, nullptr);
    EXPECT_EQ(canvas.memoryDc, nullptr);
    fillRect(0, 0, 100, 100, 0xFFFFFFFF, BlendCopy);  // no buffer: nothing is written
    frameBegin();
    framePresent();
    ASSERT_EQ(canvasBegin(), 1);
    EXPECT_EQ(canvas.clipLeft, 8);
    EXPECT_EQ(canvas.clipRight, 23);
    EXPECT_EQ(canvas.clipWidth, 16);
    EXPECT_EQ(canvas.clipHeight, 8);
}

// A negative window width fails. So does 100000 x 100000, which at 4 bytes a pixel is 4 x 10^10
// bytes. In both cases no buffer is left behind.
TEST_F(CanvasTest, FailedBufferLeavesTheCanvasInactive) {
    hostConfig.windowWidth = -5;
    EXPECT_EQ(canvasBegin(), 0);
    EXPECT_EQ(canvas.pixels, nullptr);
    hostConfig.windowWidth = 100000;
    hostConfig.windowHeight = 100000;  // 4 x 10^10 bytes: refused before the backend is asked
    EXPECT_EQ(canvasBegin(), 0);
    EXPECT_EQ(canvas.pixels, nullptr);
}
