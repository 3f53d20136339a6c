// The Windows backend: one real window of a registered class, a bottom-up 32-bit DIB section
// in a memory DC as the frame buffer, window timers, the winmm millisecond clock, message boxes
// and the worker thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vellica::win32 {

// The host's window procedure, as the backend calls it for every message of its window.
using WindowProcedure = MessageResult (*)(void* window, std::uint32_t message,
                                          std::uintptr_t wParam, std::intptr_t lParam);

class Win32Platform : public Platform, public WindowSystem {
  public:
    // Sets the system timer resolution to 1 ms (timeBeginPeriod) for the stopwatch clock. One
    // instance per process, made on the first thread before the host's start-up.
    explicit Win32Platform(WindowProcedure procedure);
    ~Win32Platform() override;
    Win32Platform(const Win32Platform&) = delete;
    Win32Platform& operator=(const Win32Platform&) = delete;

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

    std::vector<std::u16string> commandLine() override;
    WindowSystem* windows() override { return this; }
    bool clientSize(void* window, std::int32_t& width, std::int32_t& height) override;
    bool registerWindowClass(const WindowRequest& request) override;
    void* createWindow(const WindowRequest& request) override;
    void* showWindow(void* window, std::int32_t showCommand) override;
    void releaseWindowDc(void* window, void* dc) override;
    std::int32_t runMessageLoop() override;
    void postQuit(std::int32_t code) override;
    void destroyWindow(void* window) override;
    std::int32_t showCursor(bool show) override;
    void* beginPaint(void* window) override;
    void endPaint(void* window) override;
    void fillGrey(void* dc, std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom, std::uint32_t rgb) override;
    void drawCentredText(void* dc, std::int32_t x, std::int32_t y, const char16_t* text,
                         std::uint32_t background, std::uint32_t foreground) override;
    void* joinClipboardChain(void* window) override;
    void leaveClipboardChain(void* window, void* next) override;
    void forwardToClipboardViewer(void* next, std::uint32_t message, std::uintptr_t wParam,
                                  std::intptr_t lParam) override;

    bool startWorker(void (*entry)(), std::int32_t priority) override;
    void stopWorker() override;
    void sleep(std::uint32_t milliseconds) override;

    // The backend's window, thread and gate state (win32_platform.cpp).
    struct State;

  private:
    State* state_;
};

}  // namespace vellica::win32
