// The log journal: every row recorded in the live table, appended to a record
// file on disk as it comes, so that a crash, a power cut or an emptied table
// loses at most the last second.
//
// The GUI thread only formats a row into a line and hands it over; a writer
// thread of its own puts the lines into the file at least every quarter of a
// second and makes them durable (fdatasync) at most once a second. The lines
// waiting for the disk are bounded in memory: while the disk refuses them
// (folder not writable, disk full) the journal retries every few seconds,
// holds up to MemoryLimit bytes and counts the rows it had to leave out.
//
// Each journal is one record file (see JournalFolder for names and markers),
// so Load opens it as it is. Qt Core only.
#pragma once

#include "RecordFile.h"

#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class LogJournal : public QObject {
    Q_OBJECT
public:
    // Lines held for the disk at most; further rows are left out of the
    // journal (they stay in the table) until the disk takes lines again.
    static constexpr qsizetype MemoryLimit = 128 * 1024;
    static constexpr int WriteIntervalMs = 250;
    static constexpr int SyncIntervalMs = 1000;
    static constexpr int RetryIntervalMs = 3000;

    // How the writer opens a journal file: open(2) by default. Tests put a
    // full disk (/dev/full) behind it.
    using Opener = std::function<int(const QByteArray& path, int flags, int mode)>;

    explicit LogJournal(const QString& folder, const RecordFileFormat& format = {},
                        QObject* parent = nullptr);
    // Closes the journal being written and waits until the writer is done
    // with it.
    ~LogJournal() override;
    LogJournal(const LogJournal&) = delete;
    LogJournal& operator=(const LogJournal&) = delete;

    bool Enabled() const { return FEnabled; }
    // Off closes the journal being written; rows are then not journaled.
    void SetEnabled(bool enabled);
    QString Folder() const { return FFolder; }
    // Journals opened from now on go to `folder`; the open one is closed.
    void SetFolder(const QString& folder);
    void SetFormat(const RecordFileFormat& format) { FFormat = format; }
    void SetOpener(Opener opener);

    // One row recorded in the live table. Opens a journal named after the
    // row's time and primary function when none is open.
    void Append(const RecordRow& row);
    // Ends the journal being written: it is marked complete once its rows
    // are on disk. The next row opens a new one.
    void Close();
    // A journal takes rows.
    bool IsOpen() const { return bool(FCurrent); }
    // Rows handed to the open journal (left-out ones not counted).
    int Rows() const;
    // The open journal's file, once the writer has created it.
    QString CurrentPath() const;

    // Waits until every line handed over so far is in the file, or the disk
    // refused it; false on time-out or while the disk is in trouble.
    bool Flush(int timeoutMs = 10000);
    // Bytes held for the disk now, and the most ever held.
    qsizetype HeldBytes() const;
    qsizetype PeakHeldBytes() const;
    bool InTrouble() const;

signals:
    void Opened(const QString& path);
    // A journal was closed and marked complete with `rows` rows.
    void Closed(const QString& path, int rows);
    // The disk refused the journal: once per spell of trouble.
    void Trouble(const QString& folder, const QString& reason);
    // The disk takes the journal again; `leftOut` rows recorded meanwhile
    // did not fit in memory and are only in the table.
    void WritingAgain(const QString& folder, int leftOut);

private:
    struct Segment;
    void Run();
    // One pass over the segments; false while the disk is in trouble.
    bool WritePass(bool final);
    bool WriteSegment(Segment& s, bool final);
    bool OpenSegment(Segment& s);
    void FinishSegment(Segment& s);
    void Fail(Segment& s, const QString& reason);
    template <typename F> void Post(F&& f);

    // GUI thread only.
    QString FFolder;
    RecordFileFormat FFormat;
    bool FEnabled = true;
    std::shared_ptr<Segment> FCurrent;
    QByteArray FScratch;

    // Shared, under FMutex.
    mutable std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    std::deque<std::shared_ptr<Segment>> FSegments;
    qsizetype FHeld = 0;
    qsizetype FPeakHeld = 0;
    bool FWakeAsked = false;
    bool FStop = false;
    bool FTrouble = false;
    int FLeftOut = 0;
    Opener FOpener;

    std::thread FThread;
};
