#pragma once
// Counts the paint events a widget receives while the counter watches it, and gathers the
// regions they paint.

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>

namespace rsn::test {

class PaintCounter : public QObject {
public:
    PaintCounter() = default;
    // Starts watching `watched` at once; stops when the counter goes.
    explicit PaintCounter(QObject* watched) { watched->installEventFilter(this); }

    int paints = 0;
    QRegion painted; // everything painted while watched

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace rsn::test
