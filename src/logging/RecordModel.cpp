/*
 * Serves the record table to Qt views from a RecordStore and announces new rows in batches. append
 * stores each row at once, but only publish tells views about new rows, with one insert running
 * from FPublished to the store's size. The first append of a burst starts a single-shot 100 ms
 * timer, and its timeout publishes again while rows are still pending. rowCount, data and
 * replaceRow go by FPublished, so views see only announced rows, while recordCount and
 * recordCountChanged follow the store. Cell text is read from the store on each data call, and the
 * time column goes through a replaceable formatter.
 */
#include "RecordModel.h"

#include "Measurement.h"

namespace {

// Both tables are indexed by column, so each needs exactly RecordField::Count entries in column
// order; these labels serve as header tooltips.
const char* const kDisplayLabels[RecordField::Count] = {
    "NO.",      "Time",      "Mode_Primary", "Mode_Secondary", "Mode_Other",
    "RangeMin", "RangeMax",  "MainValue",    "MainUnit",       "Aux1Value",
    "Aux1Unit", "Aux2Value", "Aux2Unit",     "Aux3Value",      "Aux3Unit"};

// These are the header texts; columns of one group share the text before "|", and the three unit
// columns have the same title.
const char* const kGridTitles[RecordField::Count] = {"NO.",
                                                     "Time",
                                                     "Mode|Pri",
                                                     "Mode|Sec",
                                                     "Mode|Other",
                                                     "Range|Min",
                                                     "Range|Max",
                                                     "MeasureValue|Main",
                                                     "MeasureValue|Unit",
                                                     "MeasureValue|Aux1",
                                                     "MeasureValue|Unit",
                                                     "MeasureValue|Aux2",
                                                     "MeasureValue|Unit",
                                                     "MeasureValue|Aux3",
                                                     "MeasureValue|Unit"};

// The number, range and value columns align right in the view; time, modes and units align left.
bool isRightAligned(int column) {
    switch (column) {
    case RecordField::ANo:
    case RecordField::ARangeMin:
    case RecordField::ARangeMax:
    case RecordField::AMainValue:
    case RecordField::AAux1Value:
    case RecordField::AAux2Value:
    case RecordField::AAux3Value:
        return true;
    default:
        return false;
    }
}

} // namespace

RecordModel::RecordModel(QObject* parent) : QAbstractTableModel(parent) {
    FPublishTimer.setSingleShot(true);
    FPublishTimer.setInterval(PublishIntervalMs);
    connect(&FPublishTimer, &QTimer::timeout, this, &RecordModel::onPublishTimer);
}

// Example of the batching: rows arrive at 0, 10, 20 … 90 ms. The row at 0 ms is announced at once
// and starts the timer, and the next nine wait in the store. The timeout at 100 ms announces all
// nine in one insert and restarts the timer. If a timeout finds nothing pending, the timer stays
// stopped, so the next append shows at once again.
void RecordModel::append(const RecordRow& row) {
    FStore.append(row);
    // The first row of a burst shows at once; the rest follow in 100 ms steps.
    if (!FPublishTimer.isActive()) {
        publish();
        FPublishTimer.start();
    }
    // This is sent on every append, unlike rowsPublished, so counters follow the store even
    // between announcements.
    emit recordCountChanged(FStore.size());
}

void RecordModel::onPublishTimer() {
    if (FPublished < FStore.size()) {
        publish();
        FPublishTimer.start();
    }
}

void RecordModel::publish() {
    const int count = FStore.size();
    // When nothing is pending, no empty insert is announced.
    if (FPublished >= count)
        return;
    // Rows FPublished..count-1 appear in one insert. FPublished changes between begin and end so
    // that rowCount already reports the new size when views react to endInsertRows.
    beginInsertRows({}, FPublished, count - 1);
    FPublished = count;
    endInsertRows();
    // The signal passes the index of the last visible row, e.g. 41 after 42 rows are published.
    emit rowsPublished(count - 1);
}

void RecordModel::replaceRow(int index, const RecordRow& row) {
    FStore.replace(index, row);
    // Rows not yet announced are read fresh when they are published, so only announced rows need a
    // dataChanged.
    if (index < FPublished)
        emit dataChanged(this->index(index, 0), this->index(index, RecordField::Count - 1));
}

void RecordModel::clear() {
    // A reset drops everything at once. FPublished is zeroed inside it so that rowCount is 0 when
    // views reload.
    beginResetModel();
    FStore.clear();
    FPublished = 0;
    endResetModel();
    emit recordCountChanged(0);
}

QString RecordModel::displayLabel(int column) {
    return column >= 0 && column < RecordField::Count ? QString::fromLatin1(kDisplayLabels[column])
                                                      : QString();
}

QString RecordModel::gridTitle(int column) {
    return column >= 0 && column < RecordField::Count ? QString::fromLatin1(kGridTitles[column])
                                                      : QString();
}

QString RecordModel::timeText(double dateTime) {
    const auto parts = ql::DecodeDateTime(dateTime);
    // A number that cannot be decoded gives an empty cell rather than a made-up date.
    if (!parts)
        return QString();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", parts->year, parts->month, parts->day,
                             parts->hour, parts->minute, parts->second);
}

void RecordModel::setTimeText(std::function<QString(double)> text) {
    FTimeText = std::move(text);
    // Only the display text of the time column changes, so only that column is refreshed; with no
    // visible rows nothing is sent.
    if (rowCount() > 0)
        emit dataChanged(index(0, RecordField::ATime), index(rowCount() - 1, RecordField::ATime),
                         {Qt::DisplayRole});
}

int RecordModel::rowCount(const QModelIndex& parent) const {
    // This counts announced rows, not store rows: rows still waiting for the timer are invisible
    // to views.
    return parent.isValid() ? 0 : FPublished;
}

int RecordModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RecordField::Count;
}

QVariant RecordModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= FPublished)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == RecordField::ATime)
            return FTimeText ? FTimeText(FStore.time(index.row()))
                             : timeText(FStore.time(index.row()));
        return FStore.text(index.row(), column);
    // RawRole gives the time as its plain number for code that needs the value rather than its
    // text; other columns give the same text as DisplayRole.
    case RawRole:
        if (column == RecordField::ATime)
            return FStore.time(index.row());
        return FStore.text(index.row(), column);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (isRightAligned(column) ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers keep the base model's behaviour.
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return gridTitle(section);
    if (role == Qt::ToolTipRole)
        return displayLabel(section);
    return {};
}

Qt::ItemFlags RecordModel::flags(const QModelIndex& index) const {
    // Cells can be selected but not edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
