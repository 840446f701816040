/*
 * Loads the bridge interface library at run time and forwards each HidUart call to the matching
 * exported function. Load resolves all entry points up front. Thirteen are required, and if any is
 * missing loading fails with a list of the missing names. GetPinConfig and ReadLatch are optional
 * and answer kHidUartNotSupported when absent. The library stays loaded for the object's lifetime,
 * so the resolved pointers stay valid until the destructor unloads it.
 */
#include "LibraryHidUart.h"

#include <algorithm>
#include <cstring>

namespace ql::bridge {

// Copies at most kHidUartStringSize - 1 bytes and always writes a terminator, so a 300-byte text
// becomes its first 259 bytes. text must not be null, since strlen is applied to it.
void CopyHidUartString(char* deviceString, const char* text) {
    const std::size_t n = std::min<std::size_t>(std::strlen(text), kHidUartStringSize - 1);
    std::memcpy(deviceString, text, n);
    deviceString[n] = '\0';
}

// The file name under which the library is looked for differs between Windows and other platforms.
QString BridgeLibraryFileName() {
#ifdef Q_OS_WIN
    return QStringLiteral("SLABHIDtoUART.dll");
#else
    return QStringLiteral("libslabhidtouart.so");
#endif
}

namespace {

// Casts the resolved symbol to the pointer type of fn, which is the only source of the signature.
// On failure, the name is appended to missing, comma-separated, when a list is given.
template <typename Fn> bool Resolve(QLibrary& library, const char* name, Fn& fn, QString* missing) {
    fn = reinterpret_cast<Fn>(library.resolve(name));
    if (!fn && missing) {
        if (!missing->isEmpty())
            missing->append(QStringLiteral(", "));
        missing->append(QLatin1String(name));
    }
    return fn != nullptr;
}

} // namespace

std::unique_ptr<LibraryHidUart> LibraryHidUart::Load(const QString& filePath, QString* error) {
    std::unique_ptr<LibraryHidUart> lib(new LibraryHidUart);
    lib->library_.setFileName(filePath);
    // On a load failure, QLibrary's own message is passed on.
    if (!lib->library_.load()) {
        if (error)
            *error = lib->library_.errorString();
        return nullptr;
    }
    QString missing;
    QLibrary& l = lib->library_;
    bool ok = true;
    // ok is combined with &= rather than && so that every name is still tried and the error lists
    // every missing name, not just the first.
    ok &= Resolve(l, "HidUart_GetNumDevices", lib->getNumDevices_, &missing);
    ok &= Resolve(l, "HidUart_GetString", lib->getString_, &missing);
    ok &= Resolve(l, "HidUart_GetOpenedString", lib->getOpenedString_, &missing);
    ok &= Resolve(l, "HidUart_GetHidGuid", lib->getHidGuid_, &missing);
    ok &= Resolve(l, "HidUart_Open", lib->open_, &missing);
    ok &= Resolve(l, "HidUart_Close", lib->close_, &missing);
    ok &= Resolve(l, "HidUart_IsOpened", lib->isOpened_, &missing);
    ok &= Resolve(l, "HidUart_GetPartNumber", lib->getPartNumber_, &missing);
    ok &= Resolve(l, "HidUart_SetUartConfig", lib->setUartConfig_, &missing);
    ok &= Resolve(l, "HidUart_GetUartConfig", lib->getUartConfig_, &missing);
    ok &= Resolve(l, "HidUart_SetTimeouts", lib->setTimeouts_, &missing);
    ok &= Resolve(l, "HidUart_Read", lib->read_, &missing);
    ok &= Resolve(l, "HidUart_Write", lib->write_, &missing);
    // These two are optional: the null list means their absence is neither reported nor fatal.
    Resolve(l, "HidUart_GetPinConfig", lib->getPinConfig_, nullptr);
    Resolve(l, "HidUart_ReadLatch", lib->readLatch_, nullptr);
    if (!ok) {
        if (error)
            *error = QStringLiteral("missing entry points: ") + missing;
        // Unloads before returning null so that a partly resolved library is not kept loaded.
        lib->library_.unload();
        return nullptr;
    }
    return lib;
}

LibraryHidUart::~LibraryHidUart() {
    library_.unload();
}

// The forwarding calls pass arguments and status through unchanged, and Load has ensured that
// these pointers are not null.
int32_t LibraryHidUart::GetNumDevices(uint32_t* numDevices, uint16_t vid, uint16_t pid) {
    return getNumDevices_(numDevices, vid, pid);
}
int32_t LibraryHidUart::GetString(uint32_t deviceNum, uint16_t vid, uint16_t pid,
                                  char* deviceString, uint32_t options) {
    return getString_(deviceNum, vid, pid, deviceString, options);
}
int32_t LibraryHidUart::GetOpenedString(void* device, char* deviceString, uint32_t options) {
    return getOpenedString_(device, deviceString, options);
}
int32_t LibraryHidUart::GetHidGuid(void* guid) {
    return getHidGuid_(guid);
}
int32_t LibraryHidUart::Open(void** device, uint32_t deviceNum, uint16_t vid, uint16_t pid) {
    return open_(device, deviceNum, vid, pid);
}
int32_t LibraryHidUart::Close(void* device) {
    return close_(device);
}
int32_t LibraryHidUart::IsOpened(void* device, int32_t* opened) {
    return isOpened_(device, opened);
}
int32_t LibraryHidUart::GetPartNumber(void* device, uint8_t* partNumber, uint8_t* version) {
    return getPartNumber_(device, partNumber, version);
}
int32_t LibraryHidUart::SetUartConfig(void* device, uint32_t baudRate, uint8_t dataBits,
                                      uint8_t parity, uint8_t stopBits, uint8_t flowControl) {
    return setUartConfig_(device, baudRate, dataBits, parity, stopBits, flowControl);
}
int32_t LibraryHidUart::GetUartConfig(void* device, uint32_t* baudRate, uint8_t* dataBits,
                                      uint8_t* parity, uint8_t* stopBits, uint8_t* flowControl) {
    return getUartConfig_(device, baudRate, dataBits, parity, stopBits, flowControl);
}
int32_t LibraryHidUart::SetTimeouts(void* device, uint32_t readTimeout, uint32_t writeTimeout) {
    return setTimeouts_(device, readTimeout, writeTimeout);
}
int32_t LibraryHidUart::Read(void* device, uint8_t* buffer, uint32_t numBytesToRead,
                             uint32_t* numBytesRead) {
    return read_(device, buffer, numBytesToRead, numBytesRead);
}
int32_t LibraryHidUart::Write(void* device, uint8_t* buffer, uint32_t numBytesToWrite,
                              uint32_t* numBytesWritten) {
    return write_(device, buffer, numBytesToWrite, numBytesWritten);
}
int32_t LibraryHidUart::GetPinConfig(void* device, uint8_t* pinConfig, int32_t* useSuspendValues,
                                     uint16_t* suspendValue, uint16_t* suspendMode,
                                     uint8_t* rs485Level, uint8_t* clkDiv) {
    // An absent optional entry point answers kHidUartNotSupported without calling into the
    // library.
    if (!getPinConfig_)
        return kHidUartNotSupported;
    return getPinConfig_(device, pinConfig, useSuspendValues, suspendValue, suspendMode, rs485Level,
                         clkDiv);
}
int32_t LibraryHidUart::ReadLatch(void* device, uint16_t* latchValue) {
    if (!readLatch_)
        return kHidUartNotSupported;
    return readLatch_(device, latchValue);
}

} // namespace ql::bridge
