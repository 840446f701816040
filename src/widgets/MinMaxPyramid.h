#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// Lowest and highest value of any run of a growing array of doubles, kept as
// a pyramid of block summaries: appending costs a few updates, a query reads
// at most a few dozen entries whatever the array's length. A NaN counts as 0,
// the value the chart draws it at.
class TMinMaxPyramid {
public:
    static constexpr std::size_t Fanout = 16;

    void Clear();
    // Summarises values[0 .. count) afresh.
    void Assign(const double* values, std::size_t count);
    // Takes in the value just appended to the summarised array.
    void Append(double value);
    std::size_t Size() const { return FCount; }

    // Lowest and highest of values[first .. last] (inclusive); `values` is the
    // array this pyramid summarises.
    std::pair<double, double> MinMax(const double* values, std::size_t first,
                                     std::size_t last) const;

    // Asks the memory for what a query starting or ending at `index` of
    // `values` will read (the raw values and the summaries around it), so a
    // caller that knows its next query early overlaps those reads with its
    // own work. Only a hint: nothing changes.
    void Prefetch(const double* values, std::size_t index) const;

private:
    struct Range {
        double lo;
        double hi;
    };
    void GrowLevels();

    std::size_t FCount = 0;
    // FLevels[k] summarises blocks of Fanout^(k+1) values.
    std::vector<std::vector<Range>> FLevels;
};
