// Behaviour of the docking layer: drop zones, hosts, panels, previews and a real drag.

#include "DockingUtils.h"
#include "uConjoinHost.h"
#include "uDockForm.h"
#include "uDockFrame.h"
#include "uDockSite.h"
#include "uTabHost.h"

#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(TDockAlign)

namespace {

// A tool window floating at a given frame rectangle.
TDockableForm* MakeFloating(QWidget* owner, const QString& caption, const QRect& frameRect) {
    auto* form = new TDockableForm(owner);
    form->SetCaption(caption);
    form->ManualFloat(frameRect);
    form->show();
    return form;
}

// A stand-in main window: 984 x 672 client area holding the dock area.
struct MainWindow {
    QWidget window;
    TDockArea* area;
    explicit MainWindow(bool show = true) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new TDockArea(&window, &window);
        layout->addWidget(area);
        window.setGeometry(0, 0, 984, 672);
        if (show)
            window.show();
    }
    TDockableForm* Docked(TDockPanel* panel, const QString& caption, TDockAlign align) {
        auto* form = new TDockableForm(&window);
        form->SetCaption(caption);
        form->resize(200, 150);
        form->show();
        form->ManualDock(panel, align);
        return form;
    }
};

} // namespace

class DockingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void zoneOfPoint_data();
    void zoneOfPoint();
    void zonePreviewRectangles();
    void dropOnCentreMakesTabHostWithTwoPages();
    void pageDraggedOutClosesTabHostAndFloatsTheOther();
    void dropOnRightFifthMakesConjoinHost();
    void conjoinHostLifeCycle();
    void hostMovesByItsCaptionBarAndItsCloseButtonHidesIt_data();
    void hostMovesByItsCaptionBarAndItsCloseButtonHidesIt();
    void panelOpensOnDropAndCollapsesWithLastVisibleWindow();
    void bottomPanelOpensToAThird();
    void startUpPlacementKeepsTheTopWindowsHeight();
    void resizeRuleOpensLeftPanelOnlyWhileItShowsAWindowAndKeepsTheDraggedWidth();
    void leftPanelPreviewIsAThirdOfTheMainWindow();
    void windowOverAnotherInAPanelDocksBesideIt();
    void dragByCaptionBarWithMouseEndToEnd();
    void dockedWindowDraggedOutFloatsAtItsOwnSize();
    void dropOnATileOfAConjoinHostJoinsIt();
    void hiddenWindowsGiveTheirSpaceToTheOthers();
    void dropOnOwnTileLeavesItInPlace();
    void escapeCancelsADrag();
    void floatingWindowResizesAtItsEdges();
    void previewWindowSettings();
    void closingDockedWindowWithFloatOnCloseDockFloatsIt();
    void notDockableWindowOnlyMoves();
};

namespace {
QtMessageHandler previousHandler = nullptr;
// The offscreen platform cannot raise windows or grab the keyboard; its notices
// about that would bury the test output.
void QuietPlatformNotices(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support")))
        return;
    previousHandler(type, context, text);
}
} // namespace

void DockingTest::initTestCase() {
    previousHandler = qInstallMessageHandler(QuietPlatformNotices);
}

void DockingTest::zoneOfPoint_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<TDockAlign>("zone");
    // 500 x 300: fifths are 100 wide and 60 high.
    QTest::newRow("left 99,150") << QPoint(99, 150) << TDockAlign::Left;
    QTest::newRow("top 100,10") << QPoint(100, 10) << TDockAlign::Top;
    QTest::newRow("right 400,10") << QPoint(400, 10) << TDockAlign::Right;
    QTest::newRow("bottom 250,250") << QPoint(250, 250) << TDockAlign::Bottom;
    QTest::newRow("centre 250,150") << QPoint(250, 150) << TDockAlign::Client;
    QTest::newRow("origin") << QPoint(0, 0) << TDockAlign::Left;
    QTest::newRow("left over bottom band") << QPoint(50, 290) << TDockAlign::Left;
    QTest::newRow("last top row") << QPoint(250, 59) << TDockAlign::Top;
    QTest::newRow("first centre row") << QPoint(250, 60) << TDockAlign::Client;
    QTest::newRow("last centre row") << QPoint(250, 239) << TDockAlign::Client;
    QTest::newRow("first bottom row") << QPoint(250, 240) << TDockAlign::Bottom;
    QTest::newRow("last column before right") << QPoint(399, 150) << TDockAlign::Client;
    QTest::newRow("corner bottom right") << QPoint(499, 299) << TDockAlign::Right;
    QTest::newRow("right of client") << QPoint(500, 150) << TDockAlign::None;
    QTest::newRow("below client") << QPoint(250, 300) << TDockAlign::None;
    QTest::newRow("above client") << QPoint(250, -1) << TDockAlign::None;
    QTest::newRow("left of client") << QPoint(-1, 150) << TDockAlign::None;
}

void DockingTest::zoneOfPoint() {
    QFETCH(QPoint, point);
    QFETCH(TDockAlign, zone);
    QCOMPARE(CalcDockZone(QSize(500, 300), point), zone);
}

void DockingTest::zonePreviewRectangles() {
    const QSize size(500, 300);
    QCOMPARE(DockZoneRect(size, TDockAlign::Left), QRect(0, 0, 250, 300));
    QCOMPARE(DockZoneRect(size, TDockAlign::Top), QRect(0, 0, 500, 150));
    QCOMPARE(DockZoneRect(size, TDockAlign::Right), QRect(250, 0, 250, 300));
    QCOMPARE(DockZoneRect(size, TDockAlign::Bottom), QRect(0, 150, 500, 150));
    QCOMPARE(DockZoneRect(size, TDockAlign::Client), QRect(100, 60, 300, 180));
    QVERIFY(DockZoneRect(size, TDockAlign::None).isNull());
    // Odd sizes: the right and bottom halves take the odd pixel.
    QCOMPARE(DockZoneRect(QSize(501, 301), TDockAlign::Right), QRect(250, 0, 251, 301));
}

void DockingTest::dropOnCentreMakesTabHostWithTwoPages() {
    QWidget owner;
    auto* save = MakeFloating(&owner, "View Save", QRect(1200, 100, 400, 300));
    auto* chart = MakeFloating(&owner, "Chart", QRect(1700, 100, 300, 200));

    auto* host = qobject_cast<TTabDockHost*>(DockOnto(save, chart, TDockAlign::Client));
    QVERIFY(host);
    QCOMPARE(host->geometry(), QRect(1200, 100, 400, 300));
    QCOMPARE(host->PageControl1()->count(), 2);
    QCOMPARE(host->PageControl1()->tabText(0), QString("View Save"));
    QCOMPARE(host->PageControl1()->tabText(1), QString("Chart"));
    QCOMPARE(save->HostTab(), host);
    QCOMPARE(chart->HostTab(), host);
    QVERIFY(host->isVisible());
    // The host is captioned after the page shown, the one just dropped.
    QCOMPARE(host->PageControl1()->currentIndex(), 1);
    QCOMPARE(host->Caption(), QString("Chart"));
    // Pages show no caption bar of their own.
    QVERIFY(save->Frame()->CaptionBar()->isHidden());

    // A third window dropped on a page joins the same host.
    auto* lcd = MakeFloating(&owner, "LCD", QRect(2100, 100, 300, 200));
    QCOMPARE(DockOnto(chart, lcd, TDockAlign::Client), host);
    QCOMPARE(host->DockClientCount(), 3);
    QCOMPARE(host->PageControl1()->tabText(2), QString("LCD"));
}

void DockingTest::pageDraggedOutClosesTabHostAndFloatsTheOther() {
    QWidget owner;
    auto* save = MakeFloating(&owner, "View Save", QRect(1200, 100, 400, 300));
    auto* chart = MakeFloating(&owner, "Chart", QRect(1700, 100, 300, 200));
    QPointer<TTabDockHost> host =
        qobject_cast<TTabDockHost*>(DockOnto(save, chart, TDockAlign::Client));
    QVERIFY(host);
    host->PageControl1()->setCurrentIndex(0);
    const QPoint saveOrigin = save->mapToGlobal(QPoint(0, 0));

    // Drag the chart's page out to empty space.
    {
        TTransparentDragDockObject drag(chart, QPoint(5, 5));
        drag.MoveTo(QPoint(2500, 800));
        QCOMPARE(drag.Target().kind, TDockTarget::Kind::None);
        drag.Drop(QPoint(2500, 800));
    }
    QVERIFY(chart->IsFloating());
    QCOMPARE(chart->Frame()->size(), QSize(300, 200));
    // Floating again, it belongs to its owner (stays above it, goes with it).
    QCOMPARE(chart->Frame()->parentWidget(), &owner);
    QTRY_VERIFY(host.isNull());
    QVERIFY(save->IsFloating());
    QVERIFY(save->Frame()->isVisible());
    QCOMPARE(save->Frame()->geometry(), QRect(saveOrigin, QSize(400, 300)));
    QVERIFY(!save->Frame()->CaptionBar()->isHidden());
}

void DockingTest::dropOnRightFifthMakesConjoinHost() {
    QWidget owner;
    auto* lcd = MakeFloating(&owner, "LCD", QRect(1200, 100, 500, 320));
    auto* record = MakeFloating(&owner, "Record", QRect(1800, 100, 300, 200));

    // Over the right fifth of the LCD window the target proposes its right half.
    const QRect client(lcd->mapToGlobal(QPoint(0, 0)), lcd->size());
    const QPoint over = client.topLeft() + QPoint(client.width() - 10, client.height() / 2);
    const TDockTarget target = FindDockTarget(record, over);
    QCOMPARE(target.kind, TDockTarget::Kind::Form);
    QCOMPARE(target.form, lcd);
    QCOMPARE(target.zone, TDockAlign::Right);
    QCOMPARE(target.dockRect, QRect(client.left() + client.width() / 2, client.top(),
                                    client.width() - client.width() / 2, client.height()));

    {
        TTransparentDragDockObject drag(record, QPoint(5, 5));
        drag.Drop(over);
    }
    TConjoinDockHost* host = lcd->HostConjoin();
    QVERIFY(host);
    QCOMPARE(record->HostConjoin(), host);
    QCOMPARE(host->geometry(), QRect(1200, 100, 500, 320));
    QCOMPARE(host->Caption(), QString("LCD Record "));
    QCOMPARE(host->CaptionBar()->Title(), QString("LCD Record "));
    QVERIFY(!lcd->IsDockSite());
    QVERIFY(!record->IsDockSite());
    QVERIFY(host->isVisible());
    // Side by side, the dropped window on the right, each with half the host.
    QVERIFY(QTest::qWaitForWindowExposed(host));
    const QRect lcdTile = lcd->Frame()->ScreenRect();
    const QRect recordTile = record->Frame()->ScreenRect();
    QCOMPARE(lcdTile.top(), recordTile.top());
    QVERIFY(recordTile.left() > lcdTile.right());
    QVERIFY(qAbs(lcdTile.width() - recordTile.width()) <= 1);
    QVERIFY(!lcd->Frame()->CaptionBar()->isHidden());
    delete host;
}

void DockingTest::conjoinHostLifeCycle() {
    QWidget owner;
    auto* a = MakeFloating(&owner, "A", QRect(1200, 100, 400, 300));
    auto* b = MakeFloating(&owner, "B", QRect(1700, 100, 250, 180));
    auto* c = MakeFloating(&owner, "C", QRect(2000, 100, 260, 190));
    QPointer<TConjoinDockHost> host =
        qobject_cast<TConjoinDockHost*>(DockOnto(a, b, TDockAlign::Bottom));
    QVERIFY(host);
    c->ManualDock(host->Site(), TDockAlign::Right);
    QCOMPARE(host->Caption(), QString("A B C "));

    // Closing a window leaves it out of the caption; the host stays while others show.
    b->close();
    QVERIFY(b->isHidden());
    QCOMPARE(host->Caption(), QString("A C "));
    QVERIFY(host->isVisible());

    // Showing it again puts it back.
    ShowDockableForm(b);
    QCOMPARE(host->Caption(), QString("A B C "));

    // One of three leaving: no close request.
    c->ManualFloat(QRect(2000, 600, 260, 190));
    QCOMPARE(host->Caption(), QString("A B "));
    QVERIFY(c->IsDockSite());
    QTest::qWait(20);
    QVERIFY(!host.isNull());

    // Second-last leaving: the host closes and floats the last one at its old size.
    const QPoint aOrigin = a->mapToGlobal(QPoint(0, 0));
    b->ManualFloat(QRect(1700, 600, 250, 180));
    QTRY_VERIFY(host.isNull());
    QVERIFY(a->IsFloating());
    QVERIFY(a->IsDockSite());
    QCOMPARE(a->Frame()->geometry(), QRect(aOrigin, QSize(400, 300)));

    // Closing every window of a host hides it; closing the host with two windows
    // only hides it too.
    host = qobject_cast<TConjoinDockHost*>(DockOnto(a, b, TDockAlign::Left));
    a->close();
    QVERIFY(host->isVisible());
    b->close();
    QVERIFY(host->isHidden());
    ShowDockableForm(a);
    QVERIFY(host->isVisible());
    QCOMPARE(host->Caption(), QString("A "));
    host->close();
    QTest::qWait(20);
    QVERIFY(!host.isNull());
    QVERIFY(host->isHidden());
    delete host;
}

void DockingTest::hostMovesByItsCaptionBarAndItsCloseButtonHidesIt_data() {
    QTest::addColumn<TDockAlign>("zone");
    QTest::newRow("tab host") << TDockAlign::Client;
    QTest::newRow("conjoin host") << TDockAlign::Right;
}

void DockingTest::hostMovesByItsCaptionBarAndItsCloseButtonHidesIt() {
    QFETCH(TDockAlign, zone);
    QWidget owner;
    auto* a = MakeFloating(&owner, "A", QRect(1200, 100, 400, 300));
    auto* b = MakeFloating(&owner, "B", QRect(1700, 100, 250, 180));
    std::unique_ptr<QWidget> host(DockOnto(a, b, zone));
    QVERIFY(host);
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    auto* bar = host->findChild<TDockCaptionBar*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(bar);
    QVERIFY(!bar->Title().isEmpty());

    // Dragged by its own bar the host only moves: no docking, no preview.
    const QPoint grab(60, 8);
    const QPoint start = bar->mapToGlobal(grab);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grab);
    QTest::mouseMove(bar, bar->mapFromGlobal(start + QPoint(30, 20)));
    QTest::mouseMove(bar, bar->mapFromGlobal(start + QPoint(60, 40)));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier,
                        bar->mapFromGlobal(start + QPoint(60, 40)));
    QCOMPARE(host->pos(), QPoint(1260, 140));

    // Its close button with two windows in it hides it; nothing floats.
    QTest::mouseClick(bar->CloseButton(), Qt::LeftButton);
    QVERIFY(host->isHidden());
    QVERIFY(!a->IsFloating());
    QVERIFY(!b->IsFloating());
}

void DockingTest::panelOpensOnDropAndCollapsesWithLastVisibleWindow() {
    MainWindow main;
    TDockArea* area = main.area;
    TDockPanel* left = area->LeftDockPanel();
    QCOMPARE(area->LeftWidth(), 0);
    QVERIFY(area->VSplitter()->isHidden());

    // The start-up placement: record table filling, LCD panel on top.
    auto* record = main.Docked(left, "Record", TDockAlign::Client);
    QCOMPARE(area->LeftWidth(), 984 / 4);
    QVERIFY(!area->VSplitter()->isHidden());
    auto* lcd = main.Docked(left, "LCD", TDockAlign::Top);
    QCOMPARE(left->DockClients(), (QList<TDockableForm*>{record, lcd}));
    QCOMPARE(lcd->HostDockPanel(), left);
    QVERIFY(lcd->Frame()->ScreenRect().bottom() < record->Frame()->ScreenRect().top());
    QCOMPARE(left->width(), 246);
    QCOMPARE(area->VSplitter()->geometry(), QRect(246, 0, 4, area->height()));

    // Closing one of two visible windows leaves the panel open.
    lcd->close();
    QVERIFY(lcd->isHidden());
    QCOMPARE(area->LeftWidth(), 246);
    // Closing it again (already hidden) does not take the panel from the other one.
    lcd->close();
    QCOMPARE(area->LeftWidth(), 246);
    // Closing the last one collapses it and hides the splitter.
    record->close();
    QCOMPARE(area->LeftWidth(), 0);
    QVERIFY(area->VSplitter()->isHidden());
    QCOMPARE(left->DockClientCount(), 2);

    // Showing a window of the collapsed panel opens it again.
    ShowDockableForm(lcd);
    QVERIFY(!lcd->isHidden());
    QCOMPARE(area->LeftWidth(), 246);
    QVERIFY(!area->VSplitter()->isHidden());

    // Hidden by a view command rather than closed: the panel showing nothing collapses
    // too, and showing the window opens it again.
    lcd->hide();
    QCOMPARE(area->LeftWidth(), 0);
    lcd->show();
    QCOMPARE(area->LeftWidth(), 246);

    // The last window leaving collapses the panel; one of two does not.
    record->show();
    record->ManualFloat(QRect(1200, 100, 300, 200));
    QCOMPARE(area->LeftWidth(), 246);
    lcd->ManualFloat(QRect(1200, 400, 300, 200));
    QCOMPARE(area->LeftWidth(), 0);
    QVERIFY(area->VSplitter()->isHidden());
    QVERIFY(left->IsEmpty());

    // The last shown window leaving collapses the panel even though a hidden one stays
    // in it; showing that one opens the panel again.
    record->ManualDock(left, TDockAlign::Client);
    lcd->ManualDock(left, TDockAlign::Top);
    lcd->hide();
    QCOMPARE(area->LeftWidth(), 246);
    record->ManualFloat(QRect(1200, 100, 300, 200));
    QCOMPARE(left->DockClients(), QList<TDockableForm*>{lcd});
    QCOMPARE(area->LeftWidth(), 0);
    QVERIFY(area->VSplitter()->isHidden());
    ShowDockableForm(lcd);
    QCOMPARE(area->LeftWidth(), 246);
}

void DockingTest::bottomPanelOpensToAThird() {
    MainWindow main;
    TDockArea* area = main.area;
    auto* form = main.Docked(area->BottomDockPanel(), "Chart", TDockAlign::Client);
    QCOMPARE(area->BottomHeight(), 672 / 3);
    QVERIFY(!area->HSplitter()->isHidden());
    const QRect bottom = area->BottomDockPanel()->geometry();
    QCOMPARE(bottom.height(), 224);
    QCOMPARE(area->HSplitter()->geometry().bottom() + 1, bottom.top());
    QCOMPARE(area->Panel1()->geometry().bottom() + 1, area->HSplitter()->geometry().top());
    form->close();
    QCOMPARE(area->BottomHeight(), 0);
    QVERIFY(area->HSplitter()->isHidden());
}

void DockingTest::startUpPlacementKeepsTheTopWindowsHeight() {
    // Docked while the main window is still being built, as at start-up.
    MainWindow main(false);
    auto* chart = main.Docked(main.area->Panel1(), "Chart", TDockAlign::Client);
    auto* setting = new TDockableForm(&main.window);
    setting->resize(300, 120);
    setting->show();
    setting->ManualDock(main.area->Panel1(), TDockAlign::Top);
    main.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main.window));
    // Its own height plus the 20-pixel caption bar; the chart fills the rest.
    QTRY_COMPARE(setting->Frame()->height(), 140);
    QCOMPARE(setting->height(), 120);
    QCOMPARE(chart->Frame()->height(), main.area->Panel1()->height() - 140 - 4);
}

void DockingTest::resizeRuleOpensLeftPanelOnlyWhileItShowsAWindowAndKeepsTheDraggedWidth() {
    MainWindow main;
    TDockArea* area = main.area;
    // Empty and collapsed: stays collapsed.
    main.window.resize(1100, 700);
    QTRY_COMPARE(main.area->width(), 1100);
    QCOMPARE(area->LeftWidth(), 0);
    QVERIFY(area->VSplitter()->isHidden());

    auto* form = main.Docked(area->LeftDockPanel(), "Record", TDockAlign::Client);
    QCOMPARE(area->LeftWidth(), 1100 / 4);
    main.window.resize(1200, 700);
    QTRY_COMPARE(area->LeftWidth(), 400);
    QCOMPARE(area->LeftDockPanel()->width(), 400);

    // Also after the user dragged the splitter (here 100 pixels to the left).
    TSplitterBar* splitter = area->VSplitter();
    const QPoint grab = splitter->mapToGlobal(QPoint(2, 300));
    QTest::mousePress(splitter, Qt::LeftButton, Qt::NoModifier, QPoint(2, 300));
    QTest::mouseMove(splitter, splitter->mapFromGlobal(grab - QPoint(50, 0)));
    QTest::mouseMove(splitter, splitter->mapFromGlobal(grab - QPoint(100, 0)));
    QTest::mouseRelease(splitter, Qt::LeftButton, Qt::NoModifier,
                        splitter->mapFromGlobal(grab - QPoint(100, 0)));
    QCOMPARE(area->LeftWidth(), 300);
    QCOMPARE(splitter->geometry().left(), 300);
    QCOMPARE(area->UserLeftWidth(), 300);
    // The dragged width survives resizing...
    main.window.resize(1150, 700);
    QTRY_COMPARE(main.area->width(), 1150);
    QCOMPARE(area->LeftWidth(), 300);
    // ...except where the central panel would lose its minimum, and comes back after.
    main.window.resize(450, 700);
    QTRY_COMPARE(main.area->width(), 450);
    QCOMPARE(area->LeftWidth(), 450 - TSplitterBar::Thickness - TDockArea::MinCentralWidth);
    QCOMPARE(area->Panel1()->width(), TDockArea::MinCentralWidth);
    main.window.resize(1150, 700);
    QTRY_COMPARE(area->LeftWidth(), 300);

    // Its only window hidden: the panel is left as it is.
    form->close();
    QCOMPARE(area->LeftWidth(), 0);
    main.window.resize(1000, 700);
    QTRY_COMPARE(main.area->width(), 1000);
    QCOMPARE(area->LeftWidth(), 0);
}

void DockingTest::leftPanelPreviewIsAThirdOfTheMainWindow() {
    MainWindow main;
    QCOMPARE(main.window.width(), 984);
    auto* form = MakeFloating(&main.window, "LCD", QRect(1200, 100, 300, 200));
    const QPoint nearLeftEdge = main.window.mapToGlobal(QPoint(3, 300));

    TTransparentDragDockObject drag(form, QPoint(5, 5));
    drag.MoveTo(nearLeftEdge);
    QCOMPARE(drag.Target().kind, TDockTarget::Kind::Site);
    QCOMPARE(drag.Target().site, main.area->LeftDockPanel());
    QCOMPARE(drag.DockRect(),
             QRect(main.area->mapToGlobal(QPoint(0, 0)), QSize(328, main.area->height())));
    QVERIFY(drag.Preview() && drag.Preview()->isVisible());
    QCOMPARE(drag.Preview()->geometry(), drag.DockRect());

    // Near the bottom edge: a band a third of the main window high.
    const QPoint nearBottom = main.window.mapToGlobal(QPoint(500, 668));
    drag.MoveTo(nearBottom);
    QCOMPARE(drag.Target().site, main.area->BottomDockPanel());
    const QPoint bottomOrigin = main.area->BottomDockPanel()->mapToGlobal(QPoint(0, 0));
    QCOMPARE(drag.DockRect(), QRect(bottomOrigin - QPoint(0, 224), QSize(main.area->width(), 224)));

    // In the middle: the central panel, empty, proposes all of itself.
    drag.MoveTo(main.window.mapToGlobal(QPoint(500, 300)));
    QCOMPARE(drag.Target().site, main.area->Panel1());
    QCOMPARE(drag.DockRect(),
             QRect(main.area->Panel1()->mapToGlobal(QPoint(0, 0)), main.area->Panel1()->size()));

    drag.Drop(nearLeftEdge);
    QVERIFY(!drag.Preview()->isVisible());
    QCOMPARE(form->HostDockPanel(), main.area->LeftDockPanel());
    QCOMPARE(main.area->LeftWidth(), 246);
    QCOMPARE(form->UndockedSize(), QSize(300, 200));
}

void DockingTest::windowOverAnotherInAPanelDocksBesideIt() {
    MainWindow main;
    TDockPanel* central = main.area->Panel1();
    auto* chart = main.Docked(central, "Chart", TDockAlign::Client);
    QCoreApplication::processEvents();
    auto* setting = MakeFloating(&main.window, "Setting", QRect(1200, 100, 300, 200));

    // Over the top fifth of the docked chart: its top half is proposed.
    const QRect client(chart->mapToGlobal(QPoint(0, 0)), chart->size());
    const QPoint over = client.topLeft() + QPoint(client.width() / 2, 5);
    TTransparentDragDockObject drag(setting, QPoint(5, 5));
    drag.MoveTo(over);
    QCOMPARE(drag.Target().kind, TDockTarget::Kind::Form);
    QCOMPARE(drag.Target().zone, TDockAlign::Top);
    QCOMPARE(drag.DockRect(), QRect(client.topLeft(), QSize(client.width(), client.height() / 2)));
    drag.Drop(over);

    // No host: it joins the panel above the chart.
    QCOMPARE(setting->HostDockPanel(), central);
    QVERIFY(!setting->HostConjoin());
    QCOMPARE(central->DockClients(), (QList<TDockableForm*>{chart, setting}));
    QVERIFY(setting->Frame()->ScreenRect().bottom() < chart->Frame()->ScreenRect().top());

    // Over the middle of a docked window: tiles do not stack, so the preview and the
    // drop put the window below it.
    QCoreApplication::processEvents();
    auto* lcd = MakeFloating(&main.window, "LCD", QRect(1200, 400, 300, 200));
    const QRect chartClient(chart->mapToGlobal(QPoint(0, 0)), chart->size());
    TTransparentDragDockObject second(lcd, QPoint(5, 5));
    second.MoveTo(chartClient.center());
    QCOMPARE(second.Target().form, chart);
    QCOMPARE(second.Target().zone, TDockAlign::Bottom);
    QCOMPARE(second.DockRect(),
             QRect(chartClient.left(), chartClient.top() + chartClient.height() / 2,
                   chartClient.width(), chartClient.height() - chartClient.height() / 2));
    second.Drop(chartClient.center());
    QCOMPARE(lcd->HostDockPanel(), central);
    QVERIFY(lcd->Frame()->ScreenRect().top() > chart->Frame()->ScreenRect().bottom());
}

void DockingTest::dragByCaptionBarWithMouseEndToEnd() {
    QWidget owner;
    auto* save = MakeFloating(&owner, "View Save", QRect(1200, 100, 400, 300));
    auto* chart = MakeFloating(&owner, "Chart", QRect(1700, 100, 300, 200));
    QVERIFY(QTest::qWaitForWindowExposed(chart->Frame()));
    TDockCaptionBar* bar = chart->Frame()->CaptionBar();

    const QPoint grab(40, 8);
    const QPoint target = save->mapToGlobal(QPoint(200, 150)); // centre of the save window
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grab);
    QCOMPARE(chart->UndockedLeft(), 1700);
    QCOMPARE(chart->UndockedTop(), 100);

    // A few steps on the way; the floating window follows the mouse.
    const QPoint start = bar->mapToGlobal(grab);
    for (int step = 1; step <= 4; ++step) {
        const QPoint global = start + (target - start) * step / 4;
        QTest::mouseMove(bar, bar->mapFromGlobal(global));
    }
    TTransparentDragDockObject* drag = chart->Frame()->CurrentDrag();
    QVERIFY(drag);
    QCOMPARE(drag->Target().kind, TDockTarget::Kind::Form);
    QCOMPARE(drag->Target().form, save);
    QCOMPARE(drag->Target().zone, TDockAlign::Client);
    QVERIFY(drag->Preview()->isVisible());
    // The save window's client is 392 x 272 (frame less margins and caption bar):
    // its centre zone runs from (78, 54) to (312, 216).
    QCOMPARE(save->size(), QSize(392, 272));
    QCOMPARE(drag->Preview()->geometry(),
             QRect(save->mapToGlobal(QPoint(78, 54)), QSize(234, 162)));

    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bar->mapFromGlobal(target));
    TTabDockHost* host = save->HostTab();
    QVERIFY(host);
    QCOMPARE(chart->HostTab(), host);
    QCOMPARE(host->PageControl1()->count(), 2);
    QVERIFY(!chart->Frame()->CurrentDrag());

    // Drag the chart's tab out of the host again with the mouse.
    QPointer<TTabDockHost> guard = host;
    QVERIFY(QTest::qWaitForWindowExposed(host));
    QTabBar* tabs = host->PageControl1()->tabBar();
    const QPoint tabCentre = tabs->tabRect(1).center();
    QVERIFY(tabs->tabAt(tabCentre) == 1);
    QTest::mousePress(tabs, Qt::LeftButton, Qt::NoModifier, tabCentre);
    const QPoint away(2600, 900);
    QTest::mouseMove(tabs, tabs->mapFromGlobal(tabs->mapToGlobal(tabCentre) + QPoint(20, 0)));
    QTest::mouseMove(tabs, tabs->mapFromGlobal(away));
    QTest::mouseRelease(tabs, Qt::LeftButton, Qt::NoModifier, tabs->mapFromGlobal(away));
    QVERIFY(chart->IsFloating());
    QCOMPARE(chart->Frame()->size(), QSize(300, 200));
    QTRY_VERIFY(guard.isNull());
    QVERIFY(save->IsFloating());
    QCOMPARE(save->Frame()->size(), QSize(400, 300));
}

void DockingTest::dockedWindowDraggedOutFloatsAtItsOwnSize() {
    MainWindow main;
    // Docked before it ever floated: its undocked size is its own size plus our frame
    // (4-pixel margins, 20-pixel caption bar).
    auto* lcd = main.Docked(main.area->LeftDockPanel(), "LCD", TDockAlign::Client);
    QCOMPARE(lcd->UndockedSize(), QSize(208, 178));
    QCoreApplication::processEvents();
    TDockCaptionBar* bar = lcd->Frame()->CaptionBar();
    const QPoint grab(30, 10);
    const QPoint drop(1500, 500);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grab);
    QTest::mouseMove(bar, grab + QPoint(30, 0));
    // Docked windows stay in place while dragged; the preview shows where it floats.
    QCOMPARE(lcd->HostDockPanel(), main.area->LeftDockPanel());
    QTest::mouseMove(bar, bar->mapFromGlobal(drop));
    TTransparentDragDockObject* drag = lcd->Frame()->CurrentDrag();
    QVERIFY(drag);
    QCOMPARE(drag->Target().kind, TDockTarget::Kind::None);
    QCOMPARE(drag->DockRect(), QRect(drop - grab, QSize(208, 178)));
    QVERIFY(drag->Preview()->isVisible());
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bar->mapFromGlobal(drop));

    QVERIFY(lcd->IsFloating());
    QVERIFY(lcd->Frame()->isVisible());
    QCOMPARE(lcd->Frame()->geometry(), QRect(drop - grab, QSize(208, 178)));
    QCOMPARE(main.area->LeftWidth(), 0);

    // A window shown floating without a place gets its own size, centred on its owner.
    auto* fresh = new TDockableForm(&main.window);
    fresh->resize(200, 100);
    fresh->show();
    QCOMPARE(fresh->Frame()->size(), QSize(208, 128));
    QCOMPARE(fresh->Frame()->geometry().center(), main.window.frameGeometry().center());
}

void DockingTest::dropOnATileOfAConjoinHostJoinsIt() {
    QWidget owner;
    auto* a = MakeFloating(&owner, "A", QRect(1200, 100, 500, 300));
    auto* b = MakeFloating(&owner, "B", QRect(1800, 100, 250, 180));
    auto* c = MakeFloating(&owner, "C", QRect(1800, 400, 250, 180));
    auto* host = qobject_cast<TConjoinDockHost*>(DockOnto(a, b, TDockAlign::Right));
    QVERIFY(host);
    QVERIFY(QTest::qWaitForWindowExposed(host));

    // Over the bottom band of tile A (windows in a host are no drop targets
    // themselves): the host's tiling proposes the bottom half of that tile.
    const QRect tileA = a->Frame()->ScreenRect();
    const QPoint over = tileA.topLeft() + QPoint(tileA.width() / 2, tileA.height() - 5);
    const TDockTarget target = FindDockTarget(c, over);
    QCOMPARE(target.kind, TDockTarget::Kind::Site);
    QCOMPARE(target.site, host->Site());
    QCOMPARE(target.relativeTo, a);
    QCOMPARE(target.zone, TDockAlign::Bottom);
    QCOMPARE(target.dockRect, QRect(tileA.left(), tileA.top() + tileA.height() / 2, tileA.width(),
                                    tileA.height() - tileA.height() / 2));
    {
        TTransparentDragDockObject drag(c, QPoint(5, 5));
        drag.Drop(over);
    }
    QCOMPARE(c->HostConjoin(), host);
    QCOMPARE(host->Caption(), QString("A B C "));
    QVERIFY(!c->IsDockSite());
    QVERIFY(c->Frame()->ScreenRect().top() > a->Frame()->ScreenRect().bottom());
    QVERIFY(c->Frame()->ScreenRect().right() < b->Frame()->ScreenRect().left());
    // Tile A gave C half of its height, as the preview showed.
    QTRY_VERIFY(qAbs(a->Frame()->height() - c->Frame()->height()) <= 1);
    QCOMPARE(a->Frame()->width(), c->Frame()->width());
}

void DockingTest::hiddenWindowsGiveTheirSpaceToTheOthers() {
    QWidget owner;
    auto* a = MakeFloating(&owner, "A", QRect(1200, 100, 500, 300));
    auto* b = MakeFloating(&owner, "B", QRect(1800, 100, 250, 180));
    auto* c = MakeFloating(&owner, "C", QRect(1800, 400, 250, 180));
    auto* host = qobject_cast<TConjoinDockHost*>(DockOnto(a, b, TDockAlign::Right));
    c->ManualDock(host->Site(), TDockAlign::Bottom, a);
    QVERIFY(QTest::qWaitForWindowExposed(host));
    QVERIFY(a->isVisible() && b->isVisible() && c->isVisible());
    QVERIFY(b->Frame()->width() < host->Site()->width());

    // A and C share the left column; with both hidden, B takes the whole host.
    a->hide();
    c->hide();
    QCOMPARE(host->Caption(), QString("B "));
    QTRY_COMPARE(b->Frame()->width(), host->Site()->width());
    c->show();
    QVERIFY(c->isVisible());
    QTRY_VERIFY(b->Frame()->width() < host->Site()->width());
    // Nothing shown: the host goes out of sight until a window is shown again.
    b->hide();
    c->hide();
    QVERIFY(host->isHidden());
    b->show();
    QVERIFY(host->isVisible());
    QCOMPARE(host->Caption(), QString("B "));
}

void DockingTest::dropOnOwnTileLeavesItInPlace() {
    MainWindow main;
    auto* chart = main.Docked(main.area->Panel1(), "Chart", TDockAlign::Client);
    auto* setting = main.Docked(main.area->Panel1(), "Setting", TDockAlign::Top);
    QCoreApplication::processEvents();
    const QPoint centre = setting->Frame()->ScreenRect().center();
    TTransparentDragDockObject drag(setting, QPoint(10, 5));
    drag.MoveTo(centre);
    QVERIFY(!drag.Preview() || !drag.Preview()->isVisible());
    drag.Drop(centre);
    QCOMPARE(main.area->Panel1()->DockClients(), (QList<TDockableForm*>{chart, setting}));
    QVERIFY(setting->Frame()->ScreenRect().bottom() < chart->Frame()->ScreenRect().top());
}

void DockingTest::escapeCancelsADrag() {
    QWidget owner;
    auto* save = MakeFloating(&owner, "View Save", QRect(1200, 100, 400, 300));
    auto* chart = MakeFloating(&owner, "Chart", QRect(1700, 100, 300, 200));
    TDockCaptionBar* bar = chart->Frame()->CaptionBar();
    const QPoint grab(40, 8);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grab);
    QTest::mouseMove(bar, bar->mapFromGlobal(save->mapToGlobal(QPoint(200, 150))));
    QVERIFY(chart->Frame()->CurrentDrag()->Preview()->isVisible());
    TTransparentForm* preview = chart->Frame()->CurrentDrag()->Preview();
    QSignalSpy gone(preview, &QObject::destroyed);

    QTest::keyClick(bar, Qt::Key_Escape);
    QVERIFY(!chart->Frame()->CurrentDrag());
    QCOMPARE(gone.count(), 1);
    QCOMPARE(chart->Frame()->geometry(), QRect(1700, 100, 300, 200));
    // The release that follows is no drop.
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier,
                        bar->mapFromGlobal(save->mapToGlobal(QPoint(200, 150))));
    QVERIFY(chart->IsFloating());
    QVERIFY(save->IsFloating());

    // The same for a page dragged by its tab.
    auto* host = qobject_cast<TTabDockHost*>(DockOnto(save, chart, TDockAlign::Client));
    QVERIFY(QTest::qWaitForWindowExposed(host));
    QTabBar* tabs = host->PageControl1()->tabBar();
    const QPoint tab = tabs->tabRect(1).center();
    const QPoint away = tabs->mapToGlobal(tab) + QPoint(600, 400);
    QTest::mousePress(tabs, Qt::LeftButton, Qt::NoModifier, tab);
    QTest::mouseMove(tabs, tabs->mapFromGlobal(away));
    QVERIFY(chart->Frame()->CurrentDrag());
    QTest::keyClick(tabs, Qt::Key_Escape);
    QVERIFY(!chart->Frame()->CurrentDrag());
    QTest::mouseRelease(tabs, Qt::LeftButton, Qt::NoModifier, tabs->mapFromGlobal(away));
    QCOMPARE(chart->HostTab(), host);
    QCOMPARE(host->DockClientCount(), 2);
}

void DockingTest::floatingWindowResizesAtItsEdges() {
    QWidget owner;
    auto* form = MakeFloating(&owner, "Chart", QRect(1700, 100, 300, 200));
    TDockFrame* frame = form->Frame();
    // Frameless (the caption bar is ours) and a tool window of its owner, which keeps
    // it above the owner.
    QCOMPARE(frame->windowType(), Qt::Tool);
    QVERIFY(frame->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(frame->parentWidget(), &owner);
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    // Right edge: wider.
    QTest::mousePress(frame, Qt::LeftButton, Qt::NoModifier, QPoint(298, 100));
    QTest::mouseMove(frame, QPoint(348, 100));
    QTest::mouseRelease(frame, Qt::LeftButton, Qt::NoModifier, QPoint(348, 100));
    QCOMPARE(frame->geometry(), QRect(1700, 100, 350, 200));
    // Top-left corner: grows up and left, the bottom-right corner stays.
    QTest::mousePress(frame, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QTest::mouseMove(frame, QPoint(-19, -9));
    QTest::mouseRelease(frame, Qt::LeftButton, Qt::NoModifier, QPoint(-19, -9));
    QCOMPARE(frame->geometry(), QRect(1680, 90, 370, 210));
}

void DockingTest::previewWindowSettings() {
    TTransparentForm preview;
    QCOMPARE(preview.windowOpacity(), 100 / 255.0);
    QVERIFY(preview.testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(preview.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(preview.windowFlags() & Qt::WindowTransparentForInput);
    QVERIFY(preview.windowFlags() & Qt::FramelessWindowHint);
}

void DockingTest::closingDockedWindowWithFloatOnCloseDockFloatsIt() {
    MainWindow main;
    auto* form = MakeFloating(&main.window, "LCD", QRect(1200, 100, 300, 200));
    form->Frame()->CaptionBar()->setFocus();
    QTest::mousePress(form->Frame()->CaptionBar(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 5));
    QTest::mouseRelease(form->Frame()->CaptionBar(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 5));
    form->ManualDock(main.area->Panel1(), TDockAlign::Client);
    form->SetFloatOnCloseDock(true);
    form->close();
    QVERIFY(form->IsFloating());
    QVERIFY(form->isHidden());
    QCOMPARE(form->Frame()->geometry(), QRect(1200, 100, 300, 200));

    // Without the flag a closed docked window stays docked.
    auto* other = main.Docked(main.area->Panel1(), "Chart", TDockAlign::Client);
    other->close();
    QCOMPARE(other->HostDockPanel(), main.area->Panel1());
}

void DockingTest::notDockableWindowOnlyMoves() {
    MainWindow main;
    auto* trend = MakeFloating(&main.window, "View Record", QRect(1200, 100, 300, 200));
    trend->SetDragDockable(false);
    const QPoint centre = main.window.mapToGlobal(QPoint(500, 300));
    QCOMPARE(FindDockTarget(trend, centre).kind, TDockTarget::Kind::None);
    TTransparentDragDockObject drag(trend, QPoint(10, 5));
    drag.MoveTo(centre);
    QVERIFY(!drag.Preview() || !drag.Preview()->isVisible());
    drag.Drop(centre);
    QVERIFY(trend->IsFloating());
    QCOMPARE(trend->Frame()->geometry().topLeft(), centre - QPoint(10, 5));
}

QTEST_MAIN(DockingTest)
#include "DockingTest.moc"
