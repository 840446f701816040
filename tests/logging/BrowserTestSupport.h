#pragma once

// A browser under test talks to a simulated meter through a real TCommander:
// what the browser sends goes to the meter, what the meter answers is fed
// back through the commander's dispatcher. Time is moved by hand: the
// meter's clock and the command pacer's clock together; the browsers' own
// timers are fired by the tests through their handlers.

#include "../protocol/ManualPacerClock.h"
#include "CommandPacer.h"
#include "Commands.h"
#include "RecordSeams.h"
#include "SimulatedMeter.h"
#include "TrendDialogs.h"
#include "uQL200.h"

#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qltest {

// The command pacer's time, moved by hand.
struct PacerTime {
    std::shared_ptr<ManualPacerClock::State> state = std::make_shared<ManualPacerClock::State>();
    std::unique_ptr<PacerClock> Clock() const { return std::make_unique<ManualPacerClock>(state); }
    void Advance(std::int64_t ms) { ManualPacerClock::Advance(*state, ms); }
};

// One command as it left the commander: its code and payload.
struct SentCommand {
    std::uint8_t code = 0;
    std::vector<std::uint8_t> payload;
    std::uint16_t U16(std::size_t at = 0) const {
        return static_cast<std::uint16_t>(payload.at(at) | payload.at(at + 1) << 8);
    }
    std::uint32_t U32(std::size_t at) const {
        return static_cast<std::uint32_t>(U16(at)) | static_cast<std::uint32_t>(U16(at + 2)) << 16;
    }
};

class MeterLink {
public:
    explicit MeterLink(int dockIndex) : commander(nullptr, QLocale::c()) {
        commander.SetOnSend([this](const std::uint8_t* data, std::uint32_t size) {
            if (!connected)
                return false;
            SentCommand c;
            c.code = data[4];
            c.payload.assign(data + 5, data + size - 2);
            sent.push_back(c);
            meter.Receive(data, size);
            return true;
        });
        FDockIndex = dockIndex;
    }

    // Routes the packets of the browser's slot to `receiver`.
    void Attach(TCommander::TPacketReceiver receiver) {
        commander.SetReceiver(FDockIndex, std::move(receiver));
    }

    // Hands over everything the meter has sent (after `ms` of its time).
    void Deliver(std::chrono::milliseconds ms = std::chrono::milliseconds(0)) {
        meter.Advance(ms);
        const std::vector<std::uint8_t> bytes = meter.TakeOutput();
        if (!bytes.empty())
            commander.Receive(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }

    // Moves the pacer and the meter on by `ms` in steps, answering at once.
    // Queued calls (count replies, the progress window's close) are
    // delivered on the way; timers are not run, the tests fire them.
    void Run(PacerTime& pacer, std::int64_t ms, std::int64_t step = 10) {
        for (std::int64_t t = 0; t < ms; t += step) {
            pacer.Advance(step);
            Deliver(std::chrono::milliseconds(step));
            QCoreApplication::sendPostedEvents();
        }
    }

    std::vector<SentCommand> Sent(std::uint8_t code) const {
        std::vector<SentCommand> out;
        for (const SentCommand& c : sent) {
            if (c.code == code)
                out.push_back(c);
        }
        return out;
    }

    ql::sim::SimulatedMeter meter;
    TCommander commander;
    std::vector<SentCommand> sent;
    bool connected = true; // false: the cable is out, sends fail

private:
    int FDockIndex = 0;
};

class ScriptedDialogs : public TrendDialogs {
public:
    bool Question(QWidget*, const QString& text) override {
        Shown << text;
        return Answers.isEmpty() ? false : Answers.takeFirst();
    }
    void Information(QWidget*, const QString& text) override { Shown << text; }
    void Warning(QWidget*, const QString& text) override { Shown << QStringLiteral("!") + text; }
    void Error(QWidget*, const QString& text) override { Shown << QStringLiteral("!!") + text; }
    QString SaveFileName(QWidget*, const QString&, const QString&) override { return FileName; }
    QString OpenFileName(QWidget*, const QString&) override { return FileName; }

    QList<bool> Answers;
    QStringList Shown;
    QString FileName;
};

} // namespace qltest
