// The main window as a screen reader finds it: every control has a name, the
// meter's reading is there as text, and the accessible actions of the toolbar
// do what a click does.

#include "TestMainForm.h"
#include "uDockForm.h"
#include "uMain.h"
#include "ufrmChart.h"
#include "ufrmLCD.h"
#include "ufrmRecord.h"
#include "ufrmSave.h"
#include "ufrmTrend.h"
#include "ufrmTrendLoadProgress.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cstdint>
#include <vector>

namespace {

// Roles the user acts on; each needs a name that says what it is.
bool IsInteractive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
        return true;
    default:
        return false;
    }
}

// A widget of our own with nothing accessible inside paints what it shows:
// only its name tells a screen reader what that is (the chart, the bar graph,
// an LCD reading, a splitter). Tool windows that are still empty are frames.
bool IsPaintedArea(QAccessibleInterface* iface) {
    QObject* o = iface->object();
    return o && o->isWidgetType() && iface->childCount() == 0 &&
           iface->role() == QAccessible::Client && !qobject_cast<TDockableForm*>(o) &&
           o->metaObject()->className()[0] == 'T';
}

// What a screen reader says a control is. A combo box is read by its label
// (its own name is its current item on this platform).
QString SpokenName(QAccessibleInterface* iface) {
    if (iface->role() != QAccessible::ComboBox)
        return iface->text(QAccessible::Name).trimmed();
    QStringList labels;
    for (const auto& relation : iface->relations(QAccessible::Label))
        labels << relation.first->text(QAccessible::Name).trimmed();
    return labels.join(QLatin1Char(' ')).trimmed();
}

struct Node {
    QString name;
    QString description;
    QString what;
    bool mustBeNamed = false;
};

void Walk(QAccessibleInterface* iface, QList<Node>& nodes, int depth = 0) {
    if (!iface || depth > 64)
        return;
    QObject* o = iface->object();
    const QString what =
        QStringLiteral("%1 '%2' (role %3)")
            .arg(o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("item"),
                 o ? o->objectName() : QString())
            .arg(int(iface->role()));
    nodes << Node{SpokenName(iface), iface->text(QAccessible::Description), what,
                  IsInteractive(iface->role()) || IsPaintedArea(iface)};
    // The record table's cells are named by their contents, a combo box's
    // popup list by the box.
    if (iface->role() == QAccessible::Table || iface->role() == QAccessible::ComboBox)
        return;
    for (int i = 0; i < iface->childCount(); ++i)
        Walk(iface->child(i), nodes, depth + 1);
}

QList<Node> Tree(QObject* root) {
    QList<Node> nodes;
    Walk(QAccessible::queryAccessibleInterface(root), nodes);
    return nodes;
}

QStringList Nameless(const QList<Node>& nodes) {
    QStringList out;
    for (const Node& n : nodes)
        if (n.mustBeNamed && n.name.isEmpty())
            out << n.what;
    return out;
}

const Node* FindByName(const QList<Node>& nodes, const QString& start) {
    for (const Node& n : nodes)
        if (n.name.startsWith(start))
            return &n;
    return nullptr;
}

QToolButton* ButtonOf(TMainForm& form, QAction* action) {
    return qobject_cast<QToolButton*>(form.ToolBar1->widgetForAction(action));
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<ScriptedDialogs> dialogs;

    // The main window with a listed bridge and the simulated one (chosen), so
    // that the device list is shown; the simulated meter streams readings
    // when `liveMeter`, else it only listens.
    std::unique_ptr<TMainForm> Make(bool liveMeter) {
        auto hid = std::make_shared<ListedOnlyHid>();
        hid->Add("AB0001", "/dev/hidraw0");
        auto form = MakeTestMainForm(*dir, dialogs, hid, liveMeter ? LiveMeter() : SilentMeter());
        form->cbbDevices->setCurrentIndex(1); // DEMO0001
        return Shown(std::move(form));
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        dialogs = std::make_shared<ScriptedDialogs>();
    }

    void everyControlOfTheMainWindowAndItsDialogsHasAName() {
        auto form = Make(false);
        QVERIFY(form);
        QList<Node> nodes = Tree(form.get());
        // The tool windows that are not docked are windows of their own.
        for (const auto& w : DockForms)
            if (w && w->window() != form.get())
                nodes << Tree(w->window());
        // The options dialog, as the Options action opens it.
        dialogs->exec = [&](QDialog& d) {
            nodes << Tree(&d);
            return int(QDialog::Rejected);
        };
        form->ActionOptions->trigger();
        QCOMPARE(dialogs->execCount, 1);

        const QStringList nameless = Nameless(nodes);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QLatin1Char('\n'))));
        // Names say what a control is, not where it sits.
        for (const char* name :
             {"Sample points", "Sample rate in seconds", "Bridge:", "Close LCD", "Close Chart",
              "Cursor index", "Cursor time", "Cursor value", "Chart of the main reading"})
            QVERIFY2(FindByName(nodes, QString::fromLatin1(name)), name);
    }

    // The two browsers of the meter's memory float; each first shows centred
    // on the main window, and a description brings up the download's progress
    // window. Every control there is named too.
    void everyControlOfTheBrowsersAndTheProgressWindowHasAName() {
        auto form = Make(false);
        QVERIFY(form);
        TfrmSave* save = form->frmSave();
        TfrmTrend* trend = form->frmTrend();
        QList<Node> nodes;
        for (TDockableForm* browser :
             {static_cast<TDockableForm*>(save), static_cast<TDockableForm*>(trend)}) {
            browser->show();
            QWidget* window = browser->window();
            QVERIFY(window != form.get());
            QTRY_VERIFY(window->isVisible());
            const QPoint offset = window->frameGeometry().center() - form->frameGeometry().center();
            QVERIFY2(qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2,
                     qPrintable(QStringLiteral("%1 is off the main window's centre by %2, %3")
                                    .arg(browser->objectName())
                                    .arg(offset.x())
                                    .arg(offset.y())));
            nodes << Tree(window);
        }
        // A description announcing three samples, all else zero.
        std::vector<std::uint8_t> description(51, 0);
        description[0] = 4;
        description[26] = 3;
        trend->Receive(description.data(), static_cast<std::uint32_t>(description.size()));
        TfrmTrendLoadProgress* progress = trend->ProgressWindow();
        QVERIFY(progress);
        QTRY_VERIFY(progress->isVisible());
        // The progress window comes up centred on the browser.
        const QPoint off =
            progress->frameGeometry().center() - trend->window()->frameGeometry().center();
        QVERIFY2(qAbs(off.x()) <= 2 && qAbs(off.y()) <= 2,
                 qPrintable(QStringLiteral("progress window off by "
                                           "%1, %2")
                                .arg(off.x())
                                .arg(off.y())));
        nodes << Tree(progress);

        const QStringList nameless = Nameless(nodes);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QLatin1Char('\n'))));
        for (const char* name : {"Records per page", "Page", "Index", "Count", "Maximum",
                                 "Samples received", "Stop the download"})
            QVERIFY2(FindByName(nodes, QString::fromLatin1(name)), name);
    }

    void toolbarToggleAndPressDoWhatAClickDoes_data() {
        QTest::addColumn<QString>("actionName");
        QTest::addColumn<int>("window"); // index in DockForms
        for (const char* action : {"Toggle", "Press"}) {
            const QString a = QString::fromLatin1(action);
            QTest::addRow("%s LCD", action) << a << 0;
            QTest::addRow("%s Record", action) << a << 1;
            QTest::addRow("%s Setting", action) << a << 2;
            QTest::addRow("%s Chart", action) << a << 3;
        }
    }
    void toolbarToggleAndPressDoWhatAClickDoes() {
        QFETCH(QString, actionName);
        QFETCH(int, window);
        auto form = Make(false);
        QVERIFY(form);
        QAction* actions[] = {form->ActionViewLCD, form->ActionViewRecord, form->ActionSetting,
                              form->ActionViewChart};
        QAction* action = actions[window];
        QToolButton* button = ButtonOf(*form, action);
        QVERIFY(button);
        QAccessibleActionInterface* access =
            QAccessible::queryAccessibleInterface(button)->actionInterface();
        QVERIFY(access);
        const QString name = actionName == QLatin1String("Toggle")
                                 ? QAccessibleActionInterface::toggleAction()
                                 : QAccessibleActionInterface::pressAction();
        QVERIFY(access->actionNames().contains(name));
        TDockableForm* w = DockForms[size_t(window)];
        QVERIFY(w->isVisible());

        access->doAction(name);
        QTRY_VERIFY(!w->isVisible());
        QVERIFY(!action->isChecked());
        QVERIFY(!button->isChecked());

        access->doAction(name);
        QTRY_VERIFY(w->isVisible());
        QVERIFY(action->isChecked());
        QVERIFY(button->isChecked());
    }

    // The View menu's items offer their own actions; each does what choosing
    // the item does.
    void viewMenuItemsActionsDoWhatChoosingDoes() {
        auto form = Make(false);
        QVERIFY(form);
        QMenu* view = nullptr;
        for (QAction* m : form->menuBar()->actions())
            if (m->menu() && m->menu()->actions().contains(form->ActionViewChart))
                view = m->menu();
        QVERIFY(view);
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(view);
        QAccessibleInterface* item = nullptr;
        for (int i = 0; i < menu->childCount(); ++i)
            if (menu->child(i)->text(QAccessible::Name) == QLatin1String("Chart"))
                item = menu->child(i);
        QVERIFY(item && item->actionInterface());
        TDockableForm* chart = DockForms[3];
        const QStringList names = item->actionInterface()->actionNames();
        QVERIFY(!names.isEmpty());
        for (const QString& name : names) {
            if (name != QAccessibleActionInterface::pressAction() &&
                name != QAccessibleActionInterface::toggleAction())
                continue;
            const bool wasVisible = chart->isVisible();
            item->actionInterface()->doAction(name);
            QTRY_COMPARE(chart->isVisible(), !wasVisible);
            QCOMPARE(form->ActionViewChart->isChecked(), !wasVisible);
        }
    }

    void toggleOfTheConnectButtonConnectsAndDisconnects() {
        auto form = Make(false);
        QVERIFY(form);
        QToolButton* button = ButtonOf(*form, form->ActionConnect);
        QAccessibleActionInterface* access =
            QAccessible::queryAccessibleInterface(button)->actionInterface();
        access->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(form->CP21101->Connected());
        QVERIFY(button->isChecked());
        access->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!form->CP21101->Connected());
        QVERIFY(!button->isChecked());
        QCOMPARE(form->ActionConnect->text(), QString("&Connect"));
    }

    void connectedWindowReadsTheMetersReadingAndTheChartCursor() {
        auto form = Make(true);
        QVERIFY(form);
        form->ActionConnect->trigger();
        QVERIFY(form->CP21101->Connected());
        TfrmLCD* lcd = form->frmLCD();
        QTRY_VERIFY_WITH_TIMEOUT(!lcd->MainUnit().empty(), 20000);

        // The panel's reading, unit and mode as the tree reads them.
        QList<Node> nodes = Tree(form.get());
        const Node* main = FindByName(nodes, QStringLiteral("Main reading "));
        QVERIFY(main);
        const QString reading = main->name;
        QVERIFY2(reading.contains(QStringLiteral(", mode ")), qPrintable(reading));
        const Node* display = FindByName(nodes, QStringLiteral("Meter display"));
        QVERIFY(display);
        QVERIFY2(display->description.startsWith(reading), qPrintable(display->description));
        QVERIFY(display->description.contains(QStringLiteral("Annunciators: ")));
        // The reading names what the display shows now.
        form->ActionConnect->trigger();
        QVERIFY(!form->CP21101->Connected());
        QVERIFY(form->frmRecord()->RecordCount() > 0);

        // With the stream stopped the chart's cursor can be moved: its
        // read-out becomes the chart's description.
        bool handled = false;
        form->frmChart()->wfTrend0IndicatorValue(0, handled);
        const QString value = form->frmRecord()->Store().mainValue(0);
        nodes = Tree(form.get());
        const Node* chart = FindByName(nodes, QStringLiteral("Chart of the main reading"));
        QVERIFY(chart);
        QVERIFY2(chart->description.startsWith(QStringLiteral("Cursor at row 1, time ")),
                 qPrintable(chart->description));
        QVERIFY2(chart->description.contains(QStringLiteral("value ") + value),
                 qPrintable(chart->description));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
