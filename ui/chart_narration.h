#pragma once
// Keeps the chart's accessible description (what a screen reader reads on demand) current: it
// follows the runs on the window's channel and rewrites the description at most every
// kIntervalMs, never per tick; between runs it waits without a timer.

#include "trace/run_narrative.h"

#include <QObject>
#include <QTimer>

class QWidget;

class ChartNarration : public QObject, public rsn::RunFollower {
public:
    static constexpr int kIntervalMs = 250;

    // Subscribes to `channel` until destroyed (so it must go before the channel); describes the
    // neuron at (I, v) until a run starts.
    ChartNarration(QWidget* chart, rsn::RunChannel& channel, float I, float v);
    ~ChartNarration() override;
    ChartNarration(const ChartNarration&) = delete;
    ChartNarration& operator=(const ChartNarration&) = delete;

    // The slider moved (between runs it is the only change).
    void CurrentChanged(float I);

    void RunStarted(float I, float v, float u) override;
    void Stepped(const rsn::RunSample& sample) override;
    void RunStopped(uint64_t steps) override;

    // Writes the description now (the timer does this kIntervalMs after a change).
    void Publish();

private:
    void Schedule();

    QWidget* chart;
    rsn::RunChannel& channel;
    rsn::RunNarrative narrative;
    QTimer timer;
};
