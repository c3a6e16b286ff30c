// A bare Qt 6 widget window of the main window's client size (772 x 324) that paints one filled
// rectangle and nothing else: the baseline of the program's memory and start-up benchmarks in
// tools/bench.py.
//
// RSNEURON_BENCH_QUIT_AFTER_FIRST_PAINT=1 makes it quit right after the window's first paint,
// exactly as the program does with the same variable.
//
//   bare_window [--repaint-every-10ms]
//
// --repaint-every-10ms adds a child of the chart's size and place (545 x 278 at (-8, 12)) that a
// precise 10 ms timer repaints, as the running program repaints its chart, but painting only a
// white fill and one 80-point line that moves on by a point each time: what Qt and the X server
// cost for a plain chart's repaint.
#include "app/first_paint_probe.h"

#include "line_area.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    BareWindow window;
    window.setWindowTitle(QStringLiteral("Bare Qt Window"));
    window.resize(772, 324);
    QTimer repaintTimer;
    if (application.arguments().contains(QStringLiteral("--repaint-every-10ms"))) {
        auto* area = new rsn::bench::LineArea(&window);
        area->setGeometry(-8, 12, 545, 278);
        repaintTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&repaintTimer, &QTimer::timeout, area, [area] { area->Advance(); });
        repaintTimer.start(10);
    }
    rsn::QuitAfterFirstPaint::InstallIfRequested(&window);
    window.show();
    return QApplication::exec();
}
