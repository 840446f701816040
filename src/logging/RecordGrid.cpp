#include "RecordGrid.h"

#include "RecordHeaderView.h"
#include "RecordModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <iterator>

namespace {
// Widths of the grid's columns; ATime has no width of its own and gets room
// for "yyyy-mm-dd hh:mm:ss".
constexpr int kWidths[RecordField::Count] = {38, 0,  48, 48, 55, 43, 45, 47,
                                             46, 60, 49, 40, 31, 40, 37};
// Gap between the newest button and the viewport's corner.
constexpr int kButtonMargin = 6;
} // namespace

RecordGrid::RecordGrid(QWidget* parent) : QTableView(parent) {
    std::copy(std::begin(kWidths), std::end(kWidths), FWidths.begin());
    FHeader = new RecordHeaderView(this);
    setHorizontalHeader(FHeader);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // A narrow panel shows a few columns at a time; whole-column steps would
    // jump past the one the user wants.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Uniform fixed rows keep the view's cost independent of the row count.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->hide();
    FHeader->setMinimumSectionSize(16);

    FNewest = new QToolButton(this);
    FNewest->setObjectName(QStringLiteral("btnNewest"));
    FNewest->setText(QStringLiteral("Newest"));
    FNewest->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    FNewest->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FNewest->setToolTip(QStringLiteral("Show the newest row and follow new readings (Ctrl+End)"));
    FNewest->setAccessibleName(QStringLiteral("Jump to the newest row"));
    FNewest->setCursor(Qt::ArrowCursor);
    FNewest->hide();
    connect(FNewest, &QToolButton::clicked, this, [this] { setFollowing(true); });

    QScrollBar* vertical = verticalScrollBar();
    // Actions are what the user does to the bar (wheel, arrows, paging,
    // dragging); setValue from code raises none.
    connect(vertical, &QScrollBar::actionTriggered, this, [this] {
        // While the thumb is dragged its position is not yet a choice.
        if (verticalScrollBar()->isSliderDown())
            FThumbAtEnd = atBottom();
        else
            followIfAtBottom(atBottom());
    });
    // A held thumb pauses at once, so the rows do not slide away under it.
    // Where it is let go decides whether following resumes: rows that came
    // in meanwhile lengthen the bar, so the end it was dragged to counts.
    connect(vertical, &QScrollBar::sliderPressed, this, [this] {
        FThumbAtEnd = atBottom();
        setFollowingState(false);
    });
    connect(vertical, &QScrollBar::sliderReleased, this,
            [this] { followIfAtBottom(FThumbAtEnd || atBottom()); });
    // The sideways thumb only holds following while it is held.
    connect(horizontalScrollBar(), &QScrollBar::sliderReleased, this, &RecordGrid::followNewest);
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
    applyWidths();
    connect(model, &RecordModel::rowsPublished, this, &RecordGrid::followRow);
    // Nothing is left to look at once the table is emptied.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { setFollowingState(true); });
}

void RecordGrid::setDesignWidths(const DesignWidths& widths, const QString& timeSample) {
    FWidths = widths;
    FTimeSample = timeSample;
    applyWidths();
}

void RecordGrid::applyWidths() {
    if (!FModel)
        return;
    // The widths were chosen for a font with 6-pixel digits; wider fonts get
    // proportionally wider columns so readings are not cut.
    const double scale = qMax(1.0, fontMetrics().horizontalAdvance(QChar(u'0')) / 6.0);
    const int timeWidth = fontMetrics().horizontalAdvance(FTimeSample) + 12;
    for (int c = 0; c < RecordField::Count; ++c) {
        const int width = int(FWidths[size_t(c)] * scale + 0.5);
        FHeader->resizeSection(c, c == RecordField::ATime ? qMax(width, timeWidth) : width);
    }
}

void RecordGrid::setFollowing(bool follow) {
    setFollowingState(follow);
    followNewest();
}

void RecordGrid::setFollowingState(bool follow) {
    FNewest->setVisible(!follow);
    if (follow == FFollowing)
        return;
    FFollowing = follow;
    emit followingChanged(follow);
}

void RecordGrid::followNewest() {
    if (FModel && FModel->rowCount() > 0)
        followRow(FModel->rowCount() - 1);
}

void RecordGrid::followRow(int lastRow) {
    // A held sideways thumb keeps everything still until it is let go.
    if (!FFollowing || lastRow < 0 || horizontalScrollBar()->isSliderDown())
        return;
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : qMax(0, columnAt(0));
    FMoving = true;
    selectionModel()->setCurrentIndex(FModel->index(lastRow, column),
                                      QItemSelectionModel::ClearAndSelect |
                                          QItemSelectionModel::Rows);
    FMoving = false;
    scrollToBottom();
}

void RecordGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // Making the newest row current must not scroll sideways; followRow
    // scrolls to the bottom itself.
    if (FMoving)
        return;
    QTableView::scrollTo(index, hint);
}

void RecordGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // The header moves its pixels sideways and paints only the strip that
    // comes into view, but a group heading is centred over the visible part
    // of its group, which moves with every offset: paint the header whole.
    if (dx != 0)
        FHeader->viewport()->update();
}

void RecordGrid::updateGeometries() {
    QTableView::updateGeometries();
    placeNewestButton();
    // A shorter view (a line shown above the grid, a smaller panel) must not
    // push the newest row out of sight while following.
    QScrollBar* vertical = verticalScrollBar();
    if (FFollowing && !vertical->isSliderDown())
        vertical->setValue(vertical->maximum());
}

void RecordGrid::placeNewestButton() {
    if (!FNewest) // the base class lays out before the button exists
        return;
    const QSize size = FNewest->sizeHint();
    const QRect area = viewport()->geometry();
    FNewest->setGeometry(area.right() - kButtonMargin - size.width() + 1,
                         area.bottom() - kButtonMargin - size.height() + 1, size.width(),
                         size.height());
    FNewest->raise();
}

void RecordGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The user (keyboard, mouse, or another window) chose a row to look at.
    if (!FMoving && current.isValid() && current.row() != previous.row())
        setFollowingState(false);
}

void RecordGrid::mousePressEvent(QMouseEvent* event) {
    // Also a click on the row that is already current.
    if (indexAt(event->position().toPoint()).isValid())
        setFollowingState(false);
    QTableView::mousePressEvent(event);
}

void RecordGrid::keyPressEvent(QKeyEvent* event) {
    // The keyboard's way to the newest button.
    if (event->matches(QKeySequence::MoveToEndOfDocument)) {
        setFollowing(true);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool RecordGrid::atBottom() const {
    const QScrollBar* bar = verticalScrollBar();
    return bar->sliderPosition() >= bar->maximum();
}

void RecordGrid::followIfAtBottom(bool bottom) {
    setFollowingState(bottom);
    followNewest();
}
