#include "chart_narration.h"

#include "guarded_slot.h"

#include <QWidget>

ChartNarration::ChartNarration(QWidget* chart, rsn::RunChannel& channel, float I, float v)
    : chart_(chart), channel_(channel) {
    narrative_.SetCurrent(I);
    narrative_.SetPotential(v);
    timer_.setSingleShot(true);
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, rsn::GuardedSlot(this, &ChartNarration::Publish));
    channel_.Subscribe(this);
    Publish();
}

ChartNarration::~ChartNarration() {
    channel_.Unsubscribe(this);
}

void ChartNarration::CurrentChanged(float I) {
    narrative_.SetCurrent(I);
    Schedule();
}

void ChartNarration::RunStarted(float I, float v, float u) {
    narrative_.RunStarted(I, v, u);
    Schedule();
}

void ChartNarration::Stepped(const rsn::RunSample& sample) {
    narrative_.Stepped(sample);
    Schedule();
}

void ChartNarration::RunStopped(uint64_t steps) {
    narrative_.RunStopped(steps);
    Schedule();
}

void ChartNarration::Schedule() {
    if (!timer_.isActive()) {
        timer_.start();
    }
}

void ChartNarration::Publish() {
    const QString text = QString::fromStdString(narrative_.Describe());
    if (chart_->accessibleDescription() != text) {
        chart_->setAccessibleDescription(text); // tells assistive technology of the change
    }
}
