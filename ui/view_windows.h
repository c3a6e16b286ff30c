#pragma once
// The windows beside the main window that show why the neuron does what it does: the phase plane
// and the f-I curve. Each is a top-level window of its own that follows the runs the main window
// publishes on its channel and the input-current slider, and closes with the program.

#include "dynamics/phase_plane.h"
#include "dynamics/spike_stats.h"
#include "trace/run_channel.h"

#include <QElapsedTimer>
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

class TfrmPhasePlane : public QWidget, public rsn::RunFollower {
    Q_OBJECT
public:
    explicit TfrmPhasePlane(TfrmRSNeuron& main);
    ~TfrmPhasePlane() override;

    PhasePlaneWidget* plane = nullptr;
    QLabel* lblStatus = nullptr;

    void RunStarted(float I, float v, float u) override;
    void Stepped(const rsn::RunSample& sample) override;
    void RunStopped(uint64_t steps) override;
    // The slider moved: the v-nullcline and the equilibria follow the current.
    void CurrentChanged();
    // Places the neuron at (v, u) as a click does; beyond the cut-off nothing is placed.
    void PlaceAt(double v, double u);

    const rsn::dynamics::SpikeStats& Stats() const { return stats; }

signals:
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Asks for a redraw and a new status line, at most one per refresh period.
    void Refresh();
    void RefreshNow();

    TfrmRSNeuron& main;
    QTimer* refreshTimer = nullptr;
    rsn::dynamics::Trail trail;
    rsn::dynamics::SpikeStats stats;
    bool running = false;
    bool rangeSet = false;
    QString note; // a remark on the last click, shown until the next step
};

class TfrmFiCurve : public QWidget, public rsn::RunFollower {
    Q_OBJECT
public:
    explicit TfrmFiCurve(TfrmRSNeuron& main);
    ~TfrmFiCurve() override;

    FiWidget* plot = nullptr;
    QLabel* lblStatus = nullptr;

    void RunStarted(float I, float v, float u) override;
    void Stepped(const rsn::RunSample& sample) override;
    void CurrentChanged();
    bool SweepDone() const;

signals:
    void Closed();
    void SweepFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void StartSweep();
    void CancelSweep();
    void ShowProgress();
    void Refresh();
    void RefreshNow();

    TfrmRSNeuron& main;
    QTimer* refreshTimer = nullptr;
    rsn::dynamics::SpikeStats stats;
    std::thread sweeper;
    std::atomic<bool> cancel{false};
    std::atomic<int> done{0};
    QTimer* progressTimer = nullptr;
    QElapsedTimer sweepClock;
};
