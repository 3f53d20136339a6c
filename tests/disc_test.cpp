// The disc rasteriser and its routine families: the worked coverages, clipping against the
// unclipped disc and against a plain walk, each family's pixel arithmetic against the formulas,
// and hostile radii and coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "blend_formula.h"
#include "canvas/canvas.h"
#include "canvas_fixture.h"
#include "raster/disc_family.h"
#include "raster/disc_routines.h"

using namespace vellica;

namespace {

// A family that draws nothing but records: each write adds one to the count in bits 16..23;
// an edge write leaves its coverage in bits 0..7 and the flag 0x200, a run write the flag 0x100.
constexpr std::uint32_t fullFlag = 0x100, edgeFlag = 0x200;
std::uint32_t bump(std::uint32_t old) {
    return ((old >> 16) + 1) << 16;
}

struct RecordFamily {
    using EdgeValue = std::uint32_t;
    static EdgeValue edgeValue(Color, std::uint32_t coverage) { return coverage; }
    static void edge(std::uint32_t* pixel, const EdgeValue& k) {
        *pixel = bump(*pixel) | edgeFlag | (k & 0xFF);
    }
    static void run(std::uint32_t* first, Color, std::int32_t count) {
        for (std::int32_t j = 0; j < count; ++j) first[j] = bump(first[j]) | fullFlag;
    }
};

constexpr std::uint32_t full = 0x10000 | fullFlag;
constexpr std::uint32_t edgeAt(std::uint32_t k) {
    return 0x10000 | edgeFlag | k;
}
std::uint32_t writes(std::uint32_t recorded) {
    return recorded >> 16;
}

// drawDisc reinstalls routines only when the mode changes, so a table installed after
// selectDiscMode(mode) serves the next drawDisc(..., mode).
void install(const DiscRoutineTable& table, BlendMode mode = BlendCopy) {
    selectDiscMode(mode);
    discTarget = canvasTarget();
    DiscRoutines = table;
}
void installRecorder(BlendMode mode = BlendCopy) {
    install(DiscFamily<RecordFamily>::routines, mode);
}

// A table that logs each call's entry and integer arguments.
struct Call {
    char entry;  // p C K S (unclipped), c k s (clipped)
    std::vector<std::int32_t> args;
    bool operator==(const Call&) const = default;
};
std::vector<Call> calls;

void PrintTo(const Call& c, std::ostream* os) {
    *os << c.entry << "(";
    for (std::int32_t a : c.args) *os << a << " ";
    *os << ")";
}

const DiscRoutineTable callLog{
    [](std::int32_t x, std::int32_t y, Color, std::int32_t k) {
        calls.push_back({'p', {x, y, k}});
    },
    [](std::int32_t x, std::int32_t y, std::int32_t l, std::int32_t r, std::int32_t t,
       std::int32_t b, Color, std::int32_t k) {
        calls.push_back({'C', {x, y, l, r, t, b, k}});
    },
    [](std::int32_t l, std::int32_t r, std::int32_t t, std::int32_t b, Color, std::int32_t k) {
        calls.push_back({'K', {l, r, t, b, k}});
    },
    [](std::int32_t wl, std::int32_t wr, std::int32_t nl, std::int32_t nr, std::int32_t ft,
       std::int32_t fb, std::int32_t nt, std::int32_t nb, Color, std::int32_t k, std::int32_t nf) {
        calls.push_back({'S', {wl, wr, nl, nr, ft, fb, nt, nb, k, nf}});
    },
    [](std::int32_t x, std::int32_t y, std::int32_t l, std::int32_t r, std::int32_t t,
       std::int32_t b, Color, std::int32_t k, std::int32_t oc) {
        calls.push_back({'c', {x, y, l, r, t, b, k, oc}});
    },
    [](std::int32_t l, std::int32_t r, std::int32_t t, std::int32_t b, Color, std::int32_t k,
       std::int32_t oc) {
        calls.push_back({'k', {l, r, t, b, k, oc}});
    },
    [](std::int32_t wl, std::int32_t wr, std::int32_t nl, std::int32_t nr, std::int32_t ft,
       std::int32_t fb, std::int32_t nt, std::int32_t nb, Color, std::int32_t k, std::int32_t nf) {
        calls.push_back({'s', {wl, wr, nl, nr, ft, fb, nt, nb, k, nf}});
    },
};

// One channel of each family's partial-coverage result, written out from the formulas.
unsigned partialChannel(BlendMode mode, unsigned d, unsigned s, unsigned alpha, unsigned k,
                        unsigned neutral) {
    switch (mode) {
        case BlendAlpha: {
            unsigned w = alpha * k / 256;
            return (d * (256 - w) + s * w) / 256;
        }
        case BlendAdd:
            return std::min(d + s * k / 256, 255u);
        case BlendSubtract:
            return d >= s * k / 256 ? d - s * k / 256 : 0;
        case BlendMultiply:
            return d * ((neutral * (256 - k) + s * k) / 256) / 256;
        default:
            return (d * (256 - k) + s * k) / 256;
    }
}
std::uint32_t partialPixel(BlendMode mode, std::uint32_t d, std::uint32_t s, unsigned k) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        unsigned neutral = shift == 24 ? 0 : 255;  // the multiplier starts from 0x00FFFFFF
        out |= std::uint32_t(partialChannel(mode, (d >> shift) & 0xFF, (s >> shift) & 0xFF, s >> 24,
                                            k, neutral))
               << shift;
    }
    return out;
}
// Full coverage is the mode's own formula; discs know modes 1..5 and draw every other as copy.
std::uint32_t fullPixel(BlendMode mode, std::uint32_t d, std::uint32_t s) {
    return vellica::testing::formulaPixel(
        mode >= BlendAlpha && mode <= BlendMultiply ? mode : BlendCopy, d, s);
}

// The walk written out plainly: every step through the clipped entry, centre cross first.
void plainDisc(std::int32_t x, std::int32_t y, float r) {
    discTarget = canvasTarget();
    const std::int32_t w = canvas.clipWidth, h = canvas.clipHeight;
    auto in = [](std::int64_t v, std::int32_t size) { return v >= 0 && v < size; };
    const auto n = std::int32_t(r + 0.5f);
    const std::int32_t l = x - n, rt = x + n, t = y - n, b = y + n;
    if (rt < 0 || b < 0 || l >= w || t >= h) return;
    const std::int32_t outcode = (in(y, h) ? 0x20 : 0) | (in(x, w) ? 0x10 : 0) |
                                 (in(b, h) ? 8 : 0) | (in(t, h) ? 4 : 0) | (in(rt, w) ? 2 : 0) |
                                 (in(l, w) ? 1 : 0);
    const auto e = std::int32_t((r + 0.5f - float(n)) * 255.0f);
    DiscRoutines.drawCentreClipped(x, y, l, rt, t, b, 0, e, outcode);
    const float r2 = r * r;
    const double r2Precise = double(r) * double(r);
    std::int32_t prev = n;
    for (std::int32_t i = 1;; ++i) {
        std::int32_t o, k;
        if (r < discPreciseRadius) {
            const float s = std::sqrt(r2 - float(std::int64_t(i) * i)) + 0.5f;
            o = std::int32_t(s);
            k = std::int32_t((s - float(o)) * 255.0f);
        } else {
            const double s = std::sqrt(r2Precise - double(i) * double(i)) + 0.5;
            o = std::int32_t(s);
            k = std::int32_t((s - double(o)) * 255.0);
        }
        DiscRoutines.drawSpansClipped(x - o, x + o, x - i, x + i, y - o, y + o, y - i, y + i, 0, k,
                                      o != prev ? 1 : 0);
        prev = o;
        if (i + 1 >= o) break;
    }
}

// Every viewport pixel of a recorded disc that lies well inside its circle is written, and none
// well outside it.
void expectSolid(std::int32_t cx, std::int32_t cy, float r) {
    for (std::int32_t y = 0; y < canvas.clipHeight; ++y) {
        for (std::int32_t x = 0; x < canvas.clipWidth; ++x) {
            const double dx = double(x) - cx, dy = double(y) - cy;
            const double distance = std::sqrt(dx * dx + dy * dy);
            const std::uint32_t p = canvas.rows[y][x];
            if (distance < double(r) - 1.0) {
                ASSERT_NE(p, 0u) << "hole at " << x << "," << y;
            }
            if (distance > double(r) + 1.0) {
                ASSERT_EQ(p, 0u) << "outside at " << x << "," << y;
            }
        }
    }
}

class DiscTest : public vellica::testing::CanvasFixture {
  public:
    // Tests install their own tables; every test starts, and leaves the next one, with none
    // installed, so the next selectDiscMode installs a real family.
    void SetUp() override {
        CanvasFixture::SetUp();
        currentDiscMode = -1;
    }
    // A canvas the routines, called directly, draw into as drawDisc would have them.
    void begin(std::int32_t width, std::int32_t height, Color clear = 0xFF000000u) {
        CanvasFixture::begin(width, height, clear);
        discTarget = canvasTarget();
    }
    void TearDown() override {
        DiscRoutines = DiscFamily<CopyDiscFamily>::routines;
        currentDiscMode = -1;
        CanvasFixture::TearDown();
    }
    // The viewport pixel (x, y).
    static std::uint32_t& px(std::int32_t x, std::int32_t y) { return canvas.rows[y][x]; }
    // Every canvas pixel, row by row.
    static std::vector<std::uint32_t> snapshot() {
        std::vector<std::uint32_t> out;
        for (std::int32_t y = 0; y < canvas.height; ++y) {
            for (std::int32_t x = 0; x < canvas.width; ++x) out.push_back(at(x, y));
        }
        return out;
    }
    static void fillCanvas(std::uint32_t value) {
        for (std::int32_t y = 0; y < canvas.height; ++y) {
            for (std::int32_t x = 0; x < canvas.width; ++x) at(x, y) = value;
        }
    }
    // How many canvas pixels differ from `value`.
    static int changedFrom(std::uint32_t value) {
        int changed = 0;
        for (std::uint32_t p : snapshot()) changed += p != value;
        return changed;
    }
    static int maxWrites() {
        std::uint32_t most = 0;
        for (std::uint32_t p : snapshot()) most = std::max(most, writes(p));
        return int(most);
    }
};

// --- the worked values -------------------------------------------------------------------

struct WorkedStep {
    std::int32_t i, o, k, newFarRows;
};
struct WorkedDisc {
    float r;
    std::int32_t n, e, corners;  // corners -1: no corner call
    std::vector<WorkedStep> steps;
};

TEST_F(DiscTest, CentreCornersAndWalkFollowTheWorkedValues) {
    begin(800, 600);
    const std::vector<WorkedDisc> discs{
        {0.502f, 1, 0, -1, {}},
        {1.0f, 1, 127, 26, {}},
        {1.5f, 2, 0, -1, {{1, 1, 157, 1}}},
        {2.0f, 2, 127, -1, {{1, 2, 59, 0}}},
        {3.0f, 3, 127, -1, {{1, 3, 83, 0}, {2, 2, 187, 1}}},
        {10.0f,
         10,
         127,
         -1,
         {{1, 10, 114, 0},
          {2, 10, 75, 0},
          {3, 10, 10, 0},
          {4, 9, 169, 1},
          {5, 9, 40, 0},
          {6, 8, 127, 1},
          {7, 7, 163, 1}}},
    };
    const std::int32_t x = 100, y = 200;
    for (const WorkedDisc& d : discs) {
        SCOPED_TRACE(d.r);
        install(callLog);
        calls.clear();
        drawDisc(canvasTarget(), x, y, d.r, 0xFF123456u, BlendCopy);
        std::vector<Call> expected{{'C', {x, y, x - d.n, x + d.n, y - d.n, y + d.n, d.e}}};
        if (d.corners >= 0) expected.push_back({'K', {x - 1, x + 1, y - 1, y + 1, d.corners}});
        for (const WorkedStep& s : d.steps) {
            expected.push_back({'S',
                                {x - s.o, x + s.o, x - s.i, x + s.i, y - s.o, y + s.o, y - s.i,
                                 y + s.i, s.k, s.newFarRows}});
        }
        EXPECT_EQ(calls, expected);
    }

    // r = 5.35 stops after step 3 (o = 4): the diagonal (x +- 4, y +- 4) stays undrawn.
    calls.clear();
    drawDisc(canvasTarget(), x, y, 5.35f, 0, BlendCopy);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls.back().args[2], x - 3);
    EXPECT_EQ(calls.back().args[0], x - 4);
}

TEST_F(DiscTest, SmallDiscCornerCoverage) {
    const struct {
        float q;
        std::int32_t coverage;
    } cases[] = {
        {1.0f * 1.0f, 26}, {1.2f * 1.2f, 69}, {1.49f * 1.49f, 163},
        {0.58f, 1},        {2.25f, 167},      {0.575f, 0},
        {0.251f, 0},       {0.0f, 0},         {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(smallDiscCornerCoverage(c.q), c.coverage) << c.q;
    // Never decreasing across the small discs.
    std::int32_t last = 0;
    for (float q = 0.25f; q <= 2.25f; q += 0.001f) {
        std::int32_t m = smallDiscCornerCoverage(q);
        EXPECT_GE(m, last) << q;
        last = m;
    }
}

TEST_F(DiscTest, ThreePixelDiscTouchesExactlyTheMappedPixels) {
    begin(64, 48, 0);
    installRecorder();
    drawDisc(canvasTarget(), 20, 30, 3.0f, 0xFFFFFFFFu, BlendCopy);
    const std::uint32_t F = full, _ = 0, a = edgeAt(83), b = edgeAt(127), c = edgeAt(187);
    const std::uint32_t map[7][7] = {
        {_, _, a, b, a, _, _}, {_, c, F, F, F, c, _}, {a, F, F, F, F, F, a}, {b, F, F, F, F, F, b},
        {a, F, F, F, F, F, a}, {_, c, F, F, F, c, _}, {_, _, a, b, a, _, _},
    };
    for (std::int32_t y = 0; y < 48; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) {
            bool inMap = std::abs(x - 20) <= 3 && std::abs(y - 30) <= 3;
            EXPECT_EQ(px(x, y), inMap ? map[y - 27][x - 17] : 0u) << x << "," << y;
        }
    }
}

TEST_F(DiscTest, RoundPointsAndSmallDiscs) {
    begin(64, 48, 0);
    const struct {
        float r;
        std::int32_t x, y;
        std::int32_t coverage;  // -1: nothing drawn
    } points[] = {
        {0.25f, 5, 5, 127},  {0.5f, 5, 5, 255},   {0.501f, 5, 5, 255},
        {0.0f, 5, 5, 0},     {0.25f, -1, 5, -1},  {0.5f, 5, 48, -1},
        {0.501f, 64, 0, -1}, {0.5f, 63, 47, 255}, {0.25f, INT32_MIN, 0, -1},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(p.r);
        fillCanvas(0);
        installRecorder();
        drawDisc(canvasTarget(), p.x, p.y, p.r, 0xFFFFFFFFu, BlendCopy);
        if (p.coverage < 0) {
            EXPECT_EQ(changedFrom(0), 0);
        } else {
            EXPECT_EQ(px(p.x, p.y), edgeAt(std::uint32_t(p.coverage)));
            EXPECT_EQ(changedFrom(0), 1);
        }
    }

    // r = 0.502: the centre solid, the side neighbours at 0, no diagonals.
    fillCanvas(0);
    drawDisc(canvasTarget(), 10, 10, 0.502f, 0, BlendCopy);
    EXPECT_EQ(px(10, 10), full);
    for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        EXPECT_EQ(px(10 + dx, 10 + dy), edgeAt(0));
    }
    EXPECT_EQ(changedFrom(0), 5);

    // r = 1.0: sides at 127, diagonals at 26.
    fillCanvas(0);
    drawDisc(canvasTarget(), 10, 10, 1.0f, 0, BlendCopy);
    for (std::int32_t dy = -1; dy <= 1; ++dy) {
        for (std::int32_t dx = -1; dx <= 1; ++dx) {
            std::uint32_t expected = dx == 0 && dy == 0   ? full
                                     : dx == 0 || dy == 0 ? edgeAt(127)
                                                          : edgeAt(26);
            EXPECT_EQ(px(10 + dx, 10 + dy), expected) << dx << "," << dy;
        }
    }
    EXPECT_EQ(changedFrom(0), 9);

    // A corner-sized disc at the canvas corner: only what lies inside.
    fillCanvas(0);
    drawDisc(canvasTarget(), 0, 0, 1.0f, 0, BlendCopy);
    EXPECT_EQ(px(0, 0), full);
    EXPECT_EQ(px(1, 0), edgeAt(127));
    EXPECT_EQ(px(0, 1), edgeAt(127));
    EXPECT_EQ(px(1, 1), edgeAt(26));
    EXPECT_EQ(changedFrom(0), 4);
}

// --- clipping ----------------------------------------------------------------------------

TEST_F(DiscTest, DiscAtTheLeftEdgeChangesOnlyWhatIsInside) {
    begin(800, 600, 0);
    installRecorder();
    drawDisc(canvasTarget(), -10, 50, 10.0f, 0xFFFFFFFFu, BlendCopy);
    const std::uint32_t column[] = {10, 75, 114, 127, 114, 75, 10};
    for (std::int32_t row = 47; row <= 53; ++row) {
        EXPECT_EQ(px(0, row), edgeAt(column[row - 47])) << row;
    }
    EXPECT_EQ(changedFrom(0), 7);

    fillCanvas(0);
    drawDisc(canvasTarget(), -11, 50, 10.0f, 0xFFFFFFFFu, BlendCopy);  // right = -1
    EXPECT_EQ(changedFrom(0), 0);

    // The same in real copy mode: white over black weighted k/256.
    fillCanvas(0);
    currentDiscMode = -1;
    drawDisc(canvasTarget(), -10, 50, 10.0f, 0xFFFFFFFFu, BlendCopy);
    for (std::int32_t row = 47; row <= 53; ++row) {
        EXPECT_EQ(px(0, row), (255 * column[row - 47] >> 8) * 0x01010101u) << row;
    }
    EXPECT_EQ(changedFrom(0), 7);
}

TEST_F(DiscTest, InsideDiscsTakeTheUnclippedEntries) {
    begin(800, 600, 0);
    canvasSetClip(100, 0, 799, 599, 0, 1);
    install(callLog);
    calls.clear();
    drawDisc(canvasTarget(), 100, 100, 10.0f, 0, BlendCopy);
    ASSERT_FALSE(calls.empty());
    for (const Call& c : calls) EXPECT_TRUE(c.entry == 'C' || c.entry == 'S') << c.entry;
    calls.clear();
    drawDisc(canvasTarget(), 5, 100, 10.0f, 0, BlendCopy);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].entry, 'c');
    for (const Call& c : calls) EXPECT_TRUE(c.entry == 'c' || c.entry == 's') << c.entry;

    // Clipped, it writes nothing left of the clip rectangle.
    installRecorder();
    drawDisc(canvasTarget(), 5, 100, 10.0f, 0, BlendCopy);
    for (std::int32_t y = 0; y < 600; ++y) {
        for (std::int32_t x = 0; x < 100; ++x) ASSERT_EQ(at(x, y), 0u) << x << "," << y;
    }
    EXPECT_EQ(at(100 + 15, 100), edgeAt(127));
    EXPECT_EQ(at(100 + 5, 90), edgeAt(127));
}

// Every disc drawn through a clip rectangle is the unclipped disc cut to that rectangle, pixel
// for pixel and write for write, and no pixel is written twice either way.
TEST_F(DiscTest, ClippedDiscsAreTheUnclippedDiscCutToTheClip) {
    constexpr std::int32_t size = 240;
    begin(size, size, 0);
    std::mt19937 rng(2024);
    std::vector<float> radii{0.6f,  0.75f, 1.0f,  1.2f,  1.49f, 1.5f,  1.75f, 2.0f,  2.5f,  3.0f,
                             4.49f, 4.5f,  5.35f, 7.07f, 10.0f, 33.3f, 99.5f, 110.f, 119.0f};
    std::uniform_real_distribution<float> anyRadius(0.502f, 119.4f);
    for (int extra = 0; extra < 30; ++extra) radii.push_back(anyRadius(rng));
    for (float r : radii) {
        SCOPED_TRACE(r);
        canvasSetClip(-1, 0, 0, 0, 0, 1);
        fillCanvas(0);
        installRecorder();
        const std::int32_t n = std::int32_t(r + 0.5f);
        const std::int32_t cx = n + std::int32_t(rng() % std::uint32_t(size - 2 * n));
        const std::int32_t cy = n + std::int32_t(rng() % std::uint32_t(size - 2 * n));
        drawDisc(canvasTarget(), cx, cy, r, 0, BlendCopy);
        const std::vector<std::uint32_t> whole = snapshot();
        ASSERT_EQ(maxWrites(), 1);
        expectSolid(cx, cy, r);

        for (int clip = 0; clip < 6; ++clip) {
            // Half of the clips tiny, so that large discs take the searching walk.
            std::uint32_t span = clip % 2 == 0 ? 8 : size;
            std::int32_t left = std::int32_t(rng() % size), top = std::int32_t(rng() % size);
            std::int32_t right =
                std::min<std::int32_t>(size - 1, left + std::int32_t(rng() % span));
            std::int32_t bottom =
                std::min<std::int32_t>(size - 1, top + std::int32_t(rng() % span));
            canvasSetClip(left, top, right, bottom, 0, 1);
            fillCanvas(0);
            drawDisc(canvasTarget(), cx - left, cy - top, r, 0, BlendCopy);
            const std::vector<std::uint32_t> cut = snapshot();
            for (std::int32_t y = 0; y < size; ++y) {
                for (std::int32_t x = 0; x < size; ++x) {
                    bool inside = x >= left && x <= right && y >= top && y <= bottom;
                    std::uint32_t expected = inside ? whole[std::size_t(y * size + x)] : 0;
                    ASSERT_EQ(cut[std::size_t(y * size + x)], expected)
                        << "pixel " << x << "," << y << " clip " << left << "," << top << ","
                        << right << "," << bottom << " centre " << cx << "," << cy;
                }
            }
        }
    }
}

// Large discs through small clip rectangles: drawDisc, which searches for the steps that reach
// the clip, against the plain walk over every step.
TEST_F(DiscTest, LargeClippedDiscsMatchThePlainWalk) {
    begin(64, 48, 0);
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float radii[] = {100.0f,   300.7f,   1000.0f,  4096.5f,   20000.0f,
                           46341.0f, 65536.0f, 70000.3f, 150000.0f, 1e6f};
    for (float r : radii) {
        for (int trial = 0; trial < 12; ++trial) {
            // A centre that puts the boundary across the canvas, at any angle, or the whole
            // canvas inside.
            const float angle = unit(rng) * 6.2831853f;
            const float reach = trial % 4 == 3 ? r * 0.5f : r + (unit(rng) - 0.5f) * 40.0f;
            const auto cx = std::int32_t(32.0f - reach * std::cos(angle));
            const auto cy = std::int32_t(24.0f - reach * std::sin(angle));
            SCOPED_TRACE(std::to_string(r) + " at " + std::to_string(cx) + "," +
                         std::to_string(cy));
            installRecorder();
            fillCanvas(0);
            drawDisc(canvasTarget(), cx, cy, r, 0, BlendCopy);
            const std::vector<std::uint32_t> drawn = snapshot();
            ASSERT_EQ(maxWrites(), 1);
            expectSolid(cx, cy, r);
            fillCanvas(0);
            plainDisc(cx, cy, r);
            ASSERT_EQ(drawn, snapshot());
        }
    }
}

// --- hostile input -----------------------------------------------------------------------

TEST_F(DiscTest, BadRadiiDrawNothingButStillSelectTheMode) {
    begin(64, 48, 0x11223344u);
    const float bad[] = {-0.1f,
                         -1.0f,
                         -1e30f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    BlendMode mode = BlendAlpha;
    for (float r : bad) {
        SCOPED_TRACE(r);
        selectDiscMode(BlendCopy);
        drawDisc(canvasTarget(), 10, 10, r, 0xFFFFFFFFu, mode);
        EXPECT_EQ(currentDiscMode, mode);
        EXPECT_EQ(changedFrom(0x11223344u), 0);
        mode = mode % 5 + 1;
    }
}

TEST_F(DiscTest, HugeRadiiCoverTheClipWithoutOverflow) {
    begin(64, 48, 0);
    selectDiscMode(BlendCopy);
    const float radii[] = {
        3e4f, 5e4f, 1e6f, 5.4e8f, 1e9f, 1e20f, std::numeric_limits<float>::max()};
    for (float r : radii) {
        SCOPED_TRACE(r);
        fillCanvas(0);
        drawDisc(canvasTarget(), 10, 20, r, 0xFF00FF00u, BlendCopy);
        EXPECT_EQ(changedFrom(0xFF00FF00u), 0);
    }
    // Radii beyond 2^29 draw as 2^29: a centre 2^29 + 1 away leaves the canvas untouched.
    // One 2^29 away it reaches column 0 only.
    installRecorder();
    fillCanvas(0);
    drawDisc(canvasTarget(), -(1 << 29) - 1, 20, 1e9f, 0xFF00FF00u, BlendCopy);
    EXPECT_EQ(changedFrom(0), 0);
    drawDisc(canvasTarget(), -(1 << 29), 20, 1e9f, 0xFF00FF00u, BlendCopy);
    EXPECT_NE(px(0, 20), 0u);
    EXPECT_EQ(maxWrites(), 1);
    for (std::int32_t y = 0; y < 48; ++y) {
        for (std::int32_t x = 1; x < 64; ++x) ASSERT_EQ(px(x, y), 0u) << x << "," << y;
    }

    // The flat top of a disc far larger than the canvas: its pole row 24 holds boundary pixels,
    // every row below it is filled, each pixel once.
    fillCanvas(0);
    drawDisc(canvasTarget(), 32, 24 + 300000000, 300000000.0f, 0, BlendCopy);
    for (std::int32_t y = 0; y < 48; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) {
            std::uint32_t p = px(x, y);
            if (y == 24) p &= ~0xFFu;  // the boundary pixels' coverages
            const std::uint32_t expected = y < 24 ? 0u : y == 24 ? edgeAt(0) : full;
            ASSERT_EQ(p, expected) << x << "," << y;
        }
    }
}

TEST_F(DiscTest, RandomDiscsNeverWriteOutsideTheClip) {
    begin(96, 80, 0);
    constexpr std::uint32_t background = 0x5A5A5A5Au;
    std::mt19937 rng(9);
    const float radii[] = {0.0f,
                           0.3f,
                           0.5f,
                           0.501f,
                           0.6f,
                           1.0f,
                           1.49f,
                           1.5f,
                           2.0f,
                           10.0f,
                           47.5f,
                           1000.f,
                           3000.f,
                           46341.f,
                           1e5f,
                           1e7f,
                           1e9f,
                           1e30f,
                           -1.0f,
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()};
    const struct {
        std::int32_t left, top, right, bottom;
    } clips[] = {
        {-1, 0, 0, 0}, {10, 10, 10, 10}, {20, 15, 60, 50}, {500, 500, 600, 600}, {0, 79, 95, 79},
    };
    auto coordinate = [&](std::int32_t clipSize) -> std::int32_t {
        const std::int32_t size = std::max(clipSize, 1);
        switch (rng() % 4) {
            case 0:
                return std::int32_t(rng());  // anywhere in 32 bits
            case 1:
                return std::int32_t(rng() % std::uint32_t(4 * size)) - 2 * size;
            case 2:
                return std::int32_t(rng() % 6000) - 3000;
            default:
                return (rng() % 2) != 0 ? INT32_MAX - std::int32_t(rng() % 4) : INT32_MIN;
        }
    };
    for (const auto& c : clips) {
        canvasSetClip(c.left, c.top, c.right, c.bottom, 0, 1);
        fillCanvas(background);
        for (int call = 0; call < 1500; ++call) {
            const float r = radii[rng() % std::size(radii)];
            const std::int32_t x = coordinate(canvas.clipWidth), y = coordinate(canvas.clipHeight);
            const auto mode = BlendMode(rng() % 8);
            drawDisc(canvasTarget(), x, y, r, std::uint32_t(rng()), mode);
        }
        // Everything outside the clip rectangle keeps the background.
        for (std::int32_t y = 0; y < canvas.height; ++y) {
            for (std::int32_t x = 0; x < canvas.width; ++x) {
                bool inside = canvas.clipWidth > 0 && x >= canvas.clipLeft &&
                              x <= canvas.clipRight && y >= canvas.clipTop &&
                              y <= canvas.clipBottom;
                if (!inside) {
                    ASSERT_EQ(at(x, y), background) << x << "," << y;
                }
            }
        }
    }
}

// --- the routine table and the families --------------------------------------------------

bool sameTable(const DiscRoutineTable& a, const DiscRoutineTable& b) {
    return a.plotCoverage == b.plotCoverage && a.drawCentre == b.drawCentre &&
           a.drawCorners == b.drawCorners && a.drawSpans == b.drawSpans &&
           a.drawCentreClipped == b.drawCentreClipped &&
           a.drawCornersClipped == b.drawCornersClipped && a.drawSpansClipped == b.drawSpansClipped;
}

TEST_F(DiscTest, SelectDiscModeInstallsAFamilyOncePerModeChange) {
    const DiscRoutineTable families[] = {
        DiscFamily<CopyDiscFamily>::routines,     DiscFamily<AlphaDiscFamily>::routines,
        DiscFamily<AddDiscFamily>::routines,      DiscFamily<SubtractDiscFamily>::routines,
        DiscFamily<MultiplyDiscFamily>::routines,
    };
    const struct {
        BlendMode mode;
        int family;
    } cases[] = {{1, 0}, {2, 1}, {3, 2},  {4, 3}, {5, 4},        {7, 0},
                 {6, 0}, {0, 0}, {-1, 0}, {9, 0}, {INT32_MAX, 0}};
    for (const auto& c : cases) {
        install(callLog, c.mode == 2 ? 3 : 2);
        selectDiscMode(c.mode);
        EXPECT_EQ(currentDiscMode, c.mode);
        EXPECT_TRUE(sameTable(DiscRoutines, families[c.family])) << c.mode;
    }
    // The same value again changes nothing, even a table changed behind its back.
    selectDiscMode(BlendAdd);
    DiscRoutines = callLog;
    selectDiscMode(BlendAdd);
    EXPECT_TRUE(sameTable(DiscRoutines, callLog));
    // 7 after 6: a different value, so the copy family is installed again.
    selectDiscMode(6);
    DiscRoutines = callLog;
    selectDiscMode(7);
    EXPECT_TRUE(sameTable(DiscRoutines, families[0]));
}

// Every family's edge operation against its formula, over every channel pair and random input.
TEST_F(DiscTest, EdgeArithmeticMatchesTheFormulas) {
    begin(8, 1, 0);
    std::mt19937 rng(5);
    for (BlendMode mode = 1; mode <= 5; ++mode) {
        selectDiscMode(mode);
        auto check = [&](std::uint32_t d, std::uint32_t s, std::uint32_t k) {
            px(3, 0) = d;
            DiscRoutines.plotCoverage(3, 0, s, std::int32_t(k));
            ASSERT_EQ(px(3, 0), partialPixel(mode, d, s, k))
                << "mode " << mode << std::hex << " d " << d << " s " << s << std::dec << " k "
                << k;
        };
        for (std::uint32_t k : {0u, 1u, 127u, 128u, 254u, 255u}) {
            for (std::uint32_t d = 0; d < 256; ++d) {
                for (std::uint32_t s = 0; s < 256; ++s) {
                    check(d | s << 8 | (255 - d) << 16 | (255 - s) << 24,
                          s | d << 8 | (255 - s) << 16 | (255 - d) << 24, k);
                }
            }
        }
        for (int sample = 0; sample < 100000; ++sample) {
            check(std::uint32_t(rng()), std::uint32_t(rng()), std::uint32_t(rng() % 256));
        }
    }
}

TEST_F(DiscTest, EdgeCasesOfThePixelArithmetic) {
    begin(8, 1, 0);
    const struct {
        BlendMode mode;
        std::uint32_t d, s;
        std::int32_t k;
        std::uint32_t result;
    } cases[] = {
        {BlendCopy, 0x12345678u, 0xFFFFFFFFu, 0, 0x12345678u},
        {BlendCopy, 0x00000000u, 0xFFFFFFFFu, 255, 0xFEFEFEFEu},
        {BlendAlpha, 0x12345678u, 0x00FFFFFFu, 255, 0x12345678u},
        {BlendAlpha, 0x00000000u, 0xFFFFFFFFu, 255, 0xFDFDFDFDu},  // w = 254
        {BlendAdd, 0x12345678u, 0xFFFFFFFFu, 0, 0x12345678u},
        {BlendAdd, 0x90909090u, 0x80808080u, 255, 0xFFFFFFFFu},
        {BlendSubtract, 0x80808080u, 0x90909090u, 255, 0x00000000u},
        {BlendMultiply, 0xFF204060u, 0x12345678u, 0, 0x001F3F5Fu},
        {BlendMultiply, 0xFFFFFFFFu, 0xFFFFFFFFu, 255, 0xFDFEFEFEu},  // m = 0xFEFFFFFF
        {BlendThreeQuarters, 0x00000000u, 0xFFFFFFFFu, 255, 0xFEFEFEFEu},
    };
    for (const auto& c : cases) {
        selectDiscMode(c.mode);
        px(0, 0) = c.d;
        DiscRoutines.plotCoverage(0, 0, c.s, c.k);
        EXPECT_EQ(px(0, 0), c.result) << "mode " << c.mode << " k " << c.k;
    }
}

// Whole discs in every mode: each pixel the full or partial result that the recorded disc says.
TEST_F(DiscTest, DiscsInEveryModeBlendEachPixelByItsCoverage) {
    constexpr std::int32_t size = 80;
    begin(size, size, 0);
    std::mt19937 rng(31);
    const float radii[] = {0.3f, 1.0f, 1.2f, 2.0f, 3.0f, 5.35f, 12.7f, 30.0f, 60.0f};
    for (BlendMode mode : {1, 2, 3, 4, 5, 7, -2}) {
        for (float r : radii) {
            SCOPED_TRACE(std::to_string(mode) + " r " + std::to_string(r));
            const std::int32_t cx = std::int32_t(rng() % 100) - 10;
            const std::int32_t cy = std::int32_t(rng() % 100) - 10;
            const Color colour = std::uint32_t(rng());
            fillCanvas(0);
            installRecorder(mode);
            drawDisc(canvasTarget(), cx, cy, r, colour, mode);
            const std::vector<std::uint32_t> recorded = snapshot();

            std::vector<std::uint32_t> background;
            for (std::int32_t p = 0; p < size * size; ++p)
                background.push_back(std::uint32_t(rng()));
            for (std::int32_t y = 0; y < size; ++y) {
                for (std::int32_t x = 0; x < size; ++x)
                    at(x, y) = background[std::size_t(y * size + x)];
            }
            selectDiscMode(0);  // a different value, so the next call installs the real family
            drawDisc(canvasTarget(), cx, cy, r, colour, mode);
            const BlendMode family = mode >= 2 && mode <= 5 ? mode : BlendCopy;
            for (std::int32_t y = 0; y < size; ++y) {
                for (std::int32_t x = 0; x < size; ++x) {
                    const std::size_t p = std::size_t(y * size + x);
                    const std::uint32_t rec = recorded[p], d = background[p];
                    const std::uint32_t expected =
                        rec == 0         ? d
                        : rec & fullFlag ? fullPixel(family, d, colour)
                                         : partialPixel(family, d, colour, rec & 0xFF);
                    ASSERT_EQ(at(x, y), expected) << x << "," << y;
                }
            }
        }
    }
}

// --- the span and centre routines on their own -------------------------------------------

TEST_F(DiscTest, CentreAndSpanRoutinesWriteWhatTheyPromise) {
    begin(800, 100, 0);
    const auto& rec = DiscFamily<RecordFamily>::routines;

    // right - left = 2: the one pixel between the ends is filled.
    rec.drawCentre(50, 50, 49, 51, 49, 51, 0, 9);
    EXPECT_EQ(px(50, 50), full);
    EXPECT_EQ(px(49, 50), edgeAt(9));
    EXPECT_EQ(px(51, 50), edgeAt(9));
    EXPECT_EQ(px(50, 49), edgeAt(9));
    EXPECT_EQ(px(50, 51), edgeAt(9));
    EXPECT_EQ(changedFrom(0), 5);

    // left = -5 outside: row y filled over columns 0..14, only the right end blended.
    fillCanvas(0);
    rec.drawCentreClipped(5, 50, -5, 15, 40, 60, 0, 9, 0x20 | 0x10 | 0x08 | 0x04 | 0x02);
    for (std::int32_t x = 0; x <= 14; ++x) EXPECT_EQ(px(x, 50), full) << x;
    EXPECT_EQ(px(15, 50), edgeAt(9));
    EXPECT_EQ(px(5, 40), edgeAt(9));
    EXPECT_EQ(px(5, 60), edgeAt(9));
    EXPECT_EQ(changedFrom(0), 18);

    // On the diagonal (o = i = 3): the four diagonal pixels once, rows y +- 3 once, no far pass.
    fillCanvas(0);
    rec.drawSpans(47, 53, 47, 53, 47, 53, 47, 53, 0, 9, 1);
    for (std::int32_t y : {47, 53}) {
        EXPECT_EQ(px(47, y), edgeAt(9));
        EXPECT_EQ(px(53, y), edgeAt(9));
        for (std::int32_t x = 48; x <= 52; ++x) EXPECT_EQ(px(x, y), full);
    }
    EXPECT_EQ(changedFrom(0), 14);

    // newFarRows = 0 (o = 5, i = 2): far boundary pixels blended, the far rows not filled.
    fillCanvas(0);
    rec.drawSpans(45, 55, 48, 52, 45, 55, 48, 52, 0, 9, 0);
    for (std::int32_t y : {45, 55}) {
        EXPECT_EQ(px(48, y), edgeAt(9));
        EXPECT_EQ(px(52, y), edgeAt(9));
    }
    EXPECT_EQ(changedFrom(0), 4 + 4 + 2 * 9);
    // ... and with newFarRows = 1 they are.
    fillCanvas(0);
    rec.drawSpans(45, 55, 48, 52, 45, 55, 48, 52, 0, 9, 1);
    for (std::int32_t x = 49; x <= 51; ++x) EXPECT_EQ(px(x, 45), full);
    EXPECT_EQ(changedFrom(0), 4 + 4 + 2 * 9 + 2 * 3);

    // Rows wholly right of the clip rectangle: nothing, not even beyond it in the canvas.
    canvasSetClip(0, 0, 399, 99, 0, 1);
    discTarget = canvasTarget();
    fillCanvas(0);
    rec.drawSpansClipped(400, 410, 403, 407, 40, 60, 48, 52, 0, 9, 1);
    rec.drawSpansClipped(-20, -1, -12, -8, 40, 60, 48, 52, 0, 9, 1);
    rec.drawCentreClipped(405, 50, 400, 410, 45, 55, 0, 9, 0x20 | 0x08 | 0x04);
    EXPECT_EQ(changedFrom(0), 0);
    // A span reaching into the clip from the left is cut at column 0 and its far run too.
    rec.drawSpansClipped(-10, 4, -3, 3, 40, 60, 48, 52, 0, 9, 1);
    for (std::int32_t x = 0; x <= 3; ++x) EXPECT_EQ(px(x, 48), full);
    EXPECT_EQ(px(4, 48), edgeAt(9));
    EXPECT_EQ(px(3, 40), edgeAt(9));
    for (std::int32_t x = 0; x <= 2; ++x) EXPECT_EQ(px(x, 40), full);
    EXPECT_EQ(changedFrom(0), 2 * 5 + 2 * 4);
}

}  // namespace
