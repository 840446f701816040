/*
 * Connects the record table to a LogJournal and to the user. The constructor creates the journal
 * in the data folder's "logs" folder and forwards the table's recorded rows and emptying to it.
 * Apply later moves the journal to the configured folder and switches it on or off. StartUp takes
 * its folder and kept days from that configuration, prunes old journals and asks about abandoned
 * ones. Journal trouble becomes a status line and a warning, and journals picked for loading go
 * through a queue so the record form runs one load at a time.
 */
#include "uJournalControl.h"

#include "JournalFolder.h"
#include "LogJournal.h"
#include "RecordLoader.h"
#include "uQL200.h"
#include "uUserDialogs.h"
#include "ufrmRecord.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QStandardPaths>

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

TJournalControl::TJournalControl(TfrmRecord* record, TUserDialogs& dialogs, QWidget* window,
                                 const QString& dataDir, QObject* parent)
    : QObject(parent), FRecord(record), FDialogs(dialogs), FWindow(window), FDataDir(dataDir) {
    // The file format follows the locale that the record's Commander() gives, or the system locale
    // when there is no record or no commander.
    const QLocale locale =
        record && record->Commander() ? record->Commander()->Fs() : QLocale::system();
    // Starts in the default folder; FConfig holds the defaults until Apply is called.
    FJournal = std::make_unique<LogJournal>(DefaultFolder(), RecordFileFormat::FromLocale(locale));
    if (record) {
        // Without a record both connections are skipped, and the journal gets no rows from here.
        connect(record, &TfrmRecord::RowRecorded, FJournal.get(), &LogJournal::Append);
        connect(record, &TfrmRecord::TableEmptied, FJournal.get(), &LogJournal::Close);
    }
    connect(FJournal.get(), &LogJournal::Trouble, this,
            [this](const QString& folder, const QString& reason) {
                emit StatusMessage(tr("The log journal cannot be written."), 0);
                FDialogs.Warning(FWindow,
                                 tr("The log journal cannot be written to \"%1\": %2.\n"
                                    "Logging goes on in the table; the journal tries again "
                                    "every few seconds.")
                                     .arg(Native(folder), reason));
            });
    connect(FJournal.get(), &LogJournal::WritingAgain, this,
            [this](const QString& folder, int leftOut) {
                QString text =
                    tr("The log journal is written to \"%1\" again.").arg(Native(folder));
                // The extra sentence appears only when rows were missed; %n picks the plural form
                // for leftOut.
                if (leftOut > 0)
                    text += u' ' + tr("%n row(s) recorded meanwhile are only in the table.",
                                      nullptr, leftOut);
                // Shown for 15000 ms.
                emit StatusMessage(text, 15000);
            });
}

TJournalControl::~TJournalControl() = default;

QString TJournalControl::ApplicationDataDir() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString TJournalControl::DefaultFolder() const {
    return QDir(FDataDir).filePath(QStringLiteral("logs"));
}

QString TJournalControl::Folder() const {
    return FConfig.Folder.isEmpty() ? DefaultFolder() : FConfig.Folder;
}

void TJournalControl::Apply(const TJournalConfig& config) {
    FConfig = config;
    FJournal->SetFolder(Folder());
    FJournal->SetEnabled(config.Enabled);
}

void TJournalControl::StartUp() {
    const QString folder = Folder();
    JournalFolder::DeleteOlderThan(folder, FConfig.KeepDays, QDateTime::currentDateTime(),
                                   FJournal->CurrentPath());
    for (const JournalFolder::Entry& e : JournalFolder::Abandoned(folder)) {
        // The result is an index into RecoveryButtons: 0 opens and 2 discards. 1 and any other
        // value leave the file as it is.
        switch (FDialogs.Choose(FWindow, RecoveryQuestion(e.start, e.rows), RecoveryButtons())) {
        case 0: {
            // A line cut off by the crash would stop the load there.
            const QString error = JournalFolder::Repair(e.path);
            // A failed repair leaves the journal neither marked complete nor opened.
            if (!error.isEmpty()) {
                FDialogs.Warning(
                    FWindow,
                    tr("The log \"%1\" cannot be repaired: %2").arg(Native(e.path), error));
                break;
            }
            // The journal is marked complete only after a successful repair, and before it is
            // loaded.
            JournalFolder::MarkComplete(e.path);
            OpenJournal(e.path);
            break;
        }
        case 2:
            if (!JournalFolder::Discard(e.path))
                FDialogs.Warning(FWindow,
                                 tr("The log \"%1\" cannot be deleted.").arg(Native(e.path)));
            break;
        default: // kept for later: asked again at the next start
            break;
        }
    }
}

QString TJournalControl::RecoveryQuestion(const QDateTime& start, int rows) {
    // A negative row count is shown as 0.
    return tr("The log of %1 (%2 rows) was not closed. Open it?")
        .arg(start.toString(kTimeFormat))
        .arg(std::max(rows, 0));
}

QStringList TJournalControl::RecoveryButtons() {
    return {tr("Open"), tr("Keep for later"), tr("Discard")};
}

void TJournalControl::NewConnection() {
    FJournal->Close();
}

void TJournalControl::ConnectionEnded() {
    FJournal->Close();
}

int TJournalControl::RowsOf(const QString& path) {
    // The journal being written is counted by LogJournal itself, not read from disk.
    if (path == FJournal->CurrentPath())
        return FJournal->Rows();
    const QFileInfo info(path);
    Counted& c = FCounts[path];
    // Rows are recounted only when the file's size or modification time changed. The initial size
    // of -1 forces the first count, and entries stay cached for every path ever shown.
    if (c.size != info.size() || c.modified != info.lastModified()) {
        c.size = info.size();
        c.modified = info.lastModified();
        c.rows = JournalFolder::CountRows(path);
    }
    return c.rows;
}

void TJournalControl::FillRecentMenu(QMenu* menu) {
    // clear() deletes the menu's earlier actions, and their connections with them.
    menu->clear();
    const QList<JournalFolder::Entry> all = JournalFolder::List(Folder());
    // At most RecentCount (10) entries, in the order List returns them.
    for (qsizetype i = 0; i < all.size() && i < RecentCount; ++i) {
        const JournalFolder::Entry& e = all[i];
        const int rows = RowsOf(e.path);
        // A negative count from CountRows is shown as "unreadable".
        const QString count = rows < 0 ? tr("unreadable") : tr("%L1 rows").arg(rows);
        QAction* a = menu->addAction(
            QStringLiteral("%1  %2  (%3)").arg(e.start.toString(kTimeFormat), e.function, count));
        a->setData(e.path);
        a->setToolTip(Native(e.path));
        const QString path = e.path;
        // The path is copied into the lambda, because e belongs to a local list.
        connect(a, &QAction::triggered, this, [this, path] { OpenJournal(path); });
    }
    if (menu->isEmpty())
        menu->addAction(tr("No logs yet"))->setEnabled(false);
}

void TJournalControl::OpenLogFolder() {
    const QString folder = Folder();
    // The folder is created first, so there is something to open even before the first journal
    // exists.
    QDir().mkpath(folder);
    FDialogs.OpenDocument(folder);
}

void TJournalControl::OpenJournal(const QString& path) {
    // Requests queue up in order, and OpenNext works through them.
    FToOpen << path;
    OpenNext();
}

void TJournalControl::OpenNext() {
    // When the record form is gone, paths stay queued and nothing loads.
    if (!FRecord || FToOpen.isEmpty())
        return;
    if (RecordLoader* running = FRecord->Loader()) {
        // One load at a time: the next one starts once this one is done.
        connect(running, &RecordLoader::finished, this, &TJournalControl::OpenNext,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
        return;
    }
    FRecord->LoadFile(FToOpen.takeFirst());
    // Calls itself again: if LoadFile left a loader running, the check above waits for it;
    // otherwise the next path loads at once.
    OpenNext();
}
