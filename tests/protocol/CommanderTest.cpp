/*
 * Checks TCommander end to end. Each command builder is compared against frames written out by
 * hand, with the send hook's result governing whether the acknowledgement timer starts. The tests
 * then cover re-sending on timeout and how acknowledgements reset it, and the dispatch of received
 * frames to receiver slots by packet code. Count replies become posted signals. The locale helpers
 * and the conversion between date-time doubles and QDateTime are checked as well. Rig records
 * every frame handed to the send hook and every notification.
 */
#include "DateTimeQt.h"
#include "Measurement.h"
#include "uQL200.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Spaces are removed first, so frames can be written in groups of two hex digits.
Bytes Hex(const char* text) {
    const QByteArray raw = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    return Bytes(raw.begin(), raw.end());
}

// QByteArray is compared because QCOMPARE prints a readable difference for it but not for
// std::vector.
QByteArray ToQt(const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
}

// A commander with a recording send hook and notify hook.
struct Rig {
    // hookResult is what the send hook reports back, so a test can simulate a frame the port
    // failed to take.
    explicit Rig(bool hookResult = true) {
        commander.SetOnSend([this, hookResult](const std::uint8_t* data, std::uint32_t size) {
            sent.emplace_back(data, data + size);
            return hookResult;
        });
        commander.SetOnNotify([this](TCommanderNotify n, std::int32_t code) {
            notes.push_back({n, code});
        });
    }
    int Count(TCommanderNotify n) const {
        int c = 0;
        for (const auto& note : notes)
            c += note.first == n;
        return c;
    }
    void Feed(const Bytes& chunk) {
        commander.Receive(chunk.data(), static_cast<std::uint32_t>(chunk.size()));
    }

    TCommander commander;
    std::vector<Bytes> sent;
    std::vector<std::pair<TCommanderNotify, std::int32_t>> notes;
};

} // namespace

class CommanderTest : public QObject {
    Q_OBJECT

private slots:
    void builders_data();
    void builders();
    void startTrendNameIsCutAndPadded_data();
    void startTrendNameIsCutAndPadded();
    void sendWithoutHookFailsAndArmsNothing();
    void failedHandOverArmsNoTimer();
    void lastFrameIsKeptForResending();
    void dispatchByPacketCode_data();
    void dispatchByPacketCode();
    void measurementGoesToLcdThenRecordTable();
    void emptyReceiverIsSkipped();
    void countRepliesArriveAfterTheChunk();
    void shortCountReplyIsIgnored();
    void acknowledgementStopsTheTimer();
    void withoutResendOneTimeoutAndNoRepeat();
    void withResendAFrameGoesOutReSendNumPlusOneTimes();
    void acknowledgementResetsTheResendCount();
    void receiverMaySendFromInsideReceive();
    void resetReceiveStateDropsAPartialFrame();
    void dotAndFsFollowTheLocale();
    void dateTimeDoublesAndQDateTime();
    void timeTheLocalClockSkipsKeepsItsFields();
};

// The row index selects the lambda at the same position in the calls array in builders(), so any
// new row needs its call at that exact index. The sum covers the bytes after AB CD; for Cmd_Save,
// 03 + 00 + 06 = 09 gives 09 00.
void CommanderTest::builders_data() {
    QTest::addColumn<int>("builder");
    QTest::addColumn<QByteArray>("frame");
    // Frames written out by hand: AB CD, length, code, payload, byte sum.
    const std::pair<const char*, const char*> rows[] = {
        {"Cmd_ChangeMode 0x1120", "AB CD 05 00 01 20 11 37 00"},
        {"Cmd_ChangeRange 3 manual", "AB CD 04 00 02 03 09 00"},
        {"Cmd_ChangeRange 3 auto sends 0", "AB CD 04 00 02 00 06 00"},
        {"Cmd_SetRel on 1.5", "AB CD 08 00 03 01 00 00 C0 3F 0B 01"},
        {"Cmd_SetRel off -2", "AB CD 08 00 03 00 00 00 00 C0 CB 00"},
        {"Cmd_SetMaxMin 1", "AB CD 04 00 04 01 09 00"},
        {"CMD_GetData false starts the stream", "AB CD 04 00 05 01 0A 00"},
        {"CMD_GetData true stops it", "AB CD 04 00 05 00 09 00"},
        {"Cmd_Save", "AB CD 03 00 06 09 00"},
        {"Cmd_GetSave 258", "AB CD 05 00 07 02 01 0F 00"},
        {"Cmd_GetSaveCount", "AB CD 03 00 08 0B 00"},
        {"Cmd_DeleteSave 5", "AB CD 05 00 09 05 00 13 00"},
        {"Cmd_DeleteAllSave", "AB CD 05 00 09 FF FF 0C 02"},
        {"Cmd_StartTrend",
         "AB CD 14 00 0A 41 42 43 44 45 46 47 48 49 00 00 3C 00 A0 05 00 00 6C 03"},
        {"Cmd_StopTrend", "AB CD 03 00 0B 0E 00"},
        {"Cmd_GetTrendDesc 2", "AB CD 05 00 0C 02 00 13 00"},
        {"Cmd_GetTrendSample 3 70000", "AB CD 09 00 0D 03 00 70 11 01 00 9B 00"},
        {"Cmd_GetTrendCount", "AB CD 03 00 0E 11 00"},
        {"Cmd_DeleteTrend 4", "AB CD 05 00 0F 04 00 18 00"},
        {"Cmd_DeleteAllTrend", "AB CD 05 00 0F FF FF 12 02"},
        {"Cmd_Hold", "AB CD 04 00 12 5A 70 00"},
    };
    int i = 0;
    for (const auto& [name, hex] : rows)
        QTest::newRow(name) << i++ << ToQt(Hex(hex));
}

// Every builder must return true, hand exactly one frame to the hook and start the acknowledgement
// timer.
void CommanderTest::builders() {
    QFETCH(int, builder);
    QFETCH(QByteArray, frame);
    Rig rig;
    TCommander& c = rig.commander;
    const std::function<bool()> calls[] = {
        [&] { return c.Cmd_ChangeMode(0x1120); },
        [&] { return c.Cmd_ChangeRange(3, false); },
        [&] { return c.Cmd_ChangeRange(3, true); },
        [&] { return c.Cmd_SetRel(true, 1.5f); },
        [&] { return c.Cmd_SetRel(false, -2.0f); },
        [&] { return c.Cmd_SetMaxMin(1); },
        [&] { return c.CMD_GetData(false); },
        [&] { return c.CMD_GetData(true); },
        [&] { return c.Cmd_Save(); },
        [&] { return c.Cmd_GetSave(258); },
        [&] { return c.Cmd_GetSaveCount(); },
        [&] { return c.Cmd_DeleteSave(5); },
        [&] { return c.Cmd_DeleteAllSave(); },
        [&] { return c.Cmd_StartTrend(QStringLiteral("ABCDEFGHIJ"), 60, 1440); },
        [&] { return c.Cmd_StopTrend(); },
        [&] { return c.Cmd_GetTrendDesc(2); },
        [&] { return c.Cmd_GetTrendSample(3, 70000); },
        [&] { return c.Cmd_GetTrendCount(); },
        [&] { return c.Cmd_DeleteTrend(4); },
        [&] { return c.Cmd_DeleteAllTrend(); },
        [&] { return c.Cmd_Hold(); },
    };
    QVERIFY(calls[builder]());
    QCOMPARE(rig.sent.size(), std::size_t{1});
    QCOMPARE(ToQt(rig.sent[0]), frame);
    QVERIFY(c.AckTimerActive());
}

// The name field is 11 bytes. At most nine characters travel and the rest are zero; characters
// outside Latin-1 become '?'.
void CommanderTest::startTrendNameIsCutAndPadded_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("field"); // payload bytes 0-10
    QTest::newRow("ten characters: nine travel") << "0123456789" << QByteArray("012345678\0\0", 11);
    QTest::newRow("short name padded") << "abc" << QByteArray("abc\0\0\0\0\0\0\0\0", 11);
    QTest::newRow("empty") << "" << QByteArray(11, '\0');
    QTest::newRow("Latin-1 kept") << QString::fromUtf8("Mess\u00E9")
                                  << QByteArray("Mess\xE9\0\0\0\0\0\0", 11);
    QTest::newRow("beyond Latin-1 becomes ?")
        << QString::fromUtf8("\u03A9-1") << QByteArray("?-1\0\0\0\0\0\0\0\0", 11);
}

void CommanderTest::startTrendNameIsCutAndPadded() {
    QFETCH(QString, name);
    QFETCH(QByteArray, field);
    Rig rig;
    QVERIFY(rig.commander.Cmd_StartTrend(name, 1, 2));
    QCOMPARE(rig.sent.size(), std::size_t{1});
    const Bytes& f = rig.sent[0];
    // 24 bytes are the four header and length bytes, the code, 17 payload bytes and two sum bytes.
    QCOMPARE(f.size(), std::size_t{24});
    // Payload bytes 0 to 10 sit at frame offsets 5 to 15, after AB CD, the two length bytes and
    // the code.
    QCOMPARE(ToQt(Bytes(f.begin() + 5, f.begin() + 16)), field);
}

// With no send hook the builder fails and no timer starts. An empty send fails without calling the
// hook.
void CommanderTest::sendWithoutHookFailsAndArmsNothing() {
    TCommander c;
    QVERIFY(!c.Cmd_GetSaveCount());
    QVERIFY(!c.AckTimerActive());
    Rig rig;
    QVERIFY(!rig.commander.Send(nullptr, 0)); // nothing to send is not a success
    QVERIFY(rig.sent.empty());
}

// The frame did reach the hook, but because the hook returned false the call fails and no
// acknowledgement is awaited.
void CommanderTest::failedHandOverArmsNoTimer() {
    Rig rig(false);
    QVERIFY(!rig.commander.Cmd_Hold());
    QCOMPARE(rig.sent.size(), std::size_t{1});
    QVERIFY(!rig.commander.AckTimerActive());
}

// The 10 ms timeout lets the re-sends happen during the test. The five frames are GetSaveCount,
// Hold and three re-sends of Hold.
void CommanderTest::lastFrameIsKeptForResending() {
    Rig rig;
    rig.commander.SetReSend(true);
    rig.commander.SetWaiteACKTimeOuts(10);
    rig.commander.Cmd_GetSaveCount();
    rig.commander.Cmd_Hold(); // replaces the stored frame
    QTRY_VERIFY(!rig.commander.AckTimerActive());
    QCOMPARE(rig.sent.size(), std::size_t{5});
    for (std::size_t i = 1; i < rig.sent.size(); ++i)
        QCOMPARE(ToQt(rig.sent[i]), ToQt(Hex("AB CD 04 00 12 5A 70 00")));
}

// Codes 3, 4 and 5 go to the save and trend slots. Code 6 goes nowhere, and count replies (code
// 114) are handled by the commander itself.
void CommanderTest::dispatchByPacketCode_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("receiver"); // -1: nobody
    QTest::newRow("saved reading to the saved-readings browser")
        << ToQt(Hex("AB CD 04 00 03 00 07 00")) << int(TCommander::dockSave);
    QTest::newRow("trend description to the trend browser")
        << ToQt(Hex("AB CD 04 00 04 00 08 00")) << int(TCommander::dockTrend);
    QTest::newRow("trend samples to the trend browser")
        << ToQt(Hex("AB CD 04 00 05 00 09 00")) << int(TCommander::dockTrend);
    QTest::newRow("unknown code to nobody") << ToQt(Hex("AB CD 04 00 06 00 0A 00")) << -1;
    QTest::newRow("count reply to no window") << ToQt(Hex("AB CD 06 00 72 08 02 01 83 00")) << -1;
}

void CommanderTest::dispatchByPacketCode() {
    QFETCH(QByteArray, frame);
    QFETCH(int, receiver);
    Rig rig;
    std::vector<int> got;
    // A receiver is set in every slot, so the test can tell which one a frame reached and that no
    // other slot was called.
    for (int i = 0; i < TCommander::dockCount; ++i)
        rig.commander.SetReceiver(
            i, [&got, i](const std::uint8_t*, std::uint32_t) { got.push_back(i); });
    rig.Feed(Bytes(frame.begin(), frame.end()));
    if (receiver < 0)
        QVERIFY(got.empty());
    else
        QCOMPARE(got, std::vector<int>{receiver});
}

// A measurement frame (code 2) reaches the LCD slot first and the record slot second, and both get
// identical bytes.
void CommanderTest::measurementGoesToLcdThenRecordTable() {
    Rig rig;
    std::vector<std::pair<int, Bytes>> got;
    for (int i : {TCommander::dockRecord, TCommander::dockLCD})
        rig.commander.SetReceiver(i, [&got, i](const std::uint8_t* d, std::uint32_t s) {
            got.push_back({i, Bytes(d, d + s)});
        });
    rig.Feed(Hex("AB CD 05 00 02 11 22 3A 00"));
    QCOMPARE(got.size(), std::size_t{2});
    QCOMPARE(got[0].first, int(TCommander::dockLCD));
    QCOMPARE(got[1].first, int(TCommander::dockRecord));
    QCOMPARE(ToQt(got[0].second), ToQt(Hex("02 11 22 3A 00"))); // Size counts the checksum
    QCOMPARE(ToQt(got[1].second), ToQt(got[0].second));
}

// An empty std::function is skipped, and slot 42 lies outside the slots, so it is never called.
void CommanderTest::emptyReceiverIsSkipped() {
    Rig rig;
    int record = 0;
    rig.commander.SetReceiver(TCommander::dockRecord,
                              [&](const std::uint8_t*, std::uint32_t) { ++record; });
    rig.commander.SetReceiver(TCommander::dockLCD, {});
    rig.commander.SetReceiver(42, [](const std::uint8_t*, std::uint32_t) { QFAIL("not a slot"); });
    rig.Feed(Hex("AB CD 05 00 02 11 22 3A 00"));
    QCOMPARE(record, 1);
}

void CommanderTest::countRepliesArriveAfterTheChunk() {
    Rig rig;
    QSignalSpy saves(&rig.commander, &TCommander::SaveCountReceived);
    QSignalSpy trends(&rig.commander, &TCommander::TrendCountReceived);
    // r replies to commands 8 (count 0x0102), 14 (count 7) and 9 (ignored).
    rig.Feed(Hex("AB CD 06 00 72 08 02 01 83 00"
                 "AB CD 06 00 72 0E 07 00 8D 00"
                 "AB CD 06 00 72 09 02 01 84 00"));
    QCOMPARE(saves.count(), 0); // posted, not delivered inside Receive
    QCoreApplication::processEvents();
    QCOMPARE(saves.count(), 1);
    QCOMPARE(saves.at(0).at(0).toInt(), 258);
    QCOMPARE(trends.count(), 1);
    QCOMPARE(trends.at(0).at(0).toInt(), 7);
}

// Count replies shorter than length 6 are dropped and no signal is posted.
void CommanderTest::shortCountReplyIsIgnored() {
    Rig rig;
    QSignalSpy saves(&rig.commander, &TCommander::SaveCountReceived);
    rig.Feed(Hex("AB CD 05 00 72 08 02 81 00")); // no high count byte
    rig.Feed(Hex("AB CD 04 00 72 08 7E 00"));    // no count at all
    QCoreApplication::processEvents();
    QCOMPARE(saves.count(), 0);
}

// An acknowledgement (code 1) stops the timer and notifies mnACK with 0, whatever payload follows.
void CommanderTest::acknowledgementStopsTheTimer() {
    Rig rig;
    QVERIFY(rig.commander.Cmd_GetSaveCount());
    QVERIFY(rig.commander.AckTimerActive());
    rig.Feed(Hex("AB CD 05 00 01 AA 55 05 01")); // an ack with a payload
    QVERIFY(!rig.commander.AckTimerActive());
    QCOMPARE(rig.notes.size(), std::size_t{1});
    QCOMPARE(rig.notes[0].first, mnACK);
    QCOMPARE(rig.notes[0].second, 0);
    // An ack with no timer running only notifies.
    rig.Feed(Hex("AB CD 03 00 01 04 00"));
    QCOMPARE(rig.Count(mnACK), 2);
}

// Without re-sending, one timeout notifies once and stops the timer. The 60 ms wait spans several
// 10 ms periods to show nothing repeats.
void CommanderTest::withoutResendOneTimeoutAndNoRepeat() {
    Rig rig;
    rig.commander.SetWaiteACKTimeOuts(10);
    QVERIFY(!rig.commander.ReSend());
    QVERIFY(rig.commander.Cmd_GetTrendCount());
    QTRY_COMPARE(rig.Count(mnTimeouts), 1);
    QVERIFY(!rig.commander.AckTimerActive());
    QTest::qWait(60);
    QCOMPARE(rig.Count(mnTimeouts), 1);
    QCOMPARE(rig.sent.size(), std::size_t{1});
    QCOMPARE(rig.Count(mnResend), 0);
}

// ReSendNum defaults to 3, so the frame goes out four times, and a timeout note comes before each
// re-send note.
void CommanderTest::withResendAFrameGoesOutReSendNumPlusOneTimes() {
    Rig rig;
    rig.commander.SetWaiteACKTimeOuts(10);
    rig.commander.SetReSend(true);
    QCOMPARE(rig.commander.ReSendNum(), quint8{3});
    QVERIFY(rig.commander.Cmd_GetTrendCount());
    QTRY_VERIFY(!rig.commander.AckTimerActive());
    QTest::qWait(60);
    QCOMPARE(rig.sent.size(), std::size_t{4});
    for (const Bytes& f : rig.sent)
        QCOMPARE(ToQt(f), ToQt(Hex("AB CD 03 00 0E 11 00")));
    std::vector<std::pair<TCommanderNotify, std::int32_t>> expected = {
        {mnTimeouts, 0}, {mnResend, 1}, {mnTimeouts, 0}, {mnResend, 2},
        {mnTimeouts, 0}, {mnResend, 3}, {mnTimeouts, 0}};
    QCOMPARE(rig.notes, expected);
    // After giving up, the next frame gets its full number of re-sends.
    rig.notes.clear();
    QVERIFY(rig.commander.Cmd_Hold());
    QTRY_VERIFY(!rig.commander.AckTimerActive());
    QCOMPARE(rig.notes, expected);
}

// Ticks driven by hand (the period is far too long to elapse in the test).
void CommanderTest::acknowledgementResetsTheResendCount() {
    Rig rig;
    rig.commander.SetWaiteACKTimeOuts(60000);
    rig.commander.SetReSend(true);
    // The tick slot is invoked by name, so it must stay a slot the meta-object system can find;
    // otherwise invokeMethod returns false and no tick happens.
    const auto tick = [&] { QMetaObject::invokeMethod(&rig.commander, "ackTimerTick"); };
    QVERIFY(rig.commander.Cmd_Hold());
    tick();
    tick();
    QCOMPARE(rig.Count(mnResend), 2);
    rig.Feed(Hex("AB CD 03 00 01 04 00"));
    QVERIFY(!rig.commander.AckTimerActive());
    rig.notes.clear();
    QVERIFY(rig.commander.Cmd_Hold());
    tick();
    QCOMPARE(rig.notes.back(), (std::pair<TCommanderNotify, std::int32_t>{mnResend, 1}));
    // Five frames: Hold and two re-sends, then the second Hold and one re-send whose number
    // started again at 1.
    QCOMPARE(rig.sent.size(), std::size_t{5});
    QVERIFY(rig.commander.AckTimerActive());
}

// The receiver sends a frame while Receive is still running, and the second frame in the chunk is
// still handled, giving two sends.
void CommanderTest::receiverMaySendFromInsideReceive() {
    Rig rig;
    rig.commander.SetReceiver(TCommander::dockSave, [&](const std::uint8_t*, std::uint32_t) {
        rig.commander.Cmd_GetSave(2);
    });
    rig.Feed(Hex("AB CD 04 00 03 00 07 00 AB CD 04 00 03 00 07 00"));
    QCOMPARE(rig.sent.size(), std::size_t{2});
}

// After ResetReceiveState, the old frame's tail cannot complete it. Only a fresh whole frame is
// acknowledged.
void CommanderTest::resetReceiveStateDropsAPartialFrame() {
    Rig rig;
    int acks = 0;
    rig.commander.SetOnNotify([&](TCommanderNotify n, std::int32_t) { acks += n == mnACK; });
    rig.Feed(Hex("AB CD 03 00 01"));
    rig.commander.ResetReceiveState();
    rig.Feed(Hex("04 00")); // the old frame's tail is garbage now
    QCOMPARE(acks, 0);
    rig.Feed(Hex("AB CD 03 00 01 04 00"));
    QCOMPARE(acks, 1);
}

void CommanderTest::dotAndFsFollowTheLocale() {
    const TCommander german(nullptr, QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(german.Dot(), QStringLiteral(","));
    QCOMPARE(german.DecimalSeparator(), std::string(","));
    QCOMPARE(german.Fs().toDouble(QStringLiteral("1,5")), 1.5);
    const TCommander english(nullptr, QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(english.Dot(), QStringLiteral("."));
    QCOMPARE(english.Fs().toString(2.25, 'f', 2), QStringLiteral("2.25"));
    const TCommander system;
    QCOMPARE(system.Dot(), QLocale::system().decimalPoint());
    // A default-built commander waits 200 ms for an acknowledgement.
    QCOMPARE(system.WaiteACKTimeOuts(), quint16{200});
}

// The fraction of the double is the time of day, so .5 is noon. An invalid QDateTime gives no
// value, and NaN gives an invalid QDateTime.
void CommanderTest::dateTimeDoublesAndQDateTime() {
    const QDateTime noon(QDate(2019, 3, 5), QTime(12, 0), Qt::LocalTime);
    QCOMPARE(ql::ToDateTimeDouble(noon).value_or(-1), 43529.5);
    QCOMPARE(ql::FromDateTimeDouble(43529.5), noon);
    const QDateTime ms(QDate(1899, 12, 29), QTime(6, 0, 0, 250), Qt::LocalTime);
    QCOMPARE(ql::FromDateTimeDouble(*ql::ToDateTimeDouble(ms)), ms);
    QVERIFY(!ql::ToDateTimeDouble(QDateTime()).has_value());
    QVERIFY(!ql::FromDateTimeDouble(std::nan("")).isValid());
    // Shown in a locale with other separators, the same instant.
    const QLocale german(QLocale::German, QLocale::Germany);
    QCOMPARE(german.toString(ql::FromDateTimeDouble(43529.5), QStringLiteral("dd.MM.yyyy HH:mm")),
             QStringLiteral("05.03.2019 12:00"));
}

// The meter's clock knows no daylight saving: 02:30 on the night the local
// clocks skip that hour is a real reading time and must not be lost.
void CommanderTest::timeTheLocalClockSkipsKeepsItsFields() {
    const QByteArray oldTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    // A POSIX TZ rule with daylight saving makes the local clock skip an hour. The old zone is
    // restored before any check, so a failing check cannot leave it set for later tests.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    const double value = *ql::EncodeDateTime({2024, 3, 31, 2, 30, 0, 0});
    const QDateTime t = ql::FromDateTimeDouble(value);
    const std::optional<double> back = ql::ToDateTimeDouble(t);
    const QDateTime hourLater = ql::FromDateTimeDouble(value + 1.0 / 24);
    if (hadTz)
        qputenv("TZ", oldTz);
    else
        qunsetenv("TZ");
    tzset();

    QVERIFY(t.isValid());
    QCOMPARE(t.date(), QDate(2024, 3, 31));
    QCOMPARE(t.time(), QTime(2, 30));
    QCOMPARE(back.value_or(-1), value);
    // The decoded time must still come before the one an hour later, so the skipped hour does not
    // fold onto the next.
    QVERIFY(t < hourLater);
}

QTEST_GUILESS_MAIN(CommanderTest)
#include "CommanderTest.moc"
