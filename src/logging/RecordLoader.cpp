/*
 * Loads a record file in slices on the event loop. Start queues Slice. Each slice pulls rows from
 * the reader into the sink until a row or time budget runs out, updates a progress window that
 * appears only after a delay, and queues the next slice. Finish ends the load on end, error or
 * cancel, drops progress and reader, and emits finished with the row count.
 */
#include "RecordLoader.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QTimer>

namespace {
// Long enough to get through many rows, short enough to keep painting smooth.
constexpr int kSliceMs = 40;
// Step calls processEvents at most this often.
constexpr int kEventsEveryMs = 50;
// Byte positions map onto a bar of 0..1000, so positions beyond int range still fit; 3 MB of 12 MB
// gives 250.
constexpr int kBarSteps = 1000;
} // namespace

DelayedProgress::DelayedProgress(QWidget* parent, const QString& label, int delayMs)
    : FParent(parent), FLabel(label), FDelayMs(delayMs) {
    FClock.start();
    FSinceEvents.start();
}

DelayedProgress::~DelayedProgress() {
    // The window has a parent, so it is deleted here to vanish when the progress ends rather than
    // with its parent.
    delete FDialog.data();
}

bool DelayedProgress::Step(qint64 done, qint64 total, bool processEvents) {
    if (FCancelled)
        return false;
    // A load that finishes within the delay never shows a window.
    if (!FDialog && FClock.elapsed() >= FDelayMs) {
        FDialog = new QProgressDialog(FLabel, QStringLiteral("Cancel"), 0, kBarSteps, FParent);
        FDialog->setObjectName(QStringLiteral("RecordProgress"));
        FDialog->setAccessibleName(FLabel);
        FDialog->setWindowModality(Qt::WindowModal);
        FDialog->setMinimumDuration(0);
        // Reaching the maximum must not hide or reset the bar; the owner decides when it goes.
        FDialog->setAutoClose(false);
        FDialog->setAutoReset(false);
        QObject::connect(FDialog, &QProgressDialog::canceled, [this] { FCancelled = true; });
        FDialog->show();
    }
    if (FDialog) {
        const int value =
            total > 0 ? int(std::min<qint64>(done * kBarSteps / total, kBarSteps)) : 0;
        // Setting a value on a modal progress dialog processes events, so this is done only on a
        // change.
        if (value != FDialog->value())
            FDialog->setValue(value);
        if (processEvents && FSinceEvents.elapsed() >= kEventsEveryMs) {
            QCoreApplication::processEvents();
            FSinceEvents.restart();
        }
    }
    return !FCancelled;
}

RecordLoader::RecordLoader(std::unique_ptr<RecordFileReader> reader, RowSink sink,
                           QWidget* dialogParent, QObject* parent)
    : QObject(parent), FReader(std::move(reader)), FSink(std::move(sink)),
      FDialogParent(dialogParent) {}

RecordLoader::~RecordLoader() = default;

QProgressDialog* RecordLoader::ProgressDialog() const {
    return FProgress ? FProgress->Dialog() : nullptr;
}

void RecordLoader::Start() {
    FRunning = true;
    QTimer::singleShot(0, this, &RecordLoader::Slice);
}

void RecordLoader::Cancel() {
    FCancel = true;
}

void RecordLoader::Slice() {
    if (!FRunning)
        return;
    // Created on the first slice, so the delay counts from there.
    if (!FProgress)
        FProgress = std::make_unique<DelayedProgress>(
            FDialogParent, QStringLiteral("Loading records..."), FProgressDelayMs);
    QElapsedTimer clock;
    clock.start();
    int rows = 0;
    for (;;) {
        if (FCancel || FProgress->Cancelled())
            return Finish(Outcome::Cancelled);
        switch (FReader->Next(FRow)) {
        case RecordFileReader::Status::Row:
            FSink(FRow);
            ++FRows;
            break;
        case RecordFileReader::Status::End:
            return Finish(Outcome::Done);
        case RecordFileReader::Status::Error:
            return Finish(Outcome::Failed, FReader->Error());
        }
        ++rows;
        // The clock is read only every 256 rows to keep its cost per row low; a positive
        // FRowsPerSlice caps each slice at that many rows instead.
        if ((FRowsPerSlice > 0 && rows >= FRowsPerSlice) ||
            ((rows & 255) == 0 && clock.elapsed() >= kSliceMs))
            break;
    }
    // No processEvents here: returning to the event loop below serves the same purpose.
    if (!FProgress->Step(FReader->Position(), FReader->Size(), false))
        return Finish(Outcome::Cancelled);
    emit progressed(FRows);
    // A zero-delay timer lets painting and a click on Cancel run before the next slice.
    QTimer::singleShot(0, this, &RecordLoader::Slice);
}

void RecordLoader::Finish(Outcome outcome, const QString& error) {
    FRunning = false;
    // The progress window is gone before finished is emitted.
    FProgress.reset();
    FReader.reset(); // closes the file
    emit finished(outcome, FRows, error);
}
