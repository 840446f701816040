#pragma once

// Small helpers of the LCD panel tests: feeding packets and reading controls.

#include "LcdWidgets.h"
#include "MeasurementPacket.h"
#include "ufrmLCD.h"

#include <QLabel>
#include <QTest>
#include <cstdint>
#include <vector>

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
