// TfrmRecord: the "Record" tool window that logs live readings into a table,
// and in save mode the base of the saved-readings browser.
//
// A recording policy (interval, row limit, skip repeat) decides which live
// readings become rows; every recorded live reading is also handed to the live
// chart as one time/value point, so chart point k and table row
// ChartRowOffset() + k + 1 describe the same reading.
#pragma once

#include "RecordFileDialogs.h"
#include "RecordModel.h"
#include "RecordSeams.h"
#include "uDockForm.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace ql {
struct Measurement;
}

class QAction;
class QLabel;
class QToolButton;
class RecordGrid;
class RecordLoader;
class TfrmChart;

class TfrmRecord : public TDockableForm {
    Q_OBJECT
public:
    // `clock` drives the interval timer and stamps live rows; null uses the
    // computer's clock.
    explicit TfrmRecord(QWidget* owner = nullptr, std::unique_ptr<RecordClock> clock = nullptr);
    ~TfrmRecord() override;

    // Every live measurement packet (save mode: every saved-reading packet).
    void Receive(const uint8_t* Data, uint32_t Size) override;
    // Decodes one packet and records it if the policy allows. True when the
    // reading was recorded or skipped by the policy (row limit, repeat),
    // false when it was refused.
    bool Display(const uint8_t* Data, uint32_t Size);

    // Recording settings (Config.ini section "Record").
    bool Record_IsInfinite() const { return FRecord_IsInfinite; }
    void SetRecord_IsInfinite(bool value);
    int Record_Points() const { return FRecord_Points; }
    void SetRecord_Points(int value);
    // The live table holds Record_Points rows: further readings are dropped
    // until it shrinks again, and a line in the window says so.
    bool IsRowLimitReached() const { return FRowLimitReached; }
    bool IsSkipRepeat() const { return FIsSkipRepeat; }
    void SetIsSkipRepeat(bool value) { FIsSkipRepeat = value; }
    // Seconds between recorded readings; 0 or less records every packet.
    int Rate() const { return FRate; }
    void SetRate(int value);
    // True while connected: the interval timer may run.
    bool Runing() const { return FRuning; }
    void SetRuning(bool value);

    bool IsSave() const { return FIsSave; }
    void SetIsSave(bool value);
    int SaveID() const { return FSaveID; }
    void SetSaveID(int value) { FSaveID = value; }

    bool COMP() const { return FCOMP; }
    bool Record_() const { return FRecord_; }

    // The live chart fed by this table (not owned); null feeds nothing.
    void SetChartWindow(TfrmChart* chart) { FChart = chart; }
    TfrmChart* ChartWindow() const { return FChart; }
    // Message boxes (not owned); null restores the Qt ones.
    void SetMessageBoxes(MessageBoxes* boxes);

    // --- the table ---
    int RecordCount() const { return FModel->recordCount(); }
    RecordRow Row(int index) const { return FModel->store().row(index); }
    const RecordStore& Store() const { return FModel->store(); }
    RecordModel* Model() const { return FModel; }
    RecordGrid* Grid() const { return DBGrid1; }
    // Table row (0-based) that chart point 0 belongs to.
    int ChartRowOffset() const { return FChartRowOffset; }

    // Empties the table and the chart's curve.
    void ClearRecords();
    // Appends rows read from a record file: the chart's curve restarts with
    // them (an overload charted at the row's range bound).
    void AppendLoadedRows(const QList<RecordRow>& rows);
    // One loaded row after the others, to the table and the chart.
    void AppendLoadedRow(const RecordRow& row);

    // The value a row is charted at: ARangeMax for "OL", ARangeMin for "-OL",
    // else AMainValue read as a number with the commander's locale.
    std::optional<float> ChartValueOf(const RecordRow& row) const;

    // State of the last decode, for the windows built on this one.
    QString PriMode() const { return FPriMode; }
    QString SecMode() const { return FSecMode; }
    QString MainValue() const { return FMainValue; }
    float FMainValueNumber() const { return FFMainValue; }
    int RangeMin() const { return FRangeMin; }
    int RangeMax() const { return FRangeMax; }

    // Clear button handler: asks, then empties table and chart.
    void btnClearClick();

    // --- files and report (ufrmRecordFiles.cpp) ---
    // File dialogs and modal windows (not owned); null restores the Qt ones.
    void SetFileDialogs(RecordFileDialogs* dialogs);
    // Title of the printed report; the saved-readings browser prints "Save Data".
    virtual QString ReportTitle() const { return QStringLiteral("Test Data"); }
    // Save: the table to a record file.
    void btnSaveClick();
    // Load: appends a record file's rows; the chart restarts with them. The
    // rows come in on the event loop: Loader() runs until it is done.
    void btnLoadClick();
    // Load without the dialog: appends the rows of record file `name`. False
    // when a load is running already or the file cannot be opened (the user
    // was told).
    bool LoadFile(const QString& name);
    // Print: the report in a print preview.
    void btnPrintClick();
    // Export PDF: the report as a PDF file.
    void actExportPdfExecute();
    // Export CSV: the table as CSV for analysis tools.
    void actExportCsvExecute();
    // The running load, null when none runs.
    RecordLoader* Loader() const { return FLoader; }
signals:
    // The row limit was reached (true) or the table has room again (false).
    void RowLimitReached(bool reached);
    // The grid keeps the newest row in view (true) or the user paused that
    // by scrolling up or choosing a row (false).
    void FollowingChanged(bool following);
    // A live reading became a row (loaded rows are not announced).
    void RowRecorded(const RecordRow& row);
    // The table was emptied (Clear, a new function); rows that follow start
    // anew.
    void TableEmptied();

protected:
    // The commander's locale (the system's without a commander).
    QLocale Locale() const;
    // The message boxes in use (the Qt ones unless others were set).
    MessageBoxes& Boxes() const { return *FBoxes; }
    // Interval timer: records the newest packet once per interval.
    void tmrRecordTimer();

    QToolButton* btnClear = nullptr;
    QToolButton* btnSave = nullptr;
    QToolButton* btnLoad = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnExport = nullptr; // menu of the two exports
    QAction* actExportPdf = nullptr;
    QAction* actExportCsv = nullptr;
    RecordGrid* DBGrid1 = nullptr;
    QLabel* lblRowLimit = nullptr;

private:
    void SetModeNames(const ql::Measurement& m);
    void SetMainValue(const ql::Measurement& m);
    void SetColumns();
    bool FillNormal(const ql::Measurement& m, RecordRow& row);
    bool FillMaxMin(const ql::Measurement& m, RecordRow& row);
    bool FillCompare(const ql::Measurement& m, RecordRow& row);
    bool FillRecord(const ql::Measurement& m, RecordRow& row);
    bool FillMainWithChartUnit(const ql::Measurement& m, RecordRow& row);
    // False (refuse) for an overload code above 2 in live mode.
    bool Refuses(uint8_t overload) const { return !FIsSave && overload > 2; }
    void ChartPoint(double time, float value);
    void ClearChart();
    QString Dot() const;
    void RestartTimer();
    void SetFileButtonsEnabled(bool enabled);
    void LoadFinished(int outcome, const QString& error);
    // The name for an export with `suffix`, asking before a file is replaced
    // that the dialog did not ask about; empty when the user declines.
    QString ExportFileName(const QString& filter, const QString& suffix);
    // `name` (the chosen name with a suffix added), or empty when it names
    // another file that exists and the user does not want it replaced.
    QString ConfirmedName(const QString& chosen, const QString& name);
    void UpdateRowLimit();

    RecordModel* FModel = nullptr;
    std::unique_ptr<RecordClock> FClock;
    QtMessageBoxes FQtBoxes;
    MessageBoxes* FBoxes = &FQtBoxes;
    QtRecordFileDialogs FQtFileDialogs;
    RecordFileDialogs* FFileDialogs = &FQtFileDialogs;
    RecordLoader* FLoader = nullptr;
    TfrmChart* FChart = nullptr;
    int FChartRowOffset = 0;
    bool FRowLimitReached = false;

    int FRecord_Points = 5000;
    bool FRecord_IsInfinite = true;
    int FRate = 0;
    bool FIsSkipRepeat = false;
    bool FRuning = false;
    bool FIsSave = false;
    int FSaveID = 0;
    QByteArray FData; // copy of the last packet (FData, FDataLength)
    bool FHaveNewData = false;
    bool FLEAD_X = false;
    uint16_t FMeasureCode = 0;
    int FRange = 0;
    int FRangeMin = 0;
    int FRangeMax = 0;
    bool FAux1 = false, FAux2 = false, FAux3 = false, FBar = false, FRel = false, FMaxMin = false,
         FCOMP = false, FRecord_ = false;
    uint8_t FMainOL = 0;
    QString FMainValue;
    float FFMainValue = 0.0f;
    QString FOldValue;
    // The unit the reading being logged gives the chart's caption, if any.
    std::optional<QString> FChartUnit;
    QString FPriMode;
    QString FSecMode;
    QString FPrevMode;
    bool FClear = false;
    bool FHideColumn = true;
    uint8_t FCOMPMode = 0, FCOMPResult = 0, FCOMPDot = 0;
    float FCOMPValue1 = 0.0f, FCOMPValue2 = 0.0f;
};
