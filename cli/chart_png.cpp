#include "chart_png.h"

#include "picture_session.h"

#include "draw/chart_drawing.h"
#include "model/errors.h"
#include "run/run_core.h"
#include "trace/tick.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>

namespace rsn::cli {

namespace {

// The fixed axis holds the regular-spiking neuron's run with its preset's parameters and no
// protocol, from start to end; any other run is drawn on fitted axes.
bool DrawnOnDefaultAxis(const RunRecord& run) {
    return DrawnOnDefaultAxis(run.neuron, run.protocol) && run.neuronChanges.empty() &&
           run.protocolChanges.empty();
}

} // namespace

std::string WriteChartPng(const Options& options, const RunRecord& run) {
    const PictureSession session;

    // The run played through the run core as the window plays it, the chart following it.
    ChartContents chartNeuron;
    TracePlotter plotter(chartNeuron, [&options] { return options.fixedX; });
    plotter.SetSpan(options.spanMs); // 0: the standard window
    plotter.SetFittedAxes(!DrawnOnDefaultAxis(run));
    RunCore core;
    core.Channel().Subscribe(&plotter);
    core.Arm(run);
    core.Start();
    for (uint64_t step = 1; step <= run.steps; ++step) {
        if (const StepReport report = core.Step(); report.fault) {
            core.Channel().Unsubscribe(&plotter);
            throw Exception(*report.fault);
        }
    }
    core.Channel().Unsubscribe(&plotter);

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
