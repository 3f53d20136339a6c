// The window procedure: what the framework does with each window message, for every backend.
#include "canvas/canvas_window.h"
#include "host/host.h"
#include "host/timer_ticks.h"
#include "input/input_events.h"

namespace vellica {

// Window hooks, set by the program's set-up; all start null, so an unset hook makes its message do
// only the framework's part.
Routine onCreate = nullptr, onDestroy = nullptr, onKeyDown = nullptr, onKeyUp = nullptr,
        onMouseMove = nullptr, onMouseWheel = nullptr, onLeftDown = nullptr, onLeftUp = nullptr,
        onRightDown = nullptr, onRightUp = nullptr, onMiddleDown = nullptr, onMiddleUp = nullptr,
        onCopy = nullptr, onPaste = nullptr, onClipboardChange = nullptr;

namespace {

void call(Routine hook) {
    if (hook != nullptr) hook();
}

// The result for every message the framework leaves alone; Close uses it only once closing is
// allowed.
MessageResult systemDefault() {
    return {0, true};
}

// Preview handles only Destroy and Paint: input, Close and timers go to the default, so neither
// the redraw routine nor any slot routine ticks in Preview.
MessageResult previewProc(std::uint32_t message) {
    switch (message) {
        case wm::Destroy:
            windowSystem().postQuit(0);
            return {};
        case wm::Paint:
            // The paint's context becomes canvas.windowDc, so the preview routine (paintPreview
            // draws there) paints the child window.
            canvas.windowDc = windowSystem().beginPaint(hostState.mainWindow);
            if (hostConfig.previewPaintRoutine != nullptr) hostConfig.previewPaintRoutine();
            windowSystem().endPaint(hostState.mainWindow);
            return {};
        default:
            return systemDefault();
    }
}

// The cursor auto-hide, after a mouse move: show the cursor and look again after the delay.
void cursorRule() {
    // Only when the cursor is configured hidden with a delay, after a move, and while not yet
    // shown: cursorShown stops each further move from restarting the timer, so the tick comes one
    // delay after the first move.
    if (hostConfig.cursorVisible == 0 && hostConfig.cursorHideDelay != 0 &&
        inputState.mouseMoved.load(std::memory_order_relaxed) != 0 && hostState.cursorShown == 0) {
        hostState.cursorShown = 1;
        windowSystem().showCursor(true);
        startTimer(hostState.cursorTimerSlot, hostConfig.cursorHideDelay, 1, cursorTimerTick);
    }
}

}  // namespace

std::int32_t blitToWindow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    return canvasBlitToWindow(x, y, width, height);
}

MessageResult windowProc(void* window, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam) {
    if (hostState.previewMode != 0) return previewProc(message);
    Platform& system = platform();
    WindowSystem& windows = windowSystem();
    switch (message) {
        case wm::Create:
            // Recorded here as well, so that the clipboard chain and onCreate have the handle
            // whatever createWindow's caller has stored yet.
            hostState.mainWindow = window;
            if (clipboardViewer != 0)
                hostState.nextClipboardViewer = windows.joinClipboardChain(window);
            call(onCreate);
            return {};
        case wm::Destroy:
            if (clipboardViewer != 0) {
                // Leaves the chain with the successor kept from Create or from a later
                // ChangeClipboardChain.
                windows.leaveClipboardChain(hostState.mainWindow, hostState.nextClipboardViewer);
            }
            call(onDestroy);
            // Released here and cleared, so hostMain's release after the loop finds null and does
            // not release it twice.
            if (canvas.windowDc != nullptr) {
                windows.releaseWindowDc(hostState.mainWindow, canvas.windowDc);
                canvas.windowDc = nullptr;
            }
            windows.postQuit(0);
            return {};
        case wm::Paint:
            // Until showWindow has given canvas.windowDc there is no frame to copy, and the paint
            // is not begun.
            if (canvas.windowDc == nullptr) return {};
            hostState.paintDc = windows.beginPaint(hostState.mainWindow);
            if (hostState.configMode != 0) {
                call(configPaintHook);
            } else {
                // The whole configured window from the origin, for example 640 x 480 from (0, 0).
                blitToWindow(0, 0, hostConfig.windowWidth, hostConfig.windowHeight);
            }
            windows.endPaint(hostState.mainWindow);
            return {};
        case wm::Close:
            // A Close before the main function has finished stops the worker; the worker's own
            // Close comes after it has set both flags, so it skips the stop and is let through.
            if (hostState.mainFinished.load(std::memory_order_acquire) == 0) stopWorker();
            if (hostState.closeAllowed.load(std::memory_order_acquire) != 0) return systemDefault();
            // Closing not yet allowed: the window stays and the backend does nothing more with
            // this Close.
            return {1, false};
        case wm::GetMinMaxInfo: {
            auto* info = reinterpret_cast<MinMaxInfo*>(lParam);
            // Resizing is capped at the configured size.
            info->maxTrackWidth = hostConfig.windowWidth;
            info->maxTrackHeight = hostConfig.windowHeight;
            return {};
        }
        case wm::DisplayChange:
            // Only once the memory context exists; the cursor is shown so that the box can be
            // used, then the program is asked to close.
            if (canvas.memoryDc != nullptr) {
                if (hostConfig.cursorVisible == 0) windows.showCursor(true);
                system.messageBox(
                    u"Adequate Desktop Resizing or Rotation on the fly - not support.  \n"
                    u"Run this program after these operations, please.",
                    hostConfig.caption, MessageBoxOk);
                system.requestClose();
            }
            return {};
        case wm::KeyDown:
            inputKeyDown(wParam);
            call(onKeyDown);
            return {};
        case wm::KeyUp:
            inputKeyUp(wParam);
            call(onKeyUp);
            return {};
        case wm::Timer:
            // The redraw id 347 runs the redraw routine; any other id is treated as a slot timer.
            if (wParam == redrawTimerId) {
                runRedraw();
            } else {
                timerSlotTick(static_cast<std::uint32_t>(wParam));
            }
            return {};
        case wm::MouseMove:
            // Low 16 bits are x, the next 16 are y, both read unsigned: lParam 0x00C80064 gives x
            // 100, y 200.
            inputMouseMove(static_cast<std::int32_t>(lParam & 0xFFFF),
                           static_cast<std::int32_t>((lParam >> 16) & 0xFFFF));
            // After the input state has been updated by the move, before the program's hook.
            cursorRule();
            call(onMouseMove);
            return {};
        case wm::LeftDown:
            inputMouseButton(MouseButton::Left, 1);
            call(onLeftDown);
            return {};
        case wm::LeftUp:
            inputMouseButton(MouseButton::Left, 0);
            call(onLeftUp);
            return {};
        case wm::RightDown:
            inputMouseButton(MouseButton::Right, 1);
            call(onRightDown);
            return {};
        case wm::RightUp:
            inputMouseButton(MouseButton::Right, 0);
            call(onRightUp);
            return {};
        case wm::MiddleDown:
            inputMouseButton(MouseButton::Middle, 1);
            call(onMiddleDown);
            return {};
        case wm::MiddleUp:
            inputMouseButton(MouseButton::Middle, 0);
            call(onMiddleUp);
            return {};
        case wm::MouseWheel:
            inputMouseWheel(wParam);
            call(onMouseWheel);
            return {};
        case wm::Copy:
            call(onCopy);
            return {};
        case wm::Paste:
            call(onPaste);
            return {};
        case wm::DrawClipboard:
            call(onClipboardChange);
            if (clipboardViewer != 0) {
                // Passed on so that the next viewer in the chain also hears of the change.
                windows.forwardToClipboardViewer(hostState.nextClipboardViewer, wm::DrawClipboard,
                                                 0, 0);
            }
            return {};
        case wm::ChangeClipboardChain:
            if (clipboardViewer != 0) {
                void* removed = reinterpret_cast<void*>(wParam);
                // wParam is the window leaving the chain and lParam its successor: if it is ours
                // we adopt the successor, otherwise the notice travels on.
                if (removed == hostState.nextClipboardViewer) {
                    hostState.nextClipboardViewer = reinterpret_cast<void*>(lParam);
                } else if (hostState.nextClipboardViewer != nullptr) {
                    windows.forwardToClipboardViewer(hostState.nextClipboardViewer,
                                                     wm::ChangeClipboardChain, wParam, lParam);
                }
            }
            return {};
        default:
            return systemDefault();
    }
}

}  // namespace vellica
