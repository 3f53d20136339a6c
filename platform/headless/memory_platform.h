// A backend without a window: frame buffers in memory, a kept copy of what was presented,
// timers recorded by id, boxes written to stderr. The default backend where no window exists,
// and the base of the headless runner.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/worker_gate.h"

namespace vellica {

class MemoryPlatform : public Platform {
  public:
    std::uint32_t milliseconds() override;
    void screenSize(std::int32_t& width, std::int32_t& height) override;
    bool createFrameBuffer(std::int32_t width, std::int32_t height, FrameBuffer& out) override;
    void releaseFrameBuffer(FrameBuffer& buffer) override;
    void presentRect(const FrameBuffer& buffer, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height) override;
    std::int32_t setTimer(std::uint32_t id, std::int32_t periodMs) override;
    std::int32_t killTimer(std::uint32_t id) override;
    std::int32_t messageBox(const char16_t* text, const char16_t* title,
                            std::uint32_t type) override;
    void requestClose() override;
    bool startWorker(void (*entry)(), std::int32_t priority) override;
    void stopWorker() override;
    void sleep(std::uint32_t milliseconds) override;

    // Settings, made before use.
    std::int32_t screenWidth = 1920;
    std::int32_t screenHeight = 1080;
    std::int32_t bottomUpBuffers = 1;  // orientation of the buffers this backend makes
    bool quietBoxes = false;           // true: boxes are recorded but not printed

    WorkerGate worker;

    // What happened, for the runner and for tests. Guarded by `lock`.
    struct Box {
        std::u16string text, title;
        std::uint32_t type;
    };
    std::mutex lock;
    std::map<std::uint32_t, std::int32_t> timers;  // running timers: id -> period
    std::vector<Box> boxes;
    int closeRequests = 0;
    int presents = 0;
    // The picture as a window shows it, top row first, width x height; updated by presentRect.
    std::vector<std::uint32_t> shown;
    std::int32_t shownWidth = 0, shownHeight = 0;
};

}  // namespace vellica
