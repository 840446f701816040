// The file dialogs and modal windows of the record table's files and report,
// behind a seam so tests can script the user's choices.
#pragma once

#include <QString>

class QDialog;
class QWidget;

class RecordFileDialogs {
public:
    virtual ~RecordFileDialogs() = default;
    // The chosen name, empty on Cancel. `filter` uses Qt's ";;" form. The
    // dialog asks before an existing file is replaced.
    virtual QString SaveFileName(QWidget* parent, const QString& filter,
                                 const QString& defaultSuffix) = 0;
    virtual QString OpenFileName(QWidget* parent, const QString& filter) = 0;
    // Runs a modal dialog (print preview, print dialog) and returns its result.
    virtual int Exec(QDialog& dialog) = 0;
};

class QtRecordFileDialogs : public RecordFileDialogs {
public:
    QString SaveFileName(QWidget* parent, const QString& filter,
                         const QString& defaultSuffix) override;
    QString OpenFileName(QWidget* parent, const QString& filter) override;
    int Exec(QDialog& dialog) override;
};
