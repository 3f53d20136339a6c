// config_probe.exe: a small program on the framework that offers a Config mode (it sets the
// Config paint hook), for the end-to-end test of "/c".
#include <windows.h>

#include "host/host.h"
#include "platform/win32/win32_platform.h"

namespace {

void paintConfig() {
    // A mark to show the hook ran: a grey box on the black background.
    RECT box{10, 10, 60, 60};
    FillRect(static_cast<HDC>(vellica::hostState.paintDc), &box,
             static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
}

void setup() {
    vellica::hostConfig.caption = u"Config probe";
    vellica::configPaintHook = paintConfig;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    using namespace vellica;
    static win32::Win32Platform system(windowProc);
    setPlatform(&system);
    hostStartup(setup);
    return hostEnd(hostMain(showCommand));
}
