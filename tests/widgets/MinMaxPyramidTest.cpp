/*
 * Checks TMinMaxPyramid's min and max over an inclusive index run against a plain walk over the
 * same values. The data are random in [-1000, 1000) with one NaN and one spike of 1e6. Sizes sit
 * around 16, 256 and 4096 and beyond, and each is built either by Assign or by Append one value at
 * a time. MinMax is handed the data pointer along with the run, so the vector stays alive and
 * unchanged while it is queried.
 */
#include "MinMaxPyramid.h"

#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The plain answer: walk the run.
std::pair<double, double> Walk(const std::vector<double>& v, std::size_t a, std::size_t b) {
    auto sane = [](double x) { return std::isnan(x) ? 0.0 : x; };
    double lo = sane(v[a]);
    double hi = lo;
    for (std::size_t i = a + 1; i <= b; ++i) {
        lo = std::min(lo, sane(v[i]));
        hi = std::max(hi, sane(v[i]));
    }
    return {lo, hi};
}

} // namespace

class MinMaxPyramidTest : public QObject {
    Q_OBJECT

private slots:
    void matchesAWalk_data();
    void matchesAWalk();
};

void MinMaxPyramidTest::matchesAWalk_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("appended");

    // Sizes around the block edges (16, 256, 4096) and well past them, built
    // at once or value by value.
    for (int n : {1, 15, 16, 17, 255, 257, 4097, 70000}) {
        QTest::addRow("%d assigned", n) << n << false;
        QTest::addRow("%d appended", n) << n << true;
    }
}

void MinMaxPyramidTest::matchesAWalk() {
    QFETCH(int, count);
    QFETCH(bool, appended);

    // Seeded per size, so each row sees the same data on every run.
    QRandomGenerator rng(1234 + count);
    std::vector<double> v(count);
    for (double& x : v)
        x = rng.bounded(2000.0) - 1000.0;
    // A NaN counts as 0, a lone extreme must be found inside a deep block.
    if (count > 3)
        v[count / 3] = std::nan("");
    v[count / 2] = 1.0e6;

    TMinMaxPyramid pyramid;
    if (appended) {
        for (double x : v)
            pyramid.Append(x);
    } else {
        pyramid.Assign(v.data(), v.size());
    }
    QCOMPARE(pyramid.Size(), v.size());

    auto check = [&](std::size_t a, std::size_t b) {
        const auto got = pyramid.MinMax(v.data(), a, b);
        const auto want = Walk(v, a, b);
        QVERIFY2(got == want, qPrintable(QString("run %1..%2").arg(a).arg(b)));
    };
    // First the whole run and a one-element run at the end, then 300 random inclusive runs; the
    // loop stops at the first failure.
    check(0, count - 1);
    check(count - 1, count - 1);
    for (int k = 0; k < 300; ++k) {
        std::size_t a = rng.bounded(count);
        std::size_t b = rng.bounded(count);
        if (a > b)
            std::swap(a, b);
        check(a, b);
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_APPLESS_MAIN(MinMaxPyramidTest)
#include "MinMaxPyramidTest.moc"
