/*
 * Turns run events into the chart's accessible description: each event only updates the narrative
 * and calls Schedule, and when the timer fires Publish renders the narrative as it stands by then.
 */
#include "chart_narration.h"

#include "guarded_slot.h"

#include <QWidget>

ChartNarration::ChartNarration(QWidget* describedChart, rsn::RunChannel& runChannel, float I,
                               float v)
    : chart(describedChart), channel(runChannel) {
    narrative.SetCurrent(I);
    narrative.SetPotential(v);
    timer.setSingleShot(true);
    timer.setInterval(kIntervalMs);
    connect(&timer, &QTimer::timeout, this, rsn::GuardedSlot(this, &ChartNarration::Publish));
    channel.Subscribe(this);
    Publish();
}

ChartNarration::~ChartNarration() {
    channel.Unsubscribe(this);
}

void ChartNarration::CurrentChanged(float I) {
    narrative.SetCurrent(I);
    Schedule();
}

void ChartNarration::RunStarted(float I, float v, float u) {
    narrative.RunStarted(I, v, u);
    Schedule();
}

void ChartNarration::Stepped(const rsn::RunSample& sample) {
    narrative.Stepped(sample);
    Schedule();
}

void ChartNarration::RunStopped(uint64_t steps) {
    narrative.RunStopped(steps);
    Schedule();
}

void ChartNarration::Schedule() {
    // A pending timer is left to run out. Restarting it at each tick would keep pushing its expiry
    // back, so a run ticking faster than kIntervalMs would publish nothing until it paused.
    if (!timer.isActive()) {
        timer.start();
    }
}

void ChartNarration::Publish() {
    const QString text = QString::fromStdString(narrative.Describe());
    if (chart->accessibleDescription() != text) {
        chart->setAccessibleDescription(text); // tells assistive technology of the change
    }
}
