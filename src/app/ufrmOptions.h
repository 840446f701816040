#pragma once

// The options dialog: the four logging settings of the record table.

#include "uConfig.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget* parent = nullptr);

    // Fills the controls; values outside the controls' ranges are shown
    // clamped, so what OK yields always lies within them.
    void SetConfig(const TRecordConfig& config);
    TRecordConfig Config() const;
    // The log journal's settings; an empty folder stands for
    // `defaultFolder`, which the folder edit shows as its placeholder.
    void SetJournalConfig(const TJournalConfig& config, const QString& defaultFolder);
    TJournalConfig JournalConfig() const;
    // Reconnecting by itself after a brief USB drop-out of the bridge in use.
    void SetAutoReconnect(bool on);
    bool AutoReconnect() const;

    // The edits carry their own up-down buttons (udSamplePoints, udSampleRate).
    QSpinBox* edtSamplePoints = nullptr;
    QCheckBox* ckbSamplePointsInfinite = nullptr;
    QSpinBox* edtSampleRate = nullptr;
    QCheckBox* ckbRecordSkip = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* gbJournal = nullptr;
    QCheckBox* ckbJournal = nullptr;
    QLineEdit* edtJournalFolder = nullptr;
    QPushButton* btnJournalFolder = nullptr;
    QSpinBox* edtJournalDays = nullptr;
    QCheckBox* ckbAutoReconnect = nullptr;

public slots:
    void ckbSamplePointsInfiniteClick();

private:
    void ckbJournalClick();
    void btnJournalFolderClick();
};
