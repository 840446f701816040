#pragma once

// The log journal in the program: it follows the record table (a new journal
// whenever the table is emptied or the user starts a connection; an automatic
// reconnect goes on in the same one), applies the settings, clears old
// journals away and offers the ones a crash left open at start-up, fills the
// "Recent logs" menu and tells the user about disk trouble.

#include "uConfig.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class LogJournal;
class QMenu;
class QWidget;
class TUserDialogs;
class TfrmRecord;

class TJournalControl : public QObject {
    Q_OBJECT
public:
    static constexpr int RecentCount = 10;

    // `dataDir` is the program's data folder; its "logs" folder is the
    // default place of the journals.
    TJournalControl(TfrmRecord* record, TUserDialogs& dialogs, QWidget* window,
                    const QString& dataDir, QObject* parent = nullptr);
    ~TJournalControl() override;

    // The program's data folder of the running application.
    static QString ApplicationDataDir();

    void Apply(const TJournalConfig& config);
    TJournalConfig Config() const { return FConfig; }
    // Where journals go now.
    QString Folder() const;
    QString DefaultFolder() const;
    LogJournal* Journal() const { return FJournal.get(); }

    // Start-up: deletes the closed journals older than the kept days, then
    // asks about each journal that a crash left open.
    void StartUp();
    // The user starts a connection: its rows begin a new journal.
    void NewConnection();
    // The user ends the connection, or the program closes.
    void ConnectionEnded();

    // "Recent logs": the newest journals with their row counts.
    void FillRecentMenu(QMenu* menu);
    void OpenLogFolder();
    // Loads a journal into the table (after any load still running).
    void OpenJournal(const QString& path);

    static QString RecoveryQuestion(const QDateTime& start, int rows);
    static QStringList RecoveryButtons();

signals:
    // A line for the status bar.
    void StatusMessage(const QString& text, int timeoutMs);

private:
    void OpenNext();
    int RowsOf(const QString& path);

    QPointer<TfrmRecord> FRecord;
    TUserDialogs& FDialogs;
    QPointer<QWidget> FWindow;
    QString FDataDir;
    TJournalConfig FConfig;
    std::unique_ptr<LogJournal> FJournal;
    QStringList FToOpen;
    // Row counts of journals already read, by path, size and time.
    struct Counted {
        qint64 size = -1;
        QDateTime modified;
        int rows = 0;
    };
    QHash<QString, Counted> FCounts;
};
