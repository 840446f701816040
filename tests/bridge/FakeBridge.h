/*
 * Copies a fake bridge library build into a fresh temporary folder under the bridge library's file
 * name, loads it with QLibrary and resolves each FakeBridge_* control function into a member
 * pointer, throwing if any step fails. Tests then script devices, statuses and reads through the
 * wrappers and inspect the call log, the written bytes and the read counters. Meanwhile a TCP2110
 * made by MakeBridge loads the same file from Folder(). The constructor ends with a reset, and the
 * library stays loaded until destruction.
 */
#pragma once

// Test side of the fake bridge library: puts a copy of it into a temporary
// "program folder" and steers it through its FakeBridge_* functions. The
// component under test loads the very same file, so both share its state.

#include "FakeHid.h"
#include "TestApp.h"
#include "uCP2110.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class FakeBridge {
public:
    // `source` is one of the fake library builds; it is copied under the
    // bridge library's file name into a fresh folder.
    explicit FakeBridge(const char* source = FAKE_BRIDGE_LIBRARY) {
        EnsureApp();
        // A folder that could not be created or a failed copy leaves nothing to load, so
        // construction throws instead of yielding a half-built fake.
        if (!dir_.isValid() || !QFile::copy(QString::fromUtf8(source), FilePath()))
            throw std::runtime_error("cannot place the fake bridge library");
        library_.setFileName(FilePath());
        // QLibrary's load error text becomes the exception message.
        if (!library_.load())
            throw std::runtime_error(library_.errorString().toStdString());
        Resolve(reset_, "FakeBridge_Reset");
        Resolve(addDevice_, "FakeBridge_AddDevice");
        Resolve(removeDevice_, "FakeBridge_RemoveDevice");
        Resolve(setStatus_, "FakeBridge_SetStatus");
        Resolve(setConfigSkew_, "FakeBridge_SetConfigSkew");
        Resolve(pushRead_, "FakeBridge_PushRead");
        Resolve(readsServed_, "FakeBridge_ReadsServed");
        Resolve(readsQueued_, "FakeBridge_ReadsQueued");
        Resolve(maxReadsInFlight_, "FakeBridge_MaxReadsInFlight");
        Resolve(log_, "FakeBridge_Log");
        Resolve(clearLog_, "FakeBridge_ClearLog");
        Resolve(written_, "FakeBridge_Written");
        Resolve(openHandles_, "FakeBridge_OpenHandles");
        Resolve(setReadBlock_, "FakeBridge_SetReadBlock");
        Resolve(releaseReads_, "FakeBridge_ReleaseReads");
        Resolve(readsInFlight_, "FakeBridge_ReadsInFlight");
        Resolve(closesDuringRead_, "FakeBridge_ClosesDuringRead");
        // Clears devices, forced statuses, queued reads, the log, the written bytes and the
        // served, peak and close-during-read counters, whatever an earlier use of this loaded
        // library left behind.
        reset_();
    }
    // dir_ is declared before library_, so it is destroyed after it, and the folder holding the
    // file is removed only after the library is unloaded.
    ~FakeBridge() { library_.unload(); }

    QString Folder() const { return dir_.path(); }

    // A bridge component on this library, without hot-plug watching, read
    // with the main window's time-outs.
    std::unique_ptr<TCP2110> MakeBridge() const {
        TCP2110Options options;
        options.libraryFolder = Folder();
        options.hotPlug = false;
        // A fake HID system keeps the component away from real HID devices.
        options.hidSystem = std::make_shared<FakeHidSystem>(); // no real HID, should it be used
        auto bridge = std::make_unique<TCP2110>(nullptr, options);
        bridge->SetReadTimeOuts(50);
        bridge->SetWriteTimeOuts(100);
        bridge->SetReadTimeInterval(10);
        return bridge;
    }
    // Each FakeBridge places its copy under this name inside its own folder.
    QString FilePath() const { return dir_.filePath(QStringLiteral("libslabhidtouart.so")); }

    void AddDevice(const char* serial, const char* vid, const char* pid, const char* path) {
        addDevice_(serial, vid, pid, path);
    }
    void AddBridge(const char* serial, const char* path) {
        // VID and PID are passed as the hex text that the library hands back from GetString.
        AddDevice(serial, "10C4", "EA80", path);
    }
    void RemoveDevice(const char* path) { removeDevice_(path); }
    void SetStatus(const char* function, int32_t status) { setStatus_(function, status); }
    void SetConfigSkew(uint32_t delta) { setConfigSkew_(delta); }
    void PushRead(int32_t status, const std::vector<uint8_t>& bytes) {
        pushRead_(status, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    uint32_t ReadsServed() { return readsServed_(); }
    uint32_t ReadsQueued() { return readsQueued_(); }
    int32_t MaxReadsInFlight() { return maxReadsInFlight_(); }
    int32_t OpenHandles() { return openHandles_(); }
    // Later reads block `ms` (negative: until ReleaseReads), then serve a queued read.
    void SetReadBlock(int32_t ms) { setReadBlock_(ms); }
    void ReleaseReads() { releaseReads_(); }
    int32_t ReadsInFlight() { return readsInFlight_(); }
    int32_t ClosesDuringRead() { return closesDuringRead_(); }
    void ClearLog() { clearLog_(); }
    std::vector<std::string> Log() {
        // First asks for the log length with a null buffer, then allocates one extra char so that
        // the copy holds the whole log plus its NUL.
        std::string text(log_(nullptr, 0) + 1, '\0');
        log_(text.data(), static_cast<uint32_t>(text.size()));
        std::vector<std::string> lines;
        std::size_t start = 0;
        // Splits at each newline and stops at the first NUL; the library ends every call with a
        // newline, so each call becomes one line without it.
        for (std::size_t i = 0; i < text.size() && text[i]; ++i) {
            if (text[i] == '\n') {
                lines.push_back(text.substr(start, i - start));
                start = i + 1;
            }
        }
        return lines;
    }
    // Calls of the log whose text starts with `prefix`, in order.
    std::vector<std::string> Calls(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& line : Log())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
    std::vector<uint8_t> Written() {
        // The same two-step query: the first call returns the total bytes written, the second
        // copies that many raw bytes with no terminator.
        std::vector<uint8_t> bytes(written_(nullptr, 0));
        written_(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return bytes;
    }

private:
    // Casts the resolved symbol to the member's function-pointer type and throws, naming the
    // symbol, when the library does not export it.
    template <typename Fn> void Resolve(Fn& fn, const char* name) {
        fn = reinterpret_cast<Fn>(library_.resolve(name));
        if (!fn)
            throw std::runtime_error(std::string("fake library lacks ") + name);
    }

    QTemporaryDir dir_;
    QLibrary library_;
    void (*reset_)() = nullptr;
    void (*addDevice_)(const char*, const char*, const char*, const char*) = nullptr;
    void (*removeDevice_)(const char*) = nullptr;
    void (*setStatus_)(const char*, int32_t) = nullptr;
    void (*setConfigSkew_)(uint32_t) = nullptr;
    void (*pushRead_)(int32_t, const uint8_t*, uint32_t) = nullptr;
    uint32_t (*readsServed_)() = nullptr;
    uint32_t (*readsQueued_)() = nullptr;
    int32_t (*maxReadsInFlight_)() = nullptr;
    uint32_t (*log_)(char*, uint32_t) = nullptr;
    void (*clearLog_)() = nullptr;
    uint32_t (*written_)(uint8_t*, uint32_t) = nullptr;
    int32_t (*openHandles_)() = nullptr;
    void (*setReadBlock_)(int32_t) = nullptr;
    void (*releaseReads_)() = nullptr;
    int32_t (*readsInFlight_)() = nullptr;
    int32_t (*closesDuringRead_)() = nullptr;
};
