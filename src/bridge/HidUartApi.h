#pragma once

// The entry points through which TCP2110 drives a USB-HID-to-UART bridge.
// They have the shape of the bridge maker's interface library, so a library
// file next to the program can be used as it is; the built-in driver and the
// simulated bridge implement the very same calls in-process.
//
// Every call returns a 32-bit status, 0 for success. HidUart_Read returns
// kHidUartReadTimedOut when it ended by its time-out, with the bytes that came.

#include <cstdint>

extern "C" {
int32_t HidUart_GetNumDevices(uint32_t* numDevices, uint16_t vid, uint16_t pid);
int32_t HidUart_GetString(uint32_t deviceNum, uint16_t vid, uint16_t pid, char* deviceString,
                          uint32_t options);
int32_t HidUart_GetOpenedString(void* device, char* deviceString, uint32_t options);
int32_t HidUart_GetHidGuid(void* guid); /* 16 bytes */
int32_t HidUart_Open(void** device, uint32_t deviceNum, uint16_t vid, uint16_t pid);
int32_t HidUart_Close(void* device);
int32_t HidUart_IsOpened(void* device, int32_t* opened);
int32_t HidUart_GetPartNumber(void* device, uint8_t* partNumber, uint8_t* version);
int32_t HidUart_SetUartConfig(void* device, uint32_t baudRate, uint8_t dataBits, uint8_t parity,
                              uint8_t stopBits, uint8_t flowControl);
int32_t HidUart_GetUartConfig(void* device, uint32_t* baudRate, uint8_t* dataBits, uint8_t* parity,
                              uint8_t* stopBits, uint8_t* flowControl);
int32_t HidUart_SetTimeouts(void* device, uint32_t readTimeout, uint32_t writeTimeout);
int32_t HidUart_Read(void* device, uint8_t* buffer, uint32_t numBytesToRead,
                     uint32_t* numBytesRead);
int32_t HidUart_Write(void* device, uint8_t* buffer, uint32_t numBytesToWrite,
                      uint32_t* numBytesWritten);
int32_t HidUart_GetPinConfig(void* device, uint8_t* pinConfig, int32_t* useSuspendValues,
                             uint16_t* suspendValue, uint16_t* suspendMode, uint8_t* rs485Level,
                             uint8_t* clkDiv);
int32_t HidUart_ReadLatch(void* device, uint16_t* latchValue);
}

namespace ql::bridge {

// Status values. The library file may return others; only 0 and the read
// time-out carry a meaning the component relies on.
inline constexpr int32_t kHidUartSuccess = 0x00;
inline constexpr int32_t kHidUartDeviceNotFound = 0x01;
inline constexpr int32_t kHidUartInvalidHandle = 0x02;
inline constexpr int32_t kHidUartInvalidParameter = 0x03;
inline constexpr int32_t kHidUartConfigMismatch = 0x04; // read back differently (component)
inline constexpr int32_t kHidUartReadError = 0x10;
inline constexpr int32_t kHidUartWriteError = 0x11;
inline constexpr int32_t kHidUartReadTimedOut = 0x12;
inline constexpr int32_t kHidUartWriteTimedOut = 0x13;
inline constexpr int32_t kHidUartDeviceIoFailed = 0x14;
inline constexpr int32_t kHidUartAccessDenied = 0x15; // the user may not open the device
inline constexpr int32_t kHidUartNotSupported = 0x16;
inline constexpr int32_t kHidUartUnknownError = 0xFF;

// Selectors of HidUart_GetString / HidUart_GetOpenedString.
inline constexpr uint32_t kHidUartVid = 1; // hexadecimal text
inline constexpr uint32_t kHidUartPid = 2; // hexadecimal text
inline constexpr uint32_t kHidUartPath = 3;
inline constexpr uint32_t kHidUartSerial = 4;
inline constexpr uint32_t kHidUartManufacturer = 5;
inline constexpr uint32_t kHidUartProduct = 6;

// Size of every text buffer handed to the string calls, terminator included.
inline constexpr uint32_t kHidUartStringSize = 260;

// The entry points as one table. Each backend is one implementation; the
// runtime-loaded library fills it from the symbols declared above.
class HidUart {
public:
    virtual ~HidUart() = default;

    virtual int32_t GetNumDevices(uint32_t* numDevices, uint16_t vid, uint16_t pid) = 0;
    virtual int32_t GetString(uint32_t deviceNum, uint16_t vid, uint16_t pid, char* deviceString,
                              uint32_t options) = 0;
    virtual int32_t GetOpenedString(void* device, char* deviceString, uint32_t options) = 0;
    virtual int32_t GetHidGuid(void* guid) = 0;
    virtual int32_t Open(void** device, uint32_t deviceNum, uint16_t vid, uint16_t pid) = 0;
    virtual int32_t Close(void* device) = 0;
    virtual int32_t IsOpened(void* device, int32_t* opened) = 0;
    virtual int32_t GetPartNumber(void* device, uint8_t* partNumber, uint8_t* version) = 0;
    virtual int32_t SetUartConfig(void* device, uint32_t baudRate, uint8_t dataBits, uint8_t parity,
                                  uint8_t stopBits, uint8_t flowControl) = 0;
    virtual int32_t GetUartConfig(void* device, uint32_t* baudRate, uint8_t* dataBits,
                                  uint8_t* parity, uint8_t* stopBits, uint8_t* flowControl) = 0;
    virtual int32_t SetTimeouts(void* device, uint32_t readTimeout, uint32_t writeTimeout) = 0;
    virtual int32_t Read(void* device, uint8_t* buffer, uint32_t numBytesToRead,
                         uint32_t* numBytesRead) = 0;
    virtual int32_t Write(void* device, uint8_t* buffer, uint32_t numBytesToWrite,
                          uint32_t* numBytesWritten) = 0;
    virtual int32_t GetPinConfig(void* device, uint8_t* pinConfig, int32_t* useSuspendValues,
                                 uint16_t* suspendValue, uint16_t* suspendMode, uint8_t* rs485Level,
                                 uint8_t* clkDiv) = 0;
    virtual int32_t ReadLatch(void* device, uint16_t* latchValue) = 0;
};

// Copies `text` into a string buffer of kHidUartStringSize bytes, cut short
// if need be, always terminated.
void CopyHidUartString(char* deviceString, const char* text);

} // namespace ql::bridge
