// What a program sets in its set-up: the main function, the worker's priority, the run-mode
// switches and the window hooks. The configuration block (window size, caption, colours, help
// text) is hostConfig.
#pragma once

#include <cstdint>

#include "../host/config.h"

namespace vellica {

// Host slots, set by a program's set-up before the window exists. Routines and hooks run with no
// argument; a null routine does nothing.
extern Routine MainFunction;         // run on the worker thread; null: no worker
extern std::int32_t workerPriority;  // 0 normal, 1 highest, 2 time-critical
// 1: the caption becomes the executable's name without folder and extension.
extern std::int32_t captionFromFileName;
// 1: the window joins the clipboard viewers, and onClipboardChange runs on each change.
extern std::int32_t clipboardViewer;
extern Routine configPaintHook;  // set: unknown switches enter Config mode, which it paints
extern Routine onBeforeWindow;   // after the window class exists, before the window
extern Routine onBeforeLoop;     // after the window and the worker exist, before the loop
// Window hooks, called on the window thread after the framework's own handling.
extern Routine onCreate, onDestroy, onKeyDown, onKeyUp, onMouseMove, onMouseWheel, onLeftDown,
    onLeftUp, onRightDown, onRightUp, onMiddleDown, onMiddleUp, onCopy, onPaste, onClipboardChange;

}  // namespace vellica

// Defined by the program: its set-up, which the framework's entry point runs on the first thread
// before anything else of the program. It sets the configuration block and the slots above,
// above all MainFunction, and may size the canvas (canvasSetSize); the window does not exist yet.
void vellicaSetup();
