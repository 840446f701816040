#include "ufrmSave.h"

#include <QToolButton>

TfrmSave::TfrmSave(QWidget* owner) : TfrmRecord(owner) {
    SetCaption(QStringLiteral("View Save"));
    SetTag(4); // entry of the tool-window table
    SetIsSave(true);
    btnLoad->hide();
}
