// Running a program without a display: the pieces every headless runner needs, and the whole
// run the library's entry point makes of a program's set-up.
#pragma once

#include <string>

#include "host/config.h"
#include "platform/headless/headless_platform.h"

namespace vellica {

// SIGTERM, SIGINT and SIGHUP close the run the way the window's close box does: a thread of its
// own waits for them (they are blocked in every thread from here on) and posts a Close to the
// window thread. A second signal ends the process at once. Call before any other thread starts.
void closeOnSignals(HeadlessPlatform& system);

// Reads the key script at `path` and schedules its events on `system`. False, with the reason
// ("PATH:LINE: ..." for a bad line), when the file cannot be read or a line is wrong; nothing is
// scheduled then.
bool scheduleKeyScript(const std::string& path, HeadlessPlatform& system, std::string& error);

// Writes the frame `system` presented last to `path` as a PNG. False, with the reason.
bool writeLastFrame(HeadlessPlatform& system, const std::string& path, std::string& error);

// A whole program run headless, its set-up given: start-up, the run, the end. Its arguments are
// the program's command line (the run-mode switches); its settings come from the environment:
//   VELLICA_FRAMES=N      close the window, as its close box does, once N frames are presented
//   VELLICA_FRAME_MS=N    a virtual clock that moves exactly N ms per presented frame
//   VELLICA_KEYS=FILE     input events by frame, in the key-script format
//   VELLICA_SNAPSHOT=FILE write the last presented frame to FILE as a PNG at the end
// A setting that cannot be used stops the run before it starts, with a message on stderr and
// exit code 2; a snapshot that cannot be written makes a successful run end with 1.
int runHeadless(int argc, char** argv, Routine setup);

}  // namespace vellica
