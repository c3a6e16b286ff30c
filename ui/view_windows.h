#pragma once
// The windows beside the main window that show why the neuron does what it does: the phase plane,
// the f-I curve and the bifurcation diagram. Each is a top-level window of its own that follows
// the session: the runs on its channel, its current and its neuron. They close with the program.

#include "dynamics/bifurcation.h"
#include "dynamics/fi_sweep.h"
#include "dynamics/phase_plane.h"
#include "dynamics/spike_stats.h"
#include "trace/run_channel.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <vector>

class BifurcationWidget;
class FiWidget;
class PhasePlaneWidget;
class QLabel;
class QSettings;
class QTimer;
class RunSession;

// A view's state as the settings keep it under its key: whether it was open when the program
// ended, and its frame and client area on the screen then (empty when it never had a place).
struct SavedView {
    bool open = false;
    QRect frame;
    QRect client;
};
SavedView ReadViewState(const QString& key);
// Into `settings`: one file write for all the views.
void SaveViewState(QSettings& settings, const QWidget* window, const QString& key, bool open);

// A control a lesson's page locks: disabled, and its tooltip and accessible description say why
// (its own text, then the reason); unlocked, enabled with its own tooltip and description again.
void ShowLock(QWidget* control, bool locked, const QString& reason);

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
    // The session's neuron (its parameters or form) changed.
    virtual void NeuronChanged() { Refresh(); }

signals:
    void Closed();

protected:
    // A window of `parent`'s (it closes and goes with it) that follows `session`.
    TViewWindow(RunSession& session, QWidget* parent, const QString& title,
                const QString& accessibleName, QSize size);
    // Lays the window out: the plot over the status line, which gets its accessible name.
    // A plot's status keeps room for `statusLines` lines at the window's least width (the most
    // its texts commonly take): a view placed at its least size does not grow over its
    // neighbours when its status comes.
    void SetPlot(QWidget* plot, const QString& statusName, int statusLines = 3);
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    // Asks for a redraw and a new status line, at most one per refresh period.
    void Refresh();
    virtual void RefreshNow() = 0;

    RunSession& session;

private:
    // The window's least size: the plot's, and below it the status line wrapped at that width,
    // so that the status never runs over the plot.
    void FitMinimumToStatus();

    QTimer* refreshTimer = nullptr;
    QWidget* plot_ = nullptr;
    int statusLines_ = 3;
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
    void NeuronChanged() override;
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

// The f-I curve of the session's neuron over its preset's slider range: swept from rest off the
// GUI thread (Qt Concurrent) when first shown and again when the neuron changes (a newer change
// cancels the sweep under way), with the session's current and the live rate marked on it.
class TfrmFiCurve : public TViewWindow {
    Q_OBJECT
public:
    TfrmFiCurve(RunSession& session, QWidget* parent);
    ~TfrmFiCurve() override;

    FiWidget* plot = nullptr;

    void RunStarted(float I, float v, float u) override;
    void Stepped(const rsn::RunSample& sample) override;
    void NeuronChanged() override;
    bool SweepDone() const;

signals:
    void SweepFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void RefreshNow() override;

private:
    // The range, the rest-loss mark and the swept points for the session's neuron.
    void TakeNeuron();
    void StartSweep();
    void CancelSweep();
    void ShowProgress(int done);
    void SweepEnded();

    rsn::dynamics::SpikeStats stats;
    rsn::SliderScale scale;
    QFutureWatcher<std::vector<rsn::dynamics::FiPoint>>* sweep = nullptr;
    QElapsedTimer sweepClock;
};

// The bifurcation diagram of the session's neuron over its preset's slider range, computed off
// the GUI thread (Qt Concurrent) when first shown and again when the neuron changes (a newer
// change cancels the work under way); the slider's current as a vertical line, and a status line
// saying whether the neuron is an integrator or a resonator and why.
class TfrmBifurcation : public TViewWindow {
    Q_OBJECT
public:
    TfrmBifurcation(RunSession& session, QWidget* parent);
    ~TfrmBifurcation() override;

    BifurcationWidget* plot = nullptr;

    void NeuronChanged() override;
    bool Computed() const;

signals:
    void DiagramFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void RefreshNow() override;

private:
    void Start();
    void Cancel();
    void ShowProgress(int done);
    void Ended();

    rsn::SliderScale scale;
    QFutureWatcher<rsn::dynamics::BifurcationDiagram>* work = nullptr;
    QElapsedTimer clock;
};
