// The narrow interface between the portable framework and an operating system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellica {

// A 32-bit frame buffer made by a backend: width x height pixels of 0xAARRGGBB, rows of
// exactly 4 x width bytes, each row starting on a 16-byte boundary. `bottomUp` says how rows
// lie in memory: 1 when the first row in memory is the bottom row of the picture (a Win32
// bottom-up DIB), 0 when it is the top row. The canvas's row table absorbs the difference.
struct FrameBuffer {
    std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bottomUp = 1;
    void* handle = nullptr;  // backend-owned; the canvas keeps it as `memoryDc`
    void* bitmap = nullptr;  // backend details, kept as the canvas fields of those names
    void* previousBitmap = nullptr;
};

// Message-box types, with the values the Win32 API gives them.
enum : std::uint32_t {
    MessageBoxOk = 0x00,
    MessageBoxIconError = 0x10,
    MessageBoxIconWarning = 0x30,
};

// Window messages, with the numbers Win32 gives them: the host's window procedure is written
// against these, and every backend translates its system's events into them.
namespace wm {
constexpr std::uint32_t Create = 0x0001, Destroy = 0x0002, Paint = 0x000F, Close = 0x0010,
                        GetMinMaxInfo = 0x0024, DisplayChange = 0x007E, KeyDown = 0x0100,
                        KeyUp = 0x0101, Timer = 0x0113, MouseMove = 0x0200, LeftDown = 0x0201,
                        LeftUp = 0x0202, RightDown = 0x0204, RightUp = 0x0205, MiddleDown = 0x0207,
                        MiddleUp = 0x0208, MouseWheel = 0x020A, Copy = 0x0301, Paste = 0x0302,
                        DrawClipboard = 0x0308, ChangeClipboardChain = 0x030D;
}  // namespace wm

// The answer of the host's window procedure: a result, or "let the system do its default"
// (DefWindowProcW on Win32; for Close the default destroys the window).
struct MessageResult {
    std::intptr_t result = 0;
    bool systemDefault = false;
};

// GetMinMaxInfo's lParam, as the host's window procedure sees it: the backend fills it with
// the system's values, and copies what the host set back into the system's own record
// (MINMAXINFO's ptMaxTrackSize on Win32).
struct MinMaxInfo {
    std::int32_t maxTrackWidth = 0;
    std::int32_t maxTrackHeight = 0;
};

enum class RunMode { Normal, Preview, Config };

// What the host asks for when it creates its window.
struct WindowRequest {
    RunMode mode = RunMode::Normal;
    const char16_t* caption = u"";  // class name and title
    std::uint32_t style = 0;        // Win32 window style bits
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    void* parent = nullptr;  // Preview: the window to live in
};

class WindowSystem;

// One backend: its frame buffer, timers, clock and boxes.
// Threads: the clock may be read from any thread; the frame-buffer calls come from the thread
// that draws (the worker); timers may be set from either thread; the backend delivers their
// ticks, and every window message, on the window thread (the process's first thread).
class Platform {
  public:
    virtual ~Platform() = default;

    // Milliseconds from an arbitrary origin, wrapping after 2^32 (timeGetTime on Windows).
    virtual std::uint32_t milliseconds() = 0;
    // The size of the screen the window lives on, in pixels.
    virtual void screenSize(std::int32_t& width, std::int32_t& height) = 0;

    // Creates a buffer of width x height pixels (both at least 1); returns false, with `out`
    // untouched, when that is impossible.
    virtual bool createFrameBuffer(std::int32_t width, std::int32_t height, FrameBuffer& out) = 0;
    virtual void releaseFrameBuffer(FrameBuffer& buffer) = 0;
    // Copies the rectangle (x, y, width, height) of the picture to the same place in the window.
    // The rectangle lies inside the buffer. From the worker after the host stopped it, this call
    // does not return (see stopWorker).
    virtual void presentRect(const FrameBuffer& buffer, std::int32_t x, std::int32_t y,
                             std::int32_t width, std::int32_t height) = 0;

    // Window timers by id (SetTimer/KillTimer). setTimer replaces a running timer of that id.
    virtual std::int32_t setTimer(std::uint32_t id, std::int32_t periodMs) = 0;
    virtual std::int32_t killTimer(std::uint32_t id) = 0;

    // A modal box owned by the main window; returns the button pressed (IDOK = 1).
    virtual std::int32_t messageBox(const char16_t* text, const char16_t* title,
                                    std::uint32_t type) = 0;
    // Sends the main window a Close and waits until the window thread has handled it (SendMessageW
    // WM_CLOSE); from the window thread it is handled at once. Without a window it does nothing.
    virtual void requestClose() = 0;

    // The command line split into UTF-16 arguments, the program's own path first.
    virtual std::vector<std::u16string> commandLine() { return {}; }
    // The window part, or null for a backend that makes no windows: the host then refuses to
    // run a program, which would have nowhere to show itself.
    virtual WindowSystem* windows() { return nullptr; }

    // --- The worker thread. ---

    // Starts `entry` on a new thread with a priority (0 normal, 1 highest, 2 time-critical).
    virtual bool startWorker(void (*entry)(), std::int32_t priority) = 0;
    // Stops the worker for good, from the window thread: on return the worker will never again
    // touch the window (it is terminated, or parked at its next call into the backend).
    virtual void stopWorker() = 0;
    // Sleeps the calling thread.
    virtual void sleep(std::uint32_t milliseconds) = 0;
};

// The window part of a backend: the window, its message loop and its painting. Every backend
// that shows a program implements the pure members; the others have a sound default where a
// system lacks the feature (no class registration, no clipboard chain, no drawing-context
// handles to release).
class WindowSystem {
  public:
    virtual ~WindowSystem() = default;

    // The client size of a foreign window (Preview mode's parent); false when it is not a window.
    virtual bool clientSize(void* window, std::int32_t& width, std::int32_t& height) = 0;
    // Registers the window class of the request's mode and caption; false when that fails.
    // The host calls it once, before createWindow.
    virtual bool registerWindowClass(const WindowRequest& /*request*/) { return true; }
    // Creates the window of the registered class; GetMinMaxInfo and Create reach the host's
    // window procedure before this returns. Returns the window, or null on failure.
    virtual void* createWindow(const WindowRequest& request) = 0;
    // Shows the window with the show command the process was started with (ShowWindow's
    // nCmdShow), paints it once, and returns its drawing context (the canvas's windowDc).
    virtual void* showWindow(void* window, std::int32_t showCommand) = 0;
    // Releases the drawing context taken by showWindow (any other context is left alone).
    virtual void releaseWindowDc(void* /*window*/, void* /*dc*/) {}
    // Runs the message loop on this thread until a quit is posted; returns the quit code.
    virtual std::int32_t runMessageLoop() = 0;
    // Ends the message loop with `code` (PostQuitMessage).
    virtual void postQuit(std::int32_t code) = 0;
    // Destroys the window (the system default of Close): Destroy reaches the host first.
    virtual void destroyWindow(void* window) = 0;
    // ShowCursor: moves the display counter by +1 or -1 and returns it.
    virtual std::int32_t showCursor(bool show) = 0;
    // Begin and end of a paint: the drawing context to paint with.
    virtual void* beginPaint(void* window) = 0;
    virtual void endPaint(void* /*window*/) {}
    // Preview painting: fill a rectangle with a grey level, write centred text (TA_CENTER|TA_TOP).
    // A system without Preview mode draws nothing.
    virtual void fillGrey(void* /*dc*/, std::int32_t /*left*/, std::int32_t /*top*/,
                          std::int32_t /*right*/, std::int32_t /*bottom*/, std::uint32_t /*rgb*/) {}
    virtual void drawCentredText(void* /*dc*/, std::int32_t /*x*/, std::int32_t /*y*/,
                                 const char16_t* /*text*/, std::uint32_t /*background*/,
                                 std::uint32_t /*foreground*/) {}
    // Clipboard-viewer chain (Windows only; elsewhere there is none).
    virtual void* joinClipboardChain(void* /*window*/) { return nullptr; }
    virtual void leaveClipboardChain(void* /*window*/, void* /*next*/) {}
    virtual void forwardToClipboardViewer(void* /*next*/, std::uint32_t /*message*/,
                                          std::uintptr_t /*wParam*/, std::intptr_t /*lParam*/) {}
};

// The backend in use. The build links a default one; tests and tools may install another.
// Install before any thread other than the first exists.
Platform& platform();
void setPlatform(Platform* backend);

}  // namespace vellica
