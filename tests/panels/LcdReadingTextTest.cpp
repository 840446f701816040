// The LCD panel as a screen reader reads it, and the panel once the meter is
// disconnected.

#include "LcdTestSupport.h"
#include "ufrmSetting.h"

#include <QAccessible>
#include <QComboBox>
#include <QTest>

namespace {

// The Bar flag is always added to the caller's flags, so every packet built here carries the bar
// block after the unit. The summary reads the main value 5.2022 as "5.2022 V" and the bar value
// 5.2 as "Bar graph 5.2 V".
MeasurementPacket VdcWithBar(std::uint16_t flags) {
    MeasurementPacket p(flags | Bar, 0x3110, 1, 5.2022f, 0x40);
    p.unit("V").barBlock(5.2f, "V");
    return p;
}

// VAC with frequency and period: the description labels caption the readings.
MeasurementPacket VacHz() {
    // Aux2 and Aux3 are set and Aux1 is not, so the two blocks after the unit are read in order as
    // "Frequency 50.02 Hz" and "Period 19.99 ms".
    MeasurementPacket p(Aux2 | Aux3 | Auto, 0x1120, 1, 229.8f, 0x10);
    p.unit("V").block(50.02f, 0x20, "Hz").block(19.99f, 0x20, "ms");
    return p;
}

MeasurementPacket MaxMinPacket() {
    // The three value, status and seconds triples come before the unit and the packed start time.
    // The expected summary reads them as Maximum, Average and Minimum. For example, 3725 seconds
    // shows as 01:02:05 (3600 + 120 + 5).
    MeasurementPacket p(MaxMin | Aux1 | Aux2 | Aux3 | Auto, 0x3110, 2, 12.345f, 0x30);
    p.f32(13.01f).u8(0x30).u32(3725);
    p.f32(12.2f).u8(0x30).u32(60);
    p.f32(-1.5f).u8(0x20).u32(5);
    p.unit("V").u32(kMarch5th2019At140709);
    return p;
}

MeasurementPacket ComparePass() {
    MeasurementPacket p(Comp, 0x3110, 2, 12.345f, 0x30);
    // In the expected summary, the first float (15.0) is shown as the high limit and the second
    // (10.0) as the low limit. The three bytes ahead of them come out as "Inner" and "PASS".
    p.unit("V").u8(0).u8(0).u8(2).f32(15.0f).f32(10.0f);
    return p;
}

MeasurementPacket RecordPacket() {
    MeasurementPacket p(Record | Auto, 0x3110, 2, 12.345f, 0x30);
    // 100 * 3600 elapsed seconds must read "100:00:00", so the hour field is not cut to two
    // digits. The value 61 reads as 00:01:01, and 42 is the sample count.
    p.unit("V").u32(100 * 3600).u32(61).u32(42).u32(kMarch5th2019At140709);
    return p;
}

MeasurementPacket LeadError() {
    // Auto is absent, so MANUAL joins the annunciators. With LeadX set, the main reading is the
    // error text instead of 1.0.
    MeasurementPacket p(LeadX | Hv | Hold, 0x3110, 2, 1.0f, 0x30);
    p.unit("V");
    return p;
}

// The accessible names of the panel's readings, in tree order.
QStringList ReadingNames(TfrmLCD& lcd) {
    QStringList names;
    for (TLcdDisplay* display : lcd.findChildren<TLcdDisplay*>()) {
        // Hidden displays are skipped, so only readings the panel actually shows are checked
        // against the summary.
        if (display->isHidden())
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(display);
        // A visible display that is not exposed as static text turns the whole result into a
        // single marker entry. The contains check then fails with that display's name as its
        // message.
        if (iface->role() != QAccessible::StaticText)
            return {QStringLiteral("not read as text: ") + display->objectName()};
        names << iface->text(QAccessible::Name);
    }
    return names;
}

} // namespace

class TestLcdReadingText : public QObject {
    Q_OBJECT

private slots:
    void summaryReadsWhatThePanelShows_data() {
        QTest::addColumn<MeasurementPacket>("packet");
        QTest::addColumn<QString>("summary");
        QTest::newRow("main reading with bar")
            << VdcWithBar(Auto)
            << "Main reading 5.2022 V, mode VDC. Bar graph 5.2 V, scale -6 to 6. "
               "Annunciators: AUTO.";
        QTest::newRow("captioned auxiliary readings")
            << VacHz()
            << "Main reading 229.8 V, mode VAC,Hz. Frequency 50.02 Hz. Period 19.99 ms. "
               "Annunciators: AUTO.";
        QTest::newRow("max/min with times")
            << MaxMinPacket()
            << "Main reading 12.345 V, mode VDC. Maximum 13.010 V at 01:02:05. "
               "Average 12.200 V at 00:01:00. Minimum -1.50 V at 00:00:05. "
               "Max/min started 2019/03/05 14:07:09. Annunciators: AUTO.";
        QTest::newRow("compare verdict")
            << ComparePass()
            << "Main reading 12.345 V, mode VDC. Compare Inner, low +10.00, high +15.00, PASS. "
               "Annunciators: MANUAL.";
        QTest::newRow("recording")
            << RecordPacket()
            << "Main reading 12.345 V, mode VDC. Recording, elapsed 100:00:00, remaining "
               "00:01:01, 42 samples, started 2019/03/05 14:07:09. Annunciators: AUTO.";
        QTest::newRow("lead error and warnings")
            << LeadError()
            << "Main reading Lead Error!, mode VDC. Annunciators: HOLD, MANUAL, High voltage.";
    }
    void summaryReadsWhatThePanelShows() {
        QFETCH(MeasurementPacket, packet);
        QFETCH(QString, summary);
        TfrmLCD lcd;
        // A fixed point separator keeps the expected texts independent of the host's locale.
        lcd.SetDecimalSeparator(QStringLiteral("."));
        Feed(lcd, packet);
        QCOMPARE(lcd.ReadingSummary(), summary);
        // The display's description is the summary; each reading is read as
        // text with its caption and unit.
        QAccessibleInterface* display =
            QAccessible::queryAccessibleInterface(Control(lcd, "pnlLCD"));
        QCOMPARE(display->text(QAccessible::Description), summary);
        // Every visible reading's accessible name must appear word for word inside the summary.
        for (const QString& name : ReadingNames(lcd))
            QVERIFY2(summary.contains(name), qPrintable(name));
    }

    void readingsAreReadWithTheUsersSeparator() {
        TfrmLCD lcd;
        lcd.SetDecimalSeparator(QStringLiteral(","));
        Feed(lcd, VdcWithBar(Auto));
        // value(0) gives an empty string when no reading is visible, so an empty panel fails the
        // comparison instead of crashing.
        QCOMPARE(ReadingNames(lcd).value(0), QString("Main reading 5,2022 V, mode VDC"));
    }

    // The panel returns to what it showed before the first packet; the
    // setting window keeps the meter's function, range and relative value.
    void disconnectedPanelShowsNoReading() {
        TfrmLCD lcd;
        TfrmSetting setting;
        lcd.SetSettingWindow(&setting);
        lcd.SetDecimalSeparator(QStringLiteral("."));
        TfrmLCD fresh;
        // A panel that was never fed gives the baseline summary that every disconnect must
        // restore.
        const QString start = fresh.ReadingSummary();

        // The list starts and ends with the same packet. Each packet is fed onto a panel that was
        // just disconnected, so the loop also checks that a disconnected panel accepts the next
        // packet.
        for (const MeasurementPacket& p :
             {VdcWithBar(Rel | Hold | Aux1), MaxMinPacket(), ComparePass(), RecordPacket(),
              LeadError(), VdcWithBar(Rel | Hold | Aux1)}) {
            Feed(lcd, p);
            // Page and relative state are captured before ShowDisconnected. The comparisons at the
            // end of the loop then prove that the call leaves the setting window untouched.
            const int page = setting.ActivePageTag();
            const bool rel = setting.Rel();
            lcd.ShowDisconnected();
            QCOMPARE(lcd.ReadingSummary(), start);
            QCOMPARE(lcd.MainDisplayText(), QString("0.0000"));
            // Each of these controls is switched on by at least one packet kind in the list, and
            // all must be hidden again.
            for (const char* name : {"lcdBar", "lcdRel", "lcdHold", "lcdHv", "pnlComp", "pnlRecord",
                                     "lcdMaximum", "lcdDisplayMainErr"})
                QVERIFY2(!Shown(lcd, name), name);
            QVERIFY(Shown(lcd, "lcdDisplayMain"));
            QCOMPARE(Text(lcd, "lcdMainUnit"), QString());
            // "AUTO" must return even after the lead-error packet, which carried no Auto flag.
            QCOMPARE(Text(lcd, "lcdAuto"), QString("AUTO"));
            QCOMPARE(setting.ActivePageTag(), page);
            QCOMPARE(setting.Rel(), rel);
        }
        // The next packet is shown as usual.
        Feed(lcd, VacHz());
        // The VAC packet after the loop must show normally, including its auxiliary caption.
        QCOMPARE(lcd.MainDisplayText(), QString("229.8"));
        QVERIFY(Shown(lcd, "lcdAux2Desc"));
    }
};

QTEST_MAIN(TestLcdReadingText)
#include "LcdReadingTextTest.moc"
