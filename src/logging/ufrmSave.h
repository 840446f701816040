// TfrmSave: the "View Save" tool window, the browser of the readings saved in
// the meter. It is the record table in save mode: saved-reading packets fill
// its rows. Placeholder for now: paging through the meter's memory, deleting
// and the fetch timers are not built yet.
#pragma once

#include "ufrmRecord.h"

class TfrmSave : public TfrmRecord {
    Q_OBJECT
public:
    explicit TfrmSave(QWidget* owner = nullptr);

    // Number of readings saved in the meter, as last reported.
    int SaveCount() const { return FSaveCount; }
    void SetSaveCount(int value) { FSaveCount = value; }

    QString ReportTitle() const override { return QStringLiteral("Save Data"); }

private:
    int FSaveCount = 0;
};
