#pragma once

// TCommander: the one protocol object between the program and the meter. It
// frames commands and hands them to the send hook, reassembles received
// chunks into packets and hands each to its receiver, and watches for the
// meter's acknowledgement. Qt Core only (timer, locale, signals).

#include "Commands.h"
#include "Frame.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class QTimer;

enum TCommanderNotify : std::int32_t { mnNone = 0, mnTimeouts = 1, mnACK = 2, mnResend = 3 };

class TCommander : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ReSend READ ReSend WRITE SetReSend)
    Q_PROPERTY(quint16 WaiteACKTimeOuts READ WaiteACKTimeOuts WRITE SetWaiteACKTimeOuts)
    Q_PROPERTY(quint8 ReSendNum READ ReSendNum WRITE SetReSendNum)
    Q_PROPERTY(QString Dot READ Dot CONSTANT)
    Q_PROPERTY(QLocale Fs READ Fs CONSTANT)

public:
    // Send hook: writes one frame, true when the bytes went out. Called on the
    // thread that sends (the main thread, or the trend browser's request thread).
    using TSerialDataMethod = std::function<bool(const std::uint8_t* Data, std::uint32_t Size)>;
    // Notify hook: mnTimeouts / mnACK with 0, mnResend with the attempt number.
    using TCommanderNotifyMethod = std::function<void(TCommanderNotify Notify, std::int32_t Code)>;
    // A packet receiver: Data[0] is the packet code, Size the frame's length
    // field (code + payload + 2 checksum bytes). Data is valid during the call only.
    using TPacketReceiver = std::function<void(const std::uint8_t* Data, std::uint32_t Size)>;

    // Receiver slots, the tool-window table's indices.
    enum DockIndex : int {
        dockLCD = 0,
        dockRecord = 1,
        dockSetting = 2,
        dockChart = 3,
        dockSave = 4,
        dockTrend = 5,
        dockCount = 6
    };

    // `locale` gives `Dot` and `Fs`; the program passes the system locale.
    explicit TCommander(QObject* parent = nullptr, const QLocale& locale = QLocale::system());
    ~TCommander() override;

    bool ReSend() const { return FReSend; }
    void SetReSend(bool value) { FReSend = value; }
    quint16 WaiteACKTimeOuts() const { return FWaiteACKTimeOuts; }
    void SetWaiteACKTimeOuts(quint16 ms) { FWaiteACKTimeOuts = ms; }
    quint8 ReSendNum() const { return FReSendNum; }
    void SetReSendNum(quint8 value) { FReSendNum = value; }
    // Decimal separator and number settings for numbers shown, typed and stored.
    QString Dot() const { return FDot; }
    QLocale Fs() const { return FFs; }
    // `Dot` as UTF-8, the separator argument of the codec's reading texts.
    std::string DecimalSeparator() const { return FDot.toStdString(); }

    const TSerialDataMethod& OnSend() const { return FOnSend; }
    void SetOnSend(TSerialDataMethod hook) { FOnSend = std::move(hook); }
    const TCommanderNotifyMethod& OnNotify() const { return FOnNotify; }
    void SetOnNotify(TCommanderNotifyMethod hook) { FOnNotify = std::move(hook); }

    // Registers (or, with an empty function, removes) the receiver of a slot;
    // out-of-range indices are ignored. Main thread.
    void SetReceiver(int dockIndex, TPacketReceiver r);

    // --- send path (any thread) ---

    // Hands one finished frame to the send hook; on success (re)starts the
    // acknowledgement timer on the commander's thread. False without a hook
    // and for an empty frame.
    bool Send(const std::uint8_t* Data, std::uint32_t Size);
    // Frames `ACode` with the payload and sends it.
    bool Cmd_Send(std::uint8_t ACode, const std::uint8_t* Data, std::uint32_t Size);

    bool Cmd_ChangeMode(std::uint16_t AMeasureCode);
    bool Cmd_ChangeRange(std::uint8_t ARange, bool AAuto);
    bool Cmd_SetRel(bool Enable, float ARelValue);
    bool Cmd_SetMaxMin(std::uint8_t ACode);
    // Manual true stops the live stream, false starts it.
    bool CMD_GetData(bool Manual);
    bool Cmd_Save();
    bool Cmd_GetSave(std::uint16_t AIndex);
    bool Cmd_GetSaveCount();
    bool Cmd_DeleteSave(std::uint16_t AIndex);
    bool Cmd_DeleteAllSave();
    // The name travels in Latin-1 ("?" for what it cannot hold), at most 9
    // characters, zero-padded in its 10-byte field.
    bool Cmd_StartTrend(const QString& AName, std::uint16_t AInterval, std::uint32_t ADuration);
    bool Cmd_StopTrend();
    bool Cmd_GetTrendDesc(std::uint16_t AIndex);
    bool Cmd_GetTrendSample(std::uint16_t ARecordIndex, std::uint32_t ASampleIndex);
    bool Cmd_GetTrendCount();
    bool Cmd_DeleteTrend(std::uint16_t AIndex);
    bool Cmd_DeleteAllTrend();
    bool Cmd_Hold();

    // --- receive path (commander's thread) ---

    // Feeds one received chunk; every good packet reaches its receiver before
    // the next frame of the chunk is looked at. The chunk's arrival time is
    // now, or `arrival` (tests drive the receiver with their own clock).
    void Receive(const std::uint8_t* Data, std::uint32_t Size);
    void Receive(const std::uint8_t* Data, std::uint32_t Size,
                 ql::FrameReceiver::Clock::time_point arrival);
    // Quiet time between two chunks after which a partly received frame is
    // given up (ql::FrameReceiver::SetIdleGap); off until set.
    void SetIdleGap(std::chrono::microseconds gap) { FReceiveBuff.SetIdleGap(gap); }
    // Drops a partly received frame; the main window calls it when the bridge
    // disconnects, so a new connection starts clean.
    void ResetReceiveState();

    bool AckTimerActive() const;
    const ql::FrameReceiver& Receiver() const { return FReceiveBuff; }

signals:
    // Count replies (code 114) to Cmd_GetSaveCount and Cmd_GetTrendCount,
    // delivered through the event loop after the current chunk.
    void SaveCountReceived(int count);
    void TrendCountReceived(int count);

private slots:
    void startAckTimer();
    void ackTimerTick();

private:
    bool SendCommand(const ql::MeterCommand& c);
    void DispatchData(const std::uint8_t* Data, std::uint16_t Size);
    void Acknowledge();
    bool SendStoredFrame();
    bool HandOver(const std::vector<std::uint8_t>& frame);
    void Notify(TCommanderNotify n, std::int32_t code);

    bool FReSend = false;
    mutable std::mutex FSendMutex; // guards FSendData
    std::vector<std::uint8_t> FSendData;
    quint8 FReSendNum = 3;
    quint16 FWaiteACKTimeOuts = 200;
    quint8 FReSendCount = 0;
    TSerialDataMethod FOnSend;
    TCommanderNotifyMethod FOnNotify;
    ql::FrameReceiver FReceiveBuff;
    ql::FrameReceiver::BodyHandler FDispatch;
    std::array<TPacketReceiver, dockCount> FReceivers;
    QString FDot;
    QLocale FFs;
    QTimer* FAckTimer = nullptr;
};
