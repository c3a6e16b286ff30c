#pragma once
// The program's one window: the chart, the input-current slider, Start, Stop, Exit and the
// "Fixed X-Axis" check box. It owns the neuron model, the trace counters and the timer, and its
// handlers drive them. Every handler runs through the program's guard (guard.h).

#include "model/neuron.h"
#include "trace/run_channel.h"
#include "trace/tick.h"

#include <QWidget>

#include <memory>

class ChartNarration;
class QAction;
class QCheckBox;
class QMenu;
class QLabel;
class QPushButton;
class TDataChart;
class TfrmFiCurve;
class TfrmPhasePlane;
class TRunActions;
class TTimer;
class TValueSlider;

class TfrmRSNeuron : public QWidget {
    Q_OBJECT
public:
    explicit TfrmRSNeuron(QWidget* parent = nullptr);
    ~TfrmRSNeuron() override;

    static constexpr int kClientWidth = 772;
    static constexpr int kClientHeight = 324;
    static constexpr QPoint kDefaultPosition{1000, 457};

    // The model and the trace counters are the window's own; reading them is for tests.
    const rsn::NeuronModel& Model() const { return model; }
    rsn::NeuronModel& Model() { return model; }
    const rsn::TraceCounters& Counters() const { return counters; }

    // Where the runs are published: Start, one sample per tick, Stop. Views and recorders
    // subscribe here.
    rsn::RunChannel& Channel() { return channel; }
    // Steps of the current run (or of the latest one, once stopped).
    uint64_t RunSteps() const { return runSteps; }

    TDataChart* chartNeuron = nullptr;
    QPushButton* BButStart = nullptr;
    QPushButton* BButStop = nullptr;
    QPushButton* BButExit = nullptr;
    QCheckBox* CBFixedX = nullptr;
    TTimer* Timer1 = nullptr;
    QLabel* lblTest = nullptr;
    TValueSlider* slidCurrentIn = nullptr;

    // The handlers, as the controls and the timer call them (each through the guard).
    void FormCreate(QObject* Sender);
    void BButStartClick(QObject* Sender);
    void BButStopClick(QObject* Sender);
    void BButExitClick(QObject* Sender);
    void slidCurrentInValueChange(QObject* Sender);
    void FormMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void Timer1Timer(QObject* Sender);

    // The chart's context menu: right button over the chart, the Menu key or Shift+F10 anywhere
    // in the window. Features add their actions to it when the window is built.
    QMenu* chartMenu = nullptr;
    // Copy Picture, Save Picture, Export Data, Save Run and Play Run, in the chart's menu; it
    // records the runs and plays them back.
    TRunActions* runActions = nullptr;
    // Opens the chart's menu at a point of the window (for the keyboard: the chart's centre).
    void PopupChartMenu(QPoint windowPos);

    // The views beside the window, opened from the chart's menu (Ctrl+P, Ctrl+F); each follows
    // the runs on Channel() and the slider.
    TfrmPhasePlane* frmPhasePlane = nullptr;
    TfrmFiCurve* frmFiCurve = nullptr;
    QAction* actPhasePlane = nullptr;
    QAction* actFiCurve = nullptr;
    // Shows a view and brings it to the front.
    void OpenView(QWidget* view);
    // The next step starts from (v, u), running or stopped.
    void PlaceNeuron(float v, float u);
    // From now on the views' geometry and whether they are open are kept in the settings; the
    // views that were open when the program last ended open again.
    void RestoreViews();

    // A tick as the timer delivers it: Timer1Timer through the guard.
    void DeliverTick();

    // Moves the window as little as needed for its frame to fit the available screen area;
    // tells whether it moved.
    bool FitOnScreen();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void BuildChartMenu();
    void BuildAccessibility();
    void BuildViews();

    rsn::TraceCounters counters;
    rsn::NeuronModel model;
    rsn::RunChannel channel;
    std::unique_ptr<ChartNarration> chartNarration; // follows `channel`: declared after it
    uint64_t runSteps = 0;
    bool rememberViews = false;
};
