#pragma once

// The main window's status bar: which bridge is connected, how many rows the
// record table holds against its limit, and whether the table follows the
// newest row. It only shows what it is told.

#include <QStatusBar>

class QLabel;

class TMainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TMainStatusBar(QWidget* parent = nullptr);

    QString ConnectionText() const;
    QString RowsText() const;
    QString FollowingText() const;

public slots:
    // The bridge's serial number while connected; empty when not connected.
    void SetConnection(const QString& serial);
    // Rows held by the record table.
    void SetRows(int rows);
    // The row limit; 0 or less: no limit.
    void SetRowLimit(int limit);
    void SetRowLimitReached(bool reached);
    void SetFollowing(bool following);

private:
    void ShowRows();

    QLabel* FConnection = nullptr;
    QLabel* FRows = nullptr;
    QLabel* FFollowing = nullptr;
    int FRowCount = 0;
    int FRowLimit = 0;
    bool FLimitReached = false;
};
