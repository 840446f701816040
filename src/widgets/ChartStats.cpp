/*
 * Keeps running sums of (x, y) points, taken relative to the first finite point, and closes a
 * prefix total every Block points. Range can then answer the count, mean, sample deviation and
 * least-squares slope of any run by subtracting two prefix totals and walking at most two partial
 * blocks. Append must be called once per point added to the arrays, in order. Range must get those
 * same arrays, because it reads the partial ends from them.
 */
#include "ChartStats.h"

#include <algorithm>
#include <cmath>

TRunningSums::Sums& TRunningSums::Sums::operator+=(const Sums& o) {
    n += o.n;
    sy += o.sy;
    syy += o.syy;
    sx += o.sx;
    sxx += o.sxx;
    sxy += o.sxy;
    return *this;
}

TRunningSums::Sums TRunningSums::Sums::operator-(const Sums& o) const {
    return {n - o.n, sy - o.sy, syy - o.syy, sx - o.sx, sxx - o.sxx, sxy - o.sxy};
}

void TRunningSums::Clear() {
    FCount = 0;
    FHasBase = false;
    FX0 = FY0 = 0;
    FOpen = {};
    FPrefix.clear();
}

void TRunningSums::Assign(const double* xs, const double* ys, std::size_t count) {
    Clear();
    // One prefix entry is made per completed block.
    FPrefix.reserve(count / Block);
    for (std::size_t i = 0; i < count; ++i)
        Append(xs[i], ys[i]);
}

void TRunningSums::Add(Sums& s, double x, double y) const {
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    const double dx = x - FX0;
    const double dy = y - FY0;
    s.n += 1;
    s.sy += dy;
    s.syy += dy * dy;
    s.sx += dx;
    s.sxx += dx * dx;
    s.sxy += dx * dy;
}

void TRunningSums::Append(double x, double y) {
    // The base is fixed once, by the first point with finite x and y; a leading NaN or infinity
    // never becomes the base.
    if (!FHasBase && std::isfinite(x) && std::isfinite(y)) {
        FHasBase = true;
        FX0 = x;
        FY0 = y;
    }
    Add(FOpen, x, y);
    // FCount counts every point, even ones Add skipped, so block boundaries stay aligned with
    // array indices.
    ++FCount;
    // For example, the 256th point makes FCount 256 and pushes FPrefix[0], the sums of points [0,
    // 256).
    if (FCount % Block == 0) {
        Sums total = Prefix(FPrefix.size());
        total += FOpen;
        FPrefix.push_back(total);
        FOpen = {};
    }
}

TRunningSums::Sums TRunningSums::Walk(const double* xs, const double* ys, std::size_t first,
                                      std::size_t end) const {
    Sums s;
    for (std::size_t i = first; i < end; ++i)
        Add(s, xs[i], ys[i]);
    return s;
}

TRunningSums::Result TRunningSums::Range(const double* xs, const double* ys, std::size_t first,
                                         std::size_t last) const {
    Result r;
    if (first > last || last >= FCount)
        return r;
    const std::size_t end = last + 1;
    // Whole blocks inside the run come from the prefix sums; the ends are walked.
    const std::size_t firstBlock = (first + Block - 1) / Block;
    const std::size_t endBlock = end / Block;
    Sums s;
    if (firstBlock < endBlock) {
        const Sums a = Prefix(firstBlock);
        const Sums b = Prefix(endBlock);
        s = {b.n - a.n, b.sy - a.sy, b.syy - a.syy, b.sx - a.sx, b.sxx - a.sxx, b.sxy - a.sxy};
        for (const Sums& part :
             {Walk(xs, ys, first, firstBlock * Block), Walk(xs, ys, endBlock * Block, end)}) {
            s.n += part.n;
            s.sy += part.sy;
            s.syy += part.syy;
            s.sx += part.sx;
            s.sxx += part.sxx;
            s.sxy += part.sxy;
        }
    } else {
        s = Walk(xs, ys, first, end);
    }
    if (s.n < 1)
        return r;
    r.count = static_cast<std::size_t>(s.n);
    // Only the mean needs FY0 added back; deviation and slope do not change under a shift.
    r.mean = FY0 + s.sy / s.n;
    if (s.n >= 2) {
        // Differences of large sums can come out a hair below zero.
        const double ss = std::max(0.0, s.syy - s.sy * s.sy / s.n);
        r.stdDev = std::sqrt(ss / (s.n - 1));
        const double sxxc = s.sxx - s.sx * s.sx / s.n;
        // When every x in the run is equal, sxxc is 0 and hasSlope stays false.
        if (sxxc > 0) {
            r.slope = (s.sxy - s.sx * s.sy / s.n) / sxxc;
            r.hasSlope = true;
        }
    }
    return r;
}
