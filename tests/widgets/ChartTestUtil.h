#pragma once

// Small helpers shared by the chart's test programs.

#include "uWaveform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

// The host windows' layout: margins 70/25/30/40, so a 700 x 300 chart has a
// plot 600 pixels wide and 235 high starting at x 70.
inline void SetUpChart(TWaveform& chart, int width, int height) {
    chart.SetMargins(QMargins(70, 25, 30, 40));
    chart.resize(width, height);
}

// Values 0, 1, 2 ... with their sample number as X.
inline void AddRamp(TWaveform& chart, int count) {
    TArrOfDouble values(count);
    for (int i = 0; i < count; ++i)
        values[i] = i;
    chart.MainSeries()->AddYValues(values);
}

// A paint, as the screen would get it, so the points exist.
inline QImage PaintNow(TWaveform& chart) {
    return chart.Picture();
}

inline void SendMouse(QWidget& w, QEvent::Type type, QPoint pos,
                      Qt::MouseButton button = Qt::LeftButton) {
    Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    if (type == QEvent::MouseMove)
        button = Qt::NoButton;
    QMouseEvent e(type, QPointF(pos), w.mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

inline void Drag(TWaveform& chart, QPoint from, QPoint to) {
    SendMouse(chart, QEvent::MouseButtonPress, from);
    SendMouse(chart, QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(chart, QEvent::MouseButtonRelease, to);
    PaintNow(chart);
}

inline void SendKey(QWidget& w, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}
