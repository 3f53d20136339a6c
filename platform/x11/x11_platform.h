// The X11 backend: a window on an X server through Xlib, frames presented from shared memory
// (MIT-SHM) or, on a display without it, with plain XPutImage. The window thread waits in poll()
// on the X connection, a wake-up pipe and the next timer's deadline. Frames go out on a second
// connection of their own, so the worker never touches the connection the window thread reads.
// Boxes are small modal dialogs on a connection of their own as well.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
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

// Translates an X keysym into the Windows virtual-key code the input state uses; 0 when the key
// has none. The keysym is the key's unshifted one (letters in lower case).
std::uint32_t virtualKeyFromKeysym(unsigned long keysym);

class X11Platform : public MemoryPlatform, public WindowSystem {
  public:
    explicit X11Platform(WindowProcedure procedure);
    ~X11Platform() override;

    // The program's arguments (argv[0] first). The screen-saver conventions of X11 daemons are
    // taken out of them: "-window-id ID" and "-root" run Normal mode inside that window (the
    // root window), as does an XSCREENSAVER_WINDOW environment variable naming one. The rest is
    // what commandLine() returns.
    void setArguments(int argc, char** argv);
    // Opens the display (null: $DISPLAY). False, with the reason in `error`, when there is none.
    bool open(const char* displayName, std::string& error);
    // The foreign window Normal mode runs in, if one was named, and its size; false otherwise or
    // when the id is not a window.
    bool targetSize(std::int32_t& width, std::int32_t& height);
    // True when frames go through shared memory (known after the first buffer is made).
    bool sharedMemory() const { return shmUsable_; }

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
    std::vector<std::u16string> commandLine() override { return arguments_; }
    WindowSystem* windows() override { return this; }
    bool clientSize(void* window, std::int32_t& width, std::int32_t& height) override;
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
    bool startWorker(void (*entry)(), std::int32_t priority) override;

  private:
    struct Message {
        std::uint32_t message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        bool* done;  // set when handled, for sent messages
    };
    struct Timer {
        std::chrono::steady_clock::duration period;
        std::chrono::steady_clock::time_point due;
    };
    struct Impl;  // the Xlib state; keeps Xlib's headers out of this one

    bool onWindowThread() const;
    void wake();
    void dispatch(const Message& m);
    void handleEvent(void* event);
    // One round of the window thread's work: posted messages, X events, due timers. Waits (up to
    // the next timer) when there was nothing to do and `wait` is set; `extraFd`, when not -1, also
    // ends the wait (a box's own connection).
    void pump(bool wait, int extraFd);

    WindowProcedure procedure_;
    Impl* x_;
    std::vector<std::u16string> arguments_;
    std::atomic<std::thread::id> windowThread_{};
    std::mutex queueLock_;
    std::condition_variable queueChanged_;
    std::deque<Message> queue_;
    std::map<std::uint32_t, Timer> timers_;
    bool quit_ = false;
    std::int32_t quitCode_ = 0;
    std::int32_t cursor_ = 0;
    bool shmUsable_ = false;
};

}  // namespace vellica
