#include "ufrmTrend.h"

TfrmTrend::TfrmTrend(QWidget* owner) : TDockableForm(owner) {
    SetCaption(QStringLiteral("View Record"));
    resize(697, 484);
}
