// The entry point of a program on Windows: wWinMain runs it in its window with the process's
// show command.
#include <windows.h>

#include "host/host.h"
#include "host/program.h"
#include "platform/win32/win32_platform.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    using namespace vellica;
    // Static, so that a worker parked at the end of the process still finds its backend.
    static win32::Win32Platform system(windowProc);
    setPlatform(&system);
    hostStartup(vellicaSetup);
    return hostEnd(hostMain(showCommand));
}
