#include "uQL200.h"

#include "Measurement.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <bit>
#include <cstring>

namespace {

constexpr std::uint8_t kCmdChangeMode = 1;
constexpr std::uint8_t kCmdChangeRange = 2;
constexpr std::uint8_t kCmdSetRel = 3;
constexpr std::uint8_t kCmdSetMaxMin = 4;
constexpr std::uint8_t kCmdGetData = 5;
constexpr std::uint8_t kCmdSave = 6;
constexpr std::uint8_t kCmdGetSave = 7;
constexpr std::uint8_t kCmdGetSaveCount = 8;
constexpr std::uint8_t kCmdDeleteSave = 9;
constexpr std::uint8_t kCmdStartTrend = 10;
constexpr std::uint8_t kCmdStopTrend = 11;
constexpr std::uint8_t kCmdGetTrendDesc = 12;
constexpr std::uint8_t kCmdGetTrendSample = 13;
constexpr std::uint8_t kCmdGetTrendCount = 14;
constexpr std::uint8_t kCmdDeleteTrend = 15;
constexpr std::uint8_t kCmdHold = 18;

constexpr std::uint16_t kAllIndexes = 0xFFFF;
constexpr std::size_t kTrendNameField = 10; // the last byte always stays 0

void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
    PutU16(p, static_cast<std::uint16_t>(v & 0xFFFF));
    PutU16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

} // namespace

TCommander::TCommander(QObject* parent, const QLocale& locale)
    : QObject(parent), FDot(locale.decimalPoint()), FFs(locale), FAckTimer(new QTimer(this)) {
    FSendData.assign(1, 0);
    FAckTimer->setTimerType(Qt::PreciseTimer);
    connect(FAckTimer, &QTimer::timeout, this, &TCommander::ackTimerTick);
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
    if (!FOnSend || frame.empty())
        return false;
    if (!FOnSend(frame.data(), static_cast<std::uint32_t>(frame.size())))
        return false;
    if (QThread::currentThread() == thread())
        startAckTimer();
    else // the timer belongs to the commander's thread
        QMetaObject::invokeMethod(this, "startAckTimer", Qt::QueuedConnection);
    return true;
}

bool TCommander::SendStoredFrame() {
    std::vector<std::uint8_t> frame;
    {
        std::lock_guard lock(FSendMutex);
        frame = FSendData;
    }
    return HandOver(frame);
}

void TCommander::startAckTimer() {
    FAckTimer->start(FWaiteACKTimeOuts);
}

bool TCommander::Cmd_Send(std::uint8_t ACode, const std::uint8_t* Data, std::uint32_t Size) {
    // A length field holds at most 65535 = payload + 3.
    if (Size > 0xFFFFu - 3u || (Data == nullptr && Size != 0))
        return false;
    const std::vector<std::uint8_t> frame = ql::BuildFrame(ACode, {Data, Size});
    return Send(frame.data(), static_cast<std::uint32_t>(frame.size()));
}

bool TCommander::Cmd_ChangeMode(std::uint16_t AMeasureCode) {
    std::uint8_t p[2];
    PutU16(p, AMeasureCode);
    return Cmd_Send(kCmdChangeMode, p, sizeof p);
}

bool TCommander::Cmd_ChangeRange(std::uint8_t ARange, bool AAuto) {
    const std::uint8_t p[1] = {AAuto ? std::uint8_t{0} : ARange};
    return Cmd_Send(kCmdChangeRange, p, sizeof p);
}

bool TCommander::Cmd_SetRel(bool Enable, float ARelValue) {
    std::uint8_t p[5];
    p[0] = Enable ? 1 : 0;
    PutU32(p + 1, std::bit_cast<std::uint32_t>(ARelValue));
    return Cmd_Send(kCmdSetRel, p, sizeof p);
}

bool TCommander::Cmd_SetMaxMin(std::uint8_t ACode) {
    const std::uint8_t p[1] = {ACode};
    return Cmd_Send(kCmdSetMaxMin, p, sizeof p);
}

bool TCommander::CMD_GetData(bool Manual) {
    const std::uint8_t p[1] = {Manual ? std::uint8_t{0} : std::uint8_t{1}};
    return Cmd_Send(kCmdGetData, p, sizeof p);
}

bool TCommander::Cmd_Save() {
    return Cmd_Send(kCmdSave, nullptr, 0);
}

bool TCommander::Cmd_GetSave(std::uint16_t AIndex) {
    std::uint8_t p[2];
    PutU16(p, AIndex);
    return Cmd_Send(kCmdGetSave, p, sizeof p);
}

bool TCommander::Cmd_GetSaveCount() {
    return Cmd_Send(kCmdGetSaveCount, nullptr, 0);
}

bool TCommander::Cmd_DeleteSave(std::uint16_t AIndex) {
    std::uint8_t p[2];
    PutU16(p, AIndex);
    return Cmd_Send(kCmdDeleteSave, p, sizeof p);
}

bool TCommander::Cmd_DeleteAllSave() {
    return Cmd_DeleteSave(kAllIndexes);
}

bool TCommander::Cmd_StartTrend(const QString& AName, std::uint16_t AInterval,
                                std::uint32_t ADuration) {
    std::uint8_t p[17] = {};
    const QByteArray name = AName.toLatin1();
    const auto n =
        std::min<std::size_t>(static_cast<std::size_t>(name.size()), kTrendNameField - 1);
    std::memcpy(p, name.constData(), n);
    PutU16(p + 11, AInterval);
    PutU32(p + 13, ADuration);
    return Cmd_Send(kCmdStartTrend, p, sizeof p);
}

bool TCommander::Cmd_StopTrend() {
    return Cmd_Send(kCmdStopTrend, nullptr, 0);
}

bool TCommander::Cmd_GetTrendDesc(std::uint16_t AIndex) {
    std::uint8_t p[2];
    PutU16(p, AIndex);
    return Cmd_Send(kCmdGetTrendDesc, p, sizeof p);
}

bool TCommander::Cmd_GetTrendSample(std::uint16_t ARecordIndex, std::uint32_t ASampleIndex) {
    std::uint8_t p[6];
    PutU16(p, ARecordIndex);
    PutU32(p + 2, ASampleIndex);
    return Cmd_Send(kCmdGetTrendSample, p, sizeof p);
}

bool TCommander::Cmd_GetTrendCount() {
    return Cmd_Send(kCmdGetTrendCount, nullptr, 0);
}

bool TCommander::Cmd_DeleteTrend(std::uint16_t AIndex) {
    std::uint8_t p[2];
    PutU16(p, AIndex);
    return Cmd_Send(kCmdDeleteTrend, p, sizeof p);
}

bool TCommander::Cmd_DeleteAllTrend() {
    return Cmd_DeleteTrend(kAllIndexes);
}

bool TCommander::Cmd_Hold() {
    const std::uint8_t p[1] = {0x5A};
    return Cmd_Send(kCmdHold, p, sizeof p);
}

// --- receive path ------------------------------------------------------------

void TCommander::Receive(const std::uint8_t* Data, std::uint32_t Size) {
    FReceiveBuff.Feed(Data, Size, FDispatch);
}

void TCommander::ResetReceiveState() {
    FReceiveBuff.Reset();
}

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
        const int count = Data[2] | Data[3] << 8;
        if (Data[1] == kCmdGetSaveCount)
            QMetaObject::invokeMethod(
                this, [this, count] { emit SaveCountReceived(count); }, Qt::QueuedConnection);
        else if (Data[1] == kCmdGetTrendCount)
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

void TCommander::Acknowledge() {
    FReSendCount = 0;
    FAckTimer->stop();
    Notify(mnACK, 0);
}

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
