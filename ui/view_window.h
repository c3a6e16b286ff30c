#pragma once
// What the windows beside the main window share: each is a top-level window of its own, a plot (or
// a panel) above a status line, that follows the session: the runs on its channel, its current
// and its neuron. They close with the program. The views themselves are in files of their own
// (phase_plane_window.h, fi_curve_window.h, bifurcation_window.h, ...), listed in view_table.h.

#include "trace/run_channel.h"

#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;
class RunSession;

// Restores a window's geometry from the settings under `key` (setting *restored when there was
// one) and tells whether it was open.
bool RestoreViewGeometry(QWidget* window, const QString& key, bool* restored);
void SaveViewState(const QWidget* window, const QString& key, bool open);

// A control a lesson's page locks: disabled, and its tooltip and accessible description say why
// (its own text, then the reason); unlocked, enabled with its own tooltip and description again.
void ShowLock(QWidget* control, bool locked, const QString& reason);

// A view: follows the session's run channel from its making to its end, redraws at most once per
// refresh period and says when it closes.
class ViewWindow : public QWidget, public rsn::RunFollower {
    Q_OBJECT
public:
    ~ViewWindow() override;

    QLabel* lblStatus = nullptr;

    // The session's current changed.
    virtual void CurrentChanged() { Refresh(); }
    // The session's neuron (its parameters or form) changed.
    virtual void NeuronChanged() { Refresh(); }

signals:
    void Closed();

protected:
    // A window of `parent`'s (it closes and goes with it) that follows `session`.
    ViewWindow(RunSession& session, QWidget* parent, const QString& title,
               const QString& accessibleName, QSize size);
    // Lays the window out: the plot over the status line, which gets its accessible name.
    void SetPlot(QWidget* plot, const QString& statusName);
    void closeEvent(QCloseEvent* event) override;
    // Asks for a redraw and a new status line, at most one per refresh period.
    void Refresh();
    virtual void RefreshNow() = 0;
    // A figure of a status line with `decimals` decimals, or a dash when it is not finite.
    static QString Figure(double value, int decimals);

    RunSession& session;

private:
    QTimer* refreshTimer = nullptr;
};
