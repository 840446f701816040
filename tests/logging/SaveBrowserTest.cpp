// The saved-readings browser against the simulated meter: paging, the reply
// watchdog, abandoned pages, deleting a reading and closing.

#include "BrowserTestSupport.h"
#include "DateTimeQt.h"
#include "RecordGrid.h"
#include "RecordModel.h"
#include "ufrmSave.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using namespace qltest;

namespace {

// Tests the saved-readings browser against a simulated meter through a MeterLink. The constructor
// fills the meter with readings taken one second apart and wires the link's bytes into
// TfrmSave::Receive. Tests call CountArrived to hand the browser a count and a page size. They
// call the settle and resend handlers directly instead of waiting for their timers. Pump then runs
// simulated time so requests and replies flow. Numbers and GetSaveIndexes read back the page's
// reading numbers and every index the browser asked for, in order.
struct SaveFixture {
    // Members are destroyed in reverse order, so the window goes before the dialogs, link and
    // clock whose addresses it was given.
    explicit SaveFixture(int readings) : link(TCommander::dockSave) {
        save = std::make_unique<TfrmSave>(nullptr, pacer.Clock());
        save->SetCommander(&link.commander);
        save->SetMessageBoxes(&dialogs);
        // The lambda uses save, so Attach must come after make_unique; from here every frame the
        // link delivers goes to the browser.
        link.Attach([this](const uint8_t* d, uint32_t s) { save->Receive(d, s); });
        for (int i = 0; i < readings; ++i) {
            // Advancing before each save gives every reading its own time, one second after the
            // previous one.
            link.meter.Advance(std::chrono::seconds(1));
            link.meter.SaveReading();
        }
        // Takes and drops what the meter queued while saving, so the first Pump carries only
        // replies to the browser's own requests.
        link.meter.TakeOutput();
        // What the setting window does with a count reply.
        QObject::connect(&link.commander, &TCommander::SaveCountReceived, save.get(),
                         [this](int n) { CountArrived(n, QStringLiteral("20")); });
        save->show();
    }

    // Calling tmrRecordSettled directly stands in for the settle timer. After it the request for
    // the first index is already out with no Pump, as the stale-reply test relies on.
    void CountArrived(int count, const QString& perPage) {
        save->SetSaveCount(count);
        save->edtRecords()->setText(perPage);
        save->tmrRecordSettled();
    }
    // 300 ms of simulated time by default, enough for one page of the small counts used here.
    void Pump(std::int64_t ms = 300) { link.Run(pacer, ms); }

    // Reading numbers of the page's rows in row order, compared against Range.
    std::vector<int> Numbers() const {
        std::vector<int> out;
        for (int i = 0; i < save->RecordCount(); ++i)
            out.push_back(save->Row(i).no);
        return out;
    }
    // The 16-bit index of each GetSave command in send order, repeats included, so resends show up
    // as duplicates.
    std::vector<int> GetSaveIndexes() const {
        std::vector<int> out;
        for (const SentCommand& c : link.Sent(ql::kCmdGetSave))
            out.push_back(c.U16());
        return out;
    }

    PacerTime pacer;
    MeterLink link;
    ScriptedDialogs dialogs;
    std::unique_ptr<TfrmSave> save;
};

// Inclusive on both ends: Range(41, 45) is 41..45, and first > last gives an empty vector.
std::vector<int> Range(int first, int last) {
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

} // namespace

class SaveBrowserTest : public QObject {
    Q_OBJECT
private slots:
    void pagesHoldTheirIndexes_data();
    void pagesHoldTheirIndexes();
    void previousAndNextWrapTypedPagesAreClamped_data();
    void previousAndNextWrapTypedPagesAreClamped();
    void anUnansweredIndexIsAskedForFourTimesThenTheFetchRests();
    void aLostReplyIsAskedForAgainAndThePageCompletes();
    void aReplyToAPageTheUserLeftIsNotFiledUnderTheNewOne();
    void deletingAReadingSendsItsNumberThenRecountsAndRefetches();
    void closingEmptiesThePageAndRestartsTheStreamAfterItsWait();
    void timesShowInTheLocalesDefaultFormAndFitTheirColumn_data();
    void timesShowInTheLocalesDefaultFormAndFitTheirColumn();
};

// Rows show the clamping. 7 readings at 20 per page show a page size of 7. A size of 0 counts as
// 20. With 15 readings at 7 per page there are 3 pages, and page 3 holds only reading 15.
void SaveBrowserTest::pagesHoldTheirIndexes_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("perPage");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("shownPerPage");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("7 readings: the page size never exceeds the total")
        << 7 << "20" << 1 << 7 << 1 << 1 << 7;
    QTest::newRow("45 readings, last of 3 pages") << 45 << "20" << 3 << 20 << 3 << 41 << 45;
    QTest::newRow("40 readings, page 2") << 40 << "20" << 2 << 20 << 2 << 21 << 40;
    QTest::newRow("page size 0 counts as 20") << 30 << "0" << 2 << 20 << 2 << 21 << 30;
    QTest::newRow("page size not a number") << 5 << "" << 1 << 5 << 1 << 1 << 5;
    QTest::newRow("page size 7 of 15, page 3") << 15 << "7" << 3 << 7 << 3 << 15 << 15;
}

void SaveBrowserTest::pagesHoldTheirIndexes() {
    QFETCH(int, total);
    QFETCH(QString, perPage);
    QFETCH(int, page);
    SaveFixture f(total);
    f.CountArrived(total, perPage);
    QFETCH(int, shownPerPage);
    QCOMPARE(f.save->edtRecords()->text(), QString::number(shownPerPage));
    QTEST(f.save->PageCount(), "pages");
    // Page 1 is fetched by CountArrived itself; any other page is typed, which arms tmrPage, and
    // its settle handler is then run at once.
    if (page != 1) {
        f.save->edtPage()->setText(QString::number(page));
        QVERIFY(f.save->tmrPage()->isActive());
        f.save->tmrPageSettled();
    }
    f.Pump();
    QFETCH(int, first);
    QFETCH(int, last);
    QCOMPARE(f.Numbers(), Range(first, last));
    // A page that completed must leave no resend watchdog running.
    QVERIFY(!f.save->tmrResend()->isActive());
}

void SaveBrowserTest::previousAndNextWrapTypedPagesAreClamped_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");
    QTest::newRow("Previous on page 1 goes to the last") << 1 << "prev" << 3;
    QTest::newRow("Next on the last page goes to page 1") << 3 << "next" << 1;
    QTest::newRow("Next on page 2") << 2 << "next" << 3;
    QTest::newRow("typing 9 selects the last page") << 1 << "9" << 3;
    QTest::newRow("typing nothing selects page 1") << 2 << "" << 1;
    QTest::newRow("typing 0 selects page 1") << 3 << "0" << 1;
}

// 60 readings at 20 per page give 3 pages. Previous and Next wrap, while typed values clamp to
// 1..3, with empty or 0 giving page 1.
void SaveBrowserTest::previousAndNextWrapTypedPagesAreClamped() {
    QFETCH(int, from);
    QFETCH(QString, action);
    SaveFixture f(60);
    f.CountArrived(60, QStringLiteral("20"));
    f.save->edtPage()->setText(QString::number(from));
    if (action == QLatin1String("prev"))
        f.save->btnPrevClick();
    else if (action == QLatin1String("next"))
        f.save->btnNextClick();
    else
        f.save->edtPage()->setText(action);
    QFETCH(int, expected);
    // The page number changes at once, but nothing is fetched until the settle handler runs below.
    QCOMPARE(f.save->CurrPage(), expected);
    QCOMPARE(f.save->edtPage()->text(), QString::number(expected));
    f.save->tmrPageSettled();
    f.Pump();
    // Page p holds (p-1)*20+1 .. p*20; page 3 is 41..60.
    QCOMPARE(f.Numbers(), Range((expected - 1) * 20 + 1, expected * 20));
}

// With the meter silent, index 1 goes out once and is resent three times, four requests in all.
// The watchdog then stops and the page stays empty.
void SaveBrowserTest::anUnansweredIndexIsAskedForFourTimesThenTheFetchRests() {
    SaveFixture f(5);
    f.link.meter.SetSilence(ql::sim::Silence::Answers);
    f.CountArrived(5, QStringLiteral("20"));
    f.Pump();
    QVERIFY(f.save->tmrResend()->isActive());
    // The six-tick cap ends the loop even if the watchdog never stops; the count check below then
    // fails.
    for (int tick = 0; tick < 6 && f.save->tmrResend()->isActive(); ++tick) {
        f.save->tmrResendTimer();
        f.Pump();
    }
    QCOMPARE(f.GetSaveIndexes(), (std::vector<int>{1, 1, 1, 1}));
    QVERIFY(!f.save->tmrResend()->isActive());
    QCOMPARE(f.save->RecordCount(), 0);

    // A page change fetches once, without a watchdog.
    f.save->btnNextClick();
    f.save->tmrPageSettled();
    f.Pump();
    QCOMPARE(f.GetSaveIndexes().size(), std::size_t{5});
    QVERIFY(!f.save->tmrResend()->isActive());
}

void SaveBrowserTest::aLostReplyIsAskedForAgainAndThePageCompletes() {
    SaveFixture g(5);
    // Two frames are lost, so the first request gets nothing and the page stays empty until the
    // resend.
    g.link.meter.DropNextFrames(2); // acknowledgement and reading of index 1
    g.CountArrived(5, QStringLiteral("20"));
    g.Pump();
    QCOMPARE(g.save->RecordCount(), 0);
    // One resend repeats index 1. Each later index follows its predecessor's reply, giving
    // 1,1,2,3,4,5.
    g.save->tmrResendTimer();
    g.Pump();
    QCOMPARE(g.Numbers(), Range(1, 5));
    QCOMPARE(g.GetSaveIndexes(), (std::vector<int>{1, 1, 2, 3, 4, 5}));
}

// The reply to index 1 lands while page 2 is still settling; it must not become a row of page 2,
// whose readings are 21..40.
void SaveBrowserTest::aReplyToAPageTheUserLeftIsNotFiledUnderTheNewOne() {
    SaveFixture f(40);
    f.CountArrived(40, QStringLiteral("20"));
    // The request for index 1 is out, its reply not yet delivered.
    QCOMPARE(f.GetSaveIndexes(), std::vector<int>{1});
    f.save->btnNextClick();
    f.Pump(); // the reply to index 1 arrives while page 2 settles
    QCOMPARE(f.save->RecordCount(), 0);
    f.save->tmrPageSettled();
    f.Pump();
    QCOMPARE(f.Numbers(), Range(21, 40));
}

void SaveBrowserTest::deletingAReadingSendsItsNumberThenRecountsAndRefetches() {
    SaveFixture f(15);
    f.CountArrived(15, QStringLiteral("20"));
    f.Pump();
    // Publishing puts the fetched rows in the model, so row 11 exists to select.
    f.save->Model()->publish();
    QVERIFY(f.save->btnDelete->isEnabled());
    f.save->Grid()->setCurrentIndex(f.save->Model()->index(11, 0)); // ANo 12

    // The first answer No sends nothing and keeps all 15 rows; the second answer Yes deletes.
    f.dialogs.Answers = {false};
    f.save->btnDeleteClick();
    QVERIFY(f.link.Sent(ql::kCmdDeleteSave).empty());
    QCOMPARE(f.save->RecordCount(), 15);

    f.dialogs.Answers = {true};
    f.save->btnDeleteClick();
    QCOMPARE(f.dialogs.Shown.last(), QStringLiteral("Are you sure delete this record?"));
    const auto deletes = f.link.Sent(ql::kCmdDeleteSave);
    QCOMPARE(deletes.size(), std::size_t{1});
    // Row 11 counted from zero is reading 12, and its number is what the delete carries.
    QCOMPARE(deletes[0].U16(), 12);
    // The row leaves the page at once. The count request waits 300 ms, so it is absent at 299 ms
    // and appears within the next Pump.
    QCOMPARE(f.save->RecordCount(), 14);
    QVERIFY(f.link.Sent(ql::kCmdGetSaveCount).empty()); // after its 300 ms wait
    f.pacer.Advance(299);
    QVERIFY(f.link.Sent(ql::kCmdGetSaveCount).empty());
    // The 1000 ms covers the count reply, the settle wait it starts and the refetch of readings
    // 1..14.
    f.Pump(1000); // the count, its wait, the page
    QCOMPARE(f.link.Sent(ql::kCmdGetSaveCount).size(), std::size_t{1});
    QCOMPARE(f.save->SaveCount(), 14);
    QCOMPARE(f.Numbers(), Range(1, 14));
}

// Closing clears the page at once. The stream restart, GetData with payload 1, goes out at exactly
// 500 ms, not at 499.
void SaveBrowserTest::closingEmptiesThePageAndRestartsTheStreamAfterItsWait() {
    SaveFixture f(3);
    f.CountArrived(3, QStringLiteral("20"));
    f.Pump();
    QCOMPARE(f.save->RecordCount(), 3);
    f.save->close();
    QCOMPARE(f.save->RecordCount(), 0);
    f.pacer.Advance(499);
    QVERIFY(f.link.Sent(ql::kCmdGetData).empty());
    f.pacer.Advance(1);
    const auto sent = f.link.Sent(ql::kCmdGetData);
    QCOMPARE(sent.size(), std::size_t{1});
    QCOMPARE(sent[0].payload, (std::vector<std::uint8_t>{1}));
    QVERIFY(!f.save->tmrResend()->isActive());
}

// The pattern is the locale's short date plus its time with seconds, such as dd.MM.yy HH:mm:ss for
// German.
void SaveBrowserTest::timesShowInTheLocalesDefaultFormAndFitTheirColumn_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("pattern"); // the locale's short date, its time to the second
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                            << QStringLiteral("dd.MM.yy HH:mm:ss");
    QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                << QStringLiteral("M/d/yy h:mm:ss AP");
}

// The browser formats times with its commander's locale. Swapping in a commander built for the
// row's locale and publishing again reformats the cells.
void SaveBrowserTest::timesShowInTheLocalesDefaultFormAndFitTheirColumn() {
    QFETCH(QLocale, locale);
    QFETCH(QString, pattern);
    SaveFixture f(2);
    f.CountArrived(2, QStringLiteral("20"));
    f.Pump();
    QCOMPARE(f.save->RecordCount(), 2);
    // The times follow the commander's locale.
    TCommander commander(nullptr, locale);
    f.save->SetCommander(&commander);
    f.save->Model()->publish();

    const QModelIndex cell = f.save->Model()->index(1, RecordField::ATime);
    const QString shown = cell.data().toString();
    // Row 1's stored time is converted back to a QDateTime and formatted with the locale's
    // pattern; the cell must match it exactly.
    const QDateTime time = ql::FromDateTimeDouble(f.save->Row(1).time);
    QVERIFY(time.isValid());
    QCOMPARE(shown, locale.toString(time, pattern));
    const RecordGrid* grid = f.save->Grid();
    // The text must also be narrower than the time column, so no locale's form is cut off.
    QVERIFY2(grid->fontMetrics().horizontalAdvance(shown) <
                 grid->horizontalHeader()->sectionSize(RecordField::ATime),
             qPrintable(shown));
}

QTEST_MAIN(SaveBrowserTest)
#include "SaveBrowserTest.moc"
