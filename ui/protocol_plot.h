#pragma once
// The current of a protocol over time, to scale: holding current plus the protocol at every ms
// from 0 to a little past its end, on the plots' frame, ticks and axis titles (draw/plot_axes.h),
// with the run's present time marked.

#include "draw/chart_mapping.h"
#include "model/protocol.h"

#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

class ProtocolPlot : public QWidget {
    Q_OBJECT
public:
    explicit ProtocolPlot(QWidget* parent);

    void SetCurve(float holding, const rsn::Protocol& protocol);
    // The run's present step (0: no mark).
    void SetNow(uint64_t step);
    // The time shown, in ms: 0 to this.
    uint64_t Span() const { return span; }
    // Where the curve lands at the plot's present size: time in ms across, current in pA up.
    ChartMapping Mapping();

    QSize sizeHint() const override { return {520, 220}; }
    QSize minimumSizeHint() const override { return {240, 150}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Each column of pixels: the lowest and highest current of its time.
    void ComputeBands(int columns);

    float holding = 0;
    rsn::Protocol protocol;
    uint64_t span = 100;
    uint64_t now = 0;
    std::vector<std::pair<float, float>> bands; // empty: to be worked out
    float low = 0;
    float high = 0;
};
