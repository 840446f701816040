/*
 * Loads the chart options once and gives them to every chart, then connects each chart's change
 * signal so that its new options go to all charts and are saved. The connections are made with
 * `context`, so they end when it is destroyed.
 */
#include "ChartViewOptions.h"

#include "uConfig.h"
#include "uWaveform.h"

#include <QObject>

namespace {

void Apply(TWaveform* chart, const TChartConfig& options) {
    chart->SetFitToData(options.FitToData);
    chart->SetTimeAxis(options.TimeAxis);
}

} // namespace

void ShareChartViewOptions(QObject* context, const TConfigFile& config,
                           const QList<TWaveform*>& charts,
                           std::function<void(const QString&)> warn) {
    const TChartConfig loaded = config.LoadChart();
    for (TWaveform* chart : charts)
        Apply(chart, loaded);
    for (TWaveform* chart : charts) {
        // `config` is held by reference, hence the rule that it outlive `context`; the chart list
        // is copied, and the loop below applies the options to the sender too.
        QObject::connect(chart, &TWaveform::ViewOptionsChanged, context,
                         [&config, charts, chart, warn] {
                             const TChartConfig chosen{chart->FitToData(), chart->TimeAxis()};
                             for (TWaveform* other : charts)
                                 Apply(other, chosen);
                             // A failed save only reaches `warn`; the charts keep the new options
                             // either way.
                             if (const auto error = config.SaveChart(chosen))
                                 warn(*error);
                         });
    }
}
