// The chart's cursor, keyboard, zoom and picture export.

#include "ChartTestUtil.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// 700 x 300 with 300 samples: sample i is drawn at x = 70 + 2 i.
struct CursorChart {
    TWaveform chart;
    // Indices sent by OnIndicatorValue, in order. The handler is connected last, so only changes
    // after construction are collected.
    QList<quint32> reported;

    // SetUpChart gives a 600-pixel plot from x 70, so 300 samples sit 2 pixels apart. The paint
    // builds the points that mouse positions are mapped to.
    explicit CursorChart(int samples = 300) {
        SetUpChart(chart, 700, 300);
        chart.SetIndicatorShow(true);
        if (samples > 0)
            AddRamp(chart, samples);
        PaintNow(chart);
        QObject::connect(&chart, &TWaveform::OnIndicatorValue, &chart,
                         [this](quint32 index, bool&) { reported << index; });
    }
    // y 150 is inside the plot, which runs from y 25 to 260.
    void MoveTo(int x) { SendMouse(chart, QEvent::MouseMove, QPoint(x, 150)); }
};

// Answers the save dialog with a scripted name and filter and records boxes.
class ScriptedDialogs : public TWaveformDialogs {
public:
    // The first message is always the filter list the chart offered. An empty scripted filter
    // leaves the chart's selected filter as it was, and an empty name stands for a cancelled
    // dialog.
    ScriptedDialogs(QString name, QString filter, QStringList* messages)
        : FName(std::move(name)), FFilter(std::move(filter)), FMessages(messages) {}
    QString GetSaveFileName(QWidget*, const QString& filter, QString* selectedFilter) override {
        FMessages->append("filters: " + filter);
        if (!FFilter.isEmpty())
            *selectedFilter = FFilter;
        return FName;
    }
    // Message boxes are recorded after the filter line instead of being shown.
    void Information(QWidget*, const QString& text) override { FMessages->append(text); }

private:
    QString FName;
    QString FFilter;
    QStringList* FMessages;
};

// Records the mouse presses that reach the host window.
class Host : public QWidget {
public:
    // Counts only the presses that reach the host, that is, those the chart left unaccepted.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        ++presses;
        // Accepting stops the press at the host.
        e->accept();
    }
};

// Five bytes cover the longest signature checked; a file that cannot be opened gives an empty
// array.
QByteArray FileStart(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(5);
}

} // namespace

class WaveformInputTest : public QObject {
    Q_OBJECT

private slots:
    // init runs before each test function. A fixed English locale keeps the number and date texts
    // in the read-outs the same on every machine.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void mousePlacesTheIndicator_data();
    void mousePlacesTheIndicator();
    void mouseNeedsTheIndicatorShown();
    void inputBeforeThePaintUsesTheNewData();

    void keysMoveTheIndicator_data();
    void keysMoveTheIndicator();
    void keysOnAnEmptyChart();

    void readOut_data();
    void readOut();
    void handledReadOutIsNotDrawn();

    void indicatorIsReset_data();
    void indicatorIsReset();

    void zoom_data();
    void zoom();
    void zoomInsideAZoom();
    void dragThroughTheWindowSystemInAHost();
    void valuesAddedWhileZoomedShowAfterExit();
    void chartWithoutValuesIgnoresTheMouse();
    void rightClickEndsTheDragAndOpensTheMenu();

    void exportRules_data();
    void exportRules();
    void exportedPictureShowsTheIndicator();
};

// Sample i sits at 70 + 2i. x 100 is sample 15, and x 101 is 15.5, which goes to 15. x 20 lies
// left of the plot and gives 0, after a move to 100 so that the index changes. The last sample is
// at 668: 669 keeps the previous index, while 671 and 690 give 299.
void WaveformInputTest::mousePlacesTheIndicator_data() {
    QTest::addColumn<int>("firstX");
    QTest::addColumn<int>("secondX");
    QTest::addColumn<int>("index");

    // -1 as firstX: no move before.
    QTest::newRow("on a sample") << -1 << 100 << 15;
    QTest::newRow("halfway goes to the earlier") << -1 << 101 << 15;
    QTest::newRow("left of the plot: first sample") << 100 << 20 << 0;
    QTest::newRow("right of the plot: last sample") << -1 << 690 << 299;
    QTest::newRow("plot edge: last sample") << -1 << 671 << 299;
    QTest::newRow("after the last point the cursor stays") << 100 << 669 << 15;
    QTest::newRow("on the last point") << -1 << 668 << 299;
    QTest::newRow("on the first point") << 300 << 70 << 0;
}

void WaveformInputTest::mousePlacesTheIndicator() {
    QFETCH(int, firstX);
    QFETCH(int, secondX);
    QFETCH(int, index);

    CursorChart c;
    if (firstX >= 0)
        c.MoveTo(firstX);
    c.reported.clear();
    const int before = c.chart.IndicatorIndex();
    c.MoveTo(secondX);
    QCOMPARE(c.chart.IndicatorIndex(), index);
    // A report is expected exactly when the index changes, and then exactly one.
    if (index == before)
        QVERIFY(c.reported.isEmpty());
    else
        QCOMPARE(c.reported, QList<quint32>{quint32(index)});
}

// With the indicator hidden, a move sets no index, leaving -1, and reports nothing.
void WaveformInputTest::mouseNeedsTheIndicatorShown() {
    CursorChart c;
    c.chart.SetIndicatorShow(false);
    c.MoveTo(200);
    QCOMPARE(c.chart.IndicatorIndex(), -1);
    QVERIFY(c.reported.isEmpty());
}

// End landing on 599 shows the series now holds 600 values, and x 668 maps to 598 at one sample
// per pixel, though nothing has been painted since the new values arrived.
void WaveformInputTest::inputBeforeThePaintUsesTheNewData() {
    CursorChart c;
    // 600 samples, one a pixel, with no paint in between.
    AddRamp(c.chart, 600);
    c.MoveTo(668);
    QCOMPARE(c.chart.IndicatorIndex(), 598);
    SendKey(c.chart, Qt::Key_End);
    QCOMPARE(c.chart.IndicatorIndex(), 599);
}

// A page is ten samples. With no index, Page Down goes to 9 and the other keys to 0. Moves are
// clamped to 0 and 299, and Up and Down leave the index alone.
void WaveformInputTest::keysMoveTheIndicator_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("index");

    QTest::newRow("Left with none places on 0") << -1 << int(Qt::Key_Left) << 0;
    QTest::newRow("Right with none places on 0") << -1 << int(Qt::Key_Right) << 0;
    QTest::newRow("Page Up with none places on 0") << -1 << int(Qt::Key_PageUp) << 0;
    QTest::newRow("Page Down with none places on 9") << -1 << int(Qt::Key_PageDown) << 9;
    QTest::newRow("Right") << 15 << int(Qt::Key_Right) << 16;
    QTest::newRow("Left") << 15 << int(Qt::Key_Left) << 14;
    QTest::newRow("Left at 0 stays") << 0 << int(Qt::Key_Left) << 0;
    QTest::newRow("Page Up") << 15 << int(Qt::Key_PageUp) << 5;
    QTest::newRow("Page Up near the start") << 5 << int(Qt::Key_PageUp) << 0;
    QTest::newRow("Page Down") << 15 << int(Qt::Key_PageDown) << 25;
    QTest::newRow("Page Down near the end") << 295 << int(Qt::Key_PageDown) << 299;
    QTest::newRow("Page Down at the end stays") << 299 << int(Qt::Key_PageDown) << 299;
    QTest::newRow("Home") << 15 << int(Qt::Key_Home) << 0;
    QTest::newRow("End") << 15 << int(Qt::Key_End) << 299;
    QTest::newRow("Up does nothing") << 15 << int(Qt::Key_Up) << 15;
    QTest::newRow("Down does nothing") << 15 << int(Qt::Key_Down) << 15;
}

void WaveformInputTest::keysMoveTheIndicator() {
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, index);

    CursorChart c;
    // The start is set by moving to that sample's exact x, 70 + 2 × start.
    if (start >= 0)
        c.MoveTo(70 + 2 * start);
    QCOMPARE(c.chart.IndicatorIndex(), start);
    c.reported.clear();
    SendKey(c.chart, key);
    QCOMPARE(c.chart.IndicatorIndex(), index);
    // The read-out follows every move and only a move.
    QCOMPARE(c.reported.size(), index == start ? 0 : 1);
}

// With no samples, every key leaves the index at -1 and reports nothing; the paint afterwards runs
// in that state.
void WaveformInputTest::keysOnAnEmptyChart() {
    CursorChart c(0);
    for (int key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_PageDown})
        SendKey(c.chart, key);
    QCOMPARE(c.chart.IndicatorIndex(), -1);
    QVERIFY(c.reported.isEmpty());
    PaintNow(c.chart);
}

// Sample 3 has X 3 or 43586 + 3/24, and Y 1.25. The second series' fourth value, 4, uses its own
// %.3f format. In the date format mm is the month, and without a format the year is shown in two
// digits.
void WaveformInputTest::readOut_data() {
    QTest::addColumn<bool>("datetime");
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<bool>("secondSeries");
    QTest::addColumn<QString>("text");

    // Sample 3: X 43586 + 3 hours... see the X values below; Y 1.25 and 4.
    QTest::newRow("number X") << false << "" << false << "Cursor(3 )  1.25 ";
    QTest::newRow("two series") << false << "" << true << "Cursor(3 )  1.25 ,4.000 ";
    QTest::newRow("date-time X") << true << "yyyy/mm/dd" << false
                                 << "Cursor(2019/05/01 03:00:00)  1.25 ";
    QTest::newRow("date-time X, no date format")
        << true << "" << false << "Cursor(19/05/01 03:00:00)  1.25 ";
}

void WaveformInputTest::readOut() {
    QFETCH(bool, datetime);
    QFETCH(QString, dateFormat);
    QFETCH(bool, secondSeries);
    QFETCH(QString, text);

    TWaveform chart;
    SetUpChart(chart, 700, 300);
    chart.SetIndicatorShow(true);
    chart.SetAxisXIsDatetime(datetime);
    chart.SetAxisXDateFormat(dateFormat);
    TArrOfDouble xs;
    TArrOfDouble ys;
    for (int i = 0; i < 6; ++i) {
        xs.push_back(datetime ? 43586.0 + i / 24.0 : i);
        ys.push_back(i == 3 ? 1.25 : 0.0);
    }
    chart.MainSeries()->AddXYValues(xs, ys);
    // The second series is built in every row but joins the chart only when the row asks for it.
    TWaveformSeries other(&chart);
    if (secondSeries) {
        other.SetAxisYFormat("%.3f");
        chart.AddSeries(&other);
        other.AddYValues({1, 2, 3, 4, 5, 6});
    }
    PaintNow(chart);
    SendKey(chart, Qt::Key_PageDown); // 9, clamped to the last sample 5
    // Two Lefts from 5 leave the indicator on sample 3, the sample the expected text describes.
    SendKey(chart, Qt::Key_Left);
    SendKey(chart, Qt::Key_Left);
    QCOMPARE(chart.IndicatorIndex(), 3);
    QCOMPARE(chart.IndicatorText(), text);
}

// Both handlers run on each move: CursorChart's records the index, and this one marks the read-out
// handled, so the chart keeps no text of its own.
void WaveformInputTest::handledReadOutIsNotDrawn() {
    CursorChart c;
    QObject::connect(&c.chart, &TWaveform::OnIndicatorValue, &c.chart,
                     [](quint32, bool& handled) { handled = true; });
    c.MoveTo(100);
    QCOMPARE(c.chart.IndicatorIndex(), 15);
    QVERIFY(c.chart.IndicatorText().isEmpty());
    // Without a handler that takes it, the chart writes its own.
    CursorChart plain;
    plain.MoveTo(100);
    // The default text gives the sample number and the Y value 15 with two decimals.
    QCOMPARE(plain.chart.IndicatorText(), QString("Cursor(15 )  15.00 "));
}

void WaveformInputTest::indicatorIsReset_data() {
    QTest::addColumn<int>("action");
    QTest::newRow("Clear") << 0;
    QTest::newRow("ExitZoom") << 1;
    QTest::newRow("resize") << 2;
    QTest::newRow("IndicatorShow off") << 3;
    QTest::newRow("shorter data") << 4;
}

// x 400 is sample (400 − 70) / 2 = 165. Each action must clear both the index and the read-out
// text, checked after a paint.
void WaveformInputTest::indicatorIsReset() {
    QFETCH(int, action);
    CursorChart c;
    c.MoveTo(400);
    QCOMPARE(c.chart.IndicatorIndex(), 165);
    switch (action) {
    case 0:
        c.chart.Clear();
        break;
    case 1:
        c.chart.ExitZoom();
        break;
    case 2:
        // The first resize happens before the chart is shown, and its posted events are delivered
        // then, so the second resize acts on a shown, exposed chart.
        c.chart.resize(800, 300);
        QApplication::sendPostedEvents(&c.chart);
        c.chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c.chart));
        c.chart.resize(750, 300);
        break;
    case 3:
        c.chart.SetIndicatorShow(false);
        break;
    case 4:
        // The ramp replaces the 300 values with 100, so 165 no longer names a sample.
        AddRamp(c.chart, 100);
        break;
    }
    PaintNow(c.chart);
    QCOMPARE(c.chart.IndicatorIndex(), -1);
    QVERIFY(c.chart.IndicatorText().isEmpty());
}

// x 100 to 300 covers samples 15..115, 101 samples. 301 is 115.5 and takes 115; 99 is 14.5 and
// takes 15. From 10 the start clamps to 0 and 80 is sample 5, six samples; 600 is sample 265 and
// 699 is past the last, 35 samples. 101 to 102 runs from 15.5 to 16, a single sample.
void WaveformInputTest::zoom_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");

    // Samples 2 pixels apart from x 70: x in [100, 300] are samples 15 to 115.
    QTest::newRow("drag to the lower right zooms")
        << QPoint(100, 50) << QPoint(300, 200) << 15 << 101;
    QTest::newRow("end between samples takes the one before")
        << QPoint(100, 50) << QPoint(301, 200) << 15 << 101;
    QTest::newRow("start between samples takes the one after")
        << QPoint(99, 50) << QPoint(300, 200) << 15 << 101;
    QTest::newRow("start left of the plot is clamped")
        << QPoint(10, 50) << QPoint(80, 200) << 0 << 6;
    QTest::newRow("end past the last sample takes the last")
        << QPoint(600, 50) << QPoint(699, 299) << 265 << 35;
    QTest::newRow("one sample changes nothing") << QPoint(101, 50) << QPoint(102, 200) << 0 << 300;
    QTest::newRow("short drag up-left changes nothing")
        << QPoint(300, 200) << QPoint(290, 100) << 0 << 300;
    QTest::newRow("a click changes nothing") << QPoint(300, 200) << QPoint(300, 200) << 0 << 300;
    QTest::newRow("drag only down changes nothing")
        << QPoint(300, 50) << QPoint(300, 200) << 0 << 300;
}

void WaveformInputTest::zoom() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, first);
    QFETCH(int, count);

    CursorChart c;
    c.chart.SetAllowZoom(true);
    Drag(c.chart, from, to);
    // 300 shown values means no zoom took place.
    const bool zoomed = count != 300;
    QCOMPARE(c.chart.Zoomed(), zoomed);
    QVERIFY(!c.chart.Zooming());
    // Zooming replaces the shown values with the slice, YValueIndexs maps each shown position to
    // its sample number, and BackYValues keeps all 300.
    QCOMPARE(c.chart.MainSeries()->YValues().size(), std::size_t(count));
    QCOMPARE(c.chart.YValueIndexs().size(), count);
    QCOMPARE(c.chart.YValueIndexs()[0], first);
    QCOMPARE(c.chart.MainSeries()->YValues()[0], double(first));
    QCOMPARE(c.chart.MainSeries()->BackYValues().size(), 300u);

    // Dragging back up and left by 20 pixels or more shows everything again.
    Drag(c.chart, QPoint(300, 200), QPoint(100, 50));
    QVERIFY(!c.chart.Zoomed());
    QCOMPARE(c.chart.MainSeries()->YValues().size(), 300u);
}

void WaveformInputTest::zoomInsideAZoom() {
    CursorChart c;
    c.chart.SetAllowZoom(true);
    c.chart.SetAxisXLabels(true);
    c.chart.SetAxisXLabelIntervalMin(60);
    Drag(c.chart, QPoint(100, 50), QPoint(300, 200));
    QCOMPARE(c.chart.YValueIndexs()[0], 15);
    // 101 samples on 600 pixels: a label every 20 samples from the first shown.
    QCOMPARE(c.chart.XLabelTexts(), (QStringList{"15", "35", "55", "75", "95"}));
    // 101 samples on 600 pixels: displayed sample i at 70 + P(i * 5.94);
    // 10 is at 129 and 20 at 189.
    Drag(c.chart, QPoint(129, 50), QPoint(189, 200));
    QVERIFY(c.chart.Zoomed());
    // Displayed positions 10..20 are samples 25..35 of the full data, 11 samples.
    QCOMPARE(c.chart.YValueIndexs().size(), 11);
    QCOMPARE(c.chart.YValueIndexs()[0], 25);
    QCOMPARE(c.chart.YValueIndexs()[10], 35);
    QCOMPARE(c.chart.MainSeries()->YValues()[10], 35.0);
    // The cursor reports positions inside the slice; the host maps them back.
    c.MoveTo(70 + 60 * 2);
    // 11 samples on 600 pixels sit 60 apart, so x 190 is displayed position 2; mapped back through
    // YValueIndexs it is sample 27.
    QCOMPARE(c.chart.IndicatorIndex(), 2);
    QCOMPARE(c.chart.BackXValues()[c.chart.YValueIndexs()[2]], 27.0);

    // One ExitZoom leaves both zoom levels at once and clears the indicator.
    c.chart.ExitZoom();
    QVERIFY(!c.chart.Zoomed());
    QCOMPARE(c.chart.YValueIndexs().size(), 300);
    QCOMPARE(c.chart.IndicatorIndex(), -1);
}

// The chart sits at (10, 10) in a 720 × 320 host, and `at` maps chart coordinates to the window,
// so QTest events travel the window system's path. A move without a button sets the indicator. The
// press, moves and release zoom to samples 15..115, and none of the presses reach the host.
void WaveformInputTest::dragThroughTheWindowSystemInAHost() {
    Host host;
    host.resize(720, 320);
    auto* chart = new TWaveform(&host);
    SetUpChart(*chart, 700, 300);
    chart->move(10, 10);
    chart->SetAllowZoom(true);
    chart->SetIndicatorShow(true);
    AddRamp(*chart, 300);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Events enter at the window, as the window system delivers them.
    QWindow* window = host.windowHandle();
    auto at = [chart](int x, int y) { return chart->mapTo(chart->window(), QPoint(x, y)); };
    QTest::mouseMove(window, at(100, 50));
    QCOMPARE(chart->IndicatorIndex(), 15);
    QTest::mousePress(window, Qt::LeftButton, {}, at(100, 50));
    QTest::mouseMove(window, at(200, 120));
    QTest::mouseMove(window, at(300, 200));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(300, 200));
    QCOMPARE(host.presses, 0);
    QVERIFY(chart->Zoomed());
    QCOMPARE(chart->YValueIndexs()[0], 15);
    QCOMPARE(chart->YValueIndexs().size(), 101);

    // The right button's press starts a drag of no size, which ends before
    // the menu opens.
    PaintNow(*chart);
    QTest::mousePress(window, Qt::RightButton, {}, at(200, 100));
    // QTRY_VERIFY spins the event loop until the menu shows or the timeout passes.
    QTRY_VERIFY(chart->PopupMenu()->isVisible());
    QVERIFY(!chart->Zooming());
    QVERIFY(chart->Zoomed());
    chart->PopupMenu()->close();
}

// Values are added one at a time here. While zoomed, added values reach only BackYValues, and the
// shown slice and picture stay the same. ExitZoom brings all 302 in, and the Y axis grows to 2000.
void WaveformInputTest::valuesAddedWhileZoomedShowAfterExit() {
    CursorChart c(0);
    for (int i = 0; i < 300; ++i)
        c.chart.MainSeries()->AddYValue(i);
    PaintNow(c.chart);
    c.chart.SetAllowZoom(true);
    c.chart.SetAxisXLabels(true);
    c.chart.SetAxisXLabelIntervalMin(60);
    Drag(c.chart, QPoint(100, 50), QPoint(300, 200));
    const QImage zoomedPicture = PaintNow(c.chart);
    c.chart.MainSeries()->AddYValue(1000);
    c.chart.MainSeries()->AddYValue(2000);
    QCOMPARE(c.chart.MainSeries()->BackYValues().size(), 302u);
    QCOMPARE(c.chart.MainSeries()->YValues().size(), 101u);
    QVERIFY(PaintNow(c.chart) == zoomedPicture);

    c.chart.ExitZoom();
    PaintNow(c.chart);
    QCOMPARE(c.chart.MainSeries()->YValues().size(), 302u);
    QCOMPARE(c.chart.AxisYMaxShown(), 2000.0);

    // Values that come during a drag wait as well.
    SendMouse(c.chart, QEvent::MouseButtonPress, QPoint(100, 50));
    // The press starts a drag, so 5 is held back; after the release, adding 6 brings both in,
    // making 304.
    c.chart.MainSeries()->AddYValue(5);
    QCOMPARE(c.chart.MainSeries()->YValues().size(), 302u);
    SendMouse(c.chart, QEvent::MouseButtonRelease, QPoint(100, 50));
    c.chart.MainSeries()->AddYValue(6);
    QCOMPARE(c.chart.MainSeries()->YValues().size(), 304u);
}

// Without values, the press, move and release leave no drag, no zoom and no indicator, and the
// host receives no press.
void WaveformInputTest::chartWithoutValuesIgnoresTheMouse() {
    Host host;
    auto* chart = new TWaveform(&host);
    SetUpChart(*chart, 700, 300);
    chart->SetAllowZoom(true);
    chart->SetIndicatorShow(true);
    PaintNow(*chart);
    SendMouse(*chart, QEvent::MouseButtonPress, QPoint(100, 50));
    SendMouse(*chart, QEvent::MouseMove, QPoint(300, 200), Qt::LeftButton);
    SendMouse(*chart, QEvent::MouseButtonRelease, QPoint(300, 200));
    QCOMPARE(host.presses, 0);
    QVERIFY(!chart->Zooming());
    QVERIFY(!chart->Zoomed());
    QCOMPARE(chart->IndicatorIndex(), -1);

    // With values, a press that starts a drag stays with the chart; one the
    // chart does not use goes on to the host.
    AddRamp(*chart, 10);
    PaintNow(*chart);
    SendMouse(*chart, QEvent::MouseButtonPress, QPoint(100, 50));
    QCOMPARE(host.presses, 0);
    QVERIFY(chart->Zooming());
    SendMouse(*chart, QEvent::MouseButtonRelease, QPoint(100, 50));
    // With zooming off, the next press is not kept by the chart and reaches the host.
    chart->SetAllowZoom(false);
    SendMouse(*chart, QEvent::MouseButtonPress, QPoint(100, 50));
    QCOMPARE(host.presses, 1);
}

// A right press starts a drag just as a left press does. The context-menu event ends it without
// zooming, the indicator stays on sample 15, and the menu opens.
void WaveformInputTest::rightClickEndsTheDragAndOpensTheMenu() {
    CursorChart c;
    c.chart.SetAllowZoom(true);
    c.chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c.chart));
    c.MoveTo(100);
    SendMouse(c.chart, QEvent::MouseButtonPress, QPoint(200, 100), Qt::RightButton);
    QVERIFY(c.chart.Zooming());
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(200, 100),
                           c.chart.mapToGlobal(QPoint(200, 100)));
    QApplication::sendEvent(&c.chart, &menu);
    QVERIFY(!c.chart.Zooming());
    QVERIFY(!c.chart.Zoomed());
    QCOMPARE(c.chart.IndicatorIndex(), 15);
    QTRY_VERIFY(c.chart.PopupMenu()->isVisible());
    c.chart.PopupMenu()->close();
}

// The magic values are the leading bytes of BMP, JPEG, PNG, SVG (an XML declaration) and PDF
// files. A known extension in the name decides the format in any letter case, and the name is kept
// even against the filter. A name with no extension or an unknown one gets the selected filter's
// extension appended: a.txt becomes a.txt.jpg. An empty written name means no file may appear.
void WaveformInputTest::exportRules_data() {
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("magic");

    const QByteArray bmp("BM");
    const QByteArray jpeg("\xFF\xD8\xFF", 3);
    const QByteArray png("\x89PNG", 4);
    const QByteArray svg("<?xml");
    const QByteArray pdf("%PDF-");
    QTest::newRow("bmp") << "a.bmp"
                         << ""
                         << "a.bmp" << bmp;
    QTest::newRow("BMP in capitals") << "a.BMP"
                                     << ""
                                     << "a.BMP" << bmp;
    QTest::newRow("jpg") << "a.jpg"
                         << ""
                         << "a.jpg" << jpeg;
    QTest::newRow("JPEG in capitals") << "a.JPEG"
                                      << ""
                                      << "a.JPEG" << jpeg;
    QTest::newRow("png") << "a.png"
                         << ""
                         << "a.png" << png;
    QTest::newRow("the name's extension beats the filter") << "a.png"
                                                           << "Bitmaps (*.bmp)"
                                                           << "a.png" << png;
    QTest::newRow("no extension, bitmap filter") << "a"
                                                 << "Bitmaps (*.bmp)"
                                                 << "a.bmp" << bmp;
    QTest::newRow("no extension, jpg filter") << "a"
                                              << "JPEG Image File (*.jpg)"
                                              << "a.jpg" << jpeg;
    QTest::newRow("no extension, jpeg filter") << "a"
                                               << "JPEG Image File (*.jpeg)"
                                               << "a.jpeg" << jpeg;
    QTest::newRow("no extension, png filter") << "a"
                                              << "PNG Image File (*.png)"
                                              << "a.png" << png;
    QTest::newRow("svg") << "a.svg"
                         << ""
                         << "a.svg" << svg;
    QTest::newRow("PDF in capitals") << "a.PDF"
                                     << ""
                                     << "a.PDF" << pdf;
    QTest::newRow("no extension, svg filter") << "a"
                                              << "SVG Drawing (*.svg)"
                                              << "a.svg" << svg;
    QTest::newRow("no extension, pdf filter") << "a"
                                              << "PDF Document (*.pdf)"
                                              << "a.pdf" << pdf;
    QTest::newRow("unknown extension gets the filter's") << "a.txt"
                                                         << "JPEG Image File (*.jpg)"
                                                         << "a.txt.jpg" << jpeg;
    QTest::newRow("cancelled") << ""
                               << ""
                               << "" << QByteArray();
    QTest::newRow("unwritable place is reported") << "missing/dir/a.bmp"
                                                  << ""
                                                  << "" << QByteArray();
    QTest::newRow("unwritable place is reported for svg") << "missing/dir/a.svg"
                                                          << ""
                                                          << "" << QByteArray();
    QTest::newRow("unwritable place is reported for pdf") << "missing/dir/a.pdf"
                                                          << ""
                                                          << "" << QByteArray();
}

void WaveformInputTest::exportRules() {
    QFETCH(QString, entered);
    QFETCH(QString, filter);
    QFETCH(QString, written);
    QFETCH(QByteArray, magic);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList messages;
    CursorChart c(50);
    // An empty name makes the scripted dialog report a cancellation.
    const QString name = entered.isEmpty() ? QString() : dir.filePath(entered);
    c.chart.SetDialogs(std::make_unique<ScriptedDialogs>(name, filter, &messages));
    // The popup menu's first action is the save command.
    c.chart.PopupMenu()->actions().first()->trigger();

    // value(0) yields an empty string when there is no message, so a missing dialog call fails
    // here instead of indexing out of range.
    QCOMPARE(messages.value(0), QString("filters: Bitmaps (*.bmp);;JPEG Image File (*.jpg);;"
                                        "JPEG Image File (*.jpeg);;PNG Image File (*.png);;"
                                        "SVG Drawing (*.svg);;PDF Document (*.pdf)"));
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    if (written.isEmpty()) {
        QVERIFY(files.isEmpty());
        // A cancel leaves only the filter line, and a failed write adds the failure message.
        QCOMPARE(messages.size(), entered.isEmpty() ? 1 : 2);
        if (!entered.isEmpty())
            QCOMPARE(messages.value(1), QString("Failed to save file."));
        return;
    }
    QCOMPARE(files, QStringList{written});
    QCOMPARE(messages.size(), 1);
    // Only the file's leading bytes are compared, as many as the expected signature has.
    QCOMPARE(FileStart(dir.filePath(written)).left(magic.size()), magic);
    // Pictures are the chart under a caption line.
    if (magic.startsWith('<') || magic.startsWith('%'))
        return; // drawings, not pixels
    const QImage picture(dir.filePath(written));
    // The chart is 700 × 300, and the caption adds fewer than 30 rows.
    QCOMPARE(picture.width(), 700);
    QVERIFY(picture.height() > 300 && picture.height() < 330);
}

// Everything above the last 300 rows is caption. The indicator at x 100 is a one-pixel red line
// reaching from the plot top at y 25 through y 150. The exported chart must equal Picture(),
// indicator included.
void WaveformInputTest::exportedPictureShowsTheIndicator() {
    CursorChart c;
    c.MoveTo(100);
    QTemporaryDir dir;
    const QString path = dir.filePath("shot.png");
    QVERIFY(c.chart.SavePicture(path));
    const QImage img(path);
    const int caption = img.height() - 300;
    QCOMPARE(img.pixel(100, caption + 150), qRgb(255, 0, 0));
    QCOMPARE(img.pixel(100, caption + 25), qRgb(255, 0, 0));
    QVERIFY(img.pixel(101, caption + 150) != qRgb(255, 0, 0));
    // Below the caption the picture is the chart's own, pixel for pixel.
    QCOMPARE(img.copy(0, caption, 700, 300), c.chart.Picture());
}

// QTEST_MAIN provides the QApplication the widgets need.
QTEST_MAIN(WaveformInputTest)
#include "WaveformInputTest.moc"
