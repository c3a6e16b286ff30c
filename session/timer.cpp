#include "timer.h"

#include "model/errors.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace {

std::atomic<bool> refuseArming{false};

} // namespace

TTimer::TTimer(QObject* parent) : QObject(parent), timer_(this) {
    // A precise timer never fires before its period is up; a coarse one may fire up to 5 %
    // early, which would let the simulation run faster than one step per 10 ms.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TTimer::OnTimeout);
}

bool TTimer::Enabled() const {
    return enabled_;
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    Rearm();
}

unsigned TTimer::Interval() const {
    return interval_;
}

void TTimer::SetInterval(unsigned milliseconds) {
    if (milliseconds == interval_) {
        return;
    }
    interval_ = milliseconds;
    Rearm();
}

void TTimer::SetOnTimer(std::function<void(QObject* Sender)> handler) {
    onTimer_ = std::move(handler);
    Rearm();
}

bool TTimer::Armed() const {
    // A QTimer that could not get a system timer (no event dispatcher in its thread) still
    // reports itself active, with the timer id 0; real ids are positive.
    return timer_.isActive() && timer_.timerId() > 0;
}

int TTimer::PeriodMs() const {
    return Armed() ? timer_.interval() : 0;
}

void TTimer::SetRefuseArmingForTesting(bool refuse) {
    refuseArming = refuse;
}

void TTimer::Rearm() {
    timer_.stop();
    if (interval_ == 0 || !enabled_ || !onTimer_) {
        return;
    }
    const unsigned period = std::min<unsigned>(std::max(interval_, kMinimumPeriodMs), INT_MAX);
    if (!refuseArming) {
        timer_.start(static_cast<int>(period));
    }
    if (!Armed()) {
        timer_.stop(); // forgets a failed start, so Armed() stays false
        throw rsn::EOutOfResources();
    }
    ++armCount_;
}

void TTimer::OnTimeout() {
    if (!onTimer_) {
        return;
    }
    // A copy, so that the handler may assign another handler (or none) while it runs.
    const auto handler = onTimer_;
    handler(this);
}
