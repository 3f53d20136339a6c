// config_probe.exe: a small program on the framework that offers a Config mode (it sets the
// Config paint hook), for the end-to-end test of "/c". Its Config main function also starts a
// timer from the worker thread; the tick, which must arrive on the window thread, renames the
// window so that the test can see it. It joins the clipboard-viewer chain and marks the title
// when the clipboard changes.
#include <windows.h>

#include "host/host.h"
#include "host/timers.h"
#include "platform/win32/win32_platform.h"

namespace {

DWORD windowThread = 0;
std::int32_t probeSlot = -1;

void paintConfig() {
    // A mark to show the hook ran: a grey box on the black background.
    RECT box{10, 10, 60, 60};
    FillRect(static_cast<HDC>(vellica::hostState.paintDc), &box,
             static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
}

bool ticked = false;

void tick() {
    ticked = true;
    const wchar_t* title = GetCurrentThreadId() == windowThread
                               ? L"Config probe: ticked on the window thread"
                               : L"Config probe: ticked on another thread";
    SetWindowTextW(static_cast<HWND>(vellica::hostState.mainWindow), title);
}

// A clipboard change after the tick (the test makes one) adds to the title.
void clipboardChanged() {
    if (!ticked) return;
    SetWindowTextW(static_cast<HWND>(vellica::hostState.mainWindow),
                   L"Config probe: ticked on the window thread, clipboard seen");
}

void configMain() {
    vellica::startTimer(probeSlot, 50, 1, tick);
    vellica::configIdle();
}

void setup() {
    vellica::hostConfig.caption = u"Config probe";
    vellica::hostConfig.configMainFunction = configMain;
    vellica::configPaintHook = paintConfig;
    vellica::clipboardViewer = 1;
    vellica::onClipboardChange = clipboardChanged;
    probeSlot = vellica::reserveTimerSlot();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    using namespace vellica;
    windowThread = GetCurrentThreadId();
    static win32::Win32Platform system(windowProc);
    setPlatform(&system);
    hostStartup(setup);
    return hostEnd(hostMain(showCommand));
}
