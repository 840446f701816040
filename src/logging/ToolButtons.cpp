/*
 * Builds one auto-raised toolbar button, caption beside a standard style icon, at least 68 wide
 * and 32 high.
 */
#include "ToolButtons.h"

QToolButton* MakeToolButton(QWidget* parent, const QString& name, const QString& caption,
                            const QString& hint, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    // `parent` must not be null; its style gives the icon.
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setMinimumWidth(68);
    b->setFixedHeight(32);
    return b;
}
