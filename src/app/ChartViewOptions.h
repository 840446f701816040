// The view options of the chart's context menu ("Fit to data", "Time axis"),
// shared by the live chart and the trend browser's chart through the
// [Chart] section of Config.ini.
#pragma once

#include <QList>
#include <QString>
#include <functional>

class QObject;
class TConfigFile;
class TWaveform;

// Gives every chart the options the file holds, then keeps them alike: a
// change in one chart's menu shows in the others and is written at once.
// `warn` gets the sentence of a failed save. `config` must outlive `context`,
// which owns the connections.
void ShareChartViewOptions(QObject* context, const TConfigFile& config,
                           const QList<TWaveform*>& charts,
                           std::function<void(const QString&)> warn);
