/*
 * Sits between the program and the meter on both paths. On the send path, each Cmd_ method builds
 * a MeterCommand, and Cmd_Send frames it with BuildFrame. Send keeps a copy of the frame under a
 * mutex and calls the send hook, then starts the acknowledgement timer on the commander's own
 * thread. On the receive path, received chunks go to the FrameReceiver, which calls DispatchData
 * for each good packet. DispatchData routes the packet by its code to the registered receiver
 * slots, stops the timer on an acknowledgement, and emits count replies through the event loop.
 * When resending is on, each timer tick re-sends the stored frame until the meter acknowledges or
 * FReSendNum attempts have been made.
 */
#include "uQL200.h"

#include "Commands.h"
#include "Measurement.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

TCommander::TCommander(QObject* parent, const QLocale& locale)
    : QObject(parent), FDot(locale.decimalPoint()), FFs(locale), FAckTimer(new QTimer(this)) {
    // Holds one zero byte until the first Send replaces it.
    FSendData.assign(1, 0);
    // Precise timing keeps the millisecond acknowledgement timeout (200 ms by default) as set.
    FAckTimer->setTimerType(Qt::PreciseTimer);
    connect(FAckTimer, &QTimer::timeout, this, &TCommander::ackTimerTick);
    // Built once and handed to every Feed call, so each good packet body reaches DispatchData
    // synchronously.
    FDispatch = [this](const std::uint8_t* body, std::uint16_t size) { DispatchData(body, size); };
}

TCommander::~TCommander() = default;

void TCommander::SetReceiver(int dockIndex, TPacketReceiver r) {
    if (dockIndex < 0 || dockIndex >= dockCount)
        return;
    FReceivers[static_cast<std::size_t>(dockIndex)] = std::move(r);
}

bool TCommander::AckTimerActive() const {
    return FAckTimer->isActive();
}

// --- send path ---------------------------------------------------------------

bool TCommander::Send(const std::uint8_t* Data, std::uint32_t Size) {
    // The frame is stored even when empty or when the hook then fails, so a later resend repeats
    // exactly the last Send.
    std::vector<std::uint8_t> frame;
    if (Data != nullptr && Size != 0)
        frame.assign(Data, Data + Size);
    {
        std::lock_guard lock(FSendMutex);
        FSendData = frame;
    }
    return HandOver(frame);
}

bool TCommander::HandOver(const std::vector<std::uint8_t>& frame) {
    // On failure the timer is not started, so nothing will be resent for this frame.
    if (!FOnSend || frame.empty())
        return false;
    if (!FOnSend(frame.data(), static_cast<std::uint32_t>(frame.size())))
        return false;
    // A QTimer must be started from its own thread; a call from another thread is queued by slot
    // name, which works because startAckTimer is declared a slot.
    if (QThread::currentThread() == thread())
        startAckTimer();
    else // the timer belongs to the commander's thread
        QMetaObject::invokeMethod(this, "startAckTimer", Qt::QueuedConnection);
    return true;
}

bool TCommander::SendStoredFrame() {
    // The copy is taken under the lock and sent after the lock is released, so the hook never runs
    // while FSendMutex is held.
    std::vector<std::uint8_t> frame;
    {
        std::lock_guard lock(FSendMutex);
        frame = FSendData;
    }
    return HandOver(frame);
}

void TCommander::startAckTimer() {
    // Restarting resets the countdown, so each successful hand-over gives the meter a full timeout
    // to acknowledge.
    FAckTimer->start(FWaiteACKTimeOuts);
}

bool TCommander::Cmd_Send(std::uint8_t ACode, const std::uint8_t* Data, std::uint32_t Size) {
    // A length field holds at most 65535 = payload + 3.
    if (Size > 0xFFFFu - 3u || (Data == nullptr && Size != 0))
        return false;
    const std::vector<std::uint8_t> frame = ql::BuildFrame(ACode, {Data, Size});
    return Send(frame.data(), static_cast<std::uint32_t>(frame.size()));
}

bool TCommander::SendCommand(const ql::MeterCommand& c) {
    return Cmd_Send(c.code, c.payload.data(), static_cast<std::uint32_t>(c.payload.size()));
}

bool TCommander::Cmd_ChangeMode(std::uint16_t AMeasureCode) {
    return SendCommand(ql::ChangeModeCommand(AMeasureCode));
}

bool TCommander::Cmd_ChangeRange(std::uint8_t ARange, bool AAuto) {
    return SendCommand(ql::ChangeRangeCommand(ARange, AAuto));
}

bool TCommander::Cmd_SetRel(bool Enable, float ARelValue) {
    return SendCommand(ql::SetRelCommand(Enable, ARelValue));
}

bool TCommander::Cmd_SetMaxMin(std::uint8_t ACode) {
    return SendCommand(ql::SetMaxMinCommand(ACode));
}

bool TCommander::CMD_GetData(bool Manual) {
    return SendCommand(ql::GetDataCommand(Manual));
}

bool TCommander::Cmd_Save() {
    return SendCommand(ql::SaveCommand());
}

bool TCommander::Cmd_GetSave(std::uint16_t AIndex) {
    return SendCommand(ql::GetSaveCommand(AIndex));
}

bool TCommander::Cmd_GetSaveCount() {
    return SendCommand(ql::GetSaveCountCommand());
}

bool TCommander::Cmd_DeleteSave(std::uint16_t AIndex) {
    return SendCommand(ql::DeleteSaveCommand(AIndex));
}

bool TCommander::Cmd_DeleteAllSave() {
    // Uses kAllIndexes as the index, which the meter treats as all saved readings.
    return Cmd_DeleteSave(ql::kAllIndexes);
}

bool TCommander::Cmd_StartTrend(const QString& AName, std::uint16_t AInterval,
                                std::uint32_t ADuration) {
    const QByteArray name = AName.toLatin1();
    return SendCommand(ql::StartTrendCommand(
        std::string_view(name.constData(), static_cast<std::size_t>(name.size())), AInterval,
        ADuration));
}

bool TCommander::Cmd_StopTrend() {
    return SendCommand(ql::StopTrendCommand());
}

bool TCommander::Cmd_GetTrendDesc(std::uint16_t AIndex) {
    return SendCommand(ql::GetTrendDescCommand(AIndex));
}

bool TCommander::Cmd_GetTrendSample(std::uint16_t ARecordIndex, std::uint32_t ASampleIndex) {
    return SendCommand(ql::GetTrendSampleCommand(ARecordIndex, ASampleIndex));
}

bool TCommander::Cmd_GetTrendCount() {
    return SendCommand(ql::GetTrendCountCommand());
}

bool TCommander::Cmd_DeleteTrend(std::uint16_t AIndex) {
    return SendCommand(ql::DeleteTrendCommand(AIndex));
}

bool TCommander::Cmd_DeleteAllTrend() {
    return Cmd_DeleteTrend(ql::kAllIndexes);
}

bool TCommander::Cmd_Hold() {
    return SendCommand(ql::HoldCommand());
}

// --- receive path ------------------------------------------------------------

void TCommander::Receive(const std::uint8_t* Data, std::uint32_t Size) {
    Receive(Data, Size, ql::FrameReceiver::Clock::now());
}

void TCommander::Receive(const std::uint8_t* Data, std::uint32_t Size,
                         ql::FrameReceiver::Clock::time_point arrival) {
    FReceiveBuff.Feed(Data, Size, arrival, FDispatch);
}

void TCommander::ResetReceiveState() {
    FReceiveBuff.Reset();
}

// Data[0] is the packet code. A measurement goes to the LCD slot first and then the Record slot,
// and empty slots are skipped. Unknown codes are dropped.
void TCommander::DispatchData(const std::uint8_t* Data, std::uint16_t Size) {
    const auto deliver = [&](int index) {
        const TPacketReceiver& r = FReceivers[static_cast<std::size_t>(index)];
        if (r)
            r(Data, Size);
    };
    switch (Data[0]) {
    case ql::kPacketAck:
        Acknowledge();
        break;
    case ql::kPacketMeasurement:
        deliver(dockLCD);
        deliver(dockRecord);
        break;
    case ql::kPacketSavedReading:
        deliver(dockSave);
        break;
    case ql::kPacketTrendDescription:
    case ql::kPacketTrendSamples:
        deliver(dockTrend);
        break;
    case ql::kPacketCountReply: {
        // Command code and a 16-bit count must lie before the checksum.
        if (Size < 4u + 2u)
            break;
        // Little-endian: Data[2] = 0x10 and Data[3] = 0x01 give 272.
        const int count = Data[2] | Data[3] << 8;
        // Queued, so connected slots run after the whole chunk has been fed; count replies to
        // other command codes are ignored.
        if (Data[1] == ql::kCmdGetSaveCount)
            QMetaObject::invokeMethod(
                this, [this, count] { emit SaveCountReceived(count); }, Qt::QueuedConnection);
        else if (Data[1] == ql::kCmdGetTrendCount)
            QMetaObject::invokeMethod(
                this, [this, count] { emit TrendCountReceived(count); }, Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
}

void TCommander::Notify(TCommanderNotify n, std::int32_t code) {
    if (FOnNotify)
        FOnNotify(n, code);
}

// Clears the resend counter before stopping the timer, so the next frame starts a fresh attempt
// count.
void TCommander::Acknowledge() {
    FReSendCount = 0;
    FAckTimer->stop();
    Notify(mnACK, 0);
}

// The timer repeats until stopped, and every tick reports mnTimeouts first. With FReSendNum = 3,
// ticks 1 to 3 resend and report mnResend 1, 2 and 3, and tick 4 stops the timer and resets the
// counter. A successful resend restarts the timer through HandOver, and a failed resend still
// counts as an attempt.
void TCommander::ackTimerTick() {
    Notify(mnTimeouts, 0);
    if (!FReSend) {
        FAckTimer->stop();
        return;
    }
    if (FReSendCount >= FReSendNum) {
        FReSendCount = 0;
        FAckTimer->stop();
        return;
    }
    SendStoredFrame();
    ++FReSendCount;
    Notify(mnResend, FReSendCount);
}
