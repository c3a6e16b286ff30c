#pragma once
// Holds back the timer events of the objects it filters, so that only the test delivers the
// window's ticks.

#include <QEvent>
#include <QObject>

namespace rsn::test {

class HoldTimerEvents : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::Timer || QObject::eventFilter(watched, event);
    }
};

} // namespace rsn::test
