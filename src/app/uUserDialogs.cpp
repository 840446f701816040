/*
 * Implements the dialog interface with real Qt message boxes, each titled with the application's
 * display name; it runs dialogs modally and hands documents to the desktop's viewer as local-file
 * URLs.
 */
#include "uUserDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

void TQtUserDialogs::Information(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
}

bool TQtUserDialogs::Question(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, QApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TQtUserDialogs::Warning(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QApplication::applicationDisplayName(), text);
}

int TQtUserDialogs::Exec(QDialog& dialog) {
    return dialog.exec();
}

void TQtUserDialogs::OpenDocument(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

int TQtUserDialogs::Choose(QWidget* parent, const QString& text, const QStringList& buttons) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::NoButton, parent);
    // Buttons are kept in the order given, so a button's position in this list is the index
    // returned.
    QList<QAbstractButton*> made;
    for (const QString& caption : buttons)
        made << box.addButton(caption, QMessageBox::ActionRole);
    if (!made.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(made.first()));
    box.exec();
    // When the box closes without one of these buttons, clickedButton is not in the list and
    // indexOf gives -1; with buttons Save and Discard, a click on Discard gives 1.
    return int(made.indexOf(box.clickedButton()));
}
