// TfrmRecord's files and report: Save, Load, Print, Export PDF, Export CSV.

#include "RecordCsv.h"
#include "RecordFile.h"
#include "RecordLoader.h"
#include "RecordPrintPreview.h"
#include "RecordReport.h"
#include "ufrmRecord.h"

#include <QDateTime>
#include <QFileInfo>
#include <QToolButton>

namespace {

const QString kSaved = QStringLiteral("Succeed to save file.");
const QString kNotSaved = QStringLiteral("Failed to save file.");
const QString kNotLoaded = QStringLiteral("Failed to Load File!");

// An empty reason leaves the message as it is; otherwise the reason follows on a line of its own.
QString withReason(const QString& message, const QString& reason) {
    return reason.isEmpty() ? message : message + u'\n' + reason;
}

} // namespace

void TfrmRecord::SetFileDialogs(RecordFileDialogs* dialogs) {
    FFileDialogs = dialogs ? dialogs : &FQtFileDialogs;
}

// Disabled while a load runs, so no other file action, Clear or second Load can reach the table
// while rows are still arriving.
void TfrmRecord::SetFileButtonsEnabled(bool enabled) {
    for (QToolButton* b : {btnClear, btnSave, btnLoad, btnPrint, btnExport})
        b->setEnabled(enabled);
}

QString TfrmRecord::ConfirmedName(const QString& chosen, const QString& name) {
    // The file dialog asked about the name as typed, not about this one.
    if (name != chosen && QFileInfo::exists(name) &&
        !FBoxes->Question(
            this, QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(name)))
        return QString();
    return name;
}

// The suffix check ignores case: with suffix "pdf", "data.PDF" is kept as chosen, while "data"
// becomes "data.pdf" and ConfirmedName asks if that file exists.
QString TfrmRecord::ExportFileName(const QString& filter, const QString& suffix) {
    const QString chosen = FFileDialogs->SaveFileName(this, filter, suffix);
    if (chosen.isEmpty())
        return QString();
    const bool hasSuffix = QFileInfo(chosen).suffix().compare(suffix, Qt::CaseInsensitive) == 0;
    return ConfirmedName(chosen, hasSuffix ? chosen : chosen + u'.' + suffix);
}

void TfrmRecord::btnSaveClick() {
    const QString chosen = FFileDialogs->SaveFileName(
        this, QStringLiteral("Excel File(*.xls);;Txt File(*.txt)"), QStringLiteral("xls"));
    if (chosen.isEmpty())
        return;
    // WithExtension may change the chosen name; only then, and only if the changed name exists,
    // does ConfirmedName ask before replacing it.
    const QString name = ConfirmedName(chosen, RecordFile::WithExtension(chosen));
    if (name.isEmpty())
        return;
    // An empty error means the write succeeded; the number format comes from the same locale that
    // LoadFile reads with.
    const QString error =
        RecordFile::Write(name, FModel->store(), RecordFileFormat::FromLocale(Locale()));
    FBoxes->Information(this, error.isEmpty() ? kSaved : withReason(kNotSaved, error));
}

void TfrmRecord::btnLoadClick() {
    // While a load runs the button does nothing and no dialog opens.
    if (FLoader)
        return;
    const QString name = FFileDialogs->OpenFileName(
        this, QStringLiteral("Excel data files (*.xls);;notepad data files (*.txt)"));
    if (!name.isEmpty())
        LoadFile(name);
}

bool TfrmRecord::LoadFile(const QString& name) {
    if (FLoader)
        return false;
    auto reader = std::make_unique<RecordFileReader>(RecordFileFormat::FromLocale(Locale()));
    if (!reader->Open(name)) {
        // Nothing was read: table and chart stay as they are.
        FBoxes->Information(this, withReason(kNotLoaded, reader->Error()));
        return false;
    }
    // The chart restarts with the loaded rows; the table keeps its rows.
    ClearChart();
    SetFileButtonsEnabled(false);
    // The reader moves into the loader, and each row it delivers goes through AppendLoadedRow;
    // while FLoader is set, Display passes over live readings.
    FLoader = new RecordLoader(
        std::move(reader), [this](const RecordRow& row) { AppendLoadedRow(row); }, this, this);
    connect(FLoader, &RecordLoader::finished, this,
            [this](RecordLoader::Outcome outcome, int, const QString& error) {
                LoadFinished(int(outcome), error);
            });
    FLoader->Start();
    return true;
}

void TfrmRecord::LoadFinished(int outcome, const QString& error) {
    // This runs from the loader's own finished signal, so it is deleted later rather than at once.
    FLoader->deleteLater();
    FLoader = nullptr;
    FModel->publish();
    SetFileButtonsEnabled(true);
    // A stopped load keeps its rows without a message: the user asked for it.
    if (RecordLoader::Outcome(outcome) == RecordLoader::Outcome::Failed)
        FBoxes->Information(this, withReason(kNotLoaded, error));
}

void TfrmRecord::btnPrintClick() {
    const RecordReport report(FModel->store(), ReportTitle(), QDateTime::currentDateTime(),
                              Locale());
    // The preview gets the same Exec hook, so any dialog it opens also goes through the
    // replaceable dialogs.
    RecordPrintPreview preview(report, this,
                               [this](QDialog& dialog) { return FFileDialogs->Exec(dialog); });
    FFileDialogs->Exec(preview);
}

void TfrmRecord::actExportPdfExecute() {
    const QString name = ExportFileName(QStringLiteral("PDF File(*.pdf)"), QStringLiteral("pdf"));
    if (name.isEmpty())
        return;
    const RecordReport report(FModel->store(), ReportTitle(), QDateTime::currentDateTime(),
                              Locale());
    DelayedProgress progress(this, QStringLiteral("Exporting PDF..."));
    const int pages = report.PageCount();
    QString error;
    // The callback receives the pages done and the total; its result goes back to WritePdf, which
    // can return Cancelled, and a cancelled export shows no message.
    switch (report.WritePdf(name, error, [&](int done) { return progress.Step(done, pages); })) {
    case RecordReport::Outcome::Done:
        FBoxes->Information(this, kSaved);
        break;
    case RecordReport::Outcome::Failed:
        FBoxes->Information(this, withReason(kNotSaved, error));
        break;
    case RecordReport::Outcome::Cancelled:
        break;
    }
}

void TfrmRecord::actExportCsvExecute() {
    const QString name = ExportFileName(QStringLiteral("CSV File(*.csv)"), QStringLiteral("csv"));
    if (name.isEmpty())
        return;
    // The CSV uses the commander's locale, as the saved file and the report do.
    const QString error = RecordCsv::Write(name, FModel->store(), Locale());
    FBoxes->Information(this, error.isEmpty() ? kSaved : withReason(kNotSaved, error));
}
