// The folder of log journals: their names, which ones were left open by a
// crash, how many rows each holds, and how old ones are cleared away.
//
// A journal is a record file named after its start time and function, for
// example "2026-12-12 18-40-05 VDC.txt". While it is written, a hidden marker
// beside it (".2026-12-12 18-40-05 VDC.txt.open") is held locked by the writing
// process; a normal close removes the marker. A marker that nobody holds
// therefore means the program ended without closing the journal. The lock
// also keeps a second running program from offering a journal that the first
// one is still writing.
//
// Qt Core and POSIX only.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace JournalFolder {

struct Entry {
    QString path;
    QDateTime start; // from the name
    QString function;
    QDateTime modified;
    int rows = 0; // complete data lines; -1 when the file cannot be read
};

// "yyyy-MM-dd HH-mm-ss FUNCTION.txt"; characters that file names must not
// hold are replaced, an empty function gives "Log".
QString FileName(const QDateTime& start, const QString& function);
// Start time and function of a journal's file name; nullopt for other files.
std::optional<std::pair<QDateTime, QString>> ParseName(const QString& fileName);
// The hidden marker of an open journal.
QString MarkerPath(const QString& journalPath);

// Complete data lines (the header and a torn last line not counted); -1 when
// the file cannot be read.
int CountRows(const QString& path);

// The journals in `folder`, newest start first. Rows are counted only with
// `countRows` (that reads every file).
QList<Entry> List(const QString& folder, bool countRows = false);
// The journals that a program which ended without closing them left behind
// (rows counted), oldest first. Journals still being written are not listed.
QList<Entry> Abandoned(const QString& folder);
// True while the journal's marker exists.
bool IsOpen(const QString& journalPath);

// Cuts a torn last line (one without its line end) off the file, so that it
// loads; an empty string on success, else the reason.
QString Repair(const QString& journalPath);
// Marks an abandoned journal as closed; false when the marker stays.
bool MarkComplete(const QString& journalPath);
// Deletes a journal and its marker.
bool Discard(const QString& journalPath);

// Deletes the closed journals last written more than `days` days before
// `now`; open or abandoned ones and `keep` stay. Returns how many went.
int DeleteOlderThan(const QString& folder, int days, const QDateTime& now,
                    const QString& keep = {});

} // namespace JournalFolder
