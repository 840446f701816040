/*
 * Qt Test cases for the TCProgressBar widget: its defaults, the range and position setters, the
 * labels it derives from Min, Max and Portions, and what it paints. Painting is checked by
 * rendering the widget into a white QImage and reading pixels; FilledSpan finds the columns of the
 * bar colour on a row. Most painting tests use a 242 × 26 widget with 15-pixel margins, which
 * gives a 212-pixel scale. CountingBar counts paint events so the repaint test can tell a real
 * change from a repeated value.
 */
#include "uCProgressBar.h"

#include <QImage>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {

// Counts the paints a property change asks for.
class CountingBar : public TCProgressBar {
public:
    // Reset by the test before each change it measures.
    int paints = 0;

protected:
    // Counts first, then paints as the base class does, so what is drawn is unchanged.
    void paintEvent(QPaintEvent* e) override {
        ++paints;
        TCProgressBar::paintEvent(e);
    }
};

QImage Render(TCProgressBar& bar) {
    // RGB32 carries no alpha, so pixels compare directly against qRgb values.
    QImage img(bar.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    // The bar has no background of its own: keep the white underneath.
    bar.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// First and last column whose pixel on `row` has the bar colour; (-1, -1) when none.
QPair<int, int> FilledSpan(const QImage& img, int row, QRgb colour) {
    // Colours must match exactly, so anti-aliased edge pixels in other shades are not counted.
    int first = -1;
    int last = -1;
    for (int x = 0; x < img.width(); ++x) {
        if (img.pixel(x, row) == colour) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return {first, last};
}

} // namespace

class CProgressBarTest : public QObject {
    Q_OBJECT

private slots:
    // Each _data slot fills a table of rows, and its same-named test runs once per row.
    void defaults();

    void barSpan_data();
    void barSpan();

    void labels_data();
    void labels();

    void ticksAndLabelsKeepTheirRows();

    void rangeCheck_data();
    void rangeCheck();

    void positionIsClamped_data();
    void positionIsClamped();

    void repaintsOnlyOnChange();

    void thinsTicksAndFiguresToItsWidth_data();
    void thinsTicksAndFiguresToItsWidth();
    void scaleEnlargesTheRows();
};

void CProgressBarTest::defaults() {
    TCProgressBar bar;
    QCOMPARE(bar.Min(), 0);
    QCOMPARE(bar.Max(), 100);
    QCOMPARE(bar.Position(), 0.0);
    QCOMPARE(bar.Portions(), 10);
    QCOMPARE(bar.Color(), bar.palette().color(QPalette::Highlight));
    QCOMPARE(bar.Margins().left(), 15);
    QCOMPARE(bar.Margins().right(), 15);
}

// Worked numbers for the first rows: -6..6 spreads 12 units over 212 pixels, 17.67 each. Zero
// lands at 15 + 106 = 121 and 3 at 15 + 159 = 174, so the bar covers 121..173. -3 lands at 15 + 53
// = 68, giving 68..120.
void CProgressBarTest::barSpan_data() {
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("portions");
    QTest::addColumn<double>("position");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    // 242 pixels wide, margins 15/15: the scale runs from x 15 to x 227 (212
    // pixels); the bar covers [zero point, position) in whole pixels.
    QTest::newRow("-6..6 at 3 fills 121 to 174") << -6 << 6 << 6 << 3.0 << 121 << 173;
    QTest::newRow("-6..6 at -3 extends left of zero") << -6 << 6 << 6 << -3.0 << 68 << 120;
    // On 0..100 the zero point is the scale's left end at x 15, and 50 lands at 15 + 106 = 121.
    QTest::newRow("0..100 at 50 starts at the scale's left end")
        << 0 << 100 << 10 << 50.0 << 15 << 120;
    // 250 is clamped to 100 at x 227, so the last filled column is 226. Below Min, the bar runs
    // from x 15 up to the zero point.
    QTest::newRow("above Max fills to Max") << 0 << 100 << 10 << 250.0 << 15 << 226;
    QTest::newRow("below Min fills to Min") << -6 << 6 << 6 << -40.0 << 15 << 120;
    // A position equal to zero gives an empty span. In the next row, 10..20 puts zero at 15 − 212,
    // far left of the widget, and 15 at 121, so the bar starts at column 0.
    QTest::newRow("at zero shows no bar") << -6 << 6 << 6 << 0.0 << -1 << -1;
    // 0 lies left of the widget: the bar is cut at the widget's edge.
    QTest::newRow("zero outside the scale") << 10 << 20 << 5 << 15.0 << 0 << 120;
    // Neither a zero-width range nor zero portions may put any bar colour on the checked rows.
    QTest::newRow("Max equal to Min paints no bar") << 5 << 5 << 6 << 5.0 << -1 << -1;
    QTest::newRow("no portions paints no bar") << -6 << 6 << 0 << 3.0 << -1 << -1;
}

void CProgressBarTest::barSpan() {
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, portions);
    QFETCH(double, position);
    QFETCH(int, first);
    QFETCH(int, last);

    TCProgressBar bar;
    bar.resize(242, 26);
    // A pure colour lets FilledSpan match bar pixels exactly.
    bar.SetColor(QColor(0, 0, 255));
    // The setters refuse a Max below Min. So when the new Min exceeds the current Max, Max is
    // raised first; otherwise Min goes first.
    if (min > bar.Max()) {
        bar.SetMax(max);
        bar.SetMin(min);
    } else {
        bar.SetMin(min);
        bar.SetMax(max);
    }
    bar.SetPortions(portions);
    bar.SetPosition(position);

    const QImage img = Render(bar);
    const QRgb blue = qRgb(0, 0, 255);
    // The bar occupies the rows from 21 to the bottom, and nothing above.
    for (int row : {21, 23, 25})
        QCOMPARE(FilledSpan(img, row, blue), qMakePair(first, last));
    // Row 20 must hold no bar colour, so the bar starts at row 21.
    QCOMPARE(FilledSpan(img, 20, blue), qMakePair(-1, -1));
}

// Each label is Min + i × (Max − Min) / Portions, with the value truncated toward zero. For
// example, -6..6 in 5 gives -6 + 2.4 = -3.6, shown as -3, and 1.2, shown as 1; 0..10 in 3 gives
// 6.67, shown as 6. There are Portions + 1 labels, and none when there are no portions or no
// range.
void CProgressBarTest::labels_data() {
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("portions");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("-6..6 in 6") << -6 << 6 << 6
                                << QStringList{"-6", "-4", "-2", "0", "2", "4", "6"};
    QTest::newRow("-6..6 in 5 truncates toward zero")
        << -6 << 6 << 5 << QStringList{"-6", "-3", "-1", "1", "3", "6"};
    QTest::newRow("0..10 in 3 truncates, not rounds")
        << 0 << 10 << 3 << QStringList{"0", "3", "6", "10"};
    QTest::newRow("0..100 in 10") << 0 << 100 << 10
                                  << QStringList{"0",  "10", "20", "30", "40", "50",
                                                 "60", "70", "80", "90", "100"};
    QTest::newRow("-60..0 in 4") << -60 << 0 << 4 << QStringList{"-60", "-45", "-30", "-15", "0"};
    QTest::newRow("no portions, no labels") << 0 << 10 << 0 << QStringList{};
    QTest::newRow("empty range, no labels") << 0 << 0 << 4 << QStringList{};
}

void CProgressBarTest::labels() {
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, portions);
    QFETCH(QStringList, expected);

    TCProgressBar bar;
    bar.SetMin(min);
    bar.SetMax(max);
    bar.SetPortions(portions);
    QCOMPARE(bar.Labels(), expected);
}

void CProgressBarTest::ticksAndLabelsKeepTheirRows() {
    TCProgressBar bar;
    // Six portions of ten ticks share 212 pixels, so ticks are 3.53 pixels apart.
    bar.resize(242, 26);
    bar.SetMin(-6);
    bar.SetMax(6);
    bar.SetPortions(6);
    const QImage img = Render(bar);
    const QRgb black = qRgb(0, 0, 0);

    // Tick 0 is long (rows 13..18), tick 1 at P(15 + 212/60) = 19 is short (15..18).
    for (int y = 13; y <= 18; ++y)
        QCOMPARE(img.pixel(15, y), black);
    for (int y = 15; y <= 18; ++y)
        QCOMPARE(img.pixel(19, y), black);
    // Row 14 lies above a short tick, so that pixel must not be black.
    QVERIFY(img.pixel(19, 14) != black);
    // The last tick of the scale closes it at x 227.
    QCOMPARE(img.pixel(227, 13), black);

    // Labels end above row 11, ticks never reach row 12, nothing is drawn below 18.
    bool inkAboveTicks = false;
    // Every column must be white on row 12 and on row 19, and at least one pixel in rows 0..10
    // must be inked by the labels.
    for (int x = 0; x < img.width(); ++x) {
        QVERIFY2(img.pixel(x, 12) == qRgb(255, 255, 255), qPrintable(QString::number(x)));
        QVERIFY(img.pixel(x, 19) == qRgb(255, 255, 255));
        for (int y = 0; y <= 10; ++y)
            inkAboveTicks = inkAboveTicks || img.pixel(x, y) != qRgb(255, 255, 255);
    }
    QVERIFY(inkAboveTicks);
}

// Each row must throw; the most negative int checks that a far-out value is refused as well.
void CProgressBarTest::rangeCheck_data() {
    QTest::addColumn<bool>("setMax");
    QTest::addColumn<int>("value");

    QTest::newRow("Max below Min") << true << -1;
    QTest::newRow("Min above Max") << false << 101;
    QTest::newRow("Max far below") << true << std::numeric_limits<int>::min();
}

void CProgressBarTest::rangeCheck() {
    QFETCH(bool, setMax);
    QFETCH(int, value);

    TCProgressBar bar;
    bool raised = false;
    // The exception carries a fixed message, and a refused value leaves both limits at their
    // defaults of 0 and 100.
    try {
        if (setMax)
            bar.SetMax(value);
        else
            bar.SetMin(value);
    } catch (const EInvalidOperation& e) {
        raised = true;
        QCOMPARE(QString::fromUtf8(e.what()), QString("TCProgressBar property out of range"));
    }
    QVERIFY(raised);
    QCOMPARE(bar.Min(), 0);
    QCOMPARE(bar.Max(), 100);
}

// Values beyond the range, infinity included, store Min or Max. NaN keeps the previous position,
// here the default 0.
void CProgressBarTest::positionIsClamped_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("stored");

    QTest::newRow("inside") << 42.5 << 42.5;
    QTest::newRow("above Max") << 130.0 << 100.0;
    QTest::newRow("below Min") << -3.0 << 0.0;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 100.0;
    // A NaN from a damaged reading leaves the bar where it was.
    QTest::newRow("NaN") << std::nan("") << 0.0;
}

void CProgressBarTest::positionIsClamped() {
    QFETCH(double, value);
    QFETCH(double, stored);
    TCProgressBar bar;
    bar.SetPosition(value);
    QCOMPARE(bar.Position(), stored);
}

// The widget is shown and exposed so that update requests become paint events. SetPosition(10) and
// the wait make sure one paint has happened before counting starts.
void CProgressBarTest::repaintsOnlyOnChange() {
    CountingBar bar;
    bar.resize(242, 26);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    bar.SetPosition(10);
    QTRY_VERIFY(bar.paints > 0);

    auto paintsAfter = [&bar](auto change) {
        // Pending paints are flushed before the counter is zeroed, and the events the change posts
        // are delivered afterwards, so only the change's own paints are counted.
        QCoreApplication::processEvents();
        bar.paints = 0;
        change();
        QCoreApplication::processEvents();
        return bar.paints;
    };
    QCOMPARE(paintsAfter([&] { bar.SetPosition(10); }), 0);
    QVERIFY(paintsAfter([&] { bar.SetPosition(11); }) > 0);
    QCOMPARE(paintsAfter([&] { bar.SetPortions(10); }), 0);
    QVERIFY(paintsAfter([&] { bar.SetPortions(5); }) > 0);
    // 100 is already Max, so nothing repaints; 50 lowers it.
    QCOMPARE(paintsAfter([&] { bar.SetMax(100); }), 0);
    QVERIFY(paintsAfter([&] { bar.SetMax(50); }) > 0);
    // An out-of-range value is compared before clamping, so it repaints each time.
    bar.SetPosition(500);
    // Once Max is 50 the stored position is 50, but 500 is compared unclamped, so the same call
    // repaints again.
    QVERIFY(paintsAfter([&] { bar.SetPosition(500); }) > 0);
}

// Applying the formula: 212/60 = 3.53 shows every tick; 212/120 = 1.77 and 70/60 = 1.17 show every
// fifth; 30/60 = 0.5 keeps only portion starts; 870/120 = 7.25 shows everything again.
void CProgressBarTest::thinsTicksAndFiguresToItsWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("portions");
    QTest::addColumn<int>("tickStep");
    QTest::addColumn<bool>("everyFigure");
    // Tick gap = (width - 30) / (portions * 10).
    QTest::newRow("design: every tick, every figure") << 242 << 6 << 6 << 1 << true;
    QTest::newRow("twelve portions: every fifth tick") << 242 << 60 << 12 << 5 << false;
    QTest::newRow("narrow: every fifth tick") << 100 << 600 << 6 << 5 << false;
    QTest::newRow("narrower: portion starts only") << 60 << 600 << 6 << 10 << false;
    QTest::newRow("wide: everything") << 900 << 60 << 12 << 1 << true;
}

void CProgressBarTest::thinsTicksAndFiguresToItsWidth() {
    QFETCH(int, width);
    QFETCH(int, max);
    QFETCH(int, portions);
    QFETCH(int, tickStep);
    QFETCH(bool, everyFigure);
    TCProgressBar bar;
    // A fixed 9-pixel font keeps the label widths, and with them the label step, from following
    // the platform's default font size.
    QFont font = bar.font();
    font.setPixelSize(9);
    bar.setFont(font);
    bar.resize(width, 26);
    bar.SetMin(-max);
    bar.SetMax(max);
    bar.SetPortions(portions);
    QCOMPARE(bar.TickStep(), tickStep);
    QCOMPARE(bar.LabelStep() == 1, everyFigure);
    const int step = bar.LabelStep();
    // Each pair of adjacent shown labels must be separated by more than MinLabelGap.
    for (int i = 0; i + step <= portions; i += step)
        QVERIFY(bar.LabelRect(i).right() + TCProgressBar::MinLabelGap <
                bar.LabelRect(i + step).left());

    // What is drawn: a hidden tick leaves its column white on the tick row.
    const QImage img = Render(bar);
    // x1 is the first tick after the left end, rounded: 15 + 3.53 + 0.5 gives 19 at width 242. Row
    // 17 lies within both long and short ticks, so it is black exactly when every tick is drawn.
    const double gap = (width - 30) / (portions * 10.0);
    const int x1 = int(15 + gap + 0.5);
    QCOMPARE(img.pixel(x1, 17) == qRgb(0, 0, 0), tickStep == 1);
}

// At scale 2 the rows double: long ticks start at 26 instead of 13, and the bar at 42 instead of
// 21. The 15-pixel margin stays, as the tick at x 15 shows. The scale is 454 pixels wide, with
// zero at 242 and 3 near 355, so x 300 is inside the bar.
void CProgressBarTest::scaleEnlargesTheRows() {
    TCProgressBar bar;
    bar.resize(484, 52);
    bar.SetMin(-6);
    bar.SetMax(6);
    bar.SetPortions(6);
    bar.SetScale(2.0);
    bar.SetPosition(3);
    const QImage img = Render(bar);
    // Long ticks from y 26 to 36, the bar from y 42 down.
    QCOMPARE(img.pixel(15, 26), qRgb(0, 0, 0));
    QCOMPARE(img.pixel(15, 36), qRgb(0, 0, 0));
    QVERIFY(img.pixel(15, 24) != qRgb(0, 0, 0));
    QCOMPARE(img.pixel(300, 42), bar.Color().rgb());
    QVERIFY(img.pixel(300, 40) != bar.Color().rgb());
}

// QTEST_MAIN creates the QApplication the widgets need, then runs every test slot.
QTEST_MAIN(CProgressBarTest)
#include "CProgressBarTest.moc"
