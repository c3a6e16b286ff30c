#pragma once
// The simulation timer: Enabled, Interval and OnTimer over a QTimer, with arming rules of its
// own. Setting a property to the value it has does nothing (the period is not restarted). An
// interval below 10 ms runs at 10 ms. The first tick comes one period after arming.

#include <QObject>
#include <QTimer>
#include <functional>

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr);

    bool Enabled() const;
    void SetEnabled(bool enabled); // may throw rsn::EOutOfResources("Not enough timers available")
    unsigned Interval() const;
    void SetInterval(unsigned milliseconds);
    void SetOnTimer(std::function<void(QObject* Sender)> handler);

    static constexpr unsigned kMinimumPeriodMs = 10;
    bool Armed() const; // a system timer exists
    // ...
};
