#pragma once

#include <QCoreApplication>

// A QCoreApplication for the whole test program (queued calls, timers).
inline void EnsureApp() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "bridge-test";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv); // lives until the process ends
    }
}
