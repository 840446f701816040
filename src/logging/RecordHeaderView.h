// Horizontal header with two-level titles: a title "Group|Column" draws the
// group heading once across all adjacent visible columns of the same group and
// the column heading under it; a title without "|" fills both levels.
#pragma once

#include <QHeaderView>

class RecordHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit RecordHeaderView(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // Splits "Mode|Pri" into {"Mode", "Pri"}; {"", title} without a bar.
    static std::pair<QString, QString> splitTitle(const QString& title);
    // Logical columns of the run of adjacent visible sections that share the
    // group of `section`, as first and last visual index.
    std::pair<int, int> groupSpan(int section) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    QString titleOf(int logicalIndex) const;
    void paintCell(QPainter* painter, const QRect& rect, const QString& text,
                   int logicalIndex) const;
};
