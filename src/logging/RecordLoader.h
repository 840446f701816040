// Long jobs on the record table with a way out: a progress dialog with Cancel
// that appears only once a job takes longer than half a second, and the load
// of a record file in slices on the event loop, so the windows keep painting
// and answering while a large file comes in.
#pragma once

#include "RecordFile.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

class DelayedProgress {
public:
    static constexpr int DefaultDelayMs = 500;

    DelayedProgress(QWidget* parent, const QString& label, int delayMs = DefaultDelayMs);
    ~DelayedProgress();
    DelayedProgress(const DelayedProgress&) = delete;
    DelayedProgress& operator=(const DelayedProgress&) = delete;

    // Reports `done` of `total`; shows the dialog once the delay has passed.
    // With `processEvents` the event loop runs now and then (for jobs that
    // hold the main thread). False once the user pressed Cancel.
    bool Step(qint64 done, qint64 total, bool processEvents = true);
    bool Cancelled() const { return FCancelled; }
    // Null until the dialog has been shown.
    QProgressDialog* Dialog() const { return FDialog; }

private:
    QWidget* FParent;
    QString FLabel;
    int FDelayMs;
    QElapsedTimer FClock;
    QElapsedTimer FSinceEvents;
    QPointer<QProgressDialog> FDialog;
    bool FCancelled = false;
};

class RecordLoader : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Done, Cancelled, Failed };
    using RowSink = std::function<void(const RecordRow&)>;

    // Rows read from `reader` (opened) go to `sink` one by one, in file order.
    // The progress dialog is a child of `dialogParent`.
    RecordLoader(std::unique_ptr<RecordFileReader> reader, RowSink sink, QWidget* dialogParent,
                 QObject* parent = nullptr);
    ~RecordLoader() override;

    // Starts reading on the event loop; `finished` tells the end.
    void Start();
    // Stops after the current row: the rows read so far stay.
    void Cancel();
    bool Running() const { return FRunning; }
    int RowsRead() const { return FRows; }

    // For tests: at most this many rows per slice (0: no limit besides time),
    // and the delay before the progress dialog shows.
    void SetRowsPerSlice(int rows) { FRowsPerSlice = rows; }
    void SetProgressDelay(int ms) { FProgressDelayMs = ms; }
    QProgressDialog* ProgressDialog() const;

signals:
    // After each slice of rows, with the rows read so far.
    void progressed(int rows);
    void finished(RecordLoader::Outcome outcome, int rows, const QString& error);

private:
    void Slice();
    void Finish(Outcome outcome, const QString& error = {});

    std::unique_ptr<RecordFileReader> FReader;
    RowSink FSink;
    QWidget* FDialogParent;
    std::unique_ptr<DelayedProgress> FProgress;
    RecordRow FRow;
    int FRows = 0;
    int FRowsPerSlice = 0;
    int FProgressDelayMs = DelayedProgress::DefaultDelayMs;
    bool FRunning = false;
    bool FCancel = false;
};
