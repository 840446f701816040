/*
 * Builds and queries a pyramid of (lo, hi) summaries over an array of doubles. Level 0 holds one
 * Range per Fanout values, and each higher level holds one Range per Fanout entries of the level
 * below, until the top has at most Fanout entries. Assign builds all levels at once. Append
 * updates one entry per level and adds a level when the top grows past Fanout. MinMax reads raw
 * values at a run's ragged ends and block summaries for its middle, so every query must be passed
 * the same array the pyramid was built from.
 */
#include "MinMaxPyramid.h"

#include "HugePages.h"

#include <algorithm>
#include <cmath>

namespace {

// std::min and std::max with a NaN give results that depend on argument order, so it is mapped to
// 0 first; infinities pass through unchanged.
double Sane(double v) {
    return std::isnan(v) ? 0.0 : v;
}

} // namespace

void TMinMaxPyramid::Clear() {
    FCount = 0;
    FLevels.clear();
}

void TMinMaxPyramid::Assign(const double* values, std::size_t count) {
    Clear();
    FCount = count;
    if (count == 0)
        return;
    // For example, count 40 gives three entries, covering [0, 16), [16, 32) and the partial [32,
    // 40).
    std::vector<Range> level((count + Fanout - 1) / Fanout);
    for (std::size_t b = 0; b < level.size(); ++b) {
        const std::size_t end = std::min(count, (b + 1) * Fanout);
        // Each summary is seeded from its block's first value, so no sentinel value is needed.
        Range r{Sane(values[b * Fanout]), Sane(values[b * Fanout])};
        for (std::size_t i = b * Fanout + 1; i < end; ++i) {
            const double v = Sane(values[i]);
            r.lo = std::min(r.lo, v);
            r.hi = std::max(r.hi, v);
        }
        level[b] = r;
    }
    AdviseHugePages(level.data(), level.size() * sizeof(Range));
    FLevels.push_back(std::move(level));
    GrowLevels();
}

void TMinMaxPyramid::GrowLevels() {
    // Levels are added until the top one holds at most Fanout entries, so a
    // query never scans more than that many at the top.
    while (FLevels.back().size() > Fanout) {
        const std::vector<Range>& below = FLevels.back();
        std::vector<Range> level((below.size() + Fanout - 1) / Fanout);
        for (std::size_t b = 0; b < level.size(); ++b) {
            const std::size_t end = std::min(below.size(), (b + 1) * Fanout);
            Range r = below[b * Fanout];
            for (std::size_t i = b * Fanout + 1; i < end; ++i) {
                r.lo = std::min(r.lo, below[i].lo);
                r.hi = std::max(r.hi, below[i].hi);
            }
            level[b] = r;
        }
        FLevels.push_back(std::move(level));
    }
}

void TMinMaxPyramid::Append(double value) {
    const double v = Sane(value);
    const std::size_t index = FCount++;
    // The first Append after Clear creates an empty level 0, which the loop below then extends.
    if (FLevels.empty())
        FLevels.emplace_back();
    // At level k the value falls in entry index / Fanout^(k+1). For example, index 300 lands in
    // level 0 entry 18 and level 1 entry 1.
    std::size_t block = index;
    for (std::vector<Range>& level : FLevels) {
        block /= Fanout;
        // Values arrive in order, so the entry is either the last one or one past it; one past it
        // means this value opens a new block.
        if (block == level.size()) {
            const std::size_t capacity = level.capacity();
            level.push_back({v, v});
            // A changed capacity means the buffer moved, so the hint is given again for the new
            // buffer.
            if (level.capacity() != capacity)
                AdviseHugePages(level.data(), level.capacity() * sizeof(Range));
        } else {
            level[block].lo = std::min(level[block].lo, v);
            level[block].hi = std::max(level[block].hi, v);
        }
    }
    // For example, the 257th value opens the 17th level-0 entry, so a two-entry level is built
    // over it; from then on, the loop keeps that level current.
    if (FLevels.back().size() > Fanout) {
        // A new top level over the old top one; only its last entry can be partial.
        const std::vector<Range>& below = FLevels.back();
        std::vector<Range> top((below.size() + Fanout - 1) / Fanout);
        for (std::size_t i = 0; i < below.size(); ++i) {
            Range& r = top[i / Fanout];
            if (i % Fanout == 0)
                r = below[i];
            else {
                r.lo = std::min(r.lo, below[i].lo);
                r.hi = std::max(r.hi, below[i].hi);
            }
        }
        FLevels.push_back(std::move(top));
    }
}

void TMinMaxPyramid::Prefetch(const double* values, std::size_t index) const {
    if (index >= FCount)
        return;
    // A query reads up to a whole block on either side of an end, at the
    // raw values and at each level it climbs to.
    constexpr std::size_t line = 64;
    // Touches one address per 64-byte line; __builtin_prefetch is a GCC/Clang hint and faults on
    // nothing.
    auto fetch = [](const void* from, std::size_t bytes) {
        const char* p = static_cast<const char*>(from);
        for (std::size_t at = 0; at < bytes; at += line)
            __builtin_prefetch(p + at);
    };
    // Fetches the raw block holding index, then, at each level, the Fanout-aligned group of
    // entries holding its block.
    std::size_t block = index / Fanout;
    fetch(values + block * Fanout, std::min(Fanout, FCount - block * Fanout) * sizeof(double));
    for (const std::vector<Range>& level : FLevels) {
        const std::size_t group = block / Fanout * Fanout;
        if (group >= level.size())
            break;
        fetch(level.data() + group, std::min(Fanout, level.size() - group) * sizeof(Range));
        block /= Fanout;
    }
}

std::pair<double, double> TMinMaxPyramid::MinMax(const double* values, std::size_t first,
                                                 std::size_t last) const {
    // Requires first <= last, with both inside the array.
    double lo = Sane(values[first]);
    double hi = lo;
    auto takeValue = [&](std::size_t i) {
        const double v = Sane(values[i]);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    std::size_t b = first;
    std::size_t e = last + 1; // exclusive
    // Raw values up to the first whole block and after the last one.
    if (e - b < 2 * Fanout || FLevels.empty()) {
        for (std::size_t i = b; i < e; ++i)
            takeValue(i);
        return {lo, hi};
    }
    // Worked example: first 5, last 100. Values 5..15 and 96..100 are taken raw, leaving blocks
    // 1..5 of level 0, a short run scanned there.
    while (b % Fanout != 0)
        takeValue(b++);
    while (e % Fanout != 0)
        takeValue(--e);
    b /= Fanout;
    e /= Fanout;
    // Whole blocks, climbing while the run still spans whole blocks above.
    for (std::size_t k = 0; b < e; ++k) {
        const std::vector<Range>& level = FLevels[k];
        auto take = [&](std::size_t i) {
            lo = std::min(lo, level[i].lo);
            hi = std::max(hi, level[i].hi);
        };
        // Climbing stops when the run is short at this level or this is the top level. The top
        // holds at most Fanout entries, so the scan stays bounded.
        if (e - b < 2 * Fanout || k + 1 == FLevels.size()) {
            for (std::size_t i = b; i < e; ++i)
                take(i);
            break;
        }
        while (b % Fanout != 0)
            take(b++);
        while (e % Fanout != 0)
            take(--e);
        b /= Fanout;
        e /= Fanout;
    }
    return {lo, hi};
}
