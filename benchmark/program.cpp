// Tessaloria as a program of the framework: the set-up its entry point runs.
#include "host/program.h"

#include "benchmark/status_trace.h"
#include "benchmark/tessaloria.h"

void vellicaSetup() {
    vellica::tessaloria::installStatusTrace();  // TESSALORIA_TRACE, for the window tests
    vellica::tessaloria::benchmarkSetup();
}
