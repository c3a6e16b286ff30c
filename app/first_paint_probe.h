#pragma once
// For benchmarks only: with RSNEURON_BENCH_QUIT_AFTER_FIRST_PAINT=1 a program quits right after
// its main window's first paint, so that the time from start to the first frame can be measured.
// Shared by the program and the bare window it is measured against; no effect otherwise.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

namespace rsn {

class QuitAfterFirstPaint : public QObject {
public:
    using QObject::QObject;

    // Installs the probe on window when the variable asks for it.
    static void InstallIfRequested(QObject* window) {
        if (qEnvironmentVariableIntValue("RSNEURON_BENCH_QUIT_AFTER_FIRST_PAINT") == 1) {
            window->installEventFilter(new QuitAfterFirstPaint(window));
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }
};

} // namespace rsn
