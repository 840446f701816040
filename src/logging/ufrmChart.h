// TfrmChart: the "Chart" tool window that plots the record table's main
// value against time, with a read-out bar that shows the table row under the
// chart's cursor line.
#pragma once

#include "uDockForm.h"

#include <QString>
#include <optional>

namespace ql {
struct Measurement;
}
class QLabel;
class QLineEdit;
class QToolButton;
class TWaveform;
class TfrmRecord;

class TfrmChart : public TDockableForm {
    Q_OBJECT
public:
    explicit TfrmChart(QWidget* owner = nullptr);

    // One point: an 8-byte date-time double, then a 4-byte float value.
    // Shorter data is ignored.
    void Receive(const uint8_t* Data, uint32_t Size) override;

    // printf-style value format of the Y labels and of the series read-out.
    QString YLableFormat() const { return FXLableFormat; }
    void SetYLableFormat(const QString& value);
    // Unit caption shown right of the value read-out.
    QString AUnit() const { return FAUnit; }
    void SetAUnit(const QString& value);

    // The record table whose rows the read-out shows (not owned).
    void SetRecordWindow(TfrmRecord* record) { FRecord = record; }
    TfrmRecord* RecordWindow() const { return FRecord; }

    // Empties the curve (the chart control's Clear), with the unit caption
    // and the cursor read-out that described it.
    void ClearCurve();
    // Empties the three read-out edits.
    void ClearReadOut();
    // What the main window does on connect (true) and disconnect (false):
    // on connect the unit and read-out start empty. Cursor and zoom stay on
    // while the chart grows; a zoomed view holds still until "Live".
    void SetConnected(bool connected);

    // The record table calls this with every live reading it logs, just
    // before handing its point over: a change of range, relative mode, hold
    // or max/min since the last logged reading is marked on the curve at
    // that point. `unit` names the value in exported pictures.
    void NoteReading(const ql::Measurement& m, const QString& unit);

    // "Fit to data" and "Time axis" of the chart's context menu.
    bool FitToData() const;
    bool TimeAxis() const;
    void SetViewOptions(bool fitToData, bool timeAxis);

    // Back to the whole growing curve (the "Live" button, Escape).
    void GoLive();
    // The statistics line of the read-out bar for the shown span.
    QString StatisticsText() const;

    TWaveform* wfTrend0 = nullptr;
    QLineEdit* edtSamplesIndex = nullptr;
    QLineEdit* edtXVal = nullptr;
    QLineEdit* edtYVal2 = nullptr;
    QLabel* lblUnit = nullptr;
    QLabel* lblStats = nullptr;
    QLabel* lblEvents = nullptr;
    QToolButton* btnLive = nullptr;

signals:
    // The user changed "Fit to data" or "Time axis"; the main window keeps them.
    void ViewOptionsChanged();

public:
    // Handler of the cursor line's move (OnIndicatorValue).
    void wfTrend0IndicatorValue(quint32 Index, bool& Handled);

private:
    struct TReadingState {
        QString range;
        bool rel = false;
        bool hold = false;
        bool maxMin = false;
    };
    void UpdateStatistics();
    void ShowEventsAt(quint32 Index);

    TfrmRecord* FRecord = nullptr;
    std::optional<TReadingState> FLastState;
    QStringList FPendingEvents;
    QString FXLableFormat;
    QString FAUnit;
};
