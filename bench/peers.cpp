// peers: alpha-blended 64 x 64 sprites on an 800 x 600 canvas through Vellica's public drawing
// calls (every kernel set this processor runs) and through what a program would otherwise use:
// SDL2's software blitter, pixman's OVER compositor, the obvious scalar loop and, as the ceiling
// for any blend, a plain copy of the same rows. Prints a table, one machine-readable line per case,
// how far each peer's pixels are from Vellica's, the phases of one benchmark frame, and writes a
// chart.
//
// Timing: thread CPU time (the machine may be shared), the cases interleaved round by round, the
// median of the rounds reported.
#include <SDL.h>
#include <cairo.h>
#include <pixman.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/plain_blend.h"
#include "canvas/canvas.h"
#include "canvas/fill.h"
#include "host/stopwatch.h"
#include "raster/kernels.h"
#include "sprites/font.h"
#include "sprites/sprite.h"

using namespace vellica;

namespace {

// The sprite size is also the source row length used in the pointer arithmetic below, so main
// stops unless both loaded sprites are exactly this size.
constexpr std::int32_t canvasWidth = 800, canvasHeight = 600, spriteSize = 64;
// Opaque white is the starting colour of both the Vellica canvas and the peers' frame, so every
// case blends onto the same background and the pictures can be compared.
constexpr std::uint32_t white = 0xFFFFFFFFu;

const char usage[] =
    "Usage: peers [options]\n"
    "Alpha-blends 64 x 64 sprites on an 800 x 600 canvas through every Vellica kernel set, SDL2,\n"
    "pixman and the obvious scalar loop, against a row copy as the ceiling; prints the results\n"
    "and writes a chart.\n"
    "\n"
    "  --reps N        measured rounds per sprite count (default 7); the median is reported\n"
    "  --sprites N     one sprite count instead of 100, 1000 and 10000\n"
    "  --only TEXT     only the cases whose name contains TEXT (for profiling); no chart\n"
    "  --chart FILE    where to write the chart (default peers.png)\n"
    "  --help          this text\n";

// Only CPU time used by the calling thread counts, so time spent descheduled does not inflate a
// sample. Seconds and nanoseconds are folded into one double.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Sorts a copy and takes the element at size/2. For 7 samples that is index 3, the fourth
// smallest; for an even count it is the upper of the two middle values. The vector must not be
// empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Fixed pseudo-random sprite positions; margins of 48 pixels put about a quarter of the sprites
// partly outside the canvas. Odd indices draw the first image, as the benchmark does.
struct Placement {
    // image indexes the two-entry sprite arrays in main, so it is 0 or 1.
    std::int32_t x, y, image;
};

std::vector<Placement> placements(std::int32_t count) {
    // A fixed seed makes every run, and every case within a run, draw the same placements.
    std::uint32_t state = 20260101u;
    auto step = [&] {
        // A linear congruential step modulo 2^32 through unsigned wraparound; the shift drops the
        // low eight bits, whose periods are short in such a generator.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    std::vector<Placement> out(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        // The modulus is 833, so x runs from -48 to 784, and at either end only 16 columns remain
        // on the canvas. y uses 633 and runs from -48 to 584, so no sprite lies wholly outside.
        std::int32_t x = -48 + std::int32_t(step() % (canvasWidth - spriteSize + 97));
        std::int32_t y = -48 + std::int32_t(step() % (canvasHeight - spriteSize + 97));
        out[std::size_t(i)] = {x, y, (i & 1) ? 0 : 1};
    }
    return out;
}

// A sprite's rectangle clipped to the canvas: destination origin, source origin and size.
struct Clipped {
    std::int32_t x, y, sourceX, sourceY, width, height;
};

// Worked example: p.x = -48 gives left 0, right 16, sourceX 48 and width 16; p.x = 784 gives left
// 784, right 800, sourceX 0 and width 16. Width and height clamp to 0 when the rectangle misses
// the canvas.
Clipped clip(const Placement& p) {
    std::int32_t left = std::max(p.x, 0), top = std::max(p.y, 0);
    std::int32_t right = std::min(p.x + spriteSize, canvasWidth);
    std::int32_t bottom = std::min(p.y + spriteSize, canvasHeight);
    return {left, top, left - p.x, top - p.y, std::max(0, right - left), std::max(0, bottom - top)};
}

// Counts only on-canvas pixels, the numerator of every Mpix/s figure, so each case is credited
// with the same pixel count however it clips.
std::int64_t blendedPixels(const std::vector<Placement>& ps) {
    std::int64_t sum = 0;
    for (const Placement& p : ps) {
        Clipped c = clip(p);
        sum += std::int64_t(c.width) * c.height;
    }
    return sum;
}

// A frame buffer for the peers, 64-byte aligned like a well-made canvas.
struct Frame {
    // The destructor frees this buffer, and copying is deleted because two copies would free the
    // same block. SDL and pixman wrap this same pointer, so all peers draw into one buffer.
    std::uint32_t* pixels;
    Frame()
        : pixels(static_cast<std::uint32_t*>(
              std::aligned_alloc(64, std::size_t(canvasWidth) * canvasHeight * 4))) {}
    ~Frame() { std::free(pixels); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    // Restores the same white the canvas starts from before each peer draws.
    void clear() const { std::fill_n(pixels, std::size_t(canvasWidth) * canvasHeight, white); }
    // Returns a snapshot, so the picture survives the next case reusing the frame.
    std::vector<std::uint32_t> copy() const {
        return {pixels, pixels + std::size_t(canvasWidth) * canvasHeight};
    }
};

// One benchmarked path. clear resets its target before a sample, draw blends a whole placement
// list, and picture snapshots the result as 800-pixel rows. Timing and comparison reach a path
// only through these three.
struct Case {
    std::string name;
    std::string group;  // "vellica", "peer" or "reference"
    std::function<void()> clear;
    std::function<void(const std::vector<Placement>&)> draw;
    std::function<std::vector<std::uint32_t>()> picture;
};

// How far a picture is from the reference: share of differing pixels, largest difference per
// channel (blue, green, red, alpha).
struct Disagreement {
    // Fraction, from 0 to 1, of pixels whose 32-bit values differ.
    double share = 0;
    // Indexed by byte from the low end of each pixel, as compare reads them.
    int maxDiff[4] = {0, 0, 0, 0};
};

// Both pictures must have the same length. Equal pixels are skipped early, so maxDiff covers only
// differing pixels and stays 0 for identical pictures.
Disagreement compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    Disagreement d;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        ++differing;
        for (int c = 0; c < 4; ++c) {
            // Byte c of each pixel, shifted down by 8c bits.
            int x = int((a[i] >> (8 * c)) & 0xFF), y = int((b[i] >> (8 * c)) & 0xFF);
            d.maxDiff[c] = std::max(d.maxDiff[c], std::abs(x - y));
        }
    }
    d.share = double(differing) / double(a.size());
    return d;
}

// Holds one median per case and count. mpixPerSecond is blended pixels over seconds per frame:
// 2,000,000 pixels in 4 ms gives 500.
struct Result {
    std::int32_t sprites;
    double secondsPerFrame, mpixPerSecond;
};

// Premultiplied copy of a straight-alpha image, rounded to nearest as pixman expects.
std::vector<std::uint32_t> premultiplied(const Color* pixels, std::size_t count) {
    // Alpha is kept as is; each colour channel is multiplied by alpha and divided by 255 with
    // rounding.
    std::vector<std::uint32_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t p = pixels[i], a = p >> 24, result = a << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            // Adding t >> 8 and shifting again divides by 255 with rounding. Channel 255 at alpha
            // 128 gives t = 32768, then 32768 + 128 = 32896, and >> 8 gives 128. At alpha 255, t =
            // 65153 and (65153 + 254) >> 8 = 255.
            std::uint32_t t = ((p >> shift) & 0xFF) * a + 128;
            result |= ((t + (t >> 8)) >> 8) << shift;
        }
        out[i] = result;
    }
    return out;
}

struct Options {
    // Measured rounds; one extra warm-up round is always run and discarded.
    int reps = 7;
    // Ascending. The last count is the one used for the disagreement frame and the phase
    // breakdown.
    std::vector<std::int32_t> counts{100, 1000, 10000};
    std::string only;
    std::string chart = "peers.png";
};

// Options are read left to right, and a later one overrides an earlier one. Any error prints to
// stderr and exits with status 2; --help exits with 0.
Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Takes the next argument as this option's value whatever it looks like, so "--only
        // --reps" searches for "--reps". Advancing i keeps the loop from reading that value again
        // as an option.
        auto need = [&] {
            if (value == nullptr) {
                std::fprintf(stderr, "peers: %s needs a value\n%s", flag.c_str(), usage);
                std::exit(2);
            }
            ++i;
            return std::string(value);
        };
        auto number = [&](int low, int high) {
            std::string v = need();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            // Rejects an empty value, trailing characters such as "7x" (end not at the
            // terminator), and anything outside low..high.
            if (v.empty() || *end != 0 || n < low || n > high) {
                std::fprintf(stderr, "peers: %s: not a number from %d to %d: %s\n", flag.c_str(),
                             low, high, v.c_str());
                std::exit(2);
            }
            return int(n);
        };
        if (flag == "--help") {
            std::fputs(usage, stdout);
            std::exit(0);
        } else if (flag == "--reps") {
            o.reps = number(1, 1000);
        } else if (flag == "--sprites") {
            // Replaces the three default counts with the single one given.
            o.counts = {number(1, 100000)};
        } else if (flag == "--only") {
            o.only = need();
        } else if (flag == "--chart") {
            o.chart = need();
        } else {
            std::fprintf(stderr, "peers: unknown option %s\n%s", flag.c_str(), usage);
            std::exit(2);
        }
    }
    return o;
}

// Throughput per case and sprite count as grouped bars, through cairo.
void writeChart(const std::string& path, const std::vector<Case>& cases,
                const std::vector<std::int32_t>& counts,
                const std::vector<std::vector<Result>>& results) {
    // Image size and margins in pixels; the plot area is what the margins leave, 880 x 380.
    const int width = 1060, height = 580, left = 80, right = 100, top = 70, bottom = 130;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    double peak = 0;
    for (const auto& row : results)
        for (const Result& r : row) peak = std::max(peak, r.mpixPerSecond);
    // The gridline spacing follows the peak. A peak of 2500 gives step 500 and an axis of 2500;
    // 4200 gives step 1000 and an axis of 5000. With no result above 0 the axis is 100, so the
    // divisions below never divide by zero.
    double step = peak > 4000 ? 1000 : peak > 1000 ? 500 : 100;
    double axisMax = std::max(step, std::ceil(peak / step) * step);
    const double plotW = width - left - right, plotH = height - top - bottom;
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    cairo_set_line_width(cr, 1);
    // The half unit of slack keeps the top gridline despite the error from repeated floating
    // additions.
    for (double v = 0; v <= axisMax + 0.5; v += step) {
        double y = top + plotH - plotH * v / axisMax;
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        cairo_move_to(cr, left, y);
        cairo_line_to(cr, width - right, y);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        std::string label = std::to_string(int(v));
        cairo_text_extents_t e;
        cairo_text_extents(cr, label.c_str(), &e);
        cairo_move_to(cr, left - 8 - e.width, y + 4);
        cairo_show_text(cr, label.c_str());
    }
    const double palette[][3] = {{0.62, 0.79, 0.88}, {0.26, 0.57, 0.78}, {0.03, 0.27, 0.58}};
    // One group per case, in cases order. results is indexed [count][case], so its rows must
    // follow the same case order.
    double groupW = plotW / double(cases.size());
    double barW = groupW * 0.8 / double(counts.size());
    for (std::size_t c = 0; c < cases.size(); ++c) {
        // A tenth of a group is left as margin on each side; the bars share the middle 80%.
        double x0 = left + groupW * double(c) + groupW * 0.1;
        for (std::size_t n = 0; n < counts.size(); ++n) {
            double v = results[n][c].mpixPerSecond;
            double h = plotH * v / axisMax;
            // Aligns the palette with its end. Three counts take shades 0, 1 and 2; a single count
            // from --sprites takes (0 + 3 - 1) % 3 = 2, the darkest. This relies on at most three
            // counts, which parse ensures.
            const double* rgb = palette[(n + 3 - counts.size()) % 3];
            cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
            cairo_rectangle(cr, x0 + barW * double(n), top + plotH - h, barW - 1, h);
            cairo_fill(cr);
        }
        // Saved and restored so that the rotation and colour of the slanted case label do not
        // carry into the next group's bars.
        cairo_save(cr);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_move_to(cr, x0 + groupW * 0.4, top + plotH + 12);
        cairo_rotate(cr, 0.6);
        cairo_show_text(cr, cases[c].name.c_str());
        cairo_restore(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_font_size(cr, 16);
    cairo_move_to(cr, left, 28);
    cairo_show_text(cr,
                    "Alpha-blended 64 x 64 sprites on an 800 x 600 canvas: million pixels per "
                    "second");
    cairo_set_font_size(cr, 12);
    cairo_move_to(cr, left, 46);
    cairo_show_text(cr, "thread CPU time, median of interleaved rounds; one bar per sprite count");
    // The legend is right-aligned, 70 pixels per entry.
    double lx = width - right - 70.0 * double(counts.size());
    for (std::size_t n = 0; n < counts.size(); ++n) {
        const double* rgb = palette[(n + 3 - counts.size()) % 3];
        cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
        cairo_rectangle(cr, lx, 53, 12, 12);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, lx + 16, 63);
        std::string label = std::to_string(counts[n]);
        cairo_show_text(cr, label.c_str());
        lx += 70;
    }
    // The context is released before writing, while the surface stays alive until the PNG is
    // written. A failed write exits with status 1.
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "peers: cannot write %s: %s\n", path.c_str(),
                     cairo_status_to_string(status));
        std::exit(1);
    }
    std::printf("chart written to %s\n", path.c_str());
}

// The phases of one Tessaloria frame at `count` sprites: clear, moves, blits, text, present
// (the program interleaves moving and drawing each sprite; here each phase is a loop of its own so
// that it can be timed).
void phaseBreakdown(std::int32_t count, int frames, BaseSPR* sprites[2], BitmapFont& font) {
    // Starting position and velocity of one sprite. Velocities are 1 or -2 horizontally and 2 or
    // -1 vertically.
    struct Mover {
        std::int32_t x, y, dx, dy;
    };
    std::vector<Mover> movers(static_cast<std::size_t>(count));
    // This seed is separate from the one in placements, so these positions do not follow the
    // comparison placements.
    std::uint32_t state = 7u;
    auto step = [&] {
        state = state * 1664525u + 1013904223u;
        return std::int32_t(state >> 8);
    };
    for (Mover& m : movers) {
        // step returns a nonnegative value of at most 2^24 - 1, so for a positive limit the
        // modulus keeps each start within [0, limit).
        m = {step() % (canvas.clipMaxX - 64), step() % (canvas.clipMaxY - 64),
             (step() & 1) ? 1 : -2, (step() & 1) ? 2 : -1};
    }
    const std::string prefix = "Cursors Keys: Sprites Count [100, 1000, 10000] ||| Fps: ";
    std::string status;
    const char* names[] = {"clear", "moves", "blits", "text", "present"};
    // One sample list per phase plus whole-frame times; t[p+1] - t[p] is phase p.
    std::vector<double> phases[5], totals;
    for (int f = 0; f < frames; ++f) {
        double t[6];
        t[0] = threadSeconds();
        frameBegin();
        t[1] = threadSeconds();
        const auto limitX = static_cast<std::uint32_t>(canvas.clipMaxX - 64);
        const auto limitY = static_cast<std::uint32_t>(canvas.clipMaxY - 64);
        for (Mover& m : movers) {
            // Casting to unsigned turns a negative coordinate into a huge value, so one compare
            // catches both going past the limit and going below 0. Either way the velocity is
            // reversed and the sprite moves back over the next frames.
            if (static_cast<std::uint32_t>(m.x) > limitX) m.dx = -m.dx;
            if (static_cast<std::uint32_t>(m.y) > limitY) m.dy = -m.dy;
            m.x += m.dx;
            m.y += m.dy;
        }
        t[2] = threadSeconds();
        for (std::size_t i = 0; i < movers.size(); ++i) {
            // Alternates the two sprites by index, as placements does.
            BaseSPR& sprite = *sprites[i & 1];
            sprite.SetPosition(movers[i].x, movers[i].y, 1);
            sprite.Draw(-1);
        }
        t[3] = threadSeconds();
        // The modulus keeps the number to at most four digits. The text arrives through numberText
        // and is appended to the fixed prefix.
        numberToText(f % 10000, 4);
        status = prefix + numberText;
        // The rectangle 468..799 by 292..306, both inclusive, is 332 x 15 pixels.
        fillRect(468, 292, 799, 306, 0xFF646464u, BlendAdd);
        font.Print(8, 0, 148, status.c_str());
        font.Render();
        t[4] = threadSeconds();
        framePresent();
        t[5] = threadSeconds();
        for (int p = 0; p < 5; ++p) phases[p].push_back(t[p + 1] - t[p]);
        totals.push_back(t[5] - t[0]);
    }
    // The frame count is odd, so each median is a real sample. The "outside the blits" figure
    // works like this: a total of 2.0 ms with 1.6 ms of blits gives 25%.
    double blits = median(phases[2]), total = median(totals);
    std::printf("\nOne benchmark frame at %d sprites (%s kernels, medians of %d frames):\n", count,
                kernels().isa, frames);
    std::printf("| phase | ms | share of frame |\n|---|---|---|\n");
    for (int p = 0; p < 5; ++p) {
        double m = median(phases[p]);
        std::printf("| %s | %.3f | %.1f%% |\n", names[p], m * 1e3, 100 * m / total);
        std::printf("peers-phase: sprites=%d phase=%s ms=%.4f\n", count, names[p], m * 1e3);
    }
    std::printf("| frame | %.3f | outside the blits: %.1f%% of the blits' time |\n", total * 1e3,
                100 * (total - blits) / blits);
    std::printf("peers-phase: sprites=%d phase=frame ms=%.4f outside_blits_pct=%.2f\n", count,
                total * 1e3, 100 * (total - blits) / blits);
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);

    // Set before canvasBegin so the canvas starts from the same white as the peers' frame.
    canvas.clearColor = white;
    canvasSetSize(canvasWidth, canvasHeight);
    // canvasBegin reports success as 1.
    if (canvasBegin() != 1) {
        std::fprintf(stderr, "peers: no canvas\n");
        return 1;
    }
    BaseSPR spriteA(u"SPRITE01", nullptr, -1, -1), spriteB(u"SPRITE02", nullptr, -1, -1);
    BaseSPR* sprites[2] = {&spriteA, &spriteB};
    for (BaseSPR* s : sprites) {
        // The loaded sprites are checked because every case indexes them with a 64-pixel row
        // length.
        if (s->pixels == nullptr || s->width != spriteSize || s->height != spriteSize) {
            std::fprintf(stderr, "peers: the benchmark's sprites did not load as 64 x 64\n");
            return 1;
        }
    }
    // Remembered so that the reference picture and the phase breakdown use the set active at
    // start, after the cases have switched sets.
    const KernelSet& startSet = kernels();

    std::vector<Case> cases;
    // Copies canvas.rows row by row into a contiguous 800-wide buffer, matching the layout of
    // Frame::copy so compare can take either.
    auto canvasPicture = [] {
        std::vector<std::uint32_t> out(std::size_t(canvasWidth) * canvasHeight);
        for (std::int32_t y = 0; y < canvasHeight; ++y)
            std::memcpy(&out[std::size_t(y) * canvasWidth], canvas.rows[y], canvasWidth * 4);
        return out;
    };
    KernelSetList sets = availableKernelSets();
    // Walks the available sets from last to first, so the cases appear in reverse
    // availableKernelSets order in the tables and the chart.
    for (int i = sets.count - 1; i >= 0; --i) {
        const KernelSet* set = sets.sets[i];
        cases.push_back({std::string("vellica-") + set->isa, "vellica",
                         [set] {
                             useKernelSet(*set);
                             frameBegin();
                         },
                         [set, &sprites](const std::vector<Placement>& ps) {
                             useKernelSet(*set);
                             for (const Placement& p : ps) {
                                 BaseSPR& s = *sprites[p.image];
                                 s.SetPosition(p.x, p.y, 1);
                                 s.Draw(-1);
                             }
                         },
                         canvasPicture});
    }

    // The peers draw into a frame of their own.
    Frame frame;
    // Every peer reads and clears the same frame. Each case clears and draws back to back, so no
    // case sees another's picture.
    auto framePicture = [&frame] { return frame.copy(); };
    auto frameClear = [&frame] { frame.clear(); };

    cases.push_back({"plain-scalar-O2", "reference", frameClear,
                     [&](const std::vector<Placement>& ps) {
                         for (const Placement& p : ps) {
                             Clipped c = clip(p);
                             // Fully clipped sprites are skipped before any pointer is formed from
                             // their origin.
                             if (c.width == 0 || c.height == 0) continue;
                             // The source pointer starts at the first visible pixel. Its row
                             // stride stays spriteSize, while the destination's is canvasWidth.
                             const Color* src =
                                 sprites[p.image]->pixels + c.sourceY * spriteSize + c.sourceX;
                             bench::plainAlphaRows(frame.pixels + c.y * canvasWidth + c.x,
                                                   canvasWidth, src, spriteSize, c.width, c.height);
                         }
                     },
                     framePicture});

    // Wraps frame.pixels without copying, so SDL blits land directly in the shared frame.
    SDL_Surface* sdlFrame = SDL_CreateRGBSurfaceWithFormatFrom(
        frame.pixels, canvasWidth, canvasHeight, 32, canvasWidth * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* sdlSprites[2];
    for (int i = 0; i < 2; ++i) {
        sdlSprites[i] =
            SDL_CreateRGBSurfaceWithFormatFrom(sprites[i]->pixels, spriteSize, spriteSize, 32,
                                               spriteSize * 4, SDL_PIXELFORMAT_ARGB8888);
        // If either surface fails to wrap, the run ends with SDL's error message.
        if (sdlSprites[i] == nullptr || sdlFrame == nullptr) {
            std::fprintf(stderr, "peers: SDL surface: %s\n", SDL_GetError());
            return 1;
        }
        // SDL_BLENDMODE_BLEND blends with straight, non-premultiplied alpha, which is how the
        // sprites are stored.
        SDL_SetSurfaceBlendMode(sdlSprites[i], SDL_BLENDMODE_BLEND);
    }
    SDL_version sdlVersion;
    SDL_GetVersion(&sdlVersion);
    // The name carries the SDL version reported at run time.
    std::string sdlName = "SDL2-" + std::to_string(sdlVersion.major) + "." +
                          std::to_string(sdlVersion.minor) + "-blit";
    cases.push_back({sdlName, "peer", frameClear,
                     [&](const std::vector<Placement>& ps) {
                         for (const Placement& p : ps) {
                             // The rectangle is unclipped; SDL_BlitSurface clips against the
                             // destination itself, including negative origins.
                             SDL_Rect r{p.x, p.y, spriteSize, spriteSize};
                             SDL_BlitSurface(sdlSprites[p.image], nullptr, sdlFrame, &r);
                         }
                     },
                     framePicture});

    // pixman also wraps the frame's pixels in place. Its a8r8g8b8 format is premultiplied, hence
    // the converted sprite copies below.
    pixman_image_t* pixmanFrame = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, canvasWidth, canvasHeight, frame.pixels, canvasWidth * 4);
    // Backing stores for the pixman sprite images. They must live as long as those images, which
    // are released at the end of main.
    std::vector<std::uint32_t> premul[2];
    pixman_image_t* pixmanSprites[2];
    for (int i = 0; i < 2; ++i) {
        premul[i] = premultiplied(sprites[i]->pixels, std::size_t(spriteSize) * spriteSize);
        pixmanSprites[i] = pixman_image_create_bits(PIXMAN_a8r8g8b8, spriteSize, spriteSize,
                                                    premul[i].data(), spriteSize * 4);
    }
    std::string pixmanName = std::string("pixman-") + pixman_version_string() + "-over";
    cases.push_back({pixmanName, "peer", frameClear,
                     [&](const std::vector<Placement>& ps) {
                         for (const Placement& p : ps) {
                             // Composites the full 64 x 64 rectangle at a possibly negative
                             // destination; pixman clips to the destination image.
                             pixman_image_composite32(PIXMAN_OP_OVER, pixmanSprites[p.image],
                                                      nullptr, pixmanFrame, 0, 0, 0, 0, p.x, p.y,
                                                      spriteSize, spriteSize);
                         }
                     },
                     framePicture});

    // Copies rows instead of blending, writing every clipped pixel, as the upper mark. Its picture
    // differs from every blend.
    cases.push_back({"row-copy-ceiling", "reference", frameClear,
                     [&](const std::vector<Placement>& ps) {
                         for (const Placement& p : ps) {
                             Clipped c = clip(p);
                             const Color* src =
                                 sprites[p.image]->pixels + c.sourceY * spriteSize + c.sourceX;
                             std::uint32_t* dst = frame.pixels + c.y * canvasWidth + c.x;
                             for (std::int32_t row = 0; row < c.height; ++row) {
                                 std::memcpy(dst, src, std::size_t(c.width) * 4);
                                 dst += canvasWidth;
                                 src += spriteSize;
                             }
                         }
                     },
                     framePicture});

    // Filtering happens after all cases are built, so the SDL and pixman resources exist even when
    // their cases are dropped.
    if (!options.only.empty()) {
        std::erase_if(
            cases, [&](const Case& c) { return c.name.find(options.only) == std::string::npos; });
        if (cases.empty()) {
            std::fprintf(stderr, "peers: no case matches %s\n", options.only.c_str());
            return 2;
        }
    }

    // Disagreement with Vellica's arithmetic on one frame of the largest count.
    std::vector<Placement> largest = placements(options.counts.back());
    // The reference is drawn with the starting set on the canvas. The Vellica cases redraw that
    // same canvas later, so the picture is copied right away.
    useKernelSet(startSet);
    frameBegin();
    for (const Placement& p : largest) {
        sprites[p.image]->SetPosition(p.x, p.y, 1);
        sprites[p.image]->Draw(-1);
    }
    std::vector<std::uint32_t> reference = canvasPicture();
    std::vector<Disagreement> disagreement;
    // disagreement[c] lines up with cases[c]; each case is cleared, drawn on the same largest
    // placements and snapshotted.
    for (const Case& c : cases) {
        c.clear();
        c.draw(largest);
        disagreement.push_back(compare(reference, c.picture()));
    }

    // Interleaved rounds: every case once per round, the order rotated from round to round.
    std::vector<std::vector<Result>> results;
    for (std::int32_t count : options.counts) {
        std::vector<Placement> ps = placements(count);
        std::int64_t pixels = blendedPixels(ps);
        // Small counts draw several frames per sample, so that no sample is shorter than about
        // two thousand sprites' worth of drawing.
        int framesPerSample = std::max(1, 2000 / count);
        std::vector<std::vector<double>> samples(cases.size());
        // Round 0 is the warm-up.
        for (int round = 0; round < options.reps + 1; ++round) {
            for (std::size_t k = 0; k < cases.size(); ++k) {
                // Rotates the start: round r begins with case r modulo the case count, so no case
                // always runs first or always follows the same neighbour.
                std::size_t c = (k + std::size_t(round)) % cases.size();
                // Cleared once per sample, outside the timed region; the extra frames of a sample
                // blend over the earlier ones.
                cases[c].clear();
                double start = threadSeconds();
                // Frames per sample: 100 sprites give 2000/100 = 20 frames, 1000 give 2, and 10000
                // give 0, raised to 1.
                for (int f = 0; f < framesPerSample; ++f) cases[c].draw(ps);
                // Divided back to the time of one frame.
                double seconds = (threadSeconds() - start) / framesPerSample;
                if (round > 0) samples[c].push_back(seconds);  // round 0 warms caches up
            }
        }
        std::vector<Result> row;
        for (std::size_t c = 0; c < cases.size(); ++c) {
            double s = median(samples[c]);
            // Blended pixels over seconds per frame, in millions.
            row.push_back({count, s, double(pixels) / s / 1e6});
        }
        results.push_back(row);
        std::printf("%d sprites: %.2f M blended pixels per frame\n", count, double(pixels) / 1e6);
    }
    // Restores the starting set before the phase breakdown, which draws with kernels() and names
    // it.
    useKernelSet(startSet);

    // Matches case names by prefix. It returns 0 when that case was removed with --only, and
    // callers then print "-" or 0 instead of a ratio.
    auto find = [&](const std::string& prefix, const std::vector<Result>& row) {
        for (std::size_t c = 0; c < cases.size(); ++c)
            if (cases[c].name.rfind(prefix, 0) == 0) return row[c].mpixPerSecond;
        return 0.0;
    };
    for (std::size_t n = 0; n < options.counts.size(); ++n) {
        const std::vector<Result>& row = results[n];
        double sdl = find("SDL2", row), pixman = find("pixman", row),
               ceiling = find("row-copy", row);
        std::printf("\nAt %d sprites (thread CPU time, median of %d interleaved rounds):\n",
                    options.counts[n], options.reps);
        std::printf(
            "| path | Mpix/s | ms/frame | vs SDL2 | vs pixman | of the row-copy ceiling | "
            "pixels differing from Vellica | largest difference B,G,R,A |\n"
            "|---|---|---|---|---|---|---|---|\n");
        for (std::size_t c = 0; c < cases.size(); ++c) {
            const Result& r = row[c];
            const Disagreement& d = disagreement[c];
            // Keeps the first four characters of std::to_string's six-decimal form: 1.234567
            // becomes "1.23x" and 12.345678 becomes "12.3x".
            auto ratio = [&](double base) {
                return base > 0 ? std::to_string(r.mpixPerSecond / base).substr(0, 4) + "x"
                                : std::string("-");
            };
            std::printf("| %s | %.0f | %.3f | %s | %s | %.0f%% | %.2f%% | %d,%d,%d,%d |\n",
                        cases[c].name.c_str(), r.mpixPerSecond, r.secondsPerFrame * 1e3,
                        ratio(sdl).c_str(), ratio(pixman).c_str(),
                        ceiling > 0 ? 100 * r.mpixPerSecond / ceiling : 0.0, 100 * d.share,
                        d.maxDiff[0], d.maxDiff[1], d.maxDiff[2], d.maxDiff[3]);
        }
        // Repeats the table's figures as one key=value line per case for scripts; a ratio is 0
        // when its baseline is absent.
        for (std::size_t c = 0; c < cases.size(); ++c) {
            const Result& r = row[c];
            const Disagreement& d = disagreement[c];
            std::printf(
                "peers: case=%s group=%s sprites=%d mpix_per_s=%.1f ms_per_frame=%.4f "
                "vs_sdl2=%.3f vs_pixman=%.3f of_ceiling=%.3f differing_share=%.5f "
                "max_diff_bgra=%d,%d,%d,%d\n",
                cases[c].name.c_str(), cases[c].group.c_str(), r.sprites, r.mpixPerSecond,
                r.secondsPerFrame * 1e3, sdl > 0 ? r.mpixPerSecond / sdl : 0.0,
                pixman > 0 ? r.mpixPerSecond / pixman : 0.0,
                ceiling > 0 ? r.mpixPerSecond / ceiling : 0.0, d.share, d.maxDiff[0], d.maxDiff[1],
                d.maxDiff[2], d.maxDiff[3]);
        }
    }
    // Gives the count and the kernel set of the frame the differences were measured on.
    std::printf(
        "\nDifferences are measured on one frame of %d sprites against Vellica's %s kernels. The\n"
        "peers keep an opaque destination opaque (the usual over rule), while Vellica blends the\n"
        "alpha byte by the same formula as the colours. The row copy writes every pixel, while\n"
        "the blitters leave the canvas alone under fully transparent groups, so a blitter can\n"
        "pass the copy's throughput.\n",
        options.counts.back(), startSet.isa);

    // The chart and the phase breakdown run only in full runs, where every case has its bars.
    if (options.only.empty()) {
        writeChart(options.chart, cases, options.counts, results);
        BitmapFont font(u"FONT_EN", nullptr);
        // reps*2+1 is odd, so each phase median is an actual frame. The default of 7 gives 15
        // frames, and the minimum is 5.
        phaseBreakdown(options.counts.back(), std::max(5, options.reps * 2 + 1), sprites, font);
    }

    // The pixman images and SDL surfaces wrap the frame and sprite pixels, so they are released
    // before canvasEnd. The frame and the premultiplied buffers are destroyed when main returns.
    for (auto* image : pixmanSprites) pixman_image_unref(image);
    pixman_image_unref(pixmanFrame);
    for (auto* s : sdlSprites) SDL_FreeSurface(s);
    SDL_FreeSurface(sdlFrame);
    canvasEnd();
    return 0;
}
