#pragma once

#include <cstddef>
#include <vector>

// Count, mean, standard deviation and straight-line slope of any run of a
// growing series of (x, y) points, at a cost that does not grow with the
// series: running sums are kept once per block of points, so a run costs its
// two partial blocks at most. Points whose x or y is not finite are left out
// of the sums (they still count as displayed points elsewhere).
class TRunningSums {
public:
    static constexpr std::size_t Block = 256;

    struct Sums {
        double n = 0;   // points summed
        double sy = 0;  // of y - y0
        double syy = 0; // of (y - y0)^2
        double sx = 0;  // of x - x0
        double sxx = 0;
        double sxy = 0;
        Sums& operator+=(const Sums& o);
        Sums operator-(const Sums& o) const;
    };

    struct Result {
        std::size_t count = 0; // finite points in the run
        double mean = 0;
        double stdDev = 0; // sample standard deviation; 0 below two points
        double slope = 0;  // y per unit of x by least squares; 0 when x does not vary
        bool hasSlope = false;
    };

    void Clear();
    // Sums xs[0 .. count), ys[0 .. count) afresh.
    void Assign(const double* xs, const double* ys, std::size_t count);
    // Takes in the point just appended to the summed arrays.
    void Append(double x, double y);
    std::size_t Size() const { return FCount; }

    // Statistics of points first .. last (inclusive) of the arrays summed.
    Result Range(const double* xs, const double* ys, std::size_t first, std::size_t last) const;

private:
    void Add(Sums& s, double x, double y) const;
    Sums Walk(const double* xs, const double* ys, std::size_t first, std::size_t end) const;
    // Sums of points [0, k * Block).
    Sums Prefix(std::size_t k) const { return k == 0 ? Sums{} : FPrefix[k - 1]; }

    std::size_t FCount = 0;
    // Sums are taken relative to the first finite point, so a reading of 230 V
    // that wanders by millivolts keeps its digits in the squares.
    bool FHasBase = false;
    double FX0 = 0;
    double FY0 = 0;
    Sums FOpen;                // the block being filled
    std::vector<Sums> FPrefix; // FPrefix[k]: sums of points [0, (k + 1) * Block)
};
