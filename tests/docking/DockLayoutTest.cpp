// Saving and restoring the tool windows' places, and layouts that are broken,
// stale or made on other screens.

#include "DockLayout.h"

#include "DockingUtils.h"
#include "uConjoinHost.h"
#include "uDockForm.h"
#include "uDockFrame.h"
#include "uDockSite.h"
#include "uTabHost.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {

// All test rectangles are built from this origin, so the tests do not depend on where the primary
// screen sits.
QRect Screen() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A main window with its dock area and six named tool windows; the first four
// start in the panels, as the program places them.
struct Desk {
    // The forms and the dock area are children of this window, so destroying a Desk destroys all
    // of them.
    QWidget window;
    TDockArea* area;
    TNamedDockForms forms;

    // Each panel's Client window is docked first and the Top one second, placing it above. Save
    // and Trend are never docked or shown, so they stay floating and hidden.
    Desk() {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new TDockArea(&window, &window);
        layout->addWidget(area);
        window.setGeometry(Screen().left() + 10, Screen().top() + 10, 984, 672);
        for (const char* name : {"LCD", "Record", "Setting", "Chart", "Save", "Trend"}) {
            auto* form = new TDockableForm(&window);
            form->SetCaption(QString::fromLatin1(name));
            form->resize(220, 160);
            forms.append({QString::fromLatin1(name), form});
        }
        Form("Record")->ManualDock(area->LeftDockPanel(), TDockAlign::Client);
        Form("Record")->show();
        Form("LCD")->ManualDock(area->LeftDockPanel(), TDockAlign::Top);
        Form("LCD")->show();
        Form("Chart")->ManualDock(area->Panel1(), TDockAlign::Client);
        Form("Chart")->show();
        Form("Setting")->ManualDock(area->Panel1(), TDockAlign::Top);
        Form("Setting")->show();
        window.show();
    }
    // A linear search by name. An unknown name returns nullptr, and the tests only pass the six
    // names made above.
    TDockableForm* Form(const char* name) const {
        for (const auto& [n, form] : forms)
            if (n == QLatin1String(name))
                return form;
        return nullptr;
    }
    // Where each window is, in words, for comparing two desks.
    QStringList Places() const {
        // One line per form, in creation order. A dock panel is checked before a conjoin host, and
        // that before a tab host. For example, Chart as the first of two pages gives "Chart: tab 0
        // of 2, shown".
        QStringList out;
        for (const auto& [name, form] : forms) {
            QString where = QStringLiteral("floating");
            if (TDockPanel* panel = form->HostDockPanel())
                where = panel->objectName();
            else if (TConjoinDockHost* host = form->HostConjoin())
                where = QStringLiteral("conjoin '%1'").arg(host->Caption());
            else if (TTabDockHost* tab = form->HostTab())
                where = QStringLiteral("tab %1 of %2")
                            .arg(tab->PageControl1()->indexOf(form->Frame()))
                            .arg(tab->DockClientCount());
            out << QStringLiteral("%1: %2, %3")
                       .arg(name, where, form->isHidden() ? "hidden" : "shown");
        }
        return out;
    }
};

// This holds the handler that was installed before ours; the filter forwards every message it does
// not drop to it.
QtMessageHandler previousHandler = nullptr;
void QuietPlatformNotices(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Only warnings starting with this text are dropped, and everything else goes on to the
    // previous handler.
    if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support")))
        return;
    previousHandler(type, context, text);
}

// Text that is not a JSON object gives an empty QJsonObject, which restore then rejects.
QJsonObject Parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

class DockLayoutTest : public QObject {
    Q_OBJECT
private slots:
    // The handler is installed once, before any test function runs, so previousHandler is set
    // before the filter first calls it.
    void initTestCase() { previousHandler = qInstallMessageHandler(QuietPlatformNotices); }

    void everyKindOfPlaceSurvivesARestart() {
        const QRect screen = Screen();
        auto before = std::make_unique<Desk>();
        Desk& a = *before;
        // Left panel: LCD over Record, the splitter moved; bottom panel: Setting;
        // a tab host of Chart and Save (Chart's page in front); Trend floating;
        // Record hidden in its panel.
        a.Form("Setting")->ManualDock(a.area->BottomDockPanel(), TDockAlign::Client);
        // Chart is floated first so that Save can be dropped on it as a floating window. The
        // Client zone then makes a tab host.
        a.Form("Chart")->ManualFloat(QRect(screen.topLeft() + QPoint(100, 100), QSize(400, 300)));
        QWidget* tabs = DockOnto(a.Form("Chart"), a.Form("Save"), TDockAlign::Client);
        QVERIFY(tabs);
        a.Form("Save")->show();
        auto* tabHost = qobject_cast<TTabDockHost*>(tabs);
        // A drop makes the dropped page current, so index 0 brings Chart's page back to the front.
        // That choice is checked after the restore.
        tabHost->PageControl1()->setCurrentIndex(0);
        a.Form("Trend")->ManualFloat(QRect(screen.topLeft() + QPoint(300, 50), QSize(250, 200)));
        a.Form("Trend")->show();
        a.area->SetLeftWidth(333);
        // Setting the width only takes effect once the layout runs, hence the retrying comparison.
        QTRY_COMPARE(a.area->LeftDockPanel()->width(), 333);
        const QJsonObject saved = SaveDockLayout(*a.area, a.forms);
        const QStringList places = a.Places();
        QCOMPARE(places, QStringList({"LCD: LeftDockPanel, shown", "Record: LeftDockPanel, shown",
                                      "Setting: BottomDockPanel, shown", "Chart: tab 0 of 2, shown",
                                      "Save: tab 1 of 2, shown", "Trend: floating, shown"}));
        // The first desk and all its windows are destroyed before the second is built. The restore
        // therefore works only on new forms with the same names.
        before.reset();

        Desk b;
        QString problem;
        QVERIFY2(RestoreDockLayout(*b.area, b.forms, saved, &problem), qPrintable(problem));
        QCOMPARE(b.Places(), places);
        QCOMPARE(b.Form("Trend")->Frame()->geometry(),
                 QRect(screen.topLeft() + QPoint(300, 50), QSize(250, 200)));
        TTabDockHost* host = b.Form("Chart")->HostTab();
        QVERIFY(host->isVisible());
        QCOMPARE(host->PageControl1()->currentIndex(), 0);
        QCOMPARE(host->geometry(),
                 tabHost ? QRect(screen.topLeft() + QPoint(100, 100), QSize(400, 300)) : QRect());
        QCOMPARE(b.area->LeftWidth(), 333);
        QVERIFY(b.area->BottomHeight() > 0);
        // The user's width now survives a resize of the main window.
        b.window.resize(1100, 700);
        QTRY_COMPARE(b.area->width(), 1100);
        QCOMPARE(b.area->LeftWidth(), 333);
        // Saving again gives the same places.
        const QJsonObject again = SaveDockLayout(*b.area, b.forms);
        // Only the windows and hosts parts are compared, not the whole saved object.
        QCOMPARE(again.value("windows"), saved.value("windows"));
        QCOMPARE(again.value("hosts"), saved.value("hosts"));
    }

    void conjoinHostAndSplitterSizesAndHiddenWindowsComeBack() {
        const QRect screen = Screen();
        QJsonObject saved;
        QList<int> sizes;
        {
            Desk a;
            a.Form("Save")->ManualFloat(QRect(screen.topLeft() + QPoint(50, 50), QSize(500, 300)));
            a.Form("Save")->show();
            // Dropping Trend on the right of the floating Save makes a conjoin host of the two.
            QWidget* host = DockOnto(a.Form("Save"), a.Form("Trend"), TDockAlign::Right);
            a.Form("Trend")->show();
            QVERIFY(qobject_cast<TConjoinDockHost*>(host));
            auto* splitter = a.area->LeftDockPanel()->findChild<QSplitter*>();
            QVERIFY(splitter);
            // The first pane gets 200, and the second gets the rest less the handle. With a height
            // of 600 and a 4-pixel handle that gives {200, 396}. The sizes are read back, because
            // the splitter may adjust them.
            splitter->setSizes({200, splitter->height() - 200 - splitter->handleWidth()});
            sizes = splitter->sizes();
            // Setting is hidden while it is docked in Panel1. After the restore it must be hidden
            // and still in Panel1.
            a.Form("Setting")->hide();
            saved = SaveDockLayout(*a.area, a.forms);
        }
        Desk b;
        QVERIFY(RestoreDockLayout(*b.area, b.forms, saved));
        TConjoinDockHost* host = b.Form("Save")->HostConjoin();
        QVERIFY(host);
        QCOMPARE(b.Form("Trend")->HostConjoin(), host);
        // The host's caption is the captions of its shown windows, each followed by a space, in
        // tiling order.
        QCOMPARE(host->Caption(), QString("Save Trend "));
        QVERIFY(host->isVisible());
        QVERIFY(b.Form("Setting")->isHidden());
        QCOMPARE(b.Form("Setting")->HostDockPanel(), b.area->Panel1());
        auto* splitter = b.area->LeftDockPanel()->findChild<QSplitter*>();
        // Splitter sizes are applied after layout, so the comparison retries.
        QTRY_COMPARE(splitter->sizes(), sizes);
    }

    void aWindowNeverShownStillOpensCentredOnItsOwner() {
        QJsonObject saved;
        {
            // Save and Trend were never shown, so the layout holds no rectangle for them.
            Desk a; // the browsers were never opened
            saved = SaveDockLayout(*a.area, a.forms);
        }
        Desk b;
        QVERIFY(RestoreDockLayout(*b.area, b.forms, saved));
        TDockableForm* trend = b.Form("Trend");
        QVERIFY(trend->IsFloating() && trend->isHidden());
        ShowDockableForm(trend);
        // A floating window with no place of its own is centred on its owner's frame when first
        // shown.
        QCOMPARE(trend->Frame()->geometry().center(), b.window.frameGeometry().center());
    }

    void brokenLayoutsChangeNothing_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("another version") << QByteArray(R"({"version":2,"windows":{}})");
        QTest::newRow("no windows") << QByteArray(R"({"version":1})");
        QTest::newRow("window placed twice")
            << QByteArray(R"({"version":1,"left":{"orientation":"vertical","children":
               ["LCD","LCD"]},"windows":{}})");
        QTest::newRow("in a panel and floating")
            << QByteArray(R"({"version":1,"left":"LCD","windows":{"LCD":
               {"visible":true,"floating":[0,0,100,100]}}})");
        QTest::newRow("rectangle of three numbers")
            << QByteArray(R"({"version":1,"windows":{"LCD":{"floating":[0,0,100]}}})");
        QTest::newRow("empty rectangle")
            << QByteArray(R"({"version":1,"windows":{"LCD":{"floating":[0,0,0,100]}}})");
        QTest::newRow("splitter without orientation")
            << QByteArray(R"({"version":1,"central":{"children":["Chart"]},"windows":{}})");
        QTest::newRow("host of unknown kind")
            << QByteArray(R"({"version":1,"hosts":[{"kind":"x","rect":[0,0,9,9]}],"windows":{}})");
        QTest::newRow("visible is no truth value")
            << QByteArray(R"({"version":1,"windows":{"LCD":{"visible":"yes"}}})");
        // Each pass wraps the previous value in one more vertical splitter, so "LCD" ends up
        // nested 40 levels deep.
        QByteArray deep = "\"LCD\"";
        for (int i = 0; i < 40; ++i)
            deep = R"({"orientation":"vertical","children":[)" + deep + "]}";
        QTest::newRow("nested too deeply")
            << QByteArray(R"({"version":1,"left":)" + deep + R"(,"windows":{}})");
    }
    void brokenLayoutsChangeNothing() {
        QFETCH(QByteArray, json);
        Desk d;
        const QStringList before = d.Places();
        const QJsonObject layout = QJsonDocument::fromJson(json).object();
        QString problem;
        // A rejected layout must return false, say why in problem, and move nothing. The Places
        // comparison checks that nothing moved.
        QVERIFY(!RestoreDockLayout(*d.area, d.forms, layout, &problem));
        QVERIFY(!problem.isEmpty());
        QCOMPARE(d.Places(), before);
        // The left panel is still open, with its start-up windows.
        QVERIFY(d.area->LeftWidth() > 0);
    }

    void staleLayoutKeepsWhatItCanAndLeavesNoWindowUnreachable() {
        Desk d;
        // "Scope" is a window this version does not have; Save and Trend are not
        // mentioned; a conjoin host kept only one known window.
        const QJsonObject layout = Parse(R"({
            "version": 1, "leftWidth": 300,
            "left": {"orientation":"vertical","children":["Scope","Record"],"sizes":[100,200]},
            "central": {"orientation":"vertical","children":["Setting","Chart"]},
            "hosts": [{"kind":"conjoin","rect":[40,40,300,200],
                       "tiling":{"orientation":"horizontal","children":["Scope","LCD"]}}],
            "windows": {"Scope":{"visible":true},"LCD":{"visible":true},
                        "Record":{"visible":true},"Setting":{"visible":true},
                        "Chart":{"visible":true}}})");
        QString problem;
        QVERIFY2(RestoreDockLayout(*d.area, d.forms, layout, &problem), qPrintable(problem));
        // Scope is unknown and is skipped everywhere. That leaves Record alone in the left panel
        // and the conjoin host with LCD only, so LCD floats at the host's rectangle. Save and
        // Trend are not mentioned, so they end up floating and hidden.
        QCOMPARE(d.Places(), QStringList({"LCD: floating, shown", "Record: LeftDockPanel, shown",
                                          "Setting: Panel1, shown", "Chart: Panel1, shown",
                                          "Save: floating, hidden", "Trend: floating, hidden"}));
        QCOMPARE(d.Form("LCD")->Frame()->geometry(), PullOntoScreen(QRect(40, 40, 300, 200)));
        // Hidden and floating: a view command brings them back onto a screen.
        for (const char* name : {"Save", "Trend"}) {
            TDockableForm* form = d.Form(name);
            ShowDockableForm(form);
            QVERIFY(form->Frame()->isVisible());
            // PullOntoScreen leaves a rectangle already on a screen unchanged, so equality shows
            // the frame is reachable.
            QCOMPARE(PullOntoScreen(form->Frame()->geometry()), form->Frame()->geometry());
        }
    }

    void floatingWindowsArePulledOntoAScreen_data() {
        const QRect s = Screen();
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("expected");
        // A rectangle is kept while its caption bar is at least partly on a screen. Otherwise it
        // is centred, and one larger than the screen is shrunk to the whole screen. For example,
        // the huge case is 3 screen widths by 2 heights and expects s.
        const QRect onScreen(s.topLeft() + QPoint(20, 30), QSize(300, 200));
        QTest::newRow("on the screen: kept") << onScreen << onScreen;
        // This starts 100 pixels left of the right edge, so the left end of its caption bar stays
        // visible.
        const QRect halfOut(s.right() - 100, s.top() + 10, 300, 200);
        QTest::newRow("caption bar partly on the screen: kept") << halfOut << halfOut;
        QRect far(QPoint(s.right() + 5000, s.bottom() + 5000), QSize(300, 200));
        QRect centred = far;
        centred.moveCenter(s.center());
        QTest::newRow("on a screen that is gone: centred") << far << centred;
        // The top lies 150 pixels above the screen. The 200-pixel window still reaches onto it,
        // but its caption bar does not, so it is centred.
        QRect above(s.left() + 50, s.top() - 150, 300, 200);
        QRect aboveFixed = above;
        aboveFixed.moveCenter(s.center());
        QTest::newRow("caption bar above the screen: centred") << above << aboveFixed;
        const QRect huge(s.left() + 10, s.top() + 10, s.width() * 3, s.height() * 2);
        QTest::newRow("screen smaller than last time: shrunk onto it") << huge << s;
    }
    void floatingWindowsArePulledOntoAScreen() {
        QFETCH(QRect, saved);
        QFETCH(QRect, expected);
        QCOMPARE(PullOntoScreen(saved), expected);

        // The same through a restore, for a floating window and a host.
        Desk d;
        // The x, y, width and height order used by both the floating and the rect entries.
        const QJsonArray r{saved.x(), saved.y(), saved.width(), saved.height()};
        QJsonObject windows{{"Trend", QJsonObject{{"visible", true}, {"floating", r}}},
                            {"Save", QJsonObject{{"visible", true}}},
                            {"LCD", QJsonObject{{"visible", true}}}};
        // Both pages need entries under windows. The host must get the same corrected rectangle as
        // the floating Trend.
        QJsonObject host{{"kind", "tab"}, {"rect", r}, {"pages", QJsonArray{"Save", "LCD"}}};
        QJsonObject layout{{"version", 1}, {"windows", windows}, {"hosts", QJsonArray{host}}};
        QVERIFY(RestoreDockLayout(*d.area, d.forms, layout));
        QCOMPARE(d.Form("Trend")->Frame()->geometry(), expected);
        QVERIFY(d.Form("Save")->HostTab());
        QCOMPARE(d.Form("Save")->HostTab()->geometry(), expected);
    }
};

QTEST_MAIN(DockLayoutTest)
#include "DockLayoutTest.moc"
