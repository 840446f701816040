// The tool buttons of the logging windows' toolbars: caption beside a
// standard icon, flat until hovered, one size throughout.
#pragma once

#include <QStyle>
#include <QToolButton>

// `hint` is also the button's accessible name; `name` its object name.
QToolButton* MakeToolButton(QWidget* parent, const QString& name, const QString& caption,
                            const QString& hint, QStyle::StandardPixmap icon);
