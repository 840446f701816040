// The chart's scaling, labels, formats and painting.

#include "ChartTestUtil.h"

#include <QMenu>
#include <QRandomGenerator>
#include <QtTest>
#include <cmath>

// Tests the TWaveform chart widget: its defaults, the shown value range, how x and y label steps
// and texts are chosen, the printf-like value and date formatters, series bookkeeping, repaint
// announcement and whether summary drawing matches full drawing pixel for pixel. Most tests build
// a chart, size it with SetUpChart, add samples and then call PaintNow, which returns the painted
// image; the computed steps and label texts are read only after that paint. Plot width is the
// window width minus 100 and plot height the window height minus 65, as the sizes in the data rows
// show. init and cleanup bracket every test with a fixed en_US default locale, so decimal and date
// separators are predictable, and rows that need another locale set it themselves.
class WaveformTest : public QObject {
    Q_OBJECT

private slots:
    // Number and date texts depend on the default locale, so each test starts from en_US and
    // cleanup puts the system locale back afterwards.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void defaults();

    void valueRange_data();
    void valueRange();

    void xLabels_data();
    void xLabels();

    void dateTimeLabels_data();
    void dateTimeLabels();

    void yLabels_data();
    void yLabels();

    void labelStepBeyondTheList_data();
    void labelStepBeyondTheList();

    void emptyChartShowsAxesAndZero();
    void degenerateSizesPaintTheFrameOnly_data();
    void degenerateSizesPaintTheFrameOnly();

    void formatValue_data();
    void formatValue();
    void formatDateTime_data();
    void formatDateTime();

    void addingValues();
    void replacingValuesWithUnequalArrays();
    void paintIsAnnounced();
    void seriesDeletedByTheirOwnerLeaveTheChart();

    void summaryDrawingIsPixelIdentical_data();
    void summaryDrawingIsPixelIdentical();
};

// Checks a chart that has not been through SetUpChart: 105 by 105 pixels, one green main series,
// labels, zoom and indicator off, the zero line on, and the listed format strings.
void WaveformTest::defaults() {
    TWaveform chart;
    QCOMPARE(chart.size(), QSize(105, 105));
    QCOMPARE(chart.SeriesCount(), 1);
    QCOMPARE(chart.MainSeries()->Color(), QColor(0, 255, 0));
    QCOMPARE(chart.MainSeries()->AxisYFormat(), QString("%.2f"));
    QVERIFY(chart.AxisYAuto());
    QCOMPARE(chart.AxisXLabelIntervalMin(), 30.0);
    QCOMPARE(chart.AxisYLabelIntervalMin(), 15.0);
    QCOMPARE(chart.AxisXFormat(), QString("%.0f"));
    QCOMPARE(chart.AxisXDateFormat(), QString("yyyy/mm/dd"));
    QCOMPARE(chart.AxisXTimeFormat(), QString("hh:mm:ss"));
    QCOMPARE(chart.AxisYFormat(), QString("%.2f"));
    QCOMPARE(chart.IndicatorColor(), QColor(255, 0, 0));
    QVERIFY(!chart.AxisXLabels() && !chart.AxisYLabels() && !chart.AxisXIsDatetime());
    QVERIFY(!chart.AllowZoom() && !chart.IndicatorShow() && !chart.Zoomed());
    QVERIFY(chart.ShowZeroLine());
    QCOMPARE(chart.IndicatorIndex(), -1);
    QCOMPARE(chart.AxisXLabelsNum(), 5);
    // The menu pointer is checked first because the lines below dereference it.
    QVERIFY(chart.PopupMenu());
    // "&Save", then the two view options, both off: the plain chart.
    const QList<QAction*> items = chart.PopupMenu()->actions();
    QCOMPARE(items.size(), 4);
    QCOMPARE(items[0]->text(), QString("&Save"));
    QCOMPARE(items[0]->objectName(), QString("miSave"));
    QVERIFY(items[1]->isSeparator());
    QCOMPARE(items[2]->text(), QString("Fit to data"));
    QCOMPARE(items[3]->text(), QString("Time axis"));
    // Each toggle's checked state matches its chart property, and both start off.
    QVERIFY(items[2]->isCheckable() && !items[2]->isChecked() && !chart.FitToData());
    QVERIFY(items[3]->isCheckable() && !items[3]->isChecked() && !chart.TimeAxis());
}

void WaveformTest::valueRange_data() {
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<double>("setMin");
    QTest::addColumn<double>("setMax");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("yStep");

    // Plot height 235 (300 - 25 - 40).
    QTest::newRow("all zero widens to -1..1")
        << QList<double>{0, 0, 0} << true << 0.0 << 0.0 << -1.0 << 1.0 << 117.5;
    // Automatic range is stretched to include 0: 5..5 becomes 0..5, giving 235 / 5 = 47 pixels a
    // unit.
    QTest::newRow("all 5 keeps 0 in range")
        << QList<double>{5, 5, 5} << true << 0.0 << 0.0 << 0.0 << 5.0 << 47.0;
    // Here -4..-2 becomes -4..0, so the step is 235 / 4 = 58.75.
    QTest::newRow("negative values reach up to 0")
        << QList<double>{-2, -4} << true << 0.0 << 0.0 << -4.0 << 0.0 << 58.75;
    // A manual range with min equal to max is widened around zero to -3..3, giving 235 / 6, about
    // 39.17 pixels a unit.
    QTest::newRow("manual 3..3 widens to -3..3")
        << QList<double>{2, 2, 2} << false << 3.0 << 3.0 << -3.0 << 3.0 << 235.0 / 6;
    QTest::newRow("manual range ignores the data")
        << QList<double>{7, -9} << false << -1.0 << 1.0 << -1.0 << 1.0 << 117.5;
    // The NaN is skipped when searching for the bounds, so 1 and -1 set the range, as in the
    // all-zero row.
    QTest::newRow("a NaN is not a bound")
        << QList<double>{1, std::nan(""), -1} << true << 0.0 << 0.0 << -1.0 << 1.0 << 117.5;
}

// YStep is the plot height divided by the shown span, e.g. 235 / (1 - (-1)) = 117.5.
void WaveformTest::valueRange() {
    QFETCH(QList<double>, values);
    QFETCH(bool, automatic);
    QFETCH(double, setMin);
    QFETCH(double, setMax);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, yStep);

    TWaveform chart;
    SetUpChart(chart, 700, 300);
    chart.SetAxisYAuto(automatic);
    // Automatic rows also store 0..0 here; the last two checks show that the stored pair stays as
    // set and only the shown range changes.
    chart.AxisYSetMinMax(setMin, setMax);
    for (double v : values)
        chart.MainSeries()->AddYValue(v);
    PaintNow(chart);
    QCOMPARE(chart.AxisYMinShown(), min);
    QCOMPARE(chart.AxisYMaxShown(), max);
    QCOMPARE(chart.YStep(), yStep);
    // The stored manual range is left as it was.
    QCOMPARE(chart.AxisYMin(), setMin);
    QCOMPARE(chart.AxisYMax(), setMax);
}

void WaveformTest::xLabels_data() {
    QTest::addColumn<int>("plotWidth");
    QTest::addColumn<int>("samples");
    QTest::addColumn<double>("intervalMin");
    QTest::addColumn<double>("xStep");
    QTest::addColumn<double>("interval");
    QTest::addColumn<QStringList>("labels");

    // 600 / 300 = 2 pixels a sample; 30 samples make 60 pixels; P(600 / 60) = 10 labels.
    QTest::newRow("300 samples on 600 pixels")
        << 600 << 300 << 60.0 << 2.0 << 60.0
        << QStringList{"0", "30", "60", "90", "120", "150", "180", "210", "240", "270"};
    // 0.5 pixels a sample: 150 samples (75 pixels) is the first step of 60
    // pixels or more; P(500 / 75) = P(6.67) = 7 labels.
    QTest::newRow("steps of 50 samples beyond the list")
        << 500 << 1000 << 60.0 << 0.5 << 75.0
        << QStringList{"0", "150", "300", "450", "600", "750", "900"};
    // 85.7 pixels a sample: every sample is labelled.
    QTest::newRow("few samples, one label each") << 600 << 7 << 30.0 << 600.0 / 7 << 600.0 / 7
                                                 << QStringList{"0", "1", "2", "3", "4", "5", "6"};
}

// The window is made plotWidth + 100 wide so that the plot gets exactly plotWidth pixels; XStep is
// then plotWidth / samples, e.g. 600 / 300 = 2.
void WaveformTest::xLabels() {
    QFETCH(int, plotWidth);
    QFETCH(int, samples);
    QFETCH(double, intervalMin);
    QFETCH(double, xStep);
    QFETCH(double, interval);
    QFETCH(QStringList, labels);

    TWaveform chart;
    SetUpChart(chart, plotWidth + 100, 300);
    chart.SetAxisXLabels(true);
    chart.SetAxisXLabelIntervalMin(intervalMin);
    AddRamp(chart, samples);
    PaintNow(chart);
    QCOMPARE(chart.XStep(), xStep);
    // The interval is in pixels, the step in samples times XStep: 30 × 2 = 60 in the first row.
    QCOMPARE(chart.AxisXLabelsInterval(), interval);
    QCOMPARE(chart.AxisXLabelsNum(), labels.size());
    QCOMPARE(chart.XLabelTexts(), labels);
}

void WaveformTest::dateTimeLabels_data() {
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("timeFormat");
    QTest::addColumn<QStringList>("labels");

    // Samples a minute apart from 1 May 2019 14:03:27; 7 samples on 600
    // pixels label every sample, date over time.
    QTest::newRow("the windows' formats")
        << "yyyy/mm/dd"
        << "hh:mm:ss" << QStringList{"2019/05/01", "14:03:27",   "2019/05/01",
                                     "14:04:27",   "2019/05/01", "14:05:27"};
    // The expected strings show that an empty date format falls back to year/day/month and that
    // the time format given here, "hh", is then replaced by hh:mm:ss.
    QTest::newRow("no date format: year/day/month and the default time")
        << ""
        << "hh" << QStringList{"2019/01/05", "14:03:27",   "2019/01/05",
                               "14:04:27",   "2019/01/05", "14:05:27"};
    // A date format of "dd" alone gives only the day.
    QTest::newRow("time format alone")
        << "dd"
        << "hh:mm" << QStringList{"01", "14:03", "01", "14:04", "01", "14:05"};
}

// The x values are serial days; seven samples on 600 pixels are 85.7 pixels apart, so every sample
// gets two texts, date then time, hence 14 texts, and the first six belong to the first three
// samples.
void WaveformTest::dateTimeLabels() {
    QFETCH(QString, dateFormat);
    QFETCH(QString, timeFormat);
    QFETCH(QStringList, labels);

    TWaveform chart;
    SetUpChart(chart, 700, 300);
    chart.SetAxisXLabels(true);
    chart.SetAxisXIsDatetime(true);
    chart.SetAxisXDateFormat(dateFormat);
    chart.SetAxisXTimeFormat(timeFormat);
    TArrOfDouble xs;
    for (int i = 0; i < 7; ++i)
        xs.push_back(43586.0 + (50607.0 + 60 * i) / 86400.0);
    chart.MainSeries()->AddXYValues(xs, TArrOfDouble(7, 1.0));
    PaintNow(chart);
    QCOMPARE(chart.XLabelTexts().size(), 14);
    QCOMPARE(chart.XLabelTexts().mid(0, 6), labels);
}

void WaveformTest::yLabels_data() {
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("interval");
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("down");
    QTest::addColumn<QStringList>("labels");

    // Plot height 200: range -0.5..1.5 gives 100 pixels a unit; 0.2 is the
    // first step of 15 pixels or more (20 pixels).
    QTest::newRow("-0.5..1.5") << QList<double>{-0.5, 1.5} << "en_US" << 20.0 << 7 << 2
                               << QStringList{"0.20", "0.40", "0.60",  "0.80",  "1.00",
                                              "1.20", "1.40", "-0.20", "-0.40", "0"};
    // Same range and steps as the row above; only the decimal separator changes, and the "0" label
    // has none.
    QTest::newRow("-0.5..1.5 with a decimal comma")
        << QList<double>{-0.5, 1.5} << "de_DE" << 20.0 << 7 << 2
        << QStringList{"0,20", "0,40", "0,60",  "0,80",  "1,00",
                       "1,20", "1,40", "-0,20", "-0,40", "0"};
    // 0..5 gives 40 pixels a unit: 0.5 (20 pixels), ten labels up.
    QTest::newRow("0..5") << QList<double>{5, 1} << "en_US" << 20.0 << 10 << 0
                          << QStringList{"0.50", "1.00", "1.50", "2.00", "2.50", "3.00",
                                         "3.50", "4.00", "4.50", "5.00", "0"};
    // -8..0 gives 25 pixels a unit: 0.8 (20 pixels), ten labels down.
    QTest::newRow("-8..0") << QList<double>{-8, -3} << "en_US" << 20.0 << 0 << 10
                           << QStringList{"-0.80", "-1.60", "-2.40", "-3.20", "-4.00", "-4.80",
                                          "-5.60", "-6.40", "-7.20", "-8.00", "0"};
}

void WaveformTest::yLabels() {
    QFETCH(QList<double>, values);
    QFETCH(QString, locale);
    QFETCH(double, interval);
    QFETCH(int, up);
    QFETCH(int, down);
    QFETCH(QStringList, labels);

    // Set after init, so this row's locale holds until cleanup restores the system one.
    QLocale::setDefault(QLocale(locale));
    TWaveform chart;
    SetUpChart(chart, 700, 265);
    chart.SetAxisYLabels(true);
    for (double v : values)
        chart.MainSeries()->AddYValue(v);
    PaintNow(chart);
    QCOMPARE(chart.AxisYLabelsInterval(), interval);
    QCOMPARE(chart.AxisYLabelsNumUp(), up);
    QCOMPARE(chart.AxisYLabelsNumDown(), down);
    QCOMPARE(chart.YLabelTexts(), labels);
}

// The static step helpers take the first listed step whose width in pixels, step × pixelsPerUnit,
// reaches intervalMin; the x rows show that past the list the step grows in units of 50.
void WaveformTest::labelStepBeyondTheList_data() {
    QTest::addColumn<bool>("yAxis");
    QTest::addColumn<double>("intervalMin");
    QTest::addColumn<double>("pixelsPerUnit");
    QTest::addColumn<double>("step");

    QTest::newRow("x: 1 fits") << false << 30.0 << 40.0 << 1.0;
    // 40 × 0.75 = 30 meets the minimum exactly, so equality is enough.
    QTest::newRow("x: 40 is the last listed") << false << 30.0 << 0.75 << 40.0;
    // 50 × 1.2 = 60, again exactly the minimum.
    QTest::newRow("x: 50 just fits") << false << 60.0 << 1.2 << 50.0;
    // 50 × 1.0 = 50 falls short of 60, so the next step, 100, is taken.
    QTest::newRow("x: 100 after 50") << false << 60.0 << 1.0 << 100.0;
    // It needs 60 × 1024 = 61440 samples, and the first multiple of 50 at or above that is 61450.
    QTest::newRow("x: very dense samples") << false << 60.0 << 1.0 / 1024 << 61450.0;
    // 0.00001 × 2e6 = 20 pixels, already at least 15.
    QTest::newRow("y: smallest listed") << true << 15.0 << 2.0e6 << 0.00001;
    // 0.5 gives 10 pixels, too few; 0.8 gives 16.
    QTest::newRow("y: 0.8 between 0.5 and 1") << true << 15.0 << 20.0 << 0.8;
    // It needs 15 × 32 = 480 units, and 500 is chosen.
    QTest::newRow("y: 500 beyond the list") << true << 15.0 << 1.0 / 32 << 500.0;
    // With zero or negative pixels a unit no step can reach the minimum, and the result is 0.
    QTest::newRow("no pixels: no step") << true << 15.0 << 0.0 << 0.0;
    QTest::newRow("negative pixels: no step") << false << 30.0 << -2.0 << 0.0;
}

void WaveformTest::labelStepBeyondTheList() {
    QFETCH(bool, yAxis);
    QFETCH(double, intervalMin);
    QFETCH(double, pixelsPerUnit);
    QFETCH(double, step);
    // Both helpers are static, so no chart or paint is needed.
    const double got = yAxis ? TWaveform::CalcYLabelStep(intervalMin, pixelsPerUnit)
                             : TWaveform::CalcXLabelStep(intervalMin, pixelsPerUnit);
    QCOMPARE(got, step);
}

// With no samples the axes and the "0" y label are still drawn, but no label texts are recorded;
// one sample then yields the x label "0" and some y labels.
void WaveformTest::emptyChartShowsAxesAndZero() {
    TWaveform chart;
    SetUpChart(chart, 700, 300);
    chart.SetAxisXLabels(true);
    chart.SetAxisYLabels(true);
    const QImage empty = PaintNow(chart);
    const QRgb black = qRgb(0, 0, 0);
    // The L: x = 68 from y 262 up to 22, y = 262 from x 68 to 670.
    QCOMPARE(empty.pixel(68, 262), black);
    QCOMPARE(empty.pixel(68, 100), black);
    QCOMPARE(empty.pixel(68, 23), black);
    QCOMPARE(empty.pixel(400, 262), black);
    QCOMPARE(empty.pixel(669, 262), black);
    // y = 20 lies above the axis top at 22, so it must not be black.
    QVERIFY(empty.pixel(68, 20) != black);
    // "0" right-aligned at x 58, its top at y 254.
    bool zeroText = false;
    // Any non-white pixel in the box left of the axis counts as the "0", so the check does not
    // depend on the font's glyph shapes.
    for (int y = 254; y < 270; ++y)
        for (int x = 45; x <= 58; ++x)
            zeroText = zeroText || empty.pixel(x, y) != qRgb(255, 255, 255);
    QVERIFY(zeroText);
    QVERIFY(chart.XLabelTexts().isEmpty());
    QVERIFY(chart.YLabelTexts().isEmpty());

    chart.MainSeries()->AddYValue(1.0);
    PaintNow(chart);
    QCOMPARE(chart.XLabelTexts(), QStringList{"0"});
    QVERIFY(!chart.YLabelTexts().isEmpty());
}

// With 100 pixels of horizontal and 65 of vertical margin, every row leaves a plot width or height
// of zero or less.
void WaveformTest::degenerateSizesPaintTheFrameOnly_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("narrower than the margins") << QSize(90, 300);
    QTest::newRow("lower than the margins") << QSize(700, 50);
    QTest::newRow("plot of no width") << QSize(100, 300);
    QTest::newRow("plot of no height") << QSize(700, 65);
    QTest::newRow("one pixel") << QSize(1, 1);
}

// Labels, indicator and 1000 samples are all switched on, yet the image keeps the widget's size
// and no label texts are produced.
void WaveformTest::degenerateSizesPaintTheFrameOnly() {
    QFETCH(QSize, size);
    TWaveform chart;
    SetUpChart(chart, size.width(), size.height());
    chart.SetAxisXLabels(true);
    chart.SetAxisYLabels(true);
    chart.SetIndicatorShow(true);
    AddRamp(chart, 1000);
    const QImage img = PaintNow(chart);
    QCOMPARE(img.size(), size);
    QVERIFY(chart.XLabelTexts().isEmpty());
    QVERIFY(chart.YLabelTexts().isEmpty());
    // The cursor keys still end cleanly.
    SendKey(chart, Qt::Key_End);
    SendKey(chart, Qt::Key_PageUp);
    PaintNow(chart);
}

// Formats are printf-like, with the decimal separator taken from the default locale.
void WaveformTest::formatValue_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("two decimals") << "en_US"
                                  << "%.2f" << 1.5 << "1.50";
    QTest::newRow("two decimals, comma") << "de_DE"
                                         << "%.2f" << -1.5 << "-1,50";
    QTest::newRow("no decimals") << "en_US"
                                 << "%.0f" << 299.0 << "299";
    QTest::newRow("rounds") << "en_US"
                            << "%.3f" << 2.00071 << "2.001";
    // A width of 6 pads the rounded "3.3" on the left with blanks.
    QTest::newRow("width") << "en_US"
                           << "%6.1f" << 3.26 << "   3.3";
    QTest::newRow("text around") << "de_DE"
                                 << "U=%.1f V" << 12.0 << "U=12,0 V";
    QTest::newRow("percent sign") << "en_US"
                                  << "%.0f%%" << 50.0 << "50%";
    // The double's value is printed as an integer, so 7.0 gives "7".
    QTest::newRow("integer conversion takes the value") << "en_US"
                                                        << "%d" << 7.0 << "7";
    QTest::newRow("no conversion") << "en_US"
                                   << "abc" << 7.0 << "abc";
    QTest::newRow("empty") << "en_US"
                           << "" << 7.0 << "";
    // Only the first conversion receives the value; the second produces nothing, while the "/"
    // between them stays.
    QTest::newRow("second conversion has no value") << "en_US"
                                                    << "%.1f/%.1f" << 7.0 << "7.0/";
    // An incomplete conversion at the end is dropped, and the text before it is kept.
    QTest::newRow("cut-off conversion") << "en_US"
                                        << "v=%.2" << 7.0 << "v=";
}

void WaveformTest::formatValue() {
    QFETCH(QString, locale);
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(TWaveform::FormatValue(format, value), text);
}

void WaveformTest::formatDateTime_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    // 1 May 2019 is day 43586 after 30 December 1899; 14:03:27 is 50607 s of 86400.
    const double may1 = 43586.0 + 50607.0 / 86400.0;
    QTest::newRow("date") << "en_US"
                          << "yyyy/mm/dd" << may1 << "2019/05/01";
    // A "/" in the pattern becomes the locale's date separator; the C locale row below keeps the
    // slash.
    QTest::newRow("date, hyphen locale") << "sv_SE"
                                         << "yyyy/mm/dd" << may1 << "2019-05-01";
    QTest::newRow("date, dot locale") << "de_DE"
                                      << "yyyy/mm/dd" << may1 << "2019.05.01";
    QTest::newRow("date, C locale keeps the slash") << "C"
                                                    << "yyyy/mm/dd" << may1 << "2019/05/01";
    QTest::newRow("time: mm after hh is minutes") << "en_US"
                                                  << "hh:mm:ss" << may1 << "14:03:27";
    QTest::newRow("two-digit year") << "en_US"
                                    << "yy/mm/dd" << may1 << "19/05/01";
    QTest::newRow("day before month") << "en_US"
                                      << "yyyy/dd/mm" << may1 << "2019/01/05";
    // A blank between hh and mm still makes mm the minutes.
    QTest::newRow("minutes after hh past a blank") << "en_US"
                                                   << "hh mm" << may1 << "14 03";
    // Without a preceding hh, mm is the month, so this gives 05 and the seconds 27.
    QTest::newRow("mm not after hh is the month") << "en_US"
                                                  << "mm ss" << may1 << "05 27";
    // Serial value 0 is the epoch itself, at midnight.
    QTest::newRow("the epoch") << "en_US"
                               << "yyyy/mm/dd hh:mm:ss" << 0.0 << "1899/12/30 00:00:00";
    // 23:59:59.9996 rounds to the next day's midnight, as milliseconds do.
    QTest::newRow("rounding into the next day")
        << "en_US"
        << "yyyy/mm/dd hh:mm:ss" << 43586.0 + 86399.9996 / 86400.0 << "2019/05/02 00:00:00";
    // A NaN serial value gives an empty string.
    QTest::newRow("not a number") << "en_US"
                                  << "yyyy/mm/dd" << std::nan("") << "";
}

void WaveformTest::formatDateTime() {
    QFETCH(QString, locale);
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(TWaveform::FormatDateTime(pattern, value), text);
}

// Checks how single and bulk adds fill the back arrays, and the x values assigned to y-only adds.
void WaveformTest::addingValues() {
    TWaveform chart;
    TWaveformSeries* s = chart.MainSeries();
    // The first single add after construction or Clear starts the series afresh.
    s->AddXYValues({10, 11, 12}, {1, 2, 3});
    // This single add replaces the three bulk pairs, leaving only 20/5.
    s->AddXYValue(20, 5);
    QCOMPARE(s->BackYValues(), TArrOfDouble{5});
    QCOMPARE(s->BackXValues(), TArrOfDouble{20});
    // A y-only add takes its index in the series, 1, as its x value, not a value following the
    // last x of 20.
    s->AddYValue(6);
    QCOMPARE(s->BackXValues(), (TArrOfDouble{20, 1}));
    QCOMPARE(s->YValues().size(), 2u);

    // Clear empties the series, so the next adds start afresh with x 0 and 1, and YValueIndexs
    // holds one index per sample.
    chart.Clear();
    QVERIFY(s->BackYValues().empty());
    s->AddYValue(4);
    s->AddYValue(5);
    QCOMPARE(s->BackXValues(), (TArrOfDouble{0, 1}));
    QCOMPARE(chart.YValueIndexs().size(), 2);
    QCOMPARE(chart.YValueIndexs()[1], 1);
}

void WaveformTest::replacingValuesWithUnequalArrays() {
    TWaveform chart;
    TWaveformSeries* s = chart.MainSeries();
    // Pairs are formed only up to the shorter array, so x values 3 and 4 are dropped.
    s->AddXYValues({1, 2, 3, 4}, {5, 6});
    QCOMPARE(s->BackXValues(), (TArrOfDouble{1, 2}));
    QCOMPARE(s->BackYValues(), (TArrOfDouble{5, 6}));
    QCOMPARE(s->YValues().size(), 2u);
}

// OnPaint is emitted with the chart as sender, once for each paint that actually redraws.
void WaveformTest::paintIsAnnounced() {
    TWaveform chart;
    SetUpChart(chart, 700, 300);
    int paints = 0;
    connect(&chart, &TWaveform::OnPaint, &chart, [&](TWaveform* sender) {
        QCOMPARE(sender, &chart);
        ++paints;
    });
    PaintNow(chart);
    QCOMPARE(paints, 1);
    // Nothing changed: the last picture serves.
    PaintNow(chart);
    QCOMPARE(paints, 1);
    // A new sample makes the last picture stale, so the next paint redraws and emits again.
    chart.MainSeries()->AddYValue(3);
    PaintNow(chart);
    QCOMPARE(paints, 2);
}

// The extra series belongs to another QObject; when that owner is deleted, the chart must forget
// the series.
void WaveformTest::seriesDeletedByTheirOwnerLeaveTheChart() {
    TWaveform chart;
    SetUpChart(chart, 700, 300);
    TWaveformSeries* original = chart.MainSeries();
    original->AddYValues({1, 2, 3});
    auto owner = std::make_unique<QObject>();
    auto* extra = new TWaveformSeries(owner.get());
    chart.AddSeries(extra);
    extra->AddYValues({4, 5});
    chart.SetMainSeries(extra);
    QCOMPARE(chart.SeriesCount(), 2);
    QCOMPARE(chart.Series(1), extra);
    PaintNow(chart);
    QCOMPARE(chart.XStep(), 300.0); // two samples on 600 pixels

    // Deleting the owner deletes the extra series; the chart drops it and falls back to the
    // original main series.
    owner.reset();
    QCOMPARE(chart.SeriesCount(), 1);
    QCOMPARE(chart.MainSeries(), original);
    // Null is ignored and the current main series stays.
    chart.SetMainSeries(nullptr);
    QCOMPARE(chart.MainSeries(), original);
    PaintNow(chart);
    // The original's three samples on 600 pixels give 200 pixels a sample.
    QCOMPARE(chart.XStep(), 200.0);

    // A series that outlives its chart no longer points back to it.
    owner = std::make_unique<QObject>();
    auto* survivor = new TWaveformSeries(owner.get());
    {
        TWaveform other;
        // AddSeries sets the back pointer, but destroying the chart does not delete the series,
        // which is still used after the block.
        other.AddSeries(survivor);
        QCOMPARE(survivor->SeriesParent(), &other);
    }
    QCOMPARE(survivor->SeriesParent(), nullptr);
    // The series can still take values without a chart; its owner deletes it when the test ends.
    survivor->AddYValue(1);
    QCOMPARE(survivor->YValues().size(), 1u);
}

// The plots are 300, 1500 and 200 pixels wide, so the counts cover fewer samples than columns as
// well as many samples for each column.
void WaveformTest::summaryDrawingIsPixelIdentical_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("zoomed");

    QTest::newRow("1e3 on a plot of 300") << 1000 << QSize(400, 300) << false;
    QTest::newRow("1e3 on a plot wider than the samples") << 1000 << QSize(1600, 600) << false;
    QTest::newRow("1e5") << 100000 << QSize(1600, 600) << false;
    QTest::newRow("1e6") << 1000000 << QSize(1600, 600) << false;
    QTest::newRow("1e6, zoomed into a slice") << 1000000 << QSize(1600, 600) << true;
    QTest::newRow("1e6 on a small plot") << 1000000 << QSize(300, 150) << false;
}

void WaveformTest::summaryDrawingIsPixelIdentical() {
    QFETCH(int, count);
    QFETCH(QSize, size);
    QFETCH(bool, zoomed);

    // A noisy wave with steps, lone spikes, a flat stretch and a few NaNs: the
    // shapes whose columns differ in first, lowest, highest and last value.
    QRandomGenerator rng(42);
    TArrOfDouble values(count);
    double walk = 0;
    for (int i = 0; i < count; ++i) {
        walk += rng.bounded(2.0) - 1.0;
        values[i] = 50 * std::sin(i * 12.0 / count) + walk * 0.3 + rng.bounded(10.0);
        // Spikes at 400 and dips at -300 recur at fixed sample intervals, and i = 5, i = 3 and i =
        // 17 put a spike, a dip and a NaN into even the 1000-sample rows.
        if (i % 9973 == 5)
            values[i] = 400;
        if (i % 7919 == 3)
            values[i] = -300;
        // The flat stretch at 10 starts just past the middle and lasts count / 20 samples.
        if (i > count / 2 && i < count / 2 + count / 20)
            values[i] = 10;
        if (i % 50021 == 17)
            values[i] = std::nan("");
    }

    TWaveform chart;
    SetUpChart(chart, size.width(), size.height());
    chart.SetAxisXLabels(true);
    chart.SetAxisYLabels(true);
    chart.MainSeries()->SetColor(Qt::blue);
    chart.MainSeries()->AddYValues(values);
    // Zoom must be allowed and the chart painted once so that the drag from (411, 30) to (1234,
    // 500) lands on a laid-out plot.
    if (zoomed) {
        chart.SetAllowZoom(true);
        PaintNow(chart);
        Drag(chart, QPoint(411, 30), QPoint(1234, 500));
        QVERIFY(chart.Zoomed());
    }

    // The same chart is painted twice, with only the drawing mode changed between the paints.
    chart.SetSummaryDrawing(true);
    const QImage summary = PaintNow(chart);
    chart.SetSummaryDrawing(false);
    const QImage full = PaintNow(chart);

    // Counts the columns that contain at least one pure blue pixel, the series colour.
    int lineColumns = 0;
    for (int x = 0; x < full.width(); ++x) {
        for (int y = 0; y < full.height(); ++y) {
            if (full.pixel(x, y) == qRgb(0, 0, 255)) {
                ++lineColumns;
                break;
            }
        }
    }
    // The series covers the plot (the comparison would prove nothing otherwise).
    QVERIFY(lineColumns >= std::min(count, size.width() - 100) - 2);
    // Every pixel is compared, and the first difference fails with its coordinates; e.g. 1000
    // samples on a 300-pixel plot must first have shown at least 298 blue columns.
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x)
            if (summary.pixel(x, y) != full.pixel(x, y))
                QFAIL(qPrintable(QString("pixel %1,%2 differs").arg(x).arg(y)));
}

// QTEST_MAIN runs every private slot; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(WaveformTest)
#include "WaveformTest.moc"
