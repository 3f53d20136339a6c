// Paint: hold the left button and drag to paint; keys 1-9 pick the blend mode, + and - (or the
// wheel) change the brush radius, Esc ends.
#include <vellica/vellica.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

using namespace vellica;

namespace {

const char* const modeNames[10] = {"",         "Copy",    "Alpha",         "Add",        "Subtract",
                                   "Multiply", "Average", "ThreeQuarters", "OneQuarter", "Lighten"};
// The button's state, kept by the window hooks (window thread) and read by the worker; a click
// shorter than a frame still leaves a dab through `leftPressed`.
std::atomic<bool> leftHeld{false}, leftPressed{false};

bool released(int key) {
    return inputState.keyReleased[key].load() != 0;
}

// One dab of the brush. Discs know the modes 1 to 5; for the other four the brush is a round
// stack of one-row fills, which know all nine (without the anti-aliased edge).
void dab(std::int32_t x, std::int32_t y, std::int32_t radius, Color colour, BlendMode mode) {
    if (mode <= BlendMultiply) {
        drawDisc(canvasTarget(), x, y, float(radius), colour, mode);
        return;
    }
    for (std::int32_t dy = -radius; dy <= radius; ++dy) {
        auto half = std::int32_t(std::sqrt(float(radius * radius - dy * dy)));
        fillRect(x - half, y + dy, x + half, y + dy, colour, mode);
    }
}

void run() {
    canvasBegin();
    BitmapFont font(u"FONT_EN", nullptr);
    // Coloured bands to paint over, so that every mode has something to work on.
    const Color bands[8] = {0xFF000000u, 0xFF3060A0u, 0xFFE0E0E0u, 0xFFA03040u,
                            0xFF40A060u, 0xFFFFFFFFu, 0xFFE0B040u, 0xFF404040u};
    for (std::int32_t i = 0; i < 8; ++i) {
        fillRect(i * 80, 0, i * 80 + 79, canvas.clipMaxY, bands[i], BlendCopy);
    }
    const Color palette[4] = {0x80FF5030u, 0x8030A0FFu, 0x80FFE040u, 0x8080FF60u};
    BlendMode mode = BlendAlpha;
    std::int32_t radius = 12, strokes = 0, lastX = 0, lastY = 0;
    bool painting = false;
    std::string status;

    for (;;) {
        // Input first: the flags were set while the last frame was shown.
        if (released(KeyEscape)) break;
        for (int key = '1'; key <= '9'; ++key) {
            if (released(key)) mode = key - '0';
        }
        auto wheel = std::int16_t(inputState.mouseWheel.load() >> 16);  // 120 per notch
        if (released(KeyPlus) || released(KeyPadAdd) || wheel > 0) ++radius;
        if (released(KeyMinus) || released(KeyPadSubtract) || wheel < 0) --radius;
        radius = std::clamp(radius, 1, 60);
        const bool held = leftPressed.exchange(false) || leftHeld.load();
        inputReset();  // the flags are read: clear them for the next frame

        const std::int32_t x = inputState.mouseX.load(), y = inputState.mouseY.load();
        if (held && !painting) {  // a new stroke, in the next colour, starts with one dab
            ++strokes;
            dab(x, y, radius, palette[strokes % 4], mode);
        } else if (held && (x != lastX || y != lastY)) {
            // Dabs half a radius apart from the last position to this one: a fast drag leaves
            // a line, not a row of dots. A mouse that stands still adds nothing.
            const std::int32_t steps =
                std::max(std::abs(x - lastX), std::abs(y - lastY)) * 2 / radius + 1;
            for (std::int32_t i = 1; i <= steps; ++i) {
                dab(lastX + (x - lastX) * i / steps, lastY + (y - lastY) * i / steps, radius,
                    palette[strokes % 4], mode);
            }
        }
        lastX = x;
        lastY = y;
        painting = held;

        // The status bar at the bottom, drawn over the painting each frame.
        numberToText(radius, 0);
        status = std::string("Mode ") + char('0' + mode) + " " + modeNames[mode] + "   radius " +
                 numberText + "   [1-9] mode  [+/-, wheel] radius  [Esc] end";
        fillRect(0, canvas.clipMaxY - 15, canvas.clipMaxX, canvas.clipMaxY, 0xFF202020u, BlendCopy);
        font.Print(6, 3, BlendAdd | AlignBottom, status.c_str());
        font.Render();
        framePresent();  // no frameBegin: the painting stays from frame to frame
    }
    canvasEnd();
}

}  // namespace

void vellicaSetup() {
    hostConfig.caption = u"Vellica Paint";
    canvasSetSize(640, 480);
    onLeftDown = [] { leftHeld = leftPressed = true; };
    onLeftUp = [] { leftHeld = false; };
    MainFunction = run;
}
