#include "uMain.h"

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("QL7350S V1.00"));
    setMinimumSize(1000, 730);
}
