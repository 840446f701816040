#pragma once

// Stand-ins for the main window's surroundings: HID devices that are only
// listed, a meter line that records what the program sends, and scripted
// message boxes and dialogs.

#include "HidSeam.h"
#include "SimulatedBridge.h"
#include "uUserDialogs.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Bridges that enumerate but cannot be opened; the list may change between calls.
class ListedOnlyHid : public ql::bridge::HidSystem {
public:
    std::vector<ql::bridge::HidDeviceInfo> devices;

    void Add(const std::string& serial, const std::string& path) {
        devices.push_back({path, 0x10C4, 0xEA80, serial, "maker", "bridge"});
    }
    std::vector<ql::bridge::HidDeviceInfo> Enumerate() override { return devices; }
    std::unique_ptr<ql::bridge::HidDevice> Open(const std::string&,
                                                ql::bridge::HidOpenError* error) override {
        if (error)
            *error = ql::bridge::HidOpenError::Other;
        return nullptr;
    }
};

// Bytes written to the simulated bridge, shared between the line and the test.
struct LineLog {
    std::mutex mutex;
    std::vector<std::uint8_t> received;
    std::vector<std::uint8_t> Received() {
        std::lock_guard lock(mutex);
        return received;
    }
    void Clear() {
        std::lock_guard lock(mutex);
        received.clear();
    }
};

// A meter that says nothing and remembers every byte it is sent.
class RecordingLine : public ql::bridge::MeterLine {
public:
    explicit RecordingLine(std::shared_ptr<LineLog> log) : log_(std::move(log)) {}
    void Receive(const std::uint8_t* data, std::size_t size) override {
        std::lock_guard lock(log_->mutex);
        log_->received.insert(log_->received.end(), data, data + size);
    }
    void Advance(std::chrono::milliseconds) override {}
    std::vector<std::uint8_t> TakeOutput() override { return {}; }

private:
    std::shared_ptr<LineLog> log_;
};

class ScriptedDialogs : public TUserDialogs {
public:
    QStringList informations;
    QStringList warnings;
    // Answers a modal dialog; by default it is cancelled.
    std::function<int(QDialog&)> exec = [](QDialog&) { return int(QDialog::Rejected); };
    int execCount = 0;
    QStringList opened;
    QStringList questions;
    bool answerYes = false;
    // Answers a question with buttons by the index of one; -1 closes it.
    QList<int> choices;
    QStringList choiceQuestions;

    void Information(QWidget*, const QString& text) override { informations << text; }
    void Warning(QWidget*, const QString& text) override { warnings << text; }
    bool Question(QWidget*, const QString& text) override {
        questions << text;
        return answerYes;
    }
    int Exec(QDialog& dialog) override {
        ++execCount;
        return exec(dialog);
    }
    void OpenDocument(const QString& path) override { opened << path; }
    int Choose(QWidget*, const QString& text, const QStringList& buttons) override {
        choiceQuestions << text + u'|' + buttons.join(u'/');
        return choices.isEmpty() ? -1 : choices.takeFirst();
    }
};

// The simulated meter, with every byte it sends kept for the test.
class TappedLine : public ql::bridge::MeterLine {
public:
    TappedLine(std::unique_ptr<ql::bridge::MeterLine> inner, std::shared_ptr<LineLog> sent)
        : inner_(std::move(inner)), sent_(std::move(sent)) {}
    void Receive(const std::uint8_t* data, std::size_t size) override {
        inner_->Receive(data, size);
    }
    void Advance(std::chrono::milliseconds step) override { inner_->Advance(step); }
    std::vector<std::uint8_t> TakeOutput() override {
        auto out = inner_->TakeOutput();
        std::lock_guard lock(sent_->mutex);
        sent_->received.insert(sent_->received.end(), out.begin(), out.end());
        return out;
    }

private:
    std::unique_ptr<ql::bridge::MeterLine> inner_;
    std::shared_ptr<LineLog> sent_;
};
