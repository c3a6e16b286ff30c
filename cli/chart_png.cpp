#include "chart_png.h"

#include "picture_session.h"

#include "draw/chart_drawing.h"
#include "model/fpu.h"
#include "model/neuron.h"
#include "trace/tick.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>

namespace rsn::cli {

std::string WriteChartPng(const Options& options, const RunRecord& run) {
    const PictureSession session;

    NeuronModel model = StartModel(run);
    RunCursor cursor(run);
    TraceCounters counters;
    ChartContents chartNeuron;
    TraceReset(chartNeuron, counters);
    for (uint64_t step = 1; step <= run.steps; ++step) {
        for (const RunEvent& event : cursor.Take(step)) {
            Apply(event, model);
        }
        SimulationTick(model, counters, chartNeuron, options.fixedX);
    }

    QImage picture(kChartDefaultSize, QImage::Format_RGB32);
    {
        QPainter painter(&picture);
        ChartDrawing().Paint(painter, chartNeuron, picture.size(), QGuiApplication::palette());
    }
    if (!picture.save(QString::fromStdString(options.png), "PNG")) {
        return "cannot write the picture to '" + options.png + "'";
    }
    return {};
}

} // namespace rsn::cli
