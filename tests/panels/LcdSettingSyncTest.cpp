// The LCD panel keeps the setting window in step with the meter: function page,
// sub-mode, range, relative value and the max/min page.

#include "LcdTestSupport.h"
#include "ufrmSetting.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <memory>

namespace {

MeasurementPacket Normal(std::uint16_t flags, std::uint16_t code, std::uint8_t range, float value,
                         std::uint8_t status) {
    MeasurementPacket p(flags, code, range, value, status);
    // Only the unit follows the header, with no auxiliary blocks. Flags, mode code and range are
    // all the setting window needs.
    p.unit("V");
    return p;
}

MeasurementPacket MaxMinPacket(std::uint16_t flags, std::uint16_t code, std::uint8_t range) {
    // MaxMin is always added. The three reading triples and the start time are filled with ones
    // and zeros, because only the mode state matters here.
    MeasurementPacket p(flags | MaxMin, code, range, 1.0f, 0x10);
    for (int i = 0; i < 3; ++i)
        p.f32(1.0f).u8(0x10).u32(0);
    p.unit("V").u32(0);
    return p;
}

int RangeItem(const TfrmSetting& setting) {
    QComboBox* box = setting.GetCurrRangeObj();
    // Returns -100 when the active page has no range box. This keeps it distinct from -1, which
    // QComboBox::currentIndex returns when nothing is selected.
    return box != nullptr ? box->currentIndex() : -100;
}

struct Pair {
    Pair() {
        // The setting window is attached at construction. Members are destroyed in reverse order,
        // so the setting window is destroyed before the panel.
        lcd = std::make_unique<TfrmLCD>();
        setting = std::make_unique<TfrmSetting>();
        lcd->SetSettingWindow(setting.get());
    }
    std::unique_ptr<TfrmLCD> lcd;
    std::unique_ptr<TfrmSetting> setting;
};

} // namespace

class TestLcdSettingSync : public QObject {
    Q_OBJECT

private slots:
    void settingWindowStartsOnTheFirstPage();
    void functionPageSubModeAndRangeFollowThePackets_data();
    void functionPageSubModeAndRangeFollowThePackets();
    void everyPacketReappliesTheModeCode();
    void unknownFunctionHidesEveryPage();
    void maxMinConfinesTheSettingWindowToItsPage();
    void relativeModeOnCelsiusCopiesTheShownReading();
    void relativeModeWithoutRelativeBoxSendsNoValue();
    void callsAreSkippedWithoutSettingWindow();
};

void TestLcdSettingSync::settingWindowStartsOnTheFirstPage() {
    TfrmSetting setting;
    QCOMPARE(setting.Caption(), QStringLiteral("Setting"));
    // Only the page tagged 0x1100 is visible at first. Its range box holds five entries and it has
    // no relative-value box.
    QCOMPARE(setting.VisiblePageTags(), std::vector<int>{0x1100});
    QCOMPARE(setting.ActivePageTag(), 0x1100);
    QCOMPARE(RangeItem(setting), 0);
    QCOMPARE(setting.GetCurrRangeObj()->count(), 5); // "Auto" and four VAC ranges
    QCOMPARE(setting.GetCurrRangeObj()->itemText(4), QStringLiteral("0 - 1000"));
    QVERIFY(setting.GetCurrRelObj() == nullptr);
}

void TestLcdSettingSync::functionPageSubModeAndRangeFollowThePackets_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("subMode");
    QTest::addColumn<int>("rangeItem");

    // Every row expects the page to be the code with its low byte cleared, and the sub-mode to be
    // the code's second-lowest hex digit. For example, 0xB220 gives page 0xB200 and sub-mode 2.
    // The range item equals the range when ranging is manual, and is 0 (the Auto entry) when
    // ranging is automatic.
    QTest::newRow("VDC Peak, manual range 2") << 0 << 0x3120 << 2 << 0x3100 << 2 << 2;
    QTest::newRow("VDC, automatic") << int(Auto) << 0x3110 << 2 << 0x3100 << 1 << 0;
    QTest::newRow("Ohm manual 6") << 0 << 0x5110 << 6 << 0x5100 << 1 << 6;
    QTest::newRow("AAC,Hz manual 1") << 0 << 0xB220 << 1 << 0xB200 << 2 << 1;
    // Range 5 has no entry in that page's list, so the box is left with no selection (-1) rather
    // than a clamped item.
    QTest::newRow("range beyond the list selects nothing") << 0 << 0xA110 << 5 << 0xA100 << 1 << -1;
    QTest::newRow("Fahrenheit T2-T1") << int(Auto) << 0x8240 << 0 << 0x8200 << 4 << 0;
}

void TestLcdSettingSync::functionPageSubModeAndRangeFollowThePackets() {
    QFETCH(int, flags);
    QFETCH(int, code);
    QFETCH(int, range);
    QFETCH(int, page);
    QFETCH(int, subMode);
    QFETCH(int, rangeItem);

    Pair pair;
    Feed(*pair.lcd, Normal(static_cast<std::uint16_t>(flags), static_cast<std::uint16_t>(code),
                           static_cast<std::uint8_t>(range), 1.0f, 0x10));

    const TfrmSetting& s = *pair.setting;
    QCOMPARE(s.VisiblePageTags(), std::vector<int>{page});
    QCOMPARE(s.ActivePageTag(), page);
    QCOMPARE(int(s.MeasureCode()), code);
    // Both the current and the original mode code take the reported value.
    QCOMPARE(int(s.OriMeasureCode()), code);
    QCOMPARE(int(s.MenuCode()), subMode);
    QCOMPARE(int(s.Range()), range);
    // The Auto state follows the flag alone, whatever range number the packet carries.
    QCOMPARE(s.Auto(), (flags & Auto) != 0);
    QCOMPARE(RangeItem(s), rangeItem);
}

void TestLcdSettingSync::everyPacketReappliesTheModeCode() {
    Pair pair;
    Feed(*pair.lcd, Normal(0, 0x3120, 2, 1.0f, 0x10));
    // Something moved the setting window away from the meter's state...
    pair.setting->ChangeMeasureCode(0x1110);
    // This changes the setting window directly, bypassing the panel, so the next packet must
    // overwrite it.
    pair.setting->ChangeRange(4, false);
    // ...the same report again puts it back.
    Feed(*pair.lcd, Normal(0, 0x3120, 2, 1.0f, 0x10));
    QCOMPARE(pair.setting->ActivePageTag(), 0x3100);
    QCOMPARE(int(pair.setting->MeasureCode()), 0x3120);
    QCOMPARE(RangeItem(*pair.setting), 2);

    // A new function with the same manual range: the new page shows that range.
    Feed(*pair.lcd, Normal(0, 0x5110, 2, 1.0f, 0x10));
    QCOMPARE(pair.setting->ActivePageTag(), 0x5100);
    QCOMPARE(RangeItem(*pair.setting), 2);

    // Switching to automatic ranging alone is forwarded.
    Feed(*pair.lcd, Normal(Auto, 0x5110, 2, 1.0f, 0x10));
    QVERIFY(pair.setting->Auto());
    QCOMPARE(RangeItem(*pair.setting), 0);
}

void TestLcdSettingSync::unknownFunctionHidesEveryPage() {
    Pair pair;
    // Mode code 0x5410 matches no page, so no page is visible, the active tag is 0 and there is no
    // range box.
    Feed(*pair.lcd, Normal(0, 0x5410, 1, 1.0f, 0x10));
    QVERIFY(pair.setting->VisiblePageTags().empty());
    QCOMPARE(pair.setting->ActivePageTag(), 0);
    QVERIFY(pair.setting->GetCurrRangeObj() == nullptr);
    // Range and relative operations have nothing to act on.
    Feed(*pair.lcd, Normal(Rel | Auto, 0x5410, 2, 1.0f, 0x10));
    // The Rel flag is still recorded, but no relative value is filled in because the window has no
    // page to hold one.
    QVERIFY(pair.setting->Rel());
    QCOMPARE(pair.setting->RelValue(), QString());
}

void TestLcdSettingSync::maxMinConfinesTheSettingWindowToItsPage() {
    Pair pair;
    Feed(*pair.lcd, Normal(0, 0x3110, 2, 1.0f, 0x10));

    // Entering max/min replaces the function page with the Max Min page as the only visible page.
    Feed(*pair.lcd, MaxMinPacket(0, 0x3110, 2));
    QVERIFY(pair.setting->MaxMin());
    QCOMPARE(pair.setting->VisiblePageTags(), std::vector<int>{TfrmSetting::kMaxMinPageTag});
    QCOMPARE(pair.setting->ActivePageTag(), TfrmSetting::kMaxMinPageTag);

    // A new mode code during max/min leaves the Max Min page in place.
    Feed(*pair.lcd, MaxMinPacket(0, 0x1110, 3));
    QCOMPARE(pair.setting->ActivePageTag(), TfrmSetting::kMaxMinPageTag);
    // During max/min, the reported mode code 0x1110 is not applied; the code from before max/min
    // is kept.
    QCOMPARE(int(pair.setting->MeasureCode()), 0x3110);

    // Leaving restores the function page and range the meter reports.
    Feed(*pair.lcd, Normal(0, 0x1120, 3, 1.0f, 0x10));
    QVERIFY(!pair.setting->MaxMin());
    QCOMPARE(pair.setting->VisiblePageTags(), std::vector<int>{0x1100});
    QCOMPARE(int(pair.setting->MeasureCode()), 0x1120);
    // Manual range 3 from the leaving packet is selected on the restored 0x1100 page.
    QCOMPARE(RangeItem(*pair.setting), 3);
}

void TestLcdSettingSync::relativeModeOnCelsiusCopiesTheShownReading() {
    Pair pair;
    Feed(*pair.lcd, Normal(0, 0x8110, 0, 21.5f, 0x10));
    QVERIFY(pair.setting->GetCurrRelObj() != nullptr);
    auto* relBox = qobject_cast<QGroupBox*>(pair.setting->GetCurrRelObj()->parentWidget());
    // The Celsius page has a relative box, which stays hidden while Rel is off.
    QVERIFY(relBox->isHidden());

    // Relative mode comes on with a new reading: the box gets the reading shown
    // until then, not the new one.
    Feed(*pair.lcd, Normal(Rel, 0x8110, 0, 0.0f, 0x10));
    QVERIFY(pair.setting->Rel());
    QVERIFY(!relBox->isHidden());
    // The value copied is 21.5 from the previous packet, while the display already shows this
    // packet's 0.0.
    QCOMPARE(pair.setting->RelValue(), QStringLiteral("21.5"));
    QCOMPARE(pair.setting->GetCurrRelObj()->text(), QStringLiteral("21.5"));
    QCOMPARE(pair.lcd->MainDisplayText(), QStringLiteral("0.0"));

    Feed(*pair.lcd, Normal(0, 0x8110, 0, 3.0f, 0x10));
    QVERIFY(!pair.setting->Rel());
    // When Rel turns off, the box is hidden again.
    QVERIFY(relBox->isHidden());
}

void TestLcdSettingSync::relativeModeWithoutRelativeBoxSendsNoValue() {
    Pair pair;
    Feed(*pair.lcd, Normal(0, 0x3110, 2, 4.5f, 0x10));
    Feed(*pair.lcd, Normal(Rel, 0x3110, 2, 0.0f, 0x10));
    QVERIFY(pair.setting->Rel());
    // The 0x3100 page has no relative box, so turning Rel on there copies no value, and 4.5 is not
    // recorded.
    QCOMPARE(pair.setting->RelValue(), QString());

    // Relative mode already on when the Celsius page appears: the box is shown
    // with the page, but no value is copied without a change of Rel.
    Feed(*pair.lcd, Normal(Rel, 0x8110, 0, 0.0f, 0x10));
    auto* relBox = qobject_cast<QGroupBox*>(pair.setting->GetCurrRelObj()->parentWidget());
    QVERIFY(!relBox->isHidden());
    // The Rel flag was already set in the previous packet, so no change of Rel occurs and RelValue
    // stays empty even though the box is now shown.
    QCOMPARE(pair.setting->RelValue(), QString());
}

void TestLcdSettingSync::callsAreSkippedWithoutSettingWindow() {
    TfrmLCD lcd;
    QVERIFY(lcd.SettingWindow() == nullptr);
    Feed(lcd, Normal(Rel, 0x8110, 0, 1.0f, 0x10));
    Feed(lcd, MaxMinPacket(0, 0x3110, 2));
    Feed(lcd, Normal(Auto, 0x3120, 3, 1.0f, 0x10));
    // All three packets are processed without a setting window. The display shows the last
    // packet's main value, 1.0.
    QCOMPARE(lcd.MainDisplayText(), QStringLiteral("1.0"));

    // A setting window that goes away is forgotten.
    auto setting = std::make_unique<TfrmSetting>();
    lcd.SetSettingWindow(setting.get());
    Feed(lcd, Normal(0, 0x1110, 1, 2.0f, 0x10));
    QCOMPARE(setting->ActivePageTag(), 0x1100);
    setting.reset();
    // Destroying the setting window clears the panel's reference to it.
    QVERIFY(lcd.SettingWindow() == nullptr);
    Feed(lcd, Normal(Rel, 0x3110, 2, 3.0f, 0x10));
    Feed(lcd, MaxMinPacket(0, 0x3110, 2));
    // The display shows 1.0 from the max/min packet's main value, not the 3.0 of the packet before
    // it.
    QCOMPARE(lcd.MainDisplayText(), QStringLiteral("1.0"));
}

QTEST_MAIN(TestLcdSettingSync)
#include "LcdSettingSyncTest.moc"
