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

    // The period the system timer runs at, max(Interval, 10) ms capped to INT_MAX; 0 while not
    // armed.
    int PeriodMs() const;
    // How many times the system timer has been started since construction; a property set to
    // the value it already has leaves it unchanged.
    int ArmCount() const { return armCount_; }

    // Test hook: while set, every arming is refused as if the system had no timer left, so the
    // EOutOfResources path can be exercised. Off unless a test turns it on; it affects every
    // TTimer of the process.
    static void SetRefuseArmingForTesting(bool refuse);

private:
    void Rearm(); // may throw rsn::EOutOfResources
    void OnTimeout();

    QTimer timer_;
    bool enabled_ = false;
    unsigned interval_ = 1000;
    std::function<void(QObject* Sender)> onTimer_;
    int armCount_ = 0;
};
