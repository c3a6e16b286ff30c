#pragma once
// What the windows beside the main window share: each is a top-level window of its own, a plot (or
// a panel) above a status line, that follows the session: the runs on its channel, its current
// and its neuron. They close with the program. The views themselves are in files of their own
// (phase_plane_window.h, fi_curve_window.h, bifurcation_window.h, ...), listed in view_table.h.

#include "trace/run_channel.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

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
    // Lays the window out: the plot over the status line, which gets its accessible name. A
    // plot's status keeps room for `statusLines` lines at the window's least width (the most its
    // texts commonly take), so that a view placed at its least size does not grow over its
    // neighbours when its status comes; 0 for a form (the neuron's fields, a protocol, a lesson's
    // page), which lays out its own wrapped texts.
    void SetPlot(QWidget* plot, const QString& statusName, int statusLines = 0);
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    // Asks for a redraw and a new status line, at most one per refresh period.
    void Refresh();
    virtual void RefreshNow() = 0;
    // A figure of a status line with `decimals` decimals, or a dash when it is not finite.
    static QString Figure(double value, int decimals);

    RunSession& session;

private:
    // The window's least size: the plot's, and below it the status line wrapped at that width,
    // so that the status never runs over the plot.
    void FitMinimumToStatus();

    QTimer* refreshTimer = nullptr;
    QWidget* statusPlot = nullptr; // the plot whose status is fitted below it; null for a form
    int statusLines = 0;
};
