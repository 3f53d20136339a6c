// Host state put back to its start for each test, over a fresh headless backend.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "canvas/canvas.h"
#include "host/config.h"
#include "host/host.h"
#include "host/timer_ticks.h"
#include "input/input.h"
#include "platform/headless/headless_platform.h"

namespace vellica::testing {

// A backend that must outlive its test: a worker stopped by a test stays parked inside its
// backend for the rest of the process. Kept reachable here, so it is not a leak.
// Never destroyed: a parked worker waits inside its backend until the process ends.
template <class Backend>
Backend* keepForever(Backend* backend) {
    static auto* kept = new std::vector<Platform*>;
    kept->push_back(backend);
    return backend;
}

class HostFixture : public ::testing::Test {
  public:
    HeadlessPlatform* backend = keepForever(new HeadlessPlatform(windowProc));

    void SetUp() override {
        backend->quietBoxes = true;
        setPlatform(backend);
        canvasEnd();
        canvas = Canvas{};
        resetHostForTests();
        hostState.cursorTimerSlot = 254;
        inputReset();
    }
    void TearDown() override { setPlatform(nullptr); }
};

}  // namespace vellica::testing
