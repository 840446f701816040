#include "RecordGrid.h"

#include "RecordHeaderView.h"
#include "RecordModel.h"

#include <QHeaderView>

namespace {
// Widths of the grid's columns; ATime has no width of its own and gets room
// for "yyyy-mm-dd hh:mm:ss".
constexpr int kWidths[RecordField::Count] = {38, 0,  48, 48, 55, 43, 45, 47,
                                             46, 60, 49, 40, 31, 40, 37};
} // namespace

RecordGrid::RecordGrid(QWidget* parent) : QTableView(parent) {
    FHeader = new RecordHeaderView(this);
    setHorizontalHeader(FHeader);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Uniform fixed rows keep the view's cost independent of the row count.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->hide();
    FHeader->setMinimumSectionSize(16);
}

int RecordGrid::designWidth(int column) {
    if (column < 0 || column >= RecordField::Count)
        return 0;
    return kWidths[column];
}

void RecordGrid::setRecordModel(RecordModel* model) {
    if (FModel)
        disconnect(FModel, nullptr, this, nullptr);
    FModel = model;
    setModel(model);
    if (!model)
        return;
    // The widths were chosen for a font with 6-pixel digits; wider fonts get
    // proportionally wider columns so readings are not cut.
    const double scale = qMax(1.0, fontMetrics().horizontalAdvance(QChar(u'0')) / 6.0);
    const int timeWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00"));
    for (int c = 0; c < RecordField::Count; ++c)
        FHeader->resizeSection(c, kWidths[c] ? int(kWidths[c] * scale + 0.5) : timeWidth + 12);
    connect(model, &RecordModel::rowsPublished, this, &RecordGrid::followRow);
}

void RecordGrid::setFollowing(bool follow) {
    FFollowing = follow;
    if (follow && FModel && FModel->rowCount() > 0)
        followRow(FModel->rowCount() - 1);
}

void RecordGrid::followRow(int lastRow) {
    if (!FFollowing || lastRow < 0)
        return;
    const QModelIndex index = FModel->index(lastRow, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index, QAbstractItemView::PositionAtBottom);
}
