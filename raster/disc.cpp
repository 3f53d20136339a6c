// The anti-aliased disc rasteriser: the centre cross, small discs, and the octant walk.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "raster/disc_routines.h"

namespace vellica {

namespace {

// Step i of the octant walk covers rows y - i and y + i out to the rounded half-width o, their
// end pixels at coverage k.
struct WalkStep {
    std::int32_t o, k;
};

// An inclusive range of steps; empty when first > last.
struct StepRange {
    std::int64_t first, last;
};

StepRange intersect(StepRange a, StepRange b) {
    return {std::max(a.first, b.first), std::min(a.last, b.last)};
}

// One disc's octant walk: the spans entry called for each step, with the half-width o(i) of
// step i and o(0) = n, the "previous" half-width of step 1.
//
// o(i) never increases with i (every rounding operation on the way is monotone), and the walk
// continues after step i exactly while i + 1 < o(i). So the last step is the first j with
// j + 1 >= o(j), and the steps whose rows or columns meet a range are ranges themselves; both
// are found by searching instead of walking. This lets a clipped disc visit only the steps
// that can write inside the clip rectangle, however large its radius.
class OctantWalk {
  public:
    OctantWalk(std::int32_t x, std::int32_t y, std::int32_t n, float r, Color colour,
               decltype(DiscRoutineTable::drawSpans) spans)
        : x_(x),
          y_(y),
          n_(n),
          r2_(r * r),
          precise_(r >= discPreciseRadius),
          r2Precise_(static_cast<double>(r) * static_cast<double>(r)),
          colour_(colour),
          spans_(spans) {}

    // Every step in order: the path of discs wholly inside the clip rectangle and
    // of clipped discs small enough to walk.
    void walkAll() const {
        std::int32_t prev = n_;
        std::int32_t i = 1;
        for (;;) {
            WalkStep step = walkStep(i);
            draw(i, step, step.o != prev);
            prev = step.o;
            if (++i >= step.o) break;
        }
    }

    // The steps of walkAll that can write a pixel inside a w x h clip rectangle, in the same
    // order and with the same arguments. A step writes only on its near rows y +- i and its far
    // rows y +- o(i); on a far row it writes the boundary pixels x +- i and, when the row is new
    // (o(i) != o(i - 1)), the run between them. Skipped steps write nothing.
    void walkInside(std::int32_t w, std::int32_t h) const {
        const std::int64_t last = lastStep();
        const StepRange all{1, last};
        const std::int64_t x = x_, y = y_;
        // Rows y - i and y + i inside [0, h).
        const StepRange nearTop = intersect(all, {y - h + 1, y});
        const StepRange nearBottom = intersect(all, {-y, h - 1 - y});
        // Rows y - o(i) and y + o(i) inside [0, h).
        const StepRange farTop = withHalfWidthIn(y - h + 1, y, last);
        const StepRange farBottom = withHalfWidthIn(-y, h - 1 - y, last);
        // Columns x - i and x + i inside [0, w).
        const StepRange columnLeft{x - w + 1, x};
        const StepRange columnRight{-x, w - 1 - x};
        const StepRange dense[] = {
            nearTop,
            nearBottom,
            intersect(farTop, columnLeft),
            intersect(farTop, columnRight),
            intersect(farBottom, columnLeft),
            intersect(farBottom, columnRight),
        };
        const StepRange farRows[] = {farTop, farBottom};

        std::int64_t i = 1;
        for (;;) {
            std::int64_t next = last + 1;
            for (const StepRange& r : dense) {
                if (r.first <= r.last && r.last >= i) next = std::min(next, std::max(r.first, i));
            }
            // Between its boundary pixels outside the columns, a far row is written only by the
            // step that first reaches it.
            for (const StepRange& r : farRows) {
                std::int64_t from = std::max(r.first, i);
                std::int64_t limit = std::min(next - 1, r.last);
                if (from <= limit) {
                    std::int64_t found = nextNewFarRows(from, limit);
                    if (found <= limit) next = found;
                }
            }
            if (next > last) break;
            WalkStep step = walkStep(next);
            draw(static_cast<std::int32_t>(next), step, step.o != halfWidth(next - 1));
            i = next + 1;
        }
    }

  private:
    WalkStep walkStep(std::int64_t i) const {
        // Every step the walk reaches has r^2 > i^2; a step beyond it (looked at only by the
        // searches of walkInside) stays at 0 so that o keeps falling with i.
        if (!precise_) {
            // Single precision, as the coverages are defined; i * i in 64 bits all the same.
            float rest = r2_ - static_cast<float>(i * i);
            float s = std::sqrt(rest > 0.0f ? rest : 0.0f) + 0.5f;
            auto o = static_cast<std::int32_t>(s);
            return {o, static_cast<std::int32_t>((s - static_cast<float>(o)) * 255.0f)};
        }
        double d = static_cast<double>(i);
        double rest = r2Precise_ - d * d;
        double s = std::sqrt(rest > 0.0 ? rest : 0.0) + 0.5;
        auto o = static_cast<std::int32_t>(s);
        return {o, static_cast<std::int32_t>((s - static_cast<double>(o)) * 255.0)};
    }

    void draw(std::int32_t i, WalkStep step, bool newFarRows) const {
        spans_(x_ - step.o, x_ + step.o, x_ - i, x_ + i, y_ - step.o, y_ + step.o, y_ - i, y_ + i,
               colour_, step.k, newFarRows ? 1 : 0);
    }

    std::int64_t halfWidth(std::int64_t i) const { return i == 0 ? n_ : walkStep(i).o; }

    // The smallest i in [lo, hi] with halfWidth(i) <= v, or hi + 1 when there is none. Gallops
    // from lo, so an answer close to lo costs little.
    std::int64_t firstAtMost(std::int64_t v, std::int64_t lo, std::int64_t hi) const {
        if (lo > hi) return hi + 1;
        if (halfWidth(lo) <= v) return lo;
        std::int64_t above = lo;  // halfWidth(above) > v
        std::int64_t stride = 1;
        for (;;) {
            std::int64_t probe = std::min(lo + stride, hi);
            if (halfWidth(probe) <= v) {
                // The answer lies in (above, probe].
                std::int64_t below = probe;
                while (below - above > 1) {
                    std::int64_t mid = above + (below - above) / 2;
                    (halfWidth(mid) <= v ? below : above) = mid;
                }
                return below;
            }
            if (probe == hi) return hi + 1;
            above = probe;
            stride *= 2;
        }
    }

    // The steps whose half-width lies in [lo, hi].
    StepRange withHalfWidthIn(std::int64_t lo, std::int64_t hi, std::int64_t last) const {
        return {firstAtMost(hi, 1, last), firstAtMost(lo - 1, 1, last) - 1};
    }

    // The number of the last step: the first j with j + 1 >= o(j), which holds at j = n.
    std::int64_t lastStep() const {
        std::int64_t lo = 1, hi = n_;
        while (lo < hi) {
            std::int64_t mid = lo + (hi - lo) / 2;
            if (mid + 1 >= halfWidth(mid)) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        return lo;
    }

    // The first step in [from, limit] that reaches a new far row, or limit + 1.
    std::int64_t nextNewFarRows(std::int64_t from, std::int64_t limit) const {
        if (from > limit) return limit + 1;
        std::int64_t o = halfWidth(from);
        if (o != halfWidth(from - 1)) return from;
        return firstAtMost(o - 1, from + 1, limit);
    }

    std::int32_t x_, y_, n_;
    float r2_;
    bool precise_;
    double r2Precise_;
    Color colour_;
    decltype(DiscRoutineTable::drawSpans) spans_;
};

}  // namespace

std::int32_t smallDiscCornerCoverage(float q) {
    // Also 0 for NaN.
    if (!(static_cast<double>(q) > 0.575)) return 0;
    const float t = q - 0.25f;
    const auto u = static_cast<float>(std::sqrt(static_cast<double>(t)) - 0.5);
    // 200.2765316663493 = 255 pi / 4. Saturates for q far beyond the small discs it serves.
    const double coverage = static_cast<double>(u) * static_cast<double>(u) * 200.2765316663493;
    return coverage < 2147483647.0 ? static_cast<std::int32_t>(coverage) : 2147483647;
}

void drawDisc(const RasterTarget& target, std::int32_t x, std::int32_t y, float r, Color colour,
              BlendMode mode) {
    discTarget = target;
    const std::int32_t w = std::max(target.clipWidth, 0);
    const std::int32_t h = std::max(target.clipHeight, 0);
    const bool xInside = std::uint32_t(x) < std::uint32_t(w);
    const bool yInside = std::uint32_t(y) < std::uint32_t(h);
    selectDiscMode(mode);

    // No disc has a negative, NaN or infinite radius.
    if (!(r >= 0.0f) || std::isinf(r)) return;

    // A round point: one pixel at a coverage proportional to r; 0.5 and above give 255.
    if (static_cast<double>(r) <= 0.501) {
        if (xInside && yInside) {
            DiscRoutines.plotCoverage(x, y, colour, static_cast<std::int32_t>(r * 510.0f));
        }
        return;
    }

    // Beyond 2^29 a disc already covers any canvas near it; the cap keeps the bounding box and
    // every coordinate of the walk below within 32 bits.
    r = std::min(r, discMaxRadius);
    const float half = r + 0.5f;
    const auto n = static_cast<std::int32_t>(half);
    const std::int64_t left64 = std::int64_t(x) - n, right64 = std::int64_t(x) + n;
    const std::int64_t top64 = std::int64_t(y) - n, bottom64 = std::int64_t(y) + n;
    if ((bottom64 | right64) < 0 || left64 > w - 1 || top64 > h - 1) return;
    // Now x and y lie within n of the clip rectangle, so x +- n and y +- n fit 32 bits.
    const auto left = static_cast<std::int32_t>(left64), right = static_cast<std::int32_t>(right64);
    const auto top = static_cast<std::int32_t>(top64), bottom = static_cast<std::int32_t>(bottom64);

    auto inside = [](std::int32_t v, std::int32_t size) {
        return std::uint32_t(v) < std::uint32_t(size);
    };
    std::int32_t outcode = 0;
    if (yInside) outcode |= discRowInside;
    if (xInside) outcode |= discColumnInside;
    if (inside(bottom, h)) outcode |= discBottomInside;
    if (inside(top, h)) outcode |= discTopInside;
    if (inside(right, w)) outcode |= discRightInside;
    if (inside(left, w)) outcode |= discLeftInside;
    const bool clipped = (outcode & 0x0F) != 0x0F;

    const auto e = static_cast<std::int32_t>((half - static_cast<float>(n)) * 255.0f);
    const float r2 = r * r;

    // The centre row and the two poles.
    if (clipped) {
        DiscRoutines.drawCentreClipped(x, y, left, right, top, bottom, colour, e, outcode);
    } else {
        DiscRoutines.drawCentre(x, y, left, right, top, bottom, colour, e);
    }

    // Below 1.5 (n = 1) only the four diagonal neighbours are left.
    if (r < 1.5f) {
        const std::int32_t m = smallDiscCornerCoverage(r2);
        if (m == 0) return;
        if (clipped) {
            DiscRoutines.drawCornersClipped(left, right, top, bottom, colour, m, outcode);
        } else {
            DiscRoutines.drawCorners(left, right, top, bottom, colour, m);
        }
        return;
    }

    if (!clipped) {
        OctantWalk(x, y, n, r, colour, DiscRoutines.drawSpans).walkAll();
        return;
    }
    OctantWalk walk(x, y, n, r, colour, DiscRoutines.drawSpansClipped);
    // A walk of about 0.7 n steps is cheaper than searching while n is of the order of the clip
    // rectangle's size; beyond that, most steps would fall outside it.
    if (n <= 2 * (std::int64_t(w) + h) + 64) {
        walk.walkAll();
    } else {
        walk.walkInside(w, h);
    }
}

}  // namespace vellica
