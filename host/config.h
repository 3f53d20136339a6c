// The host's configuration block, set by a program's set-up before the window exists.
#pragma once

#include <cstdint>

namespace vellica {

using Routine = void (*)();

// The host's default routines (host/host.h), named here for the configuration's initial values.
void defaultRedraw();
[[noreturn]] void configIdle();
void paintPreview();

// Every field has the initial value a program sees in its set-up; a program changes fields by
// assignment. Read by the window thread; a program changes it only before the window exists.
struct HostConfig {
    float pi = 3.14159274f;                 // offered to programs
    float invPi = 0.318309873f;             // 1 / pi
    std::uint32_t randomSeed = 347347347u;  // state of the framework's random generator
    std::int32_t cursorVisible = 1;         // 0 hides the cursor over the window, with auto-hide
    std::int32_t windowWidth = 240;         // window, WM_PAINT area and frame buffer size
    std::int32_t windowHeight = 180;
    const char16_t* caption = u"Vellica";   // window class name and title
    Routine redrawRoutine = defaultRedraw;  // run by the redraw timer
    std::int32_t parseCommandLine = 1;
    const char16_t* helpText =
        u"\nExit - key Esc\n\nOther controls look at the left-down corner after Run.\n\n\n"
        u"Выход - клавиша Esc\n\nПрочие управления смотрите в левом-нижнем углу   \n"
        u"после Запуска.\n ";
    const char16_t* helpTitle = u"    Tessaloria";
    const char16_t* previewText = u"T e s s a l o r i a";
    Routine configMainFunction = configIdle;  // the main function of Config mode
    std::int32_t configWindowWidth = 240;
    std::int32_t configWindowHeight = 240;
    std::uint32_t windowStyle = 0x80000000u;     // WS_POPUP
    Routine previewPaintRoutine = paintPreview;  // paints the Preview window
    std::int32_t cursorHideDelay = 2000;         // milliseconds; 0 switches the auto-hide off
};

extern HostConfig hostConfig;

}  // namespace vellica
