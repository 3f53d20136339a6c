// The headless backend: a real window thread without a window. Its message loop waits on an
// event queue, delivers timer ticks on time, keeps every presented frame in memory, answers
// boxes at once (writing them to stderr) and keeps the cursor counter as a number. A script of
// input events can be fed in by frame number; an optional virtual clock makes runs repeatable.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/memory_platform.h"

namespace vellica {

// The host's window procedure, as every backend calls it.
using WindowProcedure = MessageResult (*)(void* window, std::uint32_t message,
                                          std::uintptr_t wParam, std::intptr_t lParam);

class HeadlessPlatform : public MemoryPlatform, public WindowSystem {
  public:
    explicit HeadlessPlatform(WindowProcedure procedure);

    // Settings, made before the run.
    std::vector<std::u16string> arguments{u"headless"};
    // 0: the real clock. N > 0: a virtual millisecond clock that starts at a fixed non-zero value
    // and moves by exactly N ms at each present and at no other time.
    std::uint32_t frameMilliseconds = 0;

    // A window message to deliver once `frame` frames have been presented (0: at once, before the
    // first frame).
    struct ScriptedEvent {
        std::uint64_t frame;
        std::uint32_t message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    void schedule(const ScriptedEvent& event);
    // Called on the worker after each present, with the number of frames presented so far.
    std::function<void(std::uint64_t frames)> onPresent;

    std::int32_t cursorCounter() const { return cursor_; }

    std::uint32_t milliseconds() override;
    void presentRect(const FrameBuffer& buffer, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height) override;
    std::int32_t setTimer(std::uint32_t id, std::int32_t periodMs) override;
    std::int32_t killTimer(std::uint32_t id) override;
    void requestClose() override;
    std::vector<std::u16string> commandLine() override { return arguments; }
    WindowSystem* windows() override { return this; }
    bool clientSize(void* window, std::int32_t& width, std::int32_t& height) override;
    void* createWindow(const WindowRequest& request) override;
    void* showWindow(void* window, std::int32_t showCommand) override;
    std::int32_t runMessageLoop() override;
    void postQuit(std::int32_t code) override;
    void destroyWindow(void* window) override;
    std::int32_t showCursor(bool show) override;
    void* beginPaint(void* window) override;

    // Posts a message to the window thread's queue (PostMessage), from any thread.
    void post(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

  private:
    struct Message {
        std::uint32_t message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        bool* done;             // set when handled, for sent messages
        bool scripted = false;  // from the script: counted in scriptPending_
    };
    struct Timer {
        std::chrono::steady_clock::duration period;
        std::chrono::steady_clock::time_point due;
    };
    void dispatch(const Message& m);
    bool onWindowThread() const;

    WindowProcedure procedure_;
    int windowToken_ = 0;  // the window's handle is this member's address
    bool windowAlive_ = false;
    std::atomic<std::thread::id> windowThread_{};  // read by the worker without the lock
    std::mutex queueLock_;
    std::condition_variable queueChanged_;
    std::deque<Message> queue_;
    std::map<std::uint32_t, Timer> timers_;
    // Scripted events not yet due: script_[scriptNext_...], kept in order of frame (events of
    // one frame in the order they were scheduled) once scriptSorted_ is set.
    std::vector<ScriptedEvent> script_;
    std::size_t scriptNext_ = 0;
    bool scriptSorted_ = true;
    bool quit_ = false;
    std::int32_t quitCode_ = 0;
    std::uint64_t frames_ = 0;
    std::int32_t scriptPending_ = 0;  // scripted events queued but not yet handled
    std::uint32_t virtualNow_ = 1000000;
    std::int32_t cursor_ = 0;
};

}  // namespace vellica
