// A bare Qt 6 widget window of the main window's client size (772 x 324) that paints one filled
// rectangle and nothing else: the baseline of the program's memory and start-up benchmarks in
// tools/bench.sh.
//
// RSNEURON_BENCH_QUIT_AFTER_FIRST_PAINT=1 makes it quit right after the window's first paint,
// exactly as the program does with the same variable.
#include <QApplication>
#include <QEvent>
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

class QuitAfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    BareWindow window;
    window.setWindowTitle(QStringLiteral("Bare Qt Window"));
    window.resize(772, 324);
    if (qEnvironmentVariableIntValue("RSNEURON_BENCH_QUIT_AFTER_FIRST_PAINT") == 1) {
        window.installEventFilter(new QuitAfterFirstPaint(&window));
    }
    window.show();
    return QApplication::exec();
}
