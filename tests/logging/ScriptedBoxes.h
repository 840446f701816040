// Message boxes whose answers a test scripts: every text asked or told is
// kept, and questions take their answers in order (No when none is left).
#pragma once

#include "RecordSeams.h"

#include <QList>
#include <QStringList>

class ScriptedBoxes : public MessageBoxes {
public:
    bool Question(QWidget*, const QString& text) override {
        Asked << text;
        return Answers.isEmpty() ? false : Answers.takeFirst();
    }
    void Information(QWidget*, const QString& text) override { Asked << text; }
    QList<bool> Answers;
    QStringList Asked;
};
