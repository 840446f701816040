// The record table's grid: read-only, whole-row selection, two-level titles,
// the table's column widths and alignments, and following the newest row.
#pragma once

#include <QTableView>

class RecordModel;
class RecordHeaderView;

class RecordGrid : public QTableView {
    Q_OBJECT
public:
    explicit RecordGrid(QWidget* parent = nullptr);

    // Shows `model` and follows its newest row from now on.
    void setRecordModel(RecordModel* model);
    RecordModel* recordModel() const { return FModel; }

    // Whether the grid makes each newly shown row current (true by default;
    // writing a file switches it off for a while).
    bool following() const { return FFollowing; }
    void setFollowing(bool follow);

    // Width of each column for a font with 6-pixel digits (0 for
    // ATime, which is sized to its text); the grid scales them to its font.
    static int designWidth(int column);

private:
    void followRow(int lastRow);

    RecordModel* FModel = nullptr;
    RecordHeaderView* FHeader = nullptr;
    bool FFollowing = true;
};
