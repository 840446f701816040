#include "ufrmSave.h"

#include <QToolButton>

TfrmSave::TfrmSave(QWidget* owner) : TfrmRecord(owner) {
    SetCaption(QStringLiteral("View Save"));
    SetIsSave(true);
    btnLoad->hide();
}
