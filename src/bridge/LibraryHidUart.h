#pragma once

// Backend 1: the bridge library file next to the program, loaded at run time.

#include "HidUartApi.h"

#include <QLibrary>
#include <QString>
#include <memory>

namespace ql::bridge {

// File name of the bridge library on this platform.
QString BridgeLibraryFileName();

class LibraryHidUart final : public HidUart {
public:
    // Loads `filePath` and looks every entry point up by name. Null when the
    // file cannot be loaded or lacks an entry point that the component calls;
    // `error` then says why.
    static std::unique_ptr<LibraryHidUart> Load(const QString& filePath, QString* error = nullptr);
    ~LibraryHidUart() override;

    int32_t GetNumDevices(uint32_t* numDevices, uint16_t vid, uint16_t pid) override;
    int32_t GetString(uint32_t deviceNum, uint16_t vid, uint16_t pid, char* deviceString,
                      uint32_t options) override;
    int32_t GetOpenedString(void* device, char* deviceString, uint32_t options) override;
    int32_t GetHidGuid(void* guid) override;
    int32_t Open(void** device, uint32_t deviceNum, uint16_t vid, uint16_t pid) override;
    int32_t Close(void* device) override;
    int32_t IsOpened(void* device, int32_t* opened) override;
    int32_t GetPartNumber(void* device, uint8_t* partNumber, uint8_t* version) override;
    int32_t SetUartConfig(void* device, uint32_t baudRate, uint8_t dataBits, uint8_t parity,
                          uint8_t stopBits, uint8_t flowControl) override;
    int32_t GetUartConfig(void* device, uint32_t* baudRate, uint8_t* dataBits, uint8_t* parity,
                          uint8_t* stopBits, uint8_t* flowControl) override;
    int32_t SetTimeouts(void* device, uint32_t readTimeout, uint32_t writeTimeout) override;
    int32_t Read(void* device, uint8_t* buffer, uint32_t numBytesToRead,
                 uint32_t* numBytesRead) override;
    int32_t Write(void* device, uint8_t* buffer, uint32_t numBytesToWrite,
                  uint32_t* numBytesWritten) override;
    int32_t GetPinConfig(void* device, uint8_t* pinConfig, int32_t* useSuspendValues,
                         uint16_t* suspendValue, uint16_t* suspendMode, uint8_t* rs485Level,
                         uint8_t* clkDiv) override;
    int32_t ReadLatch(void* device, uint16_t* latchValue) override;

private:
    LibraryHidUart() = default;

    QLibrary library_;
    decltype(&::HidUart_GetNumDevices) getNumDevices_ = nullptr;
    decltype(&::HidUart_GetString) getString_ = nullptr;
    decltype(&::HidUart_GetOpenedString) getOpenedString_ = nullptr;
    decltype(&::HidUart_GetHidGuid) getHidGuid_ = nullptr;
    decltype(&::HidUart_Open) open_ = nullptr;
    decltype(&::HidUart_Close) close_ = nullptr;
    decltype(&::HidUart_IsOpened) isOpened_ = nullptr;
    decltype(&::HidUart_GetPartNumber) getPartNumber_ = nullptr;
    decltype(&::HidUart_SetUartConfig) setUartConfig_ = nullptr;
    decltype(&::HidUart_GetUartConfig) getUartConfig_ = nullptr;
    decltype(&::HidUart_SetTimeouts) setTimeouts_ = nullptr;
    decltype(&::HidUart_Read) read_ = nullptr;
    decltype(&::HidUart_Write) write_ = nullptr;
    // Looked up but never called: a library without them is still usable.
    decltype(&::HidUart_GetPinConfig) getPinConfig_ = nullptr;
    decltype(&::HidUart_ReadLatch) readLatch_ = nullptr;
};

} // namespace ql::bridge
