// The settings both chart windows (live chart and trend browser) give their
// date-time chart `wfTrend0`.
#pragma once

class TWaveform;

void ApplyChartFormSettings(TWaveform& chart);
