#pragma once
// Counts the paint events a widget receives while the counter watches it.

#include <QEvent>
#include <QObject>

namespace rsn::test {

class PaintCounter : public QObject {
public:
    PaintCounter() = default;
    // Starts watching `watched` at once; stops when the counter goes.
    explicit PaintCounter(QObject* watched) { watched->installEventFilter(this); }

    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace rsn::test
