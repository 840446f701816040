// The record table's grid on its own: following the newest row while the
// user scrolls, drags or selects, and the two-level header while scrolled.

#include "RecordGrid.h"

#include "RecordModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <functional>

namespace {

RecordRow rowNo(int no) {
    RecordRow r;
    r.no = no;
    r.time = 43597.5 + no / 86400.0;
    r.modePrimary = QStringLiteral("VDC");
    r.modeSecondary = QStringLiteral("VDC");
    r.rangeMin = -60;
    r.rangeMax = 60;
    r.mainValue = QString::number(no) + QStringLiteral(".000");
    r.mainUnit = QStringLiteral("V");
    return r;
}

// A grid in a 400-pixel panel over a table of `rows` rows.
struct Table {
    explicit Table(int rows) {
        grid.setRecordModel(&model);
        append(rows);
        grid.resize(400, 300);
        grid.show();
    }
    // Appends rows as the record window does and shows them at once.
    void append(int count) {
        for (int i = 0; i < count; ++i)
            model.append(rowNo(model.recordCount() + 1));
        model.publish();
    }
    int newest() const { return model.rowCount() - 1; }
    int currentRow() const { return grid.currentIndex().row(); }
    QScrollBar* vertical() const { return grid.verticalScrollBar(); }
    QScrollBar* horizontal() const { return grid.horizontalScrollBar(); }
    bool atBottom() const { return vertical()->value() == vertical()->maximum(); }

    RecordModel model;
    RecordGrid grid;
};

QPoint thumbCentre(QScrollBar* bar) {
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    return bar->style()
        ->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar)
        .center();
}

void wheel(RecordGrid& grid, int notches) {
    QWidget* port = grid.viewport();
    const QPointF at(port->width() / 2.0, port->height() / 2.0);
    QWheelEvent event(at, port->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &event);
}

void clickRow(RecordGrid& grid, int row) {
    const QRect cell = grid.visualRect(grid.model()->index(row, grid.columnAt(0)));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
}

// What the screen shows of `w`: the window's backing store, where scrolled
// areas are moved rather than painted again.
QImage onScreen(QWidget* w) {
    QWidget* top = w->window();
    const QPoint at = w->mapTo(top, QPoint(0, 0));
    return top->windowHandle()
        ->screen()
        ->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// `w` painted from scratch.
QImage painted(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

using Action = std::function<void(Table&)>;

} // namespace

Q_DECLARE_METATYPE(Action)

class RecordGridTest : public QObject {
    Q_OBJECT
private slots:
    void followingMovesVerticallyOnly();
    void draggingTheScrollBarDuringAppendsHoldsTheView();
    void pauseAndResume_data();
    void pauseAndResume();
    void emptyingTheTableResumesFollowing();
    void headerGroupsRepaintWhenScrolledSideways();
};

void RecordGridTest::followingMovesVerticallyOnly() {
    Table t(100);
    QVERIFY(QTest::qWaitForWindowExposed(&t.grid));
    QTRY_VERIFY(t.horizontal()->maximum() > 0); // laid out
    QVERIFY(t.grid.following());
    QCOMPARE(t.currentRow(), t.newest());
    QVERIFY(t.atBottom());
    // The user looks at the Main and Unit columns, right of the panel's edge.
    t.horizontal()->triggerAction(QAbstractSlider::SliderToMaximum);
    const int sideways = t.horizontal()->value();
    QVERIFY(sideways > 0);
    QVERIFY(t.grid.columnAt(0) > RecordField::ATime);
    for (int i = 0; i < 5; ++i) {
        t.append(1);
        QCOMPARE(t.currentRow(), t.newest());
        QVERIFY(t.atBottom());
        QCOMPARE(t.horizontal()->value(), sideways);
    }
    QVERIFY(t.grid.following());
    QVERIFY(t.grid.newestButton()->isHidden());
    // A line shown above the grid makes it shorter: the newest row stays in
    // sight.
    t.grid.resize(400, 220);
    QTRY_VERIFY(t.atBottom());
    QCOMPARE(t.horizontal()->value(), sideways);
}

void RecordGridTest::draggingTheScrollBarDuringAppendsHoldsTheView() {
    Table t(100);
    QVERIFY(QTest::qWaitForWindowExposed(&t.grid));
    QTRY_VERIFY(t.horizontal()->maximum() > 0); // laid out
    QSignalSpy following(&t.grid, &RecordGrid::followingChanged);
    QScrollBar* bar = t.vertical();
    const QPoint grip = thumbCentre(bar);
    QTest::mousePress(bar, Qt::LeftButton, {}, grip);
    QTest::mouseMove(bar, grip - QPoint(0, 60));
    const int held = bar->value();
    QVERIFY(held < bar->maximum());
    QCOMPARE(following, (QList<QList<QVariant>>{{false}}));
    const int current = t.currentRow();

    // New rows come in while the thumb is held: nothing moves.
    for (int i = 0; i < 5; ++i) {
        t.append(2);
        QCOMPARE(bar->value(), held);
        QCOMPARE(t.currentRow(), current);
    }
    QVERIFY(t.grid.newestButton()->isVisible());

    // Dragged past the end and let go, while rows keep coming: the newest
    // row again, and following.
    const QPoint end(grip.x(), bar->height() + 50);
    QTest::mouseMove(bar, end);
    t.append(2);
    QTRY_VERIFY(bar->sliderPosition() < bar->maximum());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, end);
    QVERIFY(t.grid.following());
    QCOMPARE(following.size(), 2);
    QCOMPARE(t.currentRow(), t.newest());
    t.append(1);
    QCOMPARE(t.currentRow(), t.newest());
    QVERIFY(t.atBottom());
    QVERIFY(t.grid.newestButton()->isHidden());

    // The sideways thumb holds the view while it is held, and no longer.
    QScrollBar* sideways = t.horizontal();
    const QPoint side = thumbCentre(sideways);
    QTest::mousePress(sideways, Qt::LeftButton, {}, side);
    QTest::mouseMove(sideways, side + QPoint(40, 0));
    const int before = t.currentRow();
    t.append(3);
    QCOMPARE(t.currentRow(), before);
    QTest::mouseRelease(sideways, Qt::LeftButton, {}, side + QPoint(40, 0));
    QVERIFY(t.grid.following());
    QCOMPARE(t.currentRow(), t.newest());
    QVERIFY(t.atBottom());
    QVERIFY(sideways->value() > 0);

    // Let go above the bottom: following stays paused.
    QTest::mousePress(bar, Qt::LeftButton, {}, thumbCentre(bar));
    QTest::mouseMove(bar, thumbCentre(bar) - QPoint(0, 30));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, thumbCentre(bar));
    QVERIFY(!t.grid.following());
}

void RecordGridTest::pauseAndResume_data() {
    QTest::addColumn<Action>("pause");
    QTest::addColumn<Action>("resume");
    const Action wheelUp = [](Table& t) { wheel(t.grid, 2); };
    const Action wheelToBottom = [](Table& t) {
        // A turn of the wheel scrolls at most a page.
        for (int turn = 0; turn < 100 && !t.atBottom(); ++turn)
            wheel(t.grid, -3);
    };
    const Action newestButton = [](Table& t) {
        QVERIFY(t.grid.newestButton()->isVisible());
        QTest::mouseClick(t.grid.newestButton(), Qt::LeftButton);
    };
    const Action pageDownToBottom = [](Table& t) {
        while (!t.atBottom())
            t.vertical()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    };
    QTest::newRow("wheel up, wheel back down") << wheelUp << wheelToBottom;
    QTest::newRow("wheel up, newest button") << wheelUp << newestButton;
    QTest::newRow("click a row, newest button")
        << Action([](Table& t) { clickRow(t.grid, t.newest() - 3); }) << newestButton;
    QTest::newRow("click the newest row, page down")
        << Action([](Table& t) { clickRow(t.grid, t.newest()); }) << pageDownToBottom;
    const Action arrowUp = [](Table& t) {
        t.grid.setFocus();
        QTest::keyClick(&t.grid, Qt::Key_Up);
    };
    QTest::newRow("arrow key up, wheel down") << arrowUp << wheelToBottom;
    QTest::newRow("arrow key up, Ctrl+End")
        << arrowUp
        << Action([](Table& t) { QTest::keyClick(&t.grid, Qt::Key_End, Qt::ControlModifier); });
}

void RecordGridTest::pauseAndResume() {
    QFETCH(Action, pause);
    QFETCH(Action, resume);
    Table t(60);
    QVERIFY(QTest::qWaitForWindowExposed(&t.grid));
    QTRY_VERIFY(t.horizontal()->maximum() > 0); // laid out
    pause(t);
    QVERIFY(!t.grid.following());
    QVERIFY(t.grid.newestButton()->isVisible());
    const int top = t.vertical()->value();
    const int current = t.currentRow();
    t.append(20);
    QTRY_VERIFY(!t.atBottom()); // the scroll range grows with the next layout
    QCOMPARE(t.vertical()->value(), top);
    QCOMPARE(t.currentRow(), current);

    resume(t);
    QVERIFY(t.grid.following());
    QVERIFY(t.grid.newestButton()->isHidden());
    QCOMPARE(t.currentRow(), t.newest());
    QVERIFY(t.atBottom());
    t.append(3);
    QCOMPARE(t.currentRow(), t.newest());
    QVERIFY(t.atBottom());
}

void RecordGridTest::emptyingTheTableResumesFollowing() {
    Table t(60);
    QVERIFY(QTest::qWaitForWindowExposed(&t.grid));
    QTRY_VERIFY(t.horizontal()->maximum() > 0); // laid out
    clickRow(t.grid, 50);
    QVERIFY(!t.grid.following());
    t.model.clear();
    QVERIFY(t.grid.following());
    QVERIFY(t.grid.newestButton()->isHidden());
    t.append(40);
    QCOMPARE(t.currentRow(), 39);
    QVERIFY(t.atBottom());
}

void RecordGridTest::headerGroupsRepaintWhenScrolledSideways() {
    Table t(30);
    QVERIFY(QTest::qWaitForWindowExposed(&t.grid));
    QTRY_VERIFY(t.horizontal()->maximum() > 0); // laid out
    QHeaderView* header = t.grid.horizontalHeader();
    QScrollBar* bar = t.horizontal();
    // Each group partly scrolled out of view, both ways: its heading moves to
    // the middle of what is left of it.
    for (int column :
         {RecordField::ARangeMax, RecordField::AAux1Value, RecordField::AMode_Secondary}) {
        bar->setValue(qMin(header->sectionPosition(column) - 10, bar->maximum()));
        QTRY_COMPARE(onScreen(header), painted(header));
    }
}

QTEST_MAIN(RecordGridTest)
#include "RecordGridTest.moc"
