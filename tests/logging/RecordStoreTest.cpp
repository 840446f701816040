// The record table's row store and item model: every cell reads back exactly
// as written, and views learn about new rows in batches.

#include "RecordStore.h"

#include "RecordGrid.h"
#include "RecordHeaderView.h"
#include "RecordModel.h"

#include <QSignalSpy>
#include <QTest>

class RecordStoreTest : public QObject {
    Q_OBJECT
private slots:
    void valueTextsReadBackExactly_data();
    void valueTextsReadBackExactly();
    void textsLongerThanTwentyCharactersAreCut();
    void rowsKeepTheirOwnShapeAndNumbers();
    void replaceChangesOnlyThatRow();
    void clearEmptiesAndStoreIsReusable();
    void modelShowsFirstRowAtOnceAndBatchesTheRest();
    void modelCellsAndTitles_data();
    void modelCellsAndTitles();
    void headerGroupsRunAcrossHiddenColumns();
};

// Each text is written into all four value fields and must come back character for character,
// whether or not it reads as a number. Signs, leading zeros, a bare or trailing separator,
// exponents, spaces, long digit runs and non-ASCII digits are all kept as typed. The row names
// mark the cases just inside and just past the store's inline limit.
void RecordStoreTest::valueTextsReadBackExactly_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("decimals") << "1.234";
    QTest::newRow("negative zero") << "-0.000";
    QTest::newRow("integer") << "600";
    QTest::newRow("zero") << "0";
    QTest::newRow("compare limit plus") << "+0.00";
    QTest::newRow("compare limit minus") << "-1.25";
    QTest::newRow("decimal comma") << "12,5";
    QTest::newRow("overload") << "OL";
    QTest::newRow("negative overload") << "-OL";
    QTest::newRow("no reading") << "-----";
    QTest::newRow("lead error") << "Lead Error";
    QTest::newRow("compare mode") << "<Value";
    QTest::newRow("leading zeros kept") << "007";
    QTest::newRow("separator without decimals") << "1.";
    QTest::newRow("bare separator") << ".5";
    QTest::newRow("largest inline magnitude") << "8388.607";
    QTest::newRow("just past inline magnitude") << "8388.608";
    QTest::newRow("fifteen decimals") << "0.000000000000001";
    QTest::newRow("sixteen decimals") << "0.0000000000000001";
    QTest::newRow("seventeen digits") << "-12345678901234567";
    QTest::newRow("eighteen digits") << "123456789012345678";
    QTest::newRow("two signs") << "+-1";
    QTest::newRow("exponent") << "1e5";
    QTest::newRow("trailing space") << "1.5 ";
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0661.5");
}

void RecordStoreTest::valueTextsReadBackExactly() {
    QFETCH(QString, text);
    RecordStore store;
    RecordRow row;
    row.mainValue = text;
    row.aux1Value = text;
    row.aux2Value = text;
    row.aux3Value = text;
    store.append(row);
    store.append(RecordRow{}); // a neighbour must not disturb it
    QCOMPARE(store.row(0), row);
    QCOMPARE(store.text(0, RecordField::AMainValue), text);
    QCOMPARE(store.text(0, RecordField::AAux3Value), text);
    // The empty neighbour must also read back empty, unaffected by the row before it.
    QCOMPARE(store.row(1), RecordRow{});
}

// The store keeps only the first 20 characters. The 26 letters become a to t, and the 24 digits
// become their first 20.
void RecordStoreTest::textsLongerThanTwentyCharactersAreCut() {
    RecordStore store;
    RecordRow row;
    row.modeOther = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    row.aux1Value = QStringLiteral("123456789012345678901234");
    store.append(row);
    QCOMPARE(store.row(0).modeOther, QStringLiteral("abcdefghijklmnopqrst"));
    QCOMPARE(store.row(0).aux1Value, QStringLiteral("12345678901234567890"));
}

// Fields vary with i modulo 2, 3, 4, 5 and 7, so neighbouring rows differ in which fields are
// empty and in their width. For example i = 3 gives no = -3 and rangeMin = -(3 % 4) * 60 = -180,
// and i = 0 gives no = 0.
void RecordStoreTest::rowsKeepTheirOwnShapeAndNumbers() {
    RecordStore store;
    QList<RecordRow> rows;
    for (int i = 0; i < 20000; ++i) {
        RecordRow r;
        r.no = i % 3 == 0 ? -i : i + 1;
        r.time = 45000.0 + i / 86400.0;
        r.modePrimary = i % 2 ? QStringLiteral("VDC") : QStringLiteral("Ohm");
        r.modeSecondary = i % 5 ? QStringLiteral("Peak") : QString();
        r.modeOther = i % 7 == 0 ? QStringLiteral("MaxMin,Rel") : QString();
        r.rangeMin = -(i % 4) * 60;
        r.rangeMax = (i % 4) * 60;
        r.mainValue = QString::number(i * 0.001 - 5, 'f', 3);
        r.mainUnit = QString::fromUtf8(i % 2 ? "V" : "k\u03A9");
        r.aux1Value = i % 3 ? QString::number(i) : QString();
        r.aux1Unit = QStringLiteral("Hz");
        r.aux2Unit = QString::fromUtf8("\u00B0C");
        r.aux3Value = QStringLiteral("-OL");
        r.aux3Unit = QStringLiteral("mV");
        rows.append(r);
        store.append(r);
    }
    QCOMPARE(store.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(store.row(i), rows[i]);
        QCOMPARE(store.no(i), rows[i].no);
        QCOMPARE(store.time(i), rows[i].time);
        QCOMPARE(store.mainValue(i), rows[i].mainValue);
        QCOMPARE(store.mainUnit(i), rows[i].mainUnit);
        QCOMPARE(store.rangeMin(i), rows[i].rangeMin);
        QCOMPARE(store.rangeMax(i), rows[i].rangeMax);
    }
    // Row 1 has i = 1, which is not a multiple of 3, so no = i + 1 = 2.
    QCOMPARE(store.text(1, RecordField::ANo), QStringLiteral("2"));
    QCOMPARE(store.text(3, RecordField::ARangeMin), QStringLiteral("-180"));
}

void RecordStoreTest::replaceChangesOnlyThatRow() {
    RecordStore store;
    RecordRow a;
    a.mainValue = QStringLiteral("1.000");
    RecordRow b = a;
    b.mainValue = QStringLiteral("2.000");
    store.append(a);
    store.append(b);
    RecordRow edited = store.row(0);
    edited.mainValue = QStringLiteral("Lead Error");
    store.replace(0, edited);
    QCOMPARE(store.row(0).mainValue, QStringLiteral("Lead Error"));
    QCOMPARE(store.row(1), b);
    // Index 2 is one past the last of two rows, so replace throws instead of appending.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.replace(2, a));
}

void RecordStoreTest::clearEmptiesAndStoreIsReusable() {
    RecordStore store;
    RecordRow r;
    r.mainValue = QStringLiteral("123456789012.5"); // a wide number
    for (int i = 0; i < 10000; ++i)
        store.append(r);
    const size_t full = store.memoryBytes();
    store.clear();
    QCOMPARE(store.size(), 0);
    // Clearing has to give memory back, not only reset the row count, and the emptied store must
    // still take new rows.
    QVERIFY(store.memoryBytes() < full / 4);
    store.append(r);
    QCOMPARE(store.row(0), r);
}

// A first row is shown at once. Later rows are counted in recordCount straight away but reach
// rowCount only when the publish interval ends, in one batch. The signal's argument is the number
// of rows in that batch, here 50.
void RecordStoreTest::modelShowsFirstRowAtOnceAndBatchesTheRest() {
    RecordModel model;
    QSignalSpy published(&model, &RecordModel::rowsPublished);
    model.append(RecordRow{});
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(published.count(), 1);
    for (int i = 0; i < 50; ++i)
        model.append(RecordRow{});
    // Held back until the interval has passed.
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.recordCount(), 51);
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 51, 1000);
    QCOMPARE(published.count(), 2);
    QCOMPARE(published.last().at(0).toInt(), 50);

    model.clear();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.recordCount(), 0);
}

// Columns: the header title, which is group and column joined by "|", the separate display label,
// the shown cell text, and whether the cell is right-aligned. Numbers are right-aligned and text
// is left-aligned.
void RecordStoreTest::modelCellsAndTitles_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("right");
    QTest::newRow("number") << int(RecordField::ANo) << "NO."
                            << "NO."
                            << "7" << true;
    QTest::newRow("time") << int(RecordField::ATime) << "Time"
                          << "Time"
                          << "2019-05-12 14:03:27" << false;
    QTest::newRow("primary") << int(RecordField::AMode_Primary) << "Mode|Pri"
                             << "Mode_Primary"
                             << "VDC" << false;
    QTest::newRow("other") << int(RecordField::AMode_Other) << "Mode|Other"
                           << "Mode_Other"
                           << "MaxMin,Rel" << false;
    QTest::newRow("range min") << int(RecordField::ARangeMin) << "Range|Min"
                               << "RangeMin"
                               << "-60" << true;
    QTest::newRow("main") << int(RecordField::AMainValue) << "MeasureValue|Main"
                          << "MainValue"
                          << "-12.345" << true;
    QTest::newRow("main unit") << int(RecordField::AMainUnit) << "MeasureValue|Unit"
                               << "MainUnit"
                               << "V" << false;
    QTest::newRow("aux3") << int(RecordField::AAux3Value) << "MeasureValue|Aux3"
                          << "Aux3Value"
                          << "OL" << true;
    QTest::newRow("aux3 unit") << int(RecordField::AAux3Unit) << "MeasureValue|Unit"
                               << "Aux3Unit"
                               << "Hz" << false;
}

void RecordStoreTest::modelCellsAndTitles() {
    QFETCH(int, column);
    QFETCH(QString, title);
    QFETCH(QString, label);
    QFETCH(QString, cell);
    QFETCH(bool, right);
    RecordModel model;
    RecordRow r;
    r.no = 7;
    // Fractions of a second are dropped in the cell, so 27.4 s shows as 27.
    r.time = 43597.0 + (14 * 3600 + 3 * 60 + 27.4) / 86400.0; // 2019-05-12 14:03:27.400
    r.modePrimary = QStringLiteral("VDC");
    r.modeOther = QStringLiteral("MaxMin,Rel");
    r.rangeMin = -60;
    r.rangeMax = 60;
    r.mainValue = QStringLiteral("-12.345");
    r.mainUnit = QStringLiteral("V");
    r.aux3Value = QStringLiteral("OL");
    r.aux3Unit = QStringLiteral("Hz");
    model.append(r);
    QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), title);
    QCOMPARE(RecordModel::displayLabel(column), label);
    const QModelIndex index = model.index(0, column);
    QCOMPARE(model.data(index).toString(), cell);
    const auto align = model.data(index, Qt::TextAlignmentRole).value<Qt::Alignment>();
    QCOMPARE(bool(align & Qt::AlignRight), right);
    QVERIFY(!(model.flags(index) & Qt::ItemIsEditable));
}

// groupSpan gives a column group's first and last column. Time stands alone as its own group. With
// both Aux3 columns hidden, the MeasureValue group ends at AAux2Unit.
void RecordStoreTest::headerGroupsRunAcrossHiddenColumns() {
    RecordModel model;
    RecordGrid grid;
    grid.setRecordModel(&model);
    auto* header = static_cast<RecordHeaderView*>(grid.horizontalHeader());
    QCOMPARE(header->groupSpan(RecordField::AMode_Secondary),
             std::make_pair(int(RecordField::AMode_Primary), int(RecordField::AMode_Other)));
    QCOMPARE(header->groupSpan(RecordField::ATime),
             std::make_pair(int(RecordField::ATime), int(RecordField::ATime)));
    grid.setColumnHidden(RecordField::AAux3Value, true);
    grid.setColumnHidden(RecordField::AAux3Unit, true);
    QCOMPARE(header->groupSpan(RecordField::AMainValue),
             std::make_pair(int(RecordField::AMainValue), int(RecordField::AAux2Unit)));
    // Columns keep their proportions and a reading of the widest kind fits.
    const int main = header->sectionSize(RecordField::AMainValue);
    QVERIFY(main >= 47);
    // Main and No widths keep the ratio 47:38, for example 47 and 38. One pixel more or less in No
    // moves the product by 47, so that much rounding is allowed.
    QVERIFY(std::abs(main * 38 - header->sectionSize(RecordField::ANo) * 47) <= 47);
    // The widest reading, plus 6 pixels of cell margin, must fit the Main column.
    QVERIFY(grid.fontMetrics().horizontalAdvance(QStringLiteral("-59.999")) + 6 <= main);
    QVERIFY(grid.fontMetrics().horizontalAdvance(QStringLiteral("2019-05-12 14:03:27")) <
            header->sectionSize(RecordField::ATime));
    QVERIFY(grid.editTriggers() == QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
}

QTEST_MAIN(RecordStoreTest)
#include "RecordStoreTest.moc"
