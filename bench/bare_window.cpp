// A bare Qt 6 widget window of the main window's client size (772 x 324) that paints one filled
// rectangle and nothing else: the baseline of the program's memory and start-up benchmarks in
// tools/bench.sh.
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

#include <QApplication>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cmath>

namespace {

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
    }
};

// A white area with an 80-point line across it, one point further along at each repaint.
class LineArea : public QWidget {
public:
    using QWidget::QWidget;

    void Advance() {
        ++shift_;
        update();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        std::array<QPointF, 80> line;
        for (size_t i = 0; i < line.size(); ++i) {
            const double t = static_cast<double>(i + shift_);
            line[i] = QPointF(5.0 + 6.0 * static_cast<double>(i),
                              height() / 2.0 - 80.0 * std::sin(t / 7.0));
        }
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(QPen(Qt::blue, 1));
        painter.drawPolyline(line.data(), static_cast<int>(line.size()));
    }

private:
    size_t shift_ = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    BareWindow window;
    window.setWindowTitle(QStringLiteral("Bare Qt Window"));
    window.resize(772, 324);
    QTimer repaintTimer;
    if (application.arguments().contains(QStringLiteral("--repaint-every-10ms"))) {
        auto* area = new LineArea(&window);
        area->setGeometry(-8, 12, 545, 278);
        area->setAttribute(Qt::WA_OpaquePaintEvent);
        repaintTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&repaintTimer, &QTimer::timeout, area, [area] { area->Advance(); });
        repaintTimer.start(10);
    }
    rsn::QuitAfterFirstPaint::InstallIfRequested(&window);
    window.show();
    return QApplication::exec();
}
