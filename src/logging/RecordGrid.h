// The record table's grid: read-only, whole-row selection, two-level titles,
// the table's column widths and alignments, and following the newest row.
#pragma once

#include "RecordStore.h"

#include <QTableView>
#include <array>

class RecordModel;
class RecordHeaderView;
class QToolButton;

class RecordGrid : public QTableView {
    Q_OBJECT
public:
    explicit RecordGrid(QWidget* parent = nullptr);

    // Shows `model` and follows its newest row from now on.
    void setRecordModel(RecordModel* model);
    RecordModel* recordModel() const { return FModel; }

    // Whether each newly shown row becomes current and is scrolled into view
    // (vertically only, so a sideways scroll position stays). The user pauses
    // it by scrolling up, holding the vertical scroll bar or choosing a row,
    // and resumes it by scrolling back to the bottom, with the newest button
    // or Ctrl+End; emptying the table resumes it too.
    bool following() const { return FFollowing; }
    void setFollowing(bool follow);
    // Shown while following is paused: jumps to the newest row and resumes.
    QToolButton* newestButton() const { return FNewest; }

    // Width of each column for a font with 6-pixel digits (0 for
    // ATime, which is sized to its text); the grid scales them to its font.
    static int designWidth(int column);
    using DesignWidths = std::array<int, RecordField::Count>;
    // Other widths (same scale) and the widest time text shown; ATime is
    // never narrower than that text.
    void setDesignWidths(const DesignWidths& widths, const QString& timeSample);

signals:
    void followingChanged(bool following);

protected:
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followRow(int lastRow);
    void followNewest();
    void setFollowingState(bool follow);
    // The user scrolled: following goes on exactly when the view is at the
    // bottom.
    void followIfAtBottom(bool bottom);
    bool atBottom() const;
    void placeNewestButton();

    void applyWidths();

    RecordModel* FModel = nullptr;
    DesignWidths FWidths;
    QString FTimeSample = QStringLiteral("0000-00-00 00:00:00");
    RecordHeaderView* FHeader = nullptr;
    QToolButton* FNewest = nullptr;
    bool FFollowing = true;
    // The grid itself is making the newest row current.
    bool FMoving = false;
    // The held vertical thumb was last moved to the end of its bar.
    bool FThumbAtEnd = false;
};
