#include "uUserDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

void TQtUserDialogs::Information(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
}

void TQtUserDialogs::Warning(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QApplication::applicationDisplayName(), text);
}

int TQtUserDialogs::Exec(QDialog& dialog) {
    return dialog.exec();
}
