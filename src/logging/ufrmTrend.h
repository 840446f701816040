// TfrmTrend: the "View Record" tool window, the browser of the trend
// recordings held by the meter. Placeholder: the window exists, can be docked
// and shown, and offers the members the main and setting windows touch
// (the trend-count reply sets Count, CurrIndex and SampleReadIndex);
// browsing and downloading recordings is not built yet.
#pragma once

#include "uDockForm.h"

class TfrmTrend : public TDockableForm {
    Q_OBJECT
public:
    explicit TfrmTrend(QWidget* owner = nullptr);

    // Number of recordings in the meter and the one being viewed (from 1).
    int Count() const { return FCount; }
    void SetCount(int value) { FCount = value; }
    int CurrIndex() const { return FCurrIndex; }
    void SetCurrIndex(int value) { FCurrIndex = value; }
    int SampleReadIndex() const { return FSampleReadIndex; }
    void SetSampleReadIndex(int value) { FSampleReadIndex = value; }

private:
    int FCount = 0;
    int FCurrIndex = 0;
    int FSampleReadIndex = 0;
};
