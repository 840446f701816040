#include "ToolBarAccess.h"

#include <QAction>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

void MakeToolBarTogglesTrigger(QToolBar* bar) {
    for (QAction* action : bar->actions()) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        if (!button || !action->isCheckable())
            continue;
        // The button follows its action's check state; it differs from the
        // action's only when something toggled the button alone.
        QObject::connect(button, &QToolButton::toggled, button,
                         [action = QPointer<QAction>(action)](bool checked) {
                             if (action && action->isEnabled() && checked != action->isChecked())
                                 action->trigger();
                         });
    }
    if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("More toolbar buttons"));
}
