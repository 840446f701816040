#pragma once

// Small helpers of the LCD panel tests: feeding packets and reading controls.

#include "LcdWidgets.h"
#include "MeasurementPacket.h"
#include "ufrmLCD.h"

#include <QLabel>
#include <QTest>
#include <cstdint>
#include <vector>

// Flag bits as the packet header lays them out.
inline constexpr std::uint16_t Aux1 = 1u << 0;
inline constexpr std::uint16_t Aux2 = 1u << 1;
inline constexpr std::uint16_t Aux3 = 1u << 2;
inline constexpr std::uint16_t Bar = 1u << 3;
inline constexpr std::uint16_t Rel = 1u << 4;
inline constexpr std::uint16_t MaxMin = 1u << 5;
inline constexpr std::uint16_t Peak = 1u << 6;
inline constexpr std::uint16_t Hold = 1u << 7;
inline constexpr std::uint16_t Auto = 1u << 8;
inline constexpr std::uint16_t Hv = 1u << 9;
inline constexpr std::uint16_t CapDc = 1u << 10;
inline constexpr std::uint16_t LeadX = 1u << 11;
inline constexpr std::uint16_t Comp = 1u << 12;
inline constexpr std::uint16_t Record = 1u << 13;

inline void Feed(TfrmLCD& lcd, const MeasurementPacket& packet) {
    const std::vector<std::uint8_t> bytes = packet.bytes();
    lcd.Receive(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

inline QWidget* Control(const TfrmLCD& lcd, const char* name) {
    auto* widget = lcd.findChild<QWidget*>(QLatin1String(name));
    if (widget == nullptr)
        qFatal("no control named %s", name);
    return widget;
}

// Text of a display or a label.
inline QString Text(const TfrmLCD& lcd, const char* name) {
    QWidget* widget = Control(lcd, name);
    if (auto* display = qobject_cast<TLcdDisplay*>(widget))
        return display->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    qFatal("control %s has no text", name);
}

// Whether the control itself is shown (its panel may still be hidden).
inline bool Shown(const TfrmLCD& lcd, const char* name) {
    return !Control(lcd, name)->isHidden();
}

// Packed timestamp of 5 March 2019, 14:07:09: year-2000 in bits 0-5, month in
// 6-9, day in 10-14, hour in 15-19, minute in 20-25, second in 26-31.
constexpr std::uint32_t kMarch5th2019At140709 =
    19u | (3u << 6) | (5u << 10) | (14u << 15) | (7u << 20) | (9u << 26);
