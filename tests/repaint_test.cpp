// Repaints that arrive while the worker draws: the window thread copies the frame buffer to the
// window while the worker writes it, as the design allows (a repaint may show a half-drawn
// frame). The run still ends normally and the window ends up showing the last frame. Under
// ThreadSanitizer this is the one race tests/tsan.supp names; any other report here is a fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "canvas/canvas.h"
#include "canvas/fill.h"
#include "host_fixture.h"

namespace vellica {
namespace {

using HostRepaint = testing::HostFixture;

constexpr std::int32_t frames = 200;
constexpr Color frameColour(std::int32_t frame) {
    return 0xFF000000u | std::uint32_t(frame) * 0x010203u;
}

HeadlessPlatform* window = nullptr;

TEST_F(HostRepaint, RepaintsWhileTheWorkerDrawsEndWithTheLastFrameShown) {
    window = backend;
    canvasSetSize(64, 48);
    MainFunction = [] {
        if (canvasBegin() != 1) return;
        for (std::int32_t frame = 1; frame <= frames; ++frame) {
            window->post(wm::Paint);  // handled on the window thread while this frame is drawn
            frameBegin();
            fillRect(0, 0, 63, 47, frameColour(frame), BlendCopy);
            framePresent();
        }
    };
    EXPECT_EQ(hostMain(1), 0);
    EXPECT_EQ(hostState.mainFinished.load(), 1);
    std::lock_guard<std::mutex> guard(backend->lock);
    EXPECT_GE(backend->presents, frames);
    ASSERT_EQ(backend->shown.size(), 64u * 48u);
    EXPECT_TRUE(std::all_of(backend->shown.begin(), backend->shown.end(),
                            [](std::uint32_t p) { return p == frameColour(frames); }));
}

}  // namespace
}  // namespace vellica
