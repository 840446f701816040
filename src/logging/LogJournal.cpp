/*
 * Journals rows to disk on a writer thread of its own. Append formats a line on the GUI thread and
 * adds it to the current Segment's pending bytes under FMutex; the writer wakes every
 * WriteIntervalMs or on request, takes pending bytes into its tail, opens the file and locks its
 * marker on first need, writes, syncs and, for a closing segment, removes the marker and drops the
 * segment. FHeld counts bytes between Append and the disk and bounds memory. Trouble, recovery,
 * opening and closing are reported by signals queued back to the object's thread.
 */
#include "LogJournal.h"

#include "DateTimeQt.h"
#include "JournalFolder.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The default opener; errno from open(2) is left for the caller to read.
int SystemOpen(const QByteArray& path, int flags, int mode) {
    return ::open(path.constData(), flags, mode);
}

} // namespace

// One journal file, from its first row until the writer finishes it.
struct LogJournal::Segment {
    // Set when made, read-only after.
    QDateTime start;
    QString function;
    // Under FMutex.
    QString folder; // moves with the setting until the file is made
    // Lines from Append that the writer has not taken yet.
    QByteArray pending;
    bool closing = false;
    int rows = 0;
    QString path; // written by the writer
    // Writer thread only.
    QByteArray tail; // taken from `pending`, not yet in the file
    // -1 while no file is open; after a failure it is opened again at `path`.
    int fd = -1;
    // Holds the exclusive flock on the marker for as long as the journal is written.
    int marker = -1;
    bool unsynced = false;
    Clock::time_point lastSync{};
};

LogJournal::LogJournal(const QString& folder, const RecordFileFormat& format, QObject* parent)
    : QObject(parent), FFolder(folder), FFormat(format), FOpener(SystemOpen) {
    // The writer runs from construction to destruction.
    FThread = std::thread([this] { Run(); });
}

LogJournal::~LogJournal() {
    // Close first, so the current journal is marked closing; the pass made with FStop set tries
    // the disk even in trouble, then the thread ends and is joined.
    Close();
    {
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FWake.notify_one();
    FThread.join();
}

template <typename F> void LogJournal::Post(F&& f) {
    // The queued call runs in this object's thread, so signals sent from the writer arrive there.
    QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
}

void LogJournal::SetEnabled(bool enabled) {
    FEnabled = enabled;
    if (!enabled)
        Close();
}

void LogJournal::SetFolder(const QString& folder) {
    if (folder == FFolder)
        return;
    Close();
    FFolder = folder;
    // Journals that a folder in trouble never took go to the new one.
    std::lock_guard lock(FMutex);
    // Only in trouble are journals redirected, and only those not yet created; a created one keeps
    // its file. The writer is woken, but while in trouble it writes only once RetryIntervalMs has
    // passed since the last failure.
    if (!FTrouble)
        return;
    for (const auto& s : FSegments)
        if (s->path.isEmpty())
            s->folder = folder;
    FWakeAsked = true;
    FWake.notify_one();
}

void LogJournal::SetOpener(Opener opener) {
    std::lock_guard lock(FMutex);
    // An empty opener brings back open(2); the lock is needed because OpenSegment copies FOpener.
    FOpener = opener ? std::move(opener) : Opener(SystemOpen);
}

void LogJournal::Append(const RecordRow& row) {
    if (!FEnabled)
        return;
    // Formatting happens here, outside the lock, so the writer never waits
    // for it.
    FScratch.truncate(0);
    RecordFile::AppendLine(FScratch, row, FFormat);
    std::shared_ptr<Segment> fresh;
    // A new segment starts with the header as its pending bytes, added to FHeld even over the
    // limit.
    if (!FCurrent) {
        fresh = std::make_shared<Segment>();
        fresh->folder = FFolder;
        fresh->start = ql::FromDateTimeDouble(row.time);
        if (!fresh->start.isValid())
            fresh->start = QDateTime::currentDateTime();
        fresh->function = row.modePrimary;
        fresh->pending = RecordFile::HeaderLine();
        FCurrent = fresh;
    }
    std::lock_guard lock(FMutex);
    if (fresh) {
        FSegments.push_back(fresh);
        FHeld += fresh->pending.size();
    }
    // MemoryLimit is 131072: with 131000 held a 200-byte line is left out and counted, with 130000
    // it is kept.
    if (FHeld + FScratch.size() > MemoryLimit) {
        ++FLeftOut;
        return;
    }
    FCurrent->pending.append(FScratch);
    ++FCurrent->rows;
    FHeld += FScratch.size();
    FPeakHeld = std::max(FPeakHeld, FHeld);
    // A fast logger fills the buffer before the next pass: wake the writer.
    if (FHeld > MemoryLimit / 2 && !FWakeAsked) {
        FWakeAsked = true;
        FWake.notify_one();
    }
}

void LogJournal::Close() {
    if (!FCurrent)
        return;
    {
        std::lock_guard lock(FMutex);
        FCurrent->closing = true;
        FWakeAsked = true;
    }
    FWake.notify_one();
    // Only the GUI's handle goes; FSegments keeps the segment until the writer has finished it,
    // and the next Append starts a new one.
    FCurrent.reset();
}

int LogJournal::Rows() const {
    if (!FCurrent)
        return 0;
    std::lock_guard lock(FMutex);
    return FCurrent->rows;
}

QString LogJournal::CurrentPath() const {
    if (!FCurrent)
        return QString();
    std::lock_guard lock(FMutex);
    // Empty until the writer has created the file.
    return FCurrent->path;
}

qsizetype LogJournal::HeldBytes() const {
    std::lock_guard lock(FMutex);
    return FHeld;
}

qsizetype LogJournal::PeakHeldBytes() const {
    std::lock_guard lock(FMutex);
    return FPeakHeld;
}

bool LogJournal::InTrouble() const {
    std::lock_guard lock(FMutex);
    return FTrouble;
}

bool LogJournal::Flush(int timeoutMs) {
    std::unique_lock lock(FMutex);
    FWakeAsked = true;
    FWake.notify_one();
    // Done when nothing is held and no segment is still closing; trouble ends the wait too, but
    // then false is returned.
    const auto done = [this] {
        if (FTrouble)
            return true;
        if (FHeld > 0)
            return false;
        for (const auto& s : FSegments)
            if (s->closing)
                return false;
        return true;
    };
    return FIdle.wait_for(lock, std::chrono::milliseconds(timeoutMs), done) && !FTrouble;
}

// --- writer thread ----------------------------------------------------------

void LogJournal::Run() {
    // Zero at first, so the first pass in trouble is never held back.
    Clock::time_point nextTry{};
    std::unique_lock lock(FMutex);
    for (;;) {
        // The lock is released inside the wait and during the pass, so Append is not held up by
        // the disk.
        FWake.wait_for(lock, std::chrono::milliseconds(WriteIntervalMs),
                       [this] { return FStop || FWakeAsked; });
        FWakeAsked = false;
        const bool stop = FStop;
        const bool trouble = FTrouble;
        lock.unlock();
        // In trouble the disk is asked again only every few seconds, and
        // once more before the journal goes.
        if (!trouble || stop || Clock::now() >= nextTry) {
            if (!WritePass(stop))
                nextTry = Clock::now() + std::chrono::milliseconds(RetryIntervalMs);
        }
        lock.lock();
        // Wakes Flush after every pass so it checks its condition again.
        FIdle.notify_all();
        if (stop)
            return;
    }
}

bool LogJournal::WritePass(bool final) {
    std::deque<std::shared_ptr<Segment>> segments;
    {
        std::lock_guard lock(FMutex);
        // A copy, because FinishSegment erases from FSegments during the pass; the shared pointers
        // keep the segments alive.
        segments = FSegments;
    }
    QString folder;
    QStringList refused;
    // In order: a journal's rows reach a folder before the next one's. A
    // folder that refuses one is not asked again in this pass; others are.
    for (const auto& s : segments) {
        {
            std::lock_guard lock(FMutex);
            folder = s->folder;
        }
        if (refused.contains(folder))
            continue;
        if (!WriteSegment(*s, final))
            refused << folder;
    }
    if (!refused.isEmpty())
        return false;
    std::lock_guard lock(FMutex);
    if (FTrouble) {
        FTrouble = false;
        const int leftOut = FLeftOut;
        FLeftOut = 0;
        // Reports the folder of the last segment visited, empty when there was none, and the rows
        // left out while in trouble.
        Post([this, folder, leftOut] { emit WritingAgain(folder, leftOut); });
    }
    return true;
}

bool LogJournal::WriteSegment(Segment& s, bool final) {
    bool closing;
    {
        std::lock_guard lock(FMutex);
        // Swapping hands over the bytes without copying when the tail is empty.
        if (s.tail.isEmpty())
            std::swap(s.tail, s.pending); // both keep their room
        else
            s.tail.append(s.pending);
        s.pending.truncate(0);
        closing = s.closing;
    }
    if (!s.tail.isEmpty()) {
        if (s.fd < 0 && !OpenSegment(s))
            return false;
        qsizetype done = 0;
        int error = 0;
        // Loops over partial writes and EINTR until all is written or an error stops it.
        while (done < s.tail.size()) {
            const ssize_t n =
                ::write(s.fd, s.tail.constData() + done, size_t(s.tail.size() - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                break;
            }
            done += n;
        }
        if (done > 0) {
            s.unsynced = true;
            std::lock_guard lock(FMutex);
            // Only bytes the file took leave FHeld, so a partial write still frees memory.
            FHeld -= done;
        }
        // What the disk took is gone from memory; the rest is tried again.
        if (done == s.tail.size())
            s.tail.truncate(0);
        else
            s.tail.remove(0, done);
        if (error) {
            Fail(s, qt_error_string(error));
            return false;
        }
    }
    const auto now = Clock::now();
    // Synced at most once per SyncIntervalMs, but always when closing or in the final pass:
    // written 0.6 s after the last sync, an open journal waits.
    if (s.fd >= 0 && s.unsynced &&
        (closing || final || now - s.lastSync >= std::chrono::milliseconds(SyncIntervalMs))) {
        if (::fdatasync(s.fd) != 0) {
            Fail(s, qt_error_string(errno));
            return false;
        }
        s.unsynced = false;
        s.lastSync = now;
    }
    if (closing)
        FinishSegment(s);
    return true;
}

bool LogJournal::OpenSegment(Segment& s) {
    QString folder;
    Opener opener;
    {
        std::lock_guard lock(FMutex);
        folder = s.folder;
        opener = FOpener;
    }
    if (!QDir().mkpath(folder)) {
        // mkpath gives no reason: ask for the last folder once more.
        const QByteArray name = QFile::encodeName(folder);
        // Tries the last folder once more only to get an errno for the reason.
        const int error = ::mkdir(name.constData(), 0755) == 0 ? 0 : errno;
        Fail(s, error ? qt_error_string(error) : QStringLiteral("the folder cannot be made"));
        return false;
    }
    const bool first = s.path.isEmpty();
    if (first) {
        // Two journals may start within one second: the later one gets a
        // number.
        const QString base = JournalFolder::FileName(s.start, s.function);
        // O_EXCL never overwrites: when the base name exists, " (2)" is tried, then " (3)", up to
        // " (999)".
        for (int k = 1; k < 1000 && s.fd < 0; ++k) {
            const QString name =
                k == 1 ? base : base.chopped(4) + QStringLiteral(" (%1).txt").arg(k);
            const QString path = QDir(folder).filePath(name);
            s.fd = opener(QFile::encodeName(path),
                          O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
            if (s.fd >= 0) {
                std::lock_guard lock(FMutex);
                s.path = path;
            } else if (errno != EEXIST) {
                Fail(s, qt_error_string(errno));
                return false;
            }
        }
        if (s.fd < 0) {
            Fail(s, qt_error_string(EEXIST));
            return false;
        }
    } else {
        // A reopen after a failure appends to the same file, without O_EXCL.
        s.fd = opener(QFile::encodeName(s.path), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (s.fd < 0) {
            Fail(s, qt_error_string(errno));
            return false;
        }
    }
    if (s.marker < 0) {
        const QByteArray marker = QFile::encodeName(JournalFolder::MarkerPath(s.path));
        s.marker = ::open(marker.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // The lock is taken without waiting; a marker already held elsewhere fails like a refused
        // disk.
        if (s.marker < 0 || ::flock(s.marker, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (s.marker >= 0)
                ::close(s.marker);
            s.marker = -1;
            Fail(s, qt_error_string(error));
            return false;
        }
    }
    // Opened is sent only when the file is created, not on a reopen.
    if (first) {
        const QString path = s.path;
        Post([this, path] { emit Opened(path); });
    }
    return true;
}

void LogJournal::Fail(Segment& s, const QString& reason) {
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
    std::lock_guard lock(FMutex);
    if (FTrouble)
        return;
    // Only the first failure of a spell sends Trouble; later ones just close the file.
    FTrouble = true;
    const QString folder = s.folder;
    Post([this, folder, reason] { emit Trouble(folder, reason); });
}

void LogJournal::FinishSegment(Segment& s) {
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
    // Removing the marker is what marks the journal complete.
    if (!s.path.isEmpty())
        QFile::remove(JournalFolder::MarkerPath(s.path));
    if (s.marker >= 0)
        ::close(s.marker);
    s.marker = -1;
    std::lock_guard lock(FMutex);
    const auto it = std::find_if(FSegments.begin(), FSegments.end(),
                                 [&s](const auto& p) { return p.get() == &s; });
    if (it != FSegments.end())
        FSegments.erase(it);
    const QString path = s.path;
    const int rows = s.rows;
    Post([this, path, rows] { emit Closed(path, rows); });
}
