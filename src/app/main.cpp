#include "uMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QL7350S"));
    QApplication::setApplicationDisplayName(QStringLiteral("QL7350S"));
    TMainForm mainForm;
    mainForm.show();
    return QApplication::exec();
}
