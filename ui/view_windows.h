#pragma once
// The windows beside the main window that show why the neuron does what it does: the phase plane
// and the f-I curve. Each is a top-level window of its own that follows the session: the runs on
// its channel and its current. They close with the program.

#include "dynamics/fi_sweep.h"
#include "dynamics/phase_plane.h"
#include "dynamics/spike_stats.h"
#include "trace/run_channel.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QSize>
#include <QString>
#include <QWidget>

#include <vector>

class FiWidget;
class PhasePlaneWidget;
class QLabel;
class QTimer;
class RunSession;

// Restores a window's geometry from the settings under `key` (setting *restored when there was
// one) and tells whether it was open.
bool RestoreViewGeometry(QWidget* window, const QString& key, bool* restored);
void SaveViewState(const QWidget* window, const QString& key, bool open);

// What the views share: a top-level window of its own, a plot above a status line, that follows
// the session's run channel from its making to its end, redraws at most once per refresh period
// and says when it closes.
class TViewWindow : public QWidget, public rsn::RunFollower {
    Q_OBJECT
public:
    ~TViewWindow() override;

    QLabel* lblStatus = nullptr;

    // The session's current changed.
    virtual void CurrentChanged() { Refresh(); }

signals:
    void Closed();

protected:
    // A window of `parent`'s (it closes and goes with it) that follows `session`.
    TViewWindow(RunSession& session, QWidget* parent, const QString& title,
                const QString& accessibleName, QSize size);
    // Lays the window out: the plot over the status line, which gets its accessible name.
    void SetPlot(QWidget* plot, const QString& statusName);
    void closeEvent(QCloseEvent* event) override;
    // Asks for a redraw and a new status line, at most one per refresh period.
    void Refresh();
    virtual void RefreshNow() = 0;

    RunSession& session;

private:
    QTimer* refreshTimer = nullptr;
};

// The phase plane: the v-nullcline and the equilibria follow the slider's current, the trail the
// run's steps.
class TfrmPhasePlane : public TViewWindow {
    Q_OBJECT
public:
    TfrmPhasePlane(RunSession& session, QWidget* parent);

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

// The f-I curve: swept from rest off the GUI thread (Qt Concurrent) when first shown, with the
// session's current and the live rate marked on it.
class TfrmFiCurve : public TViewWindow {
    Q_OBJECT
public:
    TfrmFiCurve(RunSession& session, QWidget* parent);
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
    void ShowProgress(int done);
    void SweepEnded();

    rsn::dynamics::SpikeStats stats;
    QFutureWatcher<std::vector<rsn::dynamics::FiPoint>>* sweep = nullptr;
    QElapsedTimer sweepClock;
};
