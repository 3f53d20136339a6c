// A program's life: start-up, the window's creation and message loop, and the end of the process.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "host/host.h"
#include "host/stopwatch.h"
#include "host/timer_ticks.h"
#include "input/input_events.h"
#include "sprites/sprite.h"
#include "sprites/transform.h"

namespace vellica {

HostState hostState;
Routine MainFunction = nullptr;
std::int32_t workerPriority = 0;
std::int32_t captionFromFileName = 0;
std::int32_t clipboardViewer = 0;
Routine configPaintHook = nullptr;
Routine onBeforeWindow = nullptr;
Routine onBeforeLoop = nullptr;
BaseSPR* globalSprite = nullptr;

namespace {

constexpr std::uint32_t previewStyle = 0x58000000u;  // WS_CHILD | WS_VISIBLE | WS_DISABLED
constexpr std::uint32_t configStyle = 0x00C80000u;   // WS_CAPTION | WS_SYSMENU
constexpr const char16_t* noWindowText =
    u"This system backend cannot open windows: there is nothing to run the program in.";

}  // namespace

WindowSystem& windowSystem() {
    return *platform().windows();
}

void hostStartup(Routine programSetup) {
    transformPoolStartup();                 // 1
    canvasTimer = reserveTimerSlot();       // 2
    canvas.clipLeft = canvas.clipTop = -1;  // 3
    canvas.clipRight = canvas.clipBottom = -1;
    globalSprite = new BaseSPR(nullptr, nullptr, -1, -1);  // 4
    inputInitialise();                                     // 5

    hostState.cursorTimerSlot = reserveTimerSlot();  // 6
    stopwatchRate = 100000;                          // 7 (the backend sets its clock period)
    keyLogInitialise();                              // 8
    if (programSetup != nullptr) programSetup();     // 9
}

void hostShutdown() {
    delete globalSprite;
    globalSprite = nullptr;
    transformPoolShutdown();
}

void resetHostForTests() {
    hostConfig = HostConfig{};
    HostState& s = hostState;
    s.mainWindow = s.parentWindow = nullptr;
    s.previewMode = s.configMode = 0;
    s.workerThread = nullptr;
    s.mainFinished.store(0);
    s.closeAllowed.store(0);
    s.redrawBusy = s.cursorShown = 0;
    s.cursorTimerSlot = -1;
    s.nextClipboardViewer = s.paintDc = nullptr;
    MainFunction = nullptr;
    workerPriority = captionFromFileName = clipboardViewer = 0;
    configPaintHook = onBeforeWindow = onBeforeLoop = nullptr;
    onCreate = onDestroy = onKeyDown = onKeyUp = onMouseMove = onMouseWheel = nullptr;
    onLeftDown = onLeftUp = onRightDown = onRightUp = onMiddleDown = onMiddleUp = nullptr;
    onCopy = onPaste = onClipboardChange = nullptr;
}

std::int32_t hostMain(std::int32_t showCommand) {
    readProgramName();
    if (captionFromFileName != 0) hostConfig.caption = hostState.programName;
    if (hostConfig.parseCommandLine != 0 && readRunMode() == 1) return 0;

    Platform& system = platform();
    if (system.windows() == nullptr) {
        // Without a window there is nothing to show the program in, nor a loop to run it by.
        system.messageBox(noWindowText, hostConfig.caption, MessageBoxIconError);
        return 1;
    }
    WindowSystem& windows = *system.windows();
    WindowRequest request;
    request.caption = hostConfig.caption;
    if (hostState.previewMode != 0) {
        // A handle that names no window ends the run as quietly as a zero one.
        std::int32_t w = 0, h = 0;
        if (!windows.clientSize(hostState.parentWindow, w, h)) return 0;
        hostState.parentRect = {0, 0, w, h};
        request.mode = RunMode::Preview;
        request.style = previewStyle;
        request.width = w;
        request.height = h;
        request.parent = hostState.parentWindow;
        if (!windows.registerWindowClass(request)) return 0;
        hostState.mainWindow = windows.createWindow(request);
        if (hostState.mainWindow == nullptr) return 0;
    } else {
        if (hostState.configMode != 0) {
            hostConfig.windowStyle = configStyle;
            hostConfig.windowWidth = hostConfig.configWindowWidth;
            hostConfig.windowHeight = hostConfig.configWindowHeight;
            MainFunction = hostConfig.configMainFunction;
        }
        request.mode = hostState.configMode != 0 ? RunMode::Config : RunMode::Normal;
        if (!windows.registerWindowClass(request)) return 0;
        if (onBeforeWindow != nullptr) onBeforeWindow();
        // The hook may have changed the size or style: read them after it.
        std::int32_t screenWidth = 0, screenHeight = 0;
        system.screenSize(screenWidth, screenHeight);
        request.style = hostConfig.windowStyle;
        request.x = screenWidth / 2 - hostConfig.windowWidth / 2;
        request.y = screenHeight / 2 - hostConfig.windowHeight / 2;
        request.width = hostConfig.windowWidth;
        request.height = hostConfig.windowHeight;
        hostState.mainWindow = windows.createWindow(request);
        if (hostState.mainWindow == nullptr) return 0;
        canvas.windowDc = windows.showWindow(hostState.mainWindow, showCommand);
        startWorker();
        if (hostState.configMode == 0) windows.showCursor(hostConfig.cursorVisible != 0);
    }
    if (onBeforeLoop != nullptr) onBeforeLoop();
    std::int32_t code = windows.runMessageLoop();
    if (canvas.windowDc != nullptr) {
        windows.releaseWindowDc(hostState.mainWindow, canvas.windowDc);
        canvas.windowDc = nullptr;
    }
    return code;
}

std::int32_t runProgram(Routine programSetup) {
    hostStartup(programSetup);
    return hostEnd(hostMain(1));  // SW_SHOWNORMAL
}

std::int32_t hostEnd(std::int32_t code) {
    auto workerInside = [] { return hostState.workerRunning.load(std::memory_order_acquire) != 0; };
    // A worker that was not stopped has returned from the main function and is leaving its close
    // request, which the end of the message loop has answered: give it a moment to return.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (workerInside() && hostState.workerStopped == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        platform().sleep(1);
    }
    if (workerInside()) {
        // A stopped worker may be parked inside the backend or still computing in the main
        // function: end without waiting for it and without running releases or static
        // destructors it could be using.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    hostShutdown();
    return code;
}

}  // namespace vellica
