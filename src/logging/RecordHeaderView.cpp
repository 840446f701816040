#include "RecordHeaderView.h"

#include <QPainter>
#include <QStyleOptionHeader>

RecordHeaderView::RecordHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

std::pair<QString, QString> RecordHeaderView::splitTitle(const QString& title) {
    const int bar = title.indexOf(u'|');
    if (bar < 0)
        return {QString(), title};
    return {title.left(bar), title.mid(bar + 1)};
}

QString RecordHeaderView::titleOf(int logicalIndex) const {
    return model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                   : QString();
}

std::pair<int, int> RecordHeaderView::groupSpan(int section) const {
    const QString group = splitTitle(titleOf(section)).first;
    const int visual = visualIndex(section);
    if (group.isEmpty() || visual < 0)
        return {visual, visual};
    auto sameGroup = [&](int v) {
        const int logical = logicalIndex(v);
        return !isSectionHidden(logical) && splitTitle(titleOf(logical)).first == group;
    };
    // Hidden sections take no room, so the group runs across them.
    auto step = [&](int v, int dir) {
        for (int next = v + dir; next >= 0 && next < count(); next += dir) {
            if (isSectionHidden(logicalIndex(next)))
                continue;
            return sameGroup(next) ? next : -1;
        }
        return -1;
    };
    int first = visual;
    for (int v = step(first, -1); v >= 0; v = step(v, -1))
        first = v;
    int last = visual;
    for (int v = step(last, +1); v >= 0; v = step(v, +1))
        last = v;
    return {first, last};
}

QSize RecordHeaderView::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    const int line = fontMetrics().height() + 6;
    size.setHeight(qMax(size.height(), 2 * line));
    return size;
}

void RecordHeaderView::paintCell(QPainter* painter, const QRect& rect, const QString& text,
                                 int logicalIndex) const {
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    // A heading wider than its (partly visible) cell is shortened rather
    // than cut through a letter.
    opt.text = fontMetrics().elidedText(text, Qt::ElideRight, rect.width() - 4);
    opt.textAlignment = Qt::AlignCenter;
    opt.position = QStyleOptionHeader::Middle;
    opt.state |= QStyle::State_Enabled;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
}

void RecordHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid())
        return;
    const auto [group, heading] = splitTitle(titleOf(logicalIndex));
    if (group.isEmpty()) {
        paintCell(painter, rect, heading, logicalIndex);
        return;
    }
    const int half = rect.height() / 2;
    const auto [firstVisual, lastVisual] = groupSpan(logicalIndex);
    const int firstLogical = this->logicalIndex(firstVisual);
    const int lastLogical = this->logicalIndex(lastVisual);
    const int left = sectionViewportPosition(firstLogical);
    const int right = sectionViewportPosition(lastLogical) + sectionSize(lastLogical);
    // Clamped to what is visible, so a group scrolled partly out of view
    // still shows its heading centred over its visible columns.
    const QRect groupRect = QRect(left, rect.top(), right - left, half) &
                            QRect(-1, rect.top(), viewport()->width() + 2, half);

    // Only the part over this section is drawn here: each section of the group
    // paints its share, which keeps partial repaints consistent.
    painter->save();
    painter->setClipRect(QRect(rect.left(), rect.top(), rect.width(), half));
    paintCell(painter, groupRect, group, logicalIndex);
    painter->restore();

    paintCell(painter, QRect(rect.left(), rect.top() + half, rect.width(), rect.height() - half),
              heading, logicalIndex);
}
