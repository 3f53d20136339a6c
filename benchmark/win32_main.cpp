// tessaloria.exe (and tessaloria.scr): the benchmark as a Windows program and screen saver.
#include <windows.h>

#include "benchmark/status_trace.h"
#include "benchmark/tessaloria.h"
#include "host/host.h"
#include "platform/win32/win32_platform.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    using namespace vellica;
    // Static, so that a worker parked at the end of the process still finds its backend.
    static win32::Win32Platform system(windowProc);
    setPlatform(&system);
    tessaloria::installStatusTrace();
    hostStartup(tessaloria::benchmarkSetup);
    return hostEnd(hostMain(showCommand));
}
