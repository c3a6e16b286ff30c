#pragma once
// The windows beside the main window that show why the neuron does what it does: the phase plane
// and the f-I curve. Each is a top-level window of its own that follows the runs the main window
// publishes on its channel and the input-current slider, and closes with the program.

#include "dynamics/phase_plane.h"
#include "dynamics/spike_stats.h"
#include "trace/run_channel.h"

#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <atomic>
#include <thread>

class FiWidget;
class PhasePlaneWidget;
class QLabel;
class QTimer;
class TfrmRSNeuron;

// Restores a window's geometry from the settings under `key` (setting *restored when there was
// one) and tells whether it was open.
bool RestoreViewGeometry(QWidget* window, const QString& key, bool* restored);
void SaveViewState(const QWidget* window, const QString& key, bool open);

// What the views share: a top-level window of its own, a plot above a status line, that follows
// the main window's run channel from its making to its end, redraws at most once per refresh
// period and says when it closes.
class TViewWindow : public QWidget, public rsn::RunFollower {
    Q_OBJECT
public:
    ~TViewWindow() override;

    QLabel* lblStatus = nullptr;

    // The slider moved.
    virtual void CurrentChanged() { Refresh(); }

signals:
    void Closed();

protected:
    TViewWindow(TfrmRSNeuron& main, const QString& title, const QString& accessibleName,
                QSize size);
    // Lays the window out: the plot over the status line, which gets its accessible name.
    void SetPlot(QWidget* plot, const QString& statusName);
    void closeEvent(QCloseEvent* event) override;
    // Asks for a redraw and a new status line, at most one per refresh period.
    void Refresh();
    virtual void RefreshNow() = 0;

    TfrmRSNeuron& main;

private:
    QTimer* refreshTimer = nullptr;
};

// The phase plane: the v-nullcline and the equilibria follow the slider's current, the trail the
// run's steps.
class TfrmPhasePlane : public TViewWindow {
    Q_OBJECT
public:
    explicit TfrmPhasePlane(TfrmRSNeuron& main);

    PhasePlaneWidget* plane = nullptr;

    void RunStarted(float I, float v, float u) override;
    void Stepped(const rsn::RunSample& sample) override;
    void RunStopped(uint64_t steps) override;
    // Places the neuron at (v, u) as a click does; beyond the cut-off nothing is placed.
    void PlaceAt(double v, double u);

    const rsn::dynamics::SpikeStats& Stats() const { return stats; }

protected:
    void showEvent(QShowEvent* event) override;
    void RefreshNow() override;

private:
    rsn::dynamics::Trail trail;
    rsn::dynamics::SpikeStats stats;
    bool running = false;
    bool rangeSet = false;
    QString note; // a remark on the last click, shown until the next step
};

// The f-I curve: swept from rest on a thread of its own when first shown, with the slider's
// current and the live rate marked on it.
class TfrmFiCurve : public TViewWindow {
    Q_OBJECT
public:
    explicit TfrmFiCurve(TfrmRSNeuron& main);
    ~TfrmFiCurve() override;

    FiWidget* plot = nullptr;

    void RunStarted(float I, float v, float u) override;
    void Stepped(const rsn::RunSample& sample) override;
    bool SweepDone() const;

signals:
    void SweepFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void RefreshNow() override;

private:
    void StartSweep();
    void CancelSweep();
    void ShowProgress();

    rsn::dynamics::SpikeStats stats;
    std::thread sweeper;
    std::atomic<bool> cancel{false};
    std::atomic<int> done{0};
    QTimer* progressTimer = nullptr;
    QElapsedTimer sweepClock;
};
