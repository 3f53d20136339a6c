// The entry point of a program on Linux: a window on the X display, or a headless run.
//
// VELLICA_BACKEND chooses: "x11" (the default when the library has the X11 backend) or
// "headless" (see runHeadless for its settings).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/entry/headless_entry.h"
#include "host/program.h"
#ifdef VELLICA_HAS_X11
#include "host/entry/x11_entry.h"
#endif

int main(int argc, char** argv) {
    const char* backend = std::getenv("VELLICA_BACKEND");
    if (backend == nullptr || *backend == 0) {
#ifdef VELLICA_HAS_X11
        backend = "x11";
#else
        backend = "headless";
#endif
    }
    if (std::strcmp(backend, "headless") == 0)
        return vellica::runHeadless(argc, argv, vellicaSetup);
#ifdef VELLICA_HAS_X11
    if (std::strcmp(backend, "x11") == 0) return vellica::runX11(argc, argv, vellicaSetup);
    const char* known = "\"x11\" or \"headless\"";
#else
    const char* known = "\"headless\" (this build has no X11 backend)";
#endif
    std::fprintf(stderr, "VELLICA_BACKEND is \"%s\"; it can be %s.\n", backend, known);
    return 2;
}
