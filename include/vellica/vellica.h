// Vellica: everything a program of the framework uses, in one header.
//
// A program is a set-up plus a main function:
//
//     #include <vellica/vellica.h>
//     using namespace vellica;
//
//     static void run() {                     // the worker thread
//         canvasBegin();
//         while (inputState.keyReleased[KeyEscape] == 0) {
//             frameBegin();                   // clears to canvas.clearColor
//             fillRect(10, 10, 99, 99, 0xFFFF0000u, BlendCopy);
//             framePresent();                 // shows the frame
//         }
//         canvasEnd();
//     }
//
//     void vellicaSetup() {                   // before the window exists
//         hostConfig.caption = u"Hello";
//         canvasSetSize(320, 240);
//         MainFunction = run;
//     }
//
// The framework's entry point (there is no main or WinMain to write) runs vellicaSetup, opens
// the window, runs MainFunction on a thread of its own (the worker) while the first thread
// handles the window's events, and ends the process when the window closes: Esc is the
// program's to handle; the close box, Alt+F4 and the window manager end the run even while the
// main function is still drawing, and a main function that returns asks the window to close.
//
// Threads. The set-up and the window hooks run on the window thread, MainFunction on the worker.
// Drawing (canvas, fills, discs, sprites, fonts) belongs to the worker; inputState is written by
// the window thread and read by the worker through its atomics.
//
// Failures. A resource or file that cannot be loaded shows a box that names it and then closes
// the window; so does running out of memory. Calls that only refuse (a size that cannot be
// carried, a slot out of range) change nothing and say so through their result.
#pragma once

#include "canvas/canvas.h"        // the frame buffer, clip rectangle, clear and present
#include "canvas/fill.h"          // rectangle fills in the nine blend modes
#include "host/config.h"          // hostConfig: caption, window size, help text, seed
#include "host/program.h"         // MainFunction, the hooks, vellicaSetup
#include "host/stopwatch.h"       // stopwatches and numberToText
#include "host/timers.h"          // 256 timer slots
#include "input/input.h"          // inputState, key names, the key-stroke log
#include "input/key_codes.h"      // KeyEscape, KeyLeft, ...
#include "platform/failure.h"     // failureBox, reportRuntimeError
#include "platform/memory.h"      // alignedAlloc, alignedFree
#include "platform/random.h"      // randomStep, randomOffset
#include "platform/resources.h"   // findResource, program resource tables
#include "raster/blend.h"         // Color, the blend modes
#include "raster/disc.h"          // anti-aliased discs and round points
#include "sprites/font.h"         // BitmapFont
#include "sprites/object_pool.h"  // ObjectPool
#include "sprites/sprite.h"       // BaseSPR, spriteSettings, placement flags
#include "sprites/transform.h"    // Transform3D and its pool
