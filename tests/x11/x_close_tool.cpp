// A command-line client for the close-under-load harness on X: `ready` succeeds once the
// Tessaloria window exists (and asks it for 10000 sprites with a Right release), `close` sends it
// the window manager's close (WM_DELETE_WINDOW).
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstring>

#include "tests/x11/x_test_client.h"

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "ready") != 0 && std::strcmp(argv[1], "close") != 0)) {
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 1;
    Window window = xtest::findWindow(display, "Tessaloria", std::chrono::milliseconds(0));
    if (window != 0) {
        if (std::strcmp(argv[1], "ready") == 0) {
            xtest::sendKey(display, window, XK_Right, true, 1);
            xtest::sendKey(display, window, XK_Right, false, 2);
        } else {
            xtest::sendClose(display, window);
        }
    }
    XCloseDisplay(display);
    return window != 0 ? 0 : 1;
}
