// What the trend browser asks of the user: besides the yes/no and OK boxes of
// the record tables, warnings, errors and the names of trend record files.
// Tests put scripted answers in place of the real dialogs.
#pragma once

#include "RecordSeams.h"

class TrendDialogs : public MessageBoxes {
public:
    // A warning box with an OK button.
    virtual void Warning(QWidget* parent, const QString& text) = 0;
    // An error box with an OK button.
    virtual void Error(QWidget* parent, const QString& text) = 0;
    // The file to save to (an existing one is replaced without asking), or an
    // empty string when the user cancels. `filter` as for QFileDialog;
    // `suffix` is added to a name given without one.
    virtual QString SaveFileName(QWidget* parent, const QString& filter, const QString& suffix) = 0;
    // The file to open, or an empty string when the user cancels.
    virtual QString OpenFileName(QWidget* parent, const QString& filter) = 0;
};

// The real boxes and file dialogs.
class QtTrendDialogs : public TrendDialogs {
public:
    bool Question(QWidget* parent, const QString& text) override;
    void Information(QWidget* parent, const QString& text) override;
    void Warning(QWidget* parent, const QString& text) override;
    void Error(QWidget* parent, const QString& text) override;
    QString SaveFileName(QWidget* parent, const QString& filter, const QString& suffix) override;
    QString OpenFileName(QWidget* parent, const QString& filter) override;
};
