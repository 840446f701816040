#include "ufrmTrend.h"

TfrmTrend::TfrmTrend(QWidget* owner) : TDockableForm(owner) {
    SetCaption(QStringLiteral("View Record"));
    SetTag(5); // entry of the tool-window table
    resize(697, 484);
}
