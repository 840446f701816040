/*
 * Backs TrendDialogs with QMessageBox boxes titled Confirm, Information, Warning or Error, and
 * with QFileDialog for file names.
 */
#include "TrendDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

bool QtTrendDialogs::Question(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, QStringLiteral("Confirm"), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtTrendDialogs::Information(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QStringLiteral("Information"), text);
}

void QtTrendDialogs::Warning(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QStringLiteral("Warning"), text);
}

void QtTrendDialogs::Error(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QStringLiteral("Error"), text);
}

QString QtTrendDialogs::SaveFileName(QWidget* parent, const QString& filter,
                                     const QString& suffix) {
    // A dialog object rather than the static helper, so the default suffix can be set; caption and
    // start folder are left empty.
    QFileDialog dialog(parent, QString(), QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    // Cancelling, or accepting with no file chosen, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

QString QtTrendDialogs::OpenFileName(QWidget* parent, const QString& filter) {
    // The static helper likewise returns an empty string on cancel.
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}
