#include "ChartFormSettings.h"

#include "uWaveform.h"

#include <QFont>

void ApplyChartFormSettings(TWaveform& chart) {
    chart.setObjectName(QStringLiteral("wfTrend0"));
    chart.SetMargins(QMargins(70, 25, 30, 40));
    chart.SetColor(Qt::white);
    chart.SetFontColor(Qt::black);
    chart.SetLabelColor(Qt::black);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    chart.setFont(font);
    chart.SetAxisYAuto(true);
    chart.SetAxisYMin(-1.0);
    chart.SetAxisYMax(1.0);
    chart.SetAxisYLabels(true);
    chart.SetAxisYLabelIntervalMin(15);
    chart.SetAxisYFormat(QStringLiteral("%.2f"));
    chart.SetAxisXIsDatetime(true);
    chart.SetAxisXLabels(true);
    chart.SetAxisXLabelIntervalMin(60);
    chart.SetAxisXDateFormat(QStringLiteral("yyyy/mm/dd"));
    chart.SetAxisXTimeFormat(QStringLiteral("hh:mm:ss"));
    chart.SetAxisXFormat(QStringLiteral("%.0f"));
    chart.SetShowZeroLine(false);
    chart.SetIndicatorColor(Qt::red);
    chart.SetIndicatorShow(true);
    chart.SetAllowZoom(true);
    // A reading sits far from 0 and is logged at uneven times (pauses,
    // reconnects, a changed interval): both windows fit and place by time
    // unless the user says otherwise; the plain control keeps neither.
    chart.SetFitToData(true);
    chart.SetTimeAxis(true);
    // The hot-track colour: what the system uses for links.
    chart.MainSeries()->SetColor(chart.palette().color(QPalette::Link));
}
