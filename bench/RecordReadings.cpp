/*
 * Builds synthetic record-table rows from a fixed-seed generator, so every run produces the same
 * sequence. makeReadings makes each row, and readingAt hands out copies from a pool of 65536 rows
 * that is built once. readingAt sets each copy's number and time from its index, so the row count
 * is not limited by the pool size. heapInUse reports glibc's malloc totals for budget checks.
 */
#include "RecordReadings.h"

#include <QString>
#include <malloc.h>
#include <random>

namespace bench {

// Every 2000 rows a new function and starting level are chosen, then the level drifts by up to
// 0.1% of that function's max per row. kind (0–99) picks the row type: 0 and 1 are overloads,
// 85–89 are compare readings and 90–99 are max/min readings.
std::vector<RecordRow> makeReadings(int count) {
    struct Function {
        const char* pri;
        const char* sec;
        const char* unit;
        int min, max, decimals;
        const char* auxUnit; // nullptr: no auxiliary value
    };
    static const Function functions[] = {
        {"VDC", "VDC", "V", -6, 6, 4, nullptr},
        {"VDC", "VDC", "V", -60, 60, 3, nullptr},
        {"VAC", "VAC,Hz", "V", 0, 600, 2, "Hz"},
        {"mVDC", "mVDC", "mV", -600, 600, 2, nullptr},
        {"Ohm", "Ohm", "k\u03A9", 0, 60, 3, nullptr},
        {"Hz", "Hz", "kHz", 0, 600, 2, nullptr},
        {"Celsius", "T1,T2", "\u00B0C", -40, 1000, 1, "\u00B0C"},
        {"mADC", "mADC", "mA", -600, 600, 2, nullptr},
    };
    std::mt19937 rng(7350);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<RecordRow> rows;
    rows.reserve(count);
    int f = 0;
    double level = 1.0;
    for (int i = 0; i < count; ++i) {
        // i = 0 always takes this branch, so f and level are set before the first row uses them.
        if (i % 2000 == 0) {
            f = int(rng() % std::size(functions));
            // The start level lies within ±30% of max; for max 600 that is within ±180.
            level = functions[f].max * 0.3 * noise(rng);
        }
        const Function& fn = functions[f];
        const int kind = int(rng() % 100);
        RecordRow r;
        r.modePrimary = QString::fromUtf8(fn.pri);
        r.modeSecondary = QString::fromUtf8(fn.sec);
        r.rangeMin = fn.min;
        r.rangeMax = fn.max;
        r.mainUnit = QString::fromUtf8(fn.unit);
        level += fn.max * 0.001 * noise(rng);
        auto text = [&](double v) { return QString::number(v, 'f', fn.decimals); };
        if (kind == 0) {
            r.mainValue = QStringLiteral("OL");
        } else if (kind == 1) {
            r.mainValue = QStringLiteral("-OL");
        } else {
            r.mainValue = text(level);
        }
        if (kind >= 90) { // max/min
            r.modeOther = QStringLiteral("MaxMin");
            r.aux1Value = text(level + fn.max * 0.01);
            r.aux2Value = text(level);
            r.aux3Value = text(level - fn.max * 0.01);
            r.aux1Unit = r.aux2Unit = r.aux3Unit = r.mainUnit;
        } else if (kind >= 85) { // compare
            // An odd kind passes, so 85, 87 and 89 pass and 86 and 88 fail.
            r.modeOther = kind % 2 ? QStringLiteral("Comp Pass") : QStringLiteral("Comp Fail");
            r.aux1Value = QStringLiteral("Inner");
            r.aux2Value = QStringLiteral("-1.25");
            r.aux3Value = QStringLiteral("+2.50");
        } else if (fn.auxUnit) {
            // Gives an auxiliary value of about 50 ± 0.05, regardless of the function's unit.
            r.aux1Value = QString::number(50.0 + noise(rng) * 0.05, 'f', 2);
            r.aux1Unit = QString::fromUtf8(fn.auxUnit);
        }
        rows.push_back(r);
    }
    return rows;
}

namespace {

// A power of two, so the mask in readingAt acts as a modulo.
constexpr int kPoolSize = 1 << 16;
constexpr double kStartTime = 46000.5; // a day in 2025, noon
// Time is counted in days, so half a second is 0.5 / 86400 of a day.
constexpr double kStep = 0.5 / 86400.0;

const std::vector<RecordRow>& pool() {
    static const std::vector<RecordRow> readings = makeReadings(kPoolSize);
    return readings;
}

} // namespace

RecordRow readingAt(int i) {
    // Wraps the index into the pool; for example 70000 & 65535 = 4464.
    RecordRow r = pool()[size_t(i) & (kPoolSize - 1)];
    r.no = i + 1;
    // 1e-9 day is about 86 µs, so i % 7 adds up to about 0.5 ms.
    r.time = kStartTime + i * kStep + (i % 7) * 1e-9; // milliseconds vary too
    return r;
}

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    // uordblks counts bytes allocated in the arenas and hblkhd counts bytes in mmapped blocks;
    // together they give the heap in use.
    return info.uordblks + info.hblkhd;
}

} // namespace bench
