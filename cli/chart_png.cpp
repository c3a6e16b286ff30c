#include "chart_png.h"

#include "model/fpu.h"
#include "model/neuron.h"
#include "trace/tick.h"
#include "widgets/data_chart.h"

#include <QApplication>
#include <QImage>
#include <QString>

#include <cstdio>

namespace rsn::cli {

namespace {

// The simulator's standard error carries its own one-line reports only; the toolkit's notes
// (such as a missing runtime directory on a headless machine) are left out. Critical and fatal
// messages still get through.
void QuietMessages(QtMsgType type, const QMessageLogContext& /*context*/, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "rsneuron-sim: %s\n", qPrintable(text));
    }
}

} // namespace

std::string WriteChartPng(const Options& options, const RunRecord& run) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qInstallMessageHandler(QuietMessages);
    int argc = 1;
    char name[] = "rsneuron-sim";
    char* argv[] = {name, nullptr};
    const QApplication application(argc, argv);
    SetUpFpu(); // as the model expects it, whatever the toolkit's start-up did

    NeuronModel model = StartModel(run);
    RunCursor cursor(run);
    TraceCounters counters;
    TDataChart chartNeuron;
    TraceReset(chartNeuron, counters);
    for (uint64_t step = 1; step <= run.steps; ++step) {
        for (const RunEvent& event : cursor.Take(step)) {
            Apply(event, model);
        }
        SimulationTick(model, counters, chartNeuron, options.fixedX);
    }

    const QImage picture = chartNeuron.RenderImage();
    if (!picture.save(QString::fromStdString(options.png), "PNG")) {
        return "cannot write the picture to '" + options.png + "'";
    }
    return {};
}

} // namespace rsn::cli
