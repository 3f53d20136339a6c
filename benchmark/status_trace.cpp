// The TESSALORIA_TRACE file: what a test reads instead of the window's pixels.
#include "benchmark/status_trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "benchmark/tessaloria.h"

namespace vellica::tessaloria {

namespace {

std::FILE* traceFile = nullptr;
// -1 matches no sprite count, so the first status is always written.
std::int32_t tracedCount = -1;
// Sized like statusText, so snprintf copies a whole status line without cutting it.
char tracedStatus[sizeof statusText] = {};

void traceStatus(const char* text) {
    if (spriteCount == tracedCount && std::strcmp(text, tracedStatus) == 0) return;
    tracedCount = spriteCount;
    std::snprintf(tracedStatus, sizeof tracedStatus, "%s", text);
    // Written when either value changed, so a change of count with an unchanged rate still shows.
    std::fprintf(traceFile, "sprites %d | %s\n", static_cast<int>(spriteCount), text);
    std::fflush(traceFile);
}

}  // namespace

void installStatusTrace() {
    const char* path = std::getenv("TESSALORIA_TRACE");
    if (path == nullptr || *path == 0) return;
    traceFile = std::fopen(path, "a");
    // Replaces any hook set earlier; when fopen fails, the hook stays as it was.
    if (traceFile != nullptr) statusHook = traceStatus;
}

}  // namespace vellica::tessaloria
