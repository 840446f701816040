#pragma once

// The setting window with its LCD panel, a protocol object whose sent frames
// are kept with the time they left, a pacer clock the test moves, scripted
// dialogs and stand-ins for the two browsers.

#include "../protocol/ManualPacerClock.h"
#include "LcdTestSupport.h"
#include "SettingSeams.h"
#include "uDockForm.h"
#include "uQL200.h"
#include "ufrmSetting.h"

#include <QDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class ScriptedSettingDialogs : public TSettingDialogs {
public:
    QStringList informations;
    QStringList questions;
    bool answerYes = false;
    // Answers a modal dialog; by default it is cancelled.
    std::function<int(QDialog&)> exec = [](QDialog&) { return int(QDialog::Rejected); };

    void Information(QWidget*, const QString& text) override { informations << text; }
    bool Question(QWidget*, const QString& text) override {
        questions << text;
        return answerYes;
    }
    int Exec(QDialog& dialog) override { return exec(dialog); }
};

class FakeSaveBrowser : public TSaveBrowserLink {
public:
    TDockableForm window;
    QLineEdit records;
    QTimer timer;
    int saveCount = 0;

    TDockableForm* Window() const override { return const_cast<TDockableForm*>(&window); }
    void SetSaveCount(int count) override { saveCount = count; }
    int PagePoints() const override { return 20; }
    QLineEdit* edtRecords() const override { return const_cast<QLineEdit*>(&records); }
    QTimer* tmrRecord() const override { return const_cast<QTimer*>(&timer); }
};

class FakeTrendBrowser : public TTrendBrowserLink {
public:
    TDockableForm window;
    int count = 0;
    int currIndex = 0;
    int sampleReadIndex = 0;

    TDockableForm* Window() const override { return const_cast<TDockableForm*>(&window); }
    int Count() const override { return count; }
    void SetCount(int value) override { count = value; }
    int CurrIndex() const override { return currIndex; }
    void SetCurrIndex(int value) override { currIndex = value; }
    void SetSampleReadIndex(int value) override { sampleReadIndex = value; }
};

// One command as it left: its code, payload and the pacer clock's time.
struct SentCommand {
    int code = 0;
    std::vector<std::uint8_t> payload;
    std::int64_t at = 0;
};

struct SettingRig {
    std::shared_ptr<ManualPacerClock::State> clock = std::make_shared<ManualPacerClock::State>();
    TCommander commander{nullptr, QLocale::c()};
    TfrmLCD lcd;
    TfrmSetting setting;
    ScriptedSettingDialogs dialogs;
    FakeSaveBrowser save;
    FakeTrendBrowser trend;
    std::vector<SentCommand> sent;

    SettingRig() {
        commander.SetOnSend([this](const std::uint8_t* data, std::uint32_t size) {
            // AB CD, length, code, payload, two checksum bytes.
            sent.push_back(
                {data[4], std::vector<std::uint8_t>(data + 5, data + size - 2), clock->now});
            return true;
        });
        setting.Pacer()->SetClock(std::make_unique<ManualPacerClock>(clock));
        lcd.SetSettingWindow(&setting);
        setting.AttachCommander(&commander);
        setting.SetLcdWindow(&lcd);
        setting.SetDialogs(&dialogs);
        setting.SetSaveBrowser(&save);
        setting.SetTrendBrowser(&trend);
    }

    // A live packet of the normal layout.
    void Report(std::uint16_t flags, std::uint16_t code, std::uint8_t range, float value = 1.0f,
                std::uint8_t status = 0x10) {
        MeasurementPacket p(flags, code, range, value, status);
        p.unit("V");
        Feed(lcd, p);
    }
    void Advance(std::int64_t ms) { ManualPacerClock::Advance(*clock, ms); }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const SentCommand& c : sent)
            codes.push_back(c.code);
        return codes;
    }
};
