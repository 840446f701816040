// The record table as a Qt item model over RecordStore.
//
// Cell texts are made only when the view asks for them. Rows appended in a
// burst are announced to views at most every 100 ms, so a view following a
// very long table stays cheap; the store itself is always up to date.
#pragma once

#include "RecordStore.h"

#include <QAbstractTableModel>
#include <QTimer>
#include <functional>

class RecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int PublishIntervalMs = 100;
    // Role giving ATime as its date-time number (double).
    static constexpr int RawRole = Qt::UserRole + 1;

    explicit RecordModel(QObject* parent = nullptr);

    const RecordStore& store() const { return FStore; }
    // Rows held, announced to views or not.
    int recordCount() const { return FStore.size(); }

    void append(const RecordRow& row);
    void replaceRow(int index, const RecordRow& row);
    void clear();
    // Announces pending rows now.
    void publish();

    // "NO.", "Time", "Mode_Primary" ...: the field labels used in record files.
    static QString displayLabel(int column);
    // Grid titles; a "|" separates group heading and column heading.
    static QString gridTitle(int column);
    // "yyyy-mm-dd hh:mm:ss" of a date-time number; empty when not a date.
    static QString timeText(double dateTime);
    // How ATime is shown; empty restores timeText.
    void setTimeText(std::function<QString(double)> text);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Rows up to `lastRow` are now known to views (the view follows it).
    void rowsPublished(int lastRow);
    // Rows held changed (appended or cleared), announced to views or not.
    void recordCountChanged(int count);

private:
    void onPublishTimer();

    RecordStore FStore;
    std::function<QString(double)> FTimeText;
    int FPublished = 0;
    QTimer FPublishTimer;
};
