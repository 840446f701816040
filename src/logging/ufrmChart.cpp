#include "ufrmChart.h"

#include "ChartFormSettings.h"
#include "uWaveform.h"
#include "ufrmRecord.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cstring>

namespace {

QLineEdit* makeReadOut(QWidget* parent, int width, const QString& hint) {
    auto* edit = new QLineEdit(QStringLiteral("0"), parent);
    edit->setReadOnly(true);
    edit->setFixedWidth(width);
    edit->setToolTip(hint);
    return edit;
}

} // namespace

TfrmChart::TfrmChart(QWidget* owner) : TDockableForm(owner) {
    SetCaption(QStringLiteral("Chart"));
    SetTag(3); // entry of the tool-window table
    resize(697, 484);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(36);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 8, 4);
    row->setSpacing(4);
    row->addStretch(1);
    edtSamplesIndex = makeReadOut(bar, 78, QStringLiteral("Value"));
    edtSamplesIndex->setObjectName(QStringLiteral("edtSamplesIndex"));
    edtXVal = makeReadOut(bar, 162, QStringLiteral("Time"));
    edtXVal->setObjectName(QStringLiteral("edtXVal"));
    edtYVal2 = makeReadOut(bar, 78, QStringLiteral("Value"));
    edtYVal2->setObjectName(QStringLiteral("edtYVal2"));
    lblUnit = new QLabel(bar);
    lblUnit->setObjectName(QStringLiteral("lblUnit"));
    lblUnit->setMinimumWidth(36);
    row->addWidget(new QLabel(QStringLiteral("Index:"), bar));
    row->addWidget(edtSamplesIndex);
    row->addSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("Time:"), bar));
    row->addWidget(edtXVal);
    row->addSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("Value:"), bar));
    row->addWidget(edtYVal2);
    row->addWidget(lblUnit);

    wfTrend0 = new TWaveform(this);
    ApplyChartFormSettings(*wfTrend0);
    connect(wfTrend0, &TWaveform::OnIndicatorValue, this, &TfrmChart::wfTrend0IndicatorValue);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(wfTrend0, 1);
}

void TfrmChart::Receive(const uint8_t* Data, uint32_t Size) {
    if (!Data || Size < 12)
        return;
    double x;
    float y;
    std::memcpy(&x, Data, 8);
    std::memcpy(&y, Data + 8, 4);
    // A point added while zoomed in ends the zoom, so it is seen at once.
    if (wfTrend0->Zoomed())
        wfTrend0->ExitZoom();
    wfTrend0->MainSeries()->AddXYValue(x, double(y));
}

void TfrmChart::SetYLableFormat(const QString& value) {
    if (value == FXLableFormat)
        return;
    FXLableFormat = value;
    wfTrend0->SetAxisYFormat(value);
    wfTrend0->MainSeries()->SetAxisYFormat(value);
}

void TfrmChart::SetAUnit(const QString& value) {
    FAUnit = value;
    lblUnit->setText(value);
}

void TfrmChart::ClearCurve() {
    wfTrend0->Clear();
}

void TfrmChart::ClearReadOut() {
    edtSamplesIndex->clear();
    edtXVal->clear();
    edtYVal2->clear();
}

void TfrmChart::SetConnected(bool connected) {
    wfTrend0->SetIndicatorShow(!connected);
    wfTrend0->SetAllowZoom(!connected);
    if (connected) {
        SetAUnit(QString());
        ClearReadOut();
    }
}

void TfrmChart::wfTrend0IndicatorValue(quint32 Index, bool& Handled) {
    Handled = true;
    if (!FRecord || FRecord->RecordCount() == 0)
        return;
    const TIndexView indexes = wfTrend0->MainSeries()->YValueIndexs();
    if (qsizetype(Index) >= indexes.size())
        return;
    const qint32 k = indexes[Index];
    const auto& xs = wfTrend0->MainSeries()->BackXValues();
    if (k < 0 || size_t(k) >= xs.size())
        return;
    const double t = xs[size_t(k)];
    edtXVal->setText(TWaveform::FormatDateTime(wfTrend0->AxisXDateFormat(), t) + u' ' +
                     TWaveform::FormatDateTime(wfTrend0->AxisXTimeFormat(), t));
    // Chart point k shows table row ChartRowOffset() + k; the grid is not moved.
    const int row = FRecord->ChartRowOffset() + k;
    if (row < 0 || row >= FRecord->RecordCount())
        return;
    edtYVal2->setText(FRecord->Store().mainValue(row));
    lblUnit->setText(FRecord->Store().mainUnit(row));
    edtSamplesIndex->setText(QString::number(row + 1));
}
