// The host: start-up and run modes, the window procedure, the worker thread that runs the
// program's main function, failure boxes, the redraw timer and the cursor auto-hide.
#pragma once

#include <atomic>
#include <cstdint>

#include "canvas/canvas.h"
#include "host/config.h"
#include "host/program.h"
#include "platform/failure.h"
#include "platform/platform.h"

namespace vellica {

// The host's run-time state. Window thread unless a field says otherwise.
struct HostState {
    void* mainWindow = nullptr;      // the program's window
    void* parentWindow = nullptr;    // Preview: the window given on the command line
    Rect parentRect{0, 0, 0, 0};     // Preview: the parent's client rectangle, then paint scratch
    char16_t programName[256] = {};  // the executable's name without folder and extension
    std::int32_t previewMode = 0;
    std::int32_t configMode = 0;
    void* workerThread = nullptr;  // the backend keeps the thread itself
    std::uint32_t workerThreadId = 0;
    // 1 from startWorker until the worker's entry function has returned; a worker that was
    // terminated or parked never clears it. The worker writes it (release), hostEnd reads it.
    std::atomic<std::int32_t> workerRunning{0};
    std::int32_t workerStopped = 0;  // 1 once stopWorker has stopped the worker
    // Written by the worker and the window thread: the worker sets both (release) before it
    // sends its own Close, and the window thread reads them (acquire) when it handles a Close.
    std::atomic<std::int32_t> mainFinished{0};
    std::atomic<std::int32_t> closeAllowed{0};
    std::int32_t redrawBusy = 0;   // 1 while redrawRoutine runs
    std::int32_t cursorShown = 0;  // 1 while the auto-hide shows the cursor
    std::int32_t cursorTimerSlot = -1;
    void* nextClipboardViewer = nullptr;
    void* paintDc = nullptr;  // the drawing context of the paint in progress
};

extern HostState hostState;

// The start-up of a program, in this order: the transform pool, the canvas timer slot, the clip
// rectangle, the global empty sprite, the input reset, the cursor timer slot, the stopwatch
// rate, the key-log column countdown, and last the program's own set-up.
void hostStartup(Routine programSetup);
// The releases registered by the start-up, in reverse order.
void hostShutdown();
// The program's life after start-up: run mode, window, worker, message loop. Returns the exit
// code: 0 when the process ends before the loop, 1 (after an error box that says why) on a
// backend that makes no windows, else the quit code.
std::int32_t hostMain(std::int32_t showCommand);
// The end of a program after hostMain: the start-up's releases, then the exit code. A worker that
// may still be inside its entry function (stopped, parked, or on its way out of its own close
// request) could use what the releases and static destruction tear down: unless it leaves
// promptly, the process ends at once with the exit code, without releases.
std::int32_t hostEnd(std::int32_t code);
// A whole program: start-up, hostMain, then hostEnd. A worker that was stopped while running is
// not waited for: the process ends at once with the exit code.
std::int32_t runProgram(Routine programSetup);

// Tests: puts the configuration block, the host's state (not a running worker's flags), the
// host slots and the window hooks back to their initial values. Window thread, no worker.
void resetHostForTests();

void readProgramName();
// 0: go on; 1: end the process now.
std::int32_t readRunMode();
void paintPreview();
[[noreturn]] void configIdle();

// The window procedure, for every backend: the framework's action, then the program's hook.
MessageResult windowProc(void* window, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam);
// The window part of the backend in use, for code that runs only once a window exists (the
// window procedure and its timer ticks); hostMain refuses to run on a backend without one.
WindowSystem& windowSystem();
// Copies (x, y, width, height) of the frame buffer to the window.
std::int32_t blitToWindow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

void startWorker();
void workerEntry();
void stopWorker();
void defaultRedraw();
void runRedraw();
void cursorTimerTick();

// The global sprite made at start-up (no image).
class BaseSPR;
extern BaseSPR* globalSprite;

}  // namespace vellica
