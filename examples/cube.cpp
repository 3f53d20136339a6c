// Cube: a wire cube turning in 3-D, its edges drawn as rows of round points that glow where
// they cross. The turn follows the framework's clock, so it has the same speed at any frame
// rate. Esc ends.
#include <vellica/vellica.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace vellica;

namespace {

constexpr int pointsPerEdge = 24;
constexpr float turnSpeed = 0.9f;  // radians per second about each of two axes
constexpr std::int32_t clockSlot = 0, rateSlot = 1;

// Turns `t` by `angle` about X and Y at once.
void turn(Transform3D& t, float angle) {
    t.stepCos = std::cos(angle);
    t.stepSin = std::sin(angle);
    t.turnX = 1;
    t.turnY = 1;
    t.ApplyRotation();
}

void run() {
    canvasBegin();
    BitmapFont font(u"FONT_EN", nullptr);
    Transform3D* cube = NewTransform();
    if (cube == nullptr) return;             // out of memory: nothing to show
    turn(*cube, 0.5f);                       // start tilted, not face-on
    cube->translation = {0.0f, 0.0f, 5.0f};  // in front of the eye

    std::int32_t frame = 0, fps = 0;
    float turned = 0.0f;  // the angle applied so far
    std::string status;
    stopwatchStart(clockSlot);
    stopwatchStart(rateSlot);
    while (inputState.keyReleased[KeyEscape].load() == 0) {
        // Seconds since the start; the transform is turned by what it still lacks. The clock
        // moves in whole milliseconds, so a fast frame may not turn at all.
        stopwatchElapsed(clockSlot);
        const float target = turnSpeed * float(stopwatch[clockSlot]) / float(stopwatchRate);
        turn(*cube, target - turned);
        turned = target;
        // Keeps rounding from stretching the cube: every row back to unit length.
        const Vec3* a = cube->axes;
        cube->SetAxes(a[0].x, a[0].y, a[0].z, a[1].x, a[1].y, a[1].z, a[2].x, a[2].y, a[2].z);

        frameBegin();
        const float cx = float(canvas.clipWidth) / 2, cy = float(canvas.clipHeight) / 2;
        for (int edge = 0; edge < 12; ++edge) {
            // Edge e runs along axis e / 4; the other two coordinates are the corners' -1 or 1.
            const int along = edge / 4, u = edge & 1, v = (edge >> 1) & 1;
            for (int i = 0; i <= pointsPerEdge; ++i) {
                float p[3];
                p[along] = 2.0f * float(i) / pointsPerEdge - 1.0f;
                p[(along + 1) % 3] = u != 0 ? 1.0f : -1.0f;
                p[(along + 2) % 3] = v != 0 ? 1.0f : -1.0f;
                Vec3 q;
                cube->TransformPoint(p[0], p[1], p[2], q);
                const float scale = 400.0f / q.z;  // perspective: nearer is larger and brighter
                const auto shade = std::uint32_t(std::clamp(scale * 2.6f - 64.0f, 0.0f, 255.0f));
                drawDisc(canvasTarget(), std::int32_t(cx + q.x * scale),
                         std::int32_t(cy - q.y * scale), scale / 32.0f,
                         0xFF000000u | (shade / 3) << 16 | (shade * 3 / 4) << 8 | shade, BlendAdd);
            }
        }

        // Frame count and frame rate, measured over 32 frames.
        if (++frame % 32 == 0) {
            stopwatchElapsed(rateSlot);
            if (stopwatch[rateSlot] != 0) {
                fps = std::int32_t(32 * std::uint64_t(stopwatchRate) / stopwatch[rateSlot]);
            }
            stopwatchStart(rateSlot);
        }
        numberToText(frame, 6);
        status = std::string("Frame ") + numberText;
        numberToText(fps, 0);
        status = status + "   " + numberText + " fps   [Esc] end";
        font.Print(8, 8, BlendAdd | AlignBottom, status.c_str());
        font.Render();
        framePresent();
    }
    FreeTransform(cube);
    canvasEnd();
}

}  // namespace

void vellicaSetup() {
    hostConfig.caption = u"Vellica Cube";
    canvasSetSize(480, 360);
    MainFunction = run;
}
