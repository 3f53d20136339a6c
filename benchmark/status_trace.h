// A trace of the benchmark's state for tests that drive a real window from outside.
#pragma once

namespace vellica::tessaloria {

// When the environment variable TESSALORIA_TRACE names a file, installs a status hook that
// appends "sprites N | STATUS LINE" to it (flushed at once) whenever the sprite count or the
// status line changes. Without the variable, or when the file cannot be opened, does nothing.
// Call from the first thread before the run starts; the hook then runs on the worker.
void installStatusTrace();

}  // namespace vellica::tessaloria
