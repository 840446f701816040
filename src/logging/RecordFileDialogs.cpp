/*
 * Implements the file dialogs with real Qt dialogs: the save name comes from a QFileDialog in save
 * mode that adds the default suffix, the open name comes from Qt's ready-made open dialog, and
 * Exec just runs the given dialog modally.
 */
#include "RecordFileDialogs.h"

#include <QDialog>
#include <QFileDialog>

QString QtRecordFileDialogs::SaveFileName(QWidget* parent, const QString& filter,
                                          const QString& defaultSuffix) {
    QFileDialog dialog(parent, QStringLiteral("Save"), QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString QtRecordFileDialogs::OpenFileName(QWidget* parent, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Load"), QString(), filter);
}

int QtRecordFileDialogs::Exec(QDialog& dialog) {
    return dialog.exec();
}
