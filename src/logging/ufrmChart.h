// TfrmChart: the "Chart" tool window that plots the record table's main
// value against time, with a read-out bar that shows the table row under the
// chart's cursor line.
#pragma once

#include "uDockForm.h"

#include <QString>

class QLabel;
class QLineEdit;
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

    // Empties the curve (the chart control's Clear).
    void ClearCurve();
    // Empties the three read-out edits.
    void ClearReadOut();
    // What the main window does on connect (true) and disconnect (false):
    // while connected the chart grows, so the cursor and zooming are off, and
    // the unit and read-out start empty.
    void SetConnected(bool connected);

    TWaveform* wfTrend0 = nullptr;
    QLineEdit* edtSamplesIndex = nullptr;
    QLineEdit* edtXVal = nullptr;
    QLineEdit* edtYVal2 = nullptr;
    QLabel* lblUnit = nullptr;

    // Handler of the cursor line's move (OnIndicatorValue).
    void wfTrend0IndicatorValue(quint32 Index, bool& Handled);

private:
    TfrmRecord* FRecord = nullptr;
    QString FXLableFormat;
    QString FAUnit;
};
