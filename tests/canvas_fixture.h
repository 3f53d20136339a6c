// A fresh canvas over an in-memory backend for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "canvas/canvas.h"
#include "host/config.h"
#include "platform/headless/memory_platform.h"

namespace vellica::testing {

class CanvasFixture : public ::testing::Test {
  public:
    MemoryPlatform backend;

    void SetUp() override {
        backend.quietBoxes = true;
        setPlatform(&backend);
        resetCanvas();
    }
    void TearDown() override {
        canvasEnd();
        resetCanvas();
        setPlatform(nullptr);
    }
    static void resetCanvas() {
        canvasEnd();
        canvas = Canvas{};
        hostConfig = HostConfig{};
    }
    // Creates an active canvas of the given size, cleared to `clear`.
    void begin(std::int32_t width, std::int32_t height, Color clear = 0xFF000000u,
               std::int32_t bottomUpMemory = 1) {
        backend.bottomUpBuffers = bottomUpMemory;
        canvas.clearColor = clear;
        canvasSetSize(width, height);
        ASSERT_EQ(canvasBegin(), 1);
    }
    // Canvas pixel (x, y) in canvas coordinates, through the buffer's memory orientation.
    static std::uint32_t& at(std::int32_t x, std::int32_t y) {
        std::int32_t flip = (canvas.bufferBottomUp != 0) == (canvas.topDown != 0);
        std::int32_t row = flip ? canvas.bufferHeight - 1 - y : y;
        return canvas.pixels[std::size_t(row) * std::size_t(canvas.bufferWidth) + std::size_t(x)];
    }
};

}  // namespace vellica::testing
