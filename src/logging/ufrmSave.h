// TfrmSave: the "View Save" tool window, the browser of the readings saved in
// the meter. It is the record table in save mode: saved-reading packets fill
// its rows. Placeholder for now: paging through the meter's memory, deleting
// and the fetch timers are not built yet; the setting window's save-count
// reply already sets the count, the records edit and starts the record timer.
#pragma once

#include "ufrmRecord.h"

class QLineEdit;
class QTimer;

class TfrmSave : public TfrmRecord {
    Q_OBJECT
public:
    // Readings shown on one page.
    static constexpr int kPagePoints = 20;

    explicit TfrmSave(QWidget* owner = nullptr);

    // Number of readings saved in the meter, as last reported.
    int SaveCount() const { return FSaveCount; }
    void SetSaveCount(int value) { FSaveCount = value; }
    int PagePoints() const { return kPagePoints; }
    // Number of readings to fetch.
    QLineEdit* edtRecords() const { return FedtRecords; }
    // Starts the fetching of the readings (1000 ms).
    QTimer* tmrRecord() const { return FtmrRecord; }

    QString ReportTitle() const override { return QStringLiteral("Save Data"); }

private:
    int FSaveCount = 0;
    QLineEdit* FedtRecords = nullptr;
    QTimer* FtmrRecord = nullptr;
};
