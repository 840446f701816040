/*
 * Fills the setting window's dialog interface with real Qt boxes, each titled with the
 * application's display name; Question counts only Yes as true, and Exec returns the dialog's own
 * result unchanged.
 */
#include "SettingSeams.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

void TQtSettingDialogs::Information(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
}

bool TQtSettingDialogs::Question(QWidget* parent, const QString& text) {
    // The information icon, as the meter's memory questions have always had.
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}

int TQtSettingDialogs::Exec(QDialog& dialog) {
    return dialog.exec();
}
