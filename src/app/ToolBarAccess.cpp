#include "ToolBarAccess.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QToolBar>
#include <QToolButton>

namespace {

// Marks the buttons whose accessible actions click them.
const char* const kClickOnToggle = "qlClickOnToggle";

// A toolbar button as a screen reader drives it. Qt's own interface flips a
// checkable button's look on "Toggle" without triggering its action; here
// every action of the button is a click, which triggers the action, and the
// action's update then sets the button's look.
class TActionButtonAccessible : public QAccessibleWidget {
public:
    explicit TActionButtonAccessible(QToolButton* button)
        : QAccessibleWidget(button,
                            button->isCheckable() ? QAccessible::CheckBox : QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return Button()->text().remove(QLatin1Char('&')).trimmed();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = Button()->isCheckable();
        s.checked = Button()->isChecked();
        s.pressed = Button()->isDown();
        return s;
    }

    QStringList actionNames() const override {
        if (!widget()->isEnabled())
            return {};
        if (Button()->isCheckable())
            return {toggleAction(), pressAction()};
        return {pressAction()};
    }

    void doAction(const QString& name) override {
        if (!widget()->isEnabled())
            return;
        if (name == toggleAction() || name == pressAction())
            Button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QToolButton* Button() const { return static_cast<QToolButton*>(widget()); }
};

QAccessibleInterface* ActionButtonFactory(const QString& key, QObject* object) {
    if (key != QLatin1String("QToolButton") || !object ||
        !object->property(kClickOnToggle).toBool())
        return nullptr;
    return new TActionButtonAccessible(static_cast<QToolButton*>(object));
}

} // namespace

void MakeToolBarTogglesTrigger(QToolBar* bar) {
    static const bool installed = [] {
        QAccessible::installFactory(ActionButtonFactory);
        return true;
    }();
    (void)installed;
    for (QAction* action : bar->actions()) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        if (!button)
            continue;
        button->setProperty(kClickOnToggle, true);
        // Qt may have made the button's interface already, while the toolbar
        // laid it out; it is made anew, by the factory above.
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(button);
        if (made && !dynamic_cast<TActionButtonAccessible*>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void NameToolBarOverflowButton(QToolBar* bar) {
    if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("More buttons of %1").arg(bar->windowTitle()));
}
