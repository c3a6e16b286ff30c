/*
 * Runs the view windows: a shared base that follows the session's run channel, and three plot
 * windows for the phase plane, the f-I curve and the bifurcation diagram. Session changes and run
 * steps update what the plots draw from, then ask for a redraw, which a single-shot timer gathers
 * into one RefreshNow. The f-I and bifurcation windows compute in a worker, on a copy of the
 * neuron, once they are shown, and take the result through a future watcher. A changed neuron
 * cancels that work; closing or destroying the window also waits for it to stop.
 */
#include "view_windows.h"

#include "guard.h"
#include "model/cell.h"
#include "model/slider_scale.h"
#include "session/run_session.h"
#include "widgets/bifurcation_widget.h"
#include "widgets/fi_widget.h"
#include "widgets/phase_plane_widget.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPromise>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace {

// A sweep shorter than this shows no progress: it is over at a glance.
constexpr int kProgressAfterMs = 300;
// The views redraw at most this often: a run's steps come at up to 100 per second, and faster
// in bursts.
constexpr int kRefreshPeriodMs = 30;

// A value that is not finite comes out as a dash: 12.5 with two decimals gives "12.50", NaN or
// infinity gives "–".
QString Number(double value, int decimals) {
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QStringLiteral("–");
}

// The slider's range of the neuron's preset.
rsn::SliderScale ScaleOf(const rsn::NeuronModel& model) {
    return rsn::PresetOf(model.cell).current;
}

} // namespace

// Missing keys read as closed, with empty rectangles. A frame at (100, 100) of 800 by 600 with a
// client area at (108, 131) of 784 by 561 is kept, since the client ends at 892 and 692, within
// 900 and 700; a client starting at y = 90 would clear both.
SavedView ReadViewState(const QString& key) {
    const QSettings settings;
    SavedView saved;
    saved.open = settings.value(key + QStringLiteral("/open"), false).toBool();
    saved.frame = settings.value(key + QStringLiteral("/frame")).toRect();
    saved.client = settings.value(key + QStringLiteral("/client")).toRect();
    // Both or neither, the client area within the frame.
    if (saved.frame.isEmpty() || saved.client.isEmpty() || !saved.frame.contains(saved.client)) {
        saved.frame = saved.client = QRect();
    }
    return saved;
}

void SaveViewState(QSettings& settings, const QWidget* window, const QString& key, bool open) {
    // A view never shown has no place of its own yet: the one it had is kept.
    if (window->testAttribute(Qt::WA_WState_Created)) {
        // Stored as a pair, with and without the window's decorations, because ReadViewState drops
        // one that comes without the other.
        settings.setValue(key + QStringLiteral("/frame"), window->frameGeometry());
        settings.setValue(key + QStringLiteral("/client"), window->geometry());
    }
    settings.remove(key + QStringLiteral("/geometry")); // as earlier versions kept it
    settings.setValue(key + QStringLiteral("/open"), open);
}

// ---- What the views share -------------------------------------------------------------------

// Followers are told of runs only from the session's ticks, never while a view is being made or
// unmade, so the view subscribes here and leaves in its last destructor.
TViewWindow::TViewWindow(RunSession& runSession, QWidget* parent, const QString& title,
                         const QString& accessibleName, QSize size)
    : QWidget(parent, Qt::Window), session(runSession) {
    setWindowTitle(title);
    setAccessibleName(accessibleName);
    resize(size);
    // Single-shot: it stays idle until Refresh starts it again, so a view with nothing new does
    // not redraw.
    refreshTimer = new QTimer(this);
    refreshTimer->setSingleShot(true);
    refreshTimer->setInterval(kRefreshPeriodMs);
    connect(refreshTimer, &QTimer::timeout, this, [this] { RefreshNow(); });
    // The handlers are virtual, so a derived window's override runs here, as NeuronChanged does in
    // the three plot windows.
    connect(&session, &RunSession::CurrentChanged, this,
            [this] { rsn::Guarded([this] { CurrentChanged(); }); });
    connect(&session, &RunSession::NeuronChanged, this,
            [this] { rsn::Guarded([this] { NeuronChanged(); }); });
    session.Channel().Subscribe(this);
}

TViewWindow::~TViewWindow() {
    session.Channel().Unsubscribe(this);
}

// Calls may be repeated in any order, because the texts are built from the stored originals and
// not from what the control shows: tooltip "Run" locked with "Page 1" reads "Run", then "Page 1"
// on a second line, and a further lock with "Page 2" replaces that second line. The originals are
// stored at the first call, so a tooltip set elsewhere afterwards is overwritten by the next call.
// An empty reason disables the control and leaves its own texts.
void ShowLock(QWidget* control, bool locked, const QString& reason) {
    // The control's own texts, kept from before its first lock.
    static const char* const kOwnTip = "rsnOwnToolTip";
    static const char* const kOwnDescription = "rsnOwnDescription";
    if (!control->property(kOwnTip).isValid()) {
        control->setProperty(kOwnTip, control->toolTip());
        control->setProperty(kOwnDescription, control->accessibleDescription());
    }
    const QString tip = control->property(kOwnTip).toString();
    const QString description = control->property(kOwnDescription).toString();
    control->setEnabled(!locked);
    if (locked && !reason.isEmpty()) {
        control->setToolTip(tip.isEmpty() ? reason : tip + QLatin1Char('\n') + reason);
        control->setAccessibleDescription(
            description.isEmpty() ? reason : description + QLatin1Char(' ') + reason);
    } else {
        control->setToolTip(tip);
        control->setAccessibleDescription(description);
    }
}

// Meant to be called once, from the body of a derived constructor: by then the class tests in
// FitMinimumToStatus see the derived class, which they would not from the base constructor. The
// label made here is the one the RefreshNow methods write to. The plot's stretch of 1 gives it the
// spare height, and the label keeps what its text needs.
void TViewWindow::SetPlot(QWidget* plot, const QString& statusName, int statusLines) {
    statusLines_ = statusLines;
    lblStatus = new QLabel(this);
    lblStatus->setAccessibleName(statusName);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblStatus->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(plot, 1);
    layout->addWidget(lblStatus);
    plot_ = plot;
    FitMinimumToStatus();
}

bool TViewWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event); // the layout takes the request first
    // A new status text asks for a new layout: it may take more lines at the least width.
    if (event->type() == QEvent::LayoutRequest && plot_ != nullptr) {
        FitMinimumToStatus();
    }
    return handled;
}

void TViewWindow::FitMinimumToStatus() {
    // Forms (the neuron's fields, a protocol, a lesson's page) lay out their own wrapped texts.
    if (qobject_cast<TfrmPhasePlane*>(this) == nullptr &&
        qobject_cast<TfrmFiCurve*>(this) == nullptr &&
        qobject_cast<TfrmBifurcation*>(this) == nullptr) {
        return;
    }
    const QMargins margins = layout()->contentsMargins();
    const QSize plotMinimum = plot_->minimumSizeHint().expandedTo(plot_->minimumSize());
    const int width = plotMinimum.width() + margins.left() + margins.right();
    const int statusHeight =
        layout()->spacing() + std::max(statusLines_ * lblStatus->fontMetrics().lineSpacing(),
                                       lblStatus->heightForWidth(plotMinimum.width()));
    const QSize minimum(width,
                        margins.top() + plotMinimum.height() + statusHeight + margins.bottom());
    // Layout requests come often; one that leaves the fitted size as it was does not touch the
    // window.
    if (minimumSize() != minimum) {
        setMinimumSize(minimum);
    }
}

// Closed goes out after the base class has handled the event, and the overrides below stop their
// work before calling this.
void TViewWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit Closed();
}

// Requests made while the timer runs join the redraw already due: calls at 0, 10 and 20 ms give
// one RefreshNow at about 30 ms, and a call at 35 ms gives the next at about 65 ms. A hidden view
// asks for nothing; the plot windows catch up in showEvent.
void TViewWindow::Refresh() {
    if (isVisible() && !refreshTimer->isActive()) {
        refreshTimer->start();
    }
}

// ---- Phase plane ----------------------------------------------------------------------------

TfrmPhasePlane::TfrmPhasePlane(RunSession& runSession, QWidget* parent)
    : TViewWindow(runSession, parent, QStringLiteral("Phase Plane"),
                  QStringLiteral("Phase plane window"), QSize(720, 600)),
      stats(1) { // one step per 1 ms sample, whatever the Euler step within it
    plane = new PhasePlaneWidget(this);
    // The plane is handed the addresses of the session's model and of this window's trail, so
    // RefreshNow needs no more than update() to show new values.
    plane->SetSources(&session.Model(), &trail);
    SetPlot(plane, QStringLiteral("Phase plane status"));
    connect(plane, &PhasePlaneWidget::PlaceRequested, this,
            [this](double v, double u) { rsn::Guarded([&] { PlaceAt(v, u); }); });
    // Begins at the session's last state, so the trail has a starting point even when no run start
    // has been heard.
    trail.Start(session.Model().LastV, session.Model().LastU);
    Refresh();
}

// Trail and counts start afresh together, so the spikes and rates in the status belong to the same
// run as the trail.
void TfrmPhasePlane::RunStarted(float /*I*/, float v, float u) {
    trail.Start(v, u);
    stats.Start();
    running = true;
    note.clear();
    Refresh();
}

// Clearing the note here makes the message of PlaceAt last until the next step of a run; with the
// neuron stopped it stays until a run starts or another place is asked for.
void TfrmPhasePlane::Stepped(const rsn::RunSample& sample) {
    trail.Add(sample.v, sample.u, sample.reset);
    stats.Step(sample.reset);
    note.clear();
    Refresh();
}

void TfrmPhasePlane::RunStopped(uint64_t /*steps*/) {
    running = false;
    Refresh();
}

void TfrmPhasePlane::NeuronChanged() {
    plane->NeuronChanged();
    // Before the first show there is no range to replace: showEvent will compute it from the model
    // as it is then.
    if (rangeSet) {
        plane->SetDefaultRange(rsn::dynamics::DefaultPlaneRange(session.Model()));
    }
    Refresh();
}

// Refuses a point at or beyond the cut-off and leaves the session and the trail as they were. With
// vpeak 35, vpeakU 0.1 and u = 50 the cut-off is 35 + 5 = 40 mV, so v = 38 is placed and v = 40 is
// not. The test is written as a negated "less than" so that a NaN is refused too.
void TfrmPhasePlane::PlaceAt(double v, double u) {
    const rsn::NeuronModel& model = session.Model();
    // The cut-off where u would put it, for a cut-off that moves with u.
    const double cutoff = double(model.vpeak) + double(model.vpeakU) * u;
    if (!(v < cutoff)) {
        note = QStringLiteral("Not placed: that is beyond the cut-off at %1 mV.").arg(cutoff);
        Refresh();
        return;
    }
    // Narrowed once, so that the session, the trail and the note all get the same values.
    const float placedV = float(v);
    const float placedU = float(u);
    session.PlaceState(placedV, placedU);
    trail.Start(placedV, placedU);
    note =
        QStringLiteral("Placed at (%1 mV, %2 pA).").arg(placedV, 0, 'f', 2).arg(placedU, 0, 'f', 2);
    Refresh();
}

void TfrmPhasePlane::showEvent(QShowEvent* event) {
    // The default range is set at the first show only; showing the window again keeps the range
    // the plane has.
    if (!rangeSet) {
        rangeSet = true;
        plane->SetDefaultRange(rsn::dynamics::DefaultPlaneRange(session.Model()));
    }
    QWidget::showEvent(event);
    // Redraws at once rather than through Refresh, which would leave the old status on show for a
    // refresh period.
    RefreshNow();
}

void TfrmPhasePlane::RefreshNow() {
    if (!isVisible()) {
        return;
    }
    plane->update();
    const rsn::NeuronModel& model = session.Model();
    const double interval = stats.LastIntervalMs();
    QString state;
    // The firing statistics describe a run in progress. Without one, the state comes from
    // comparing the model's current with the current at which rest is lost.
    if (running) {
        state = stats.Firing() ? QStringLiteral("firing") : QStringLiteral("resting");
    } else {
        // A stopped neuron is neither: say what it would do at this current.
        state = double(model.I_) > rsn::dynamics::RestLossCurrent(model)
                    ? QStringLiteral("stopped (no rest at this current: it would fire)")
                    : QStringLiteral("stopped (it would rest at this current)");
    }
    // Each figure is kept whole on a line: its words are joined by no-break spaces.
    const QStringList figures = {
        QStringLiteral("I = %1 pA").arg(double(model.I_), 0, 'f', 2),
        QStringLiteral("v = %1 mV").arg(double(model.LastV), 0, 'f', 2),
        QStringLiteral("u = %1 pA").arg(double(model.LastU), 0, 'f', 2),
        state,
        QStringLiteral("spikes since Start: %1").arg(stats.Spikes()),
        QStringLiteral("last interval: %1 ms (%2 Hz)")
            .arg(Number(interval, 0), Number(stats.LastRateHz(), 2)),
        QStringLiteral("mean rate: %1 Hz").arg(Number(stats.MeanRateHz(), 2))};
    QString text;
    for (const QString& figure : figures) {
        if (!text.isEmpty()) {
            text += QStringLiteral("   ");
        }
        // The state's words are joined as well. The three ordinary spaces added between figures
        // are then the places where the label can wrap. The replacement works on a copy, as the
        // list is const.
        text += QString(figure).replace(QLatin1Char(' '), QChar(0x00A0));
    }
    if (!note.isEmpty()) {
        text += QStringLiteral("\n") + note;
    }
    lblStatus->setText(text);
}

// ---- f-I curve ------------------------------------------------------------------------------

TfrmFiCurve::TfrmFiCurve(RunSession& runSession, QWidget* parent)
    : TViewWindow(runSession, parent, QStringLiteral("f-I Curve"),
                  QStringLiteral("f-I curve window"), QSize(720, 560)),
      stats(1) { // one step per 1 ms sample, whatever the Euler step within it
    plot = new FiWidget(this);
    SetPlot(plot, QStringLiteral("f-I curve status"));
    // Needs the plot, whose contents it fills, and sets the scale that StartSweep hands to the
    // worker. The sweep itself waits for the first show.
    TakeNeuron();
    // One watcher serves each sweep in turn: StartSweep gives it a new future, and its signals
    // bring progress and completion back to this window's thread.
    sweep = new QFutureWatcher<std::vector<rsn::dynamics::FiPoint>>(this);
    connect(sweep, &QFutureWatcherBase::progressValueChanged, this,
            [this](int done) { ShowProgress(done); });
    connect(sweep, &QFutureWatcherBase::finished, this, [this] { SweepEnded(); });
    Refresh();
}

TfrmFiCurve::~TfrmFiCurve() {
    CancelSweep();
}

// The points themselves are the flag: TakeNeuron empties them and SweepEnded fills them.
bool TfrmFiCurve::SweepDone() const {
    return !plot->Contents().points.empty();
}

// Drops the old curve and resets what depends on the neuron. Clearing the points is also what lets
// StartSweep run again.
void TfrmFiCurve::TakeNeuron() {
    const rsn::NeuronModel& model = session.Model();
    scale = ScaleOf(model);
    FiContents& contents = plot->Contents();
    contents.points.clear();
    // The axis takes in zero when the slider starts above it: a range from 50 begins at 0, one
    // from -100 begins at -100.
    contents.currentLow = std::min(scale.valueFrom, 0.0F);
    contents.currentHigh = scale.valueTo;
    const rsn::dynamics::RestLoss loss =
        rsn::dynamics::FindRestLoss(model, double(scale.valueFrom));
    // Holds the current at which rest is lost for both kinds, Andronov-Hopf included; restLossName
    // tells which it is.
    contents.saddleNodeCurrent = loss.current;
    contents.restLossName =
        loss.kind == rsn::dynamics::RestLossKind::Hopf ? "Andronov-Hopf" : "saddle-node";
}

void TfrmFiCurve::NeuronChanged() {
    // The sweep under way is for the neuron before: it stops, and a new one starts.
    if (sweep->isRunning()) {
        // Cancelled without waiting, so the window is not held up; the worker has its own copy of
        // the neuron and can end in its own time.
        sweep->future().cancel();
    }
    // Has to come before StartSweep, which returns early while the old points are there and copies
    // the scale set here.
    TakeNeuron();
    if (isVisible()) {
        StartSweep();
    }
    Refresh();
}

// Does nothing when the curve is there or a sweep is under way. A sweep that is cancelled but
// still winding down does not count, so NeuronChanged can start the next one at once.
void TfrmFiCurve::StartSweep() {
    if (SweepDone() || (sweep->isRunning() && !sweep->isCanceled())) {
        return;
    }
    sweepClock.start();
    // The worker gets this model by value, along with the scale, so it never reads the session's
    // model while a run is changing it.
    rsn::NeuronModel neuron;
    neuron.TakeParameters(session.Model());
    sweep->setFuture(QtConcurrent::run(
        [neuron, scale = scale](QPromise<std::vector<rsn::dynamics::FiPoint>>& promise) {
            promise.setProgressRange(0, scale.digitalTo - scale.digitalFrom + 1);
            std::atomic<int> done{0};
            rsn::dynamics::SweepControl control;
            control.cancelled = [&promise] { return promise.isCanceled(); };
            control.finished = [&promise, &done](int count) {
                // fetch_add returns the count before the addition, so the batch is added once more
                // to report the total: 40 done and a batch of 5 reports 45. The atomic keeps the
                // total right if batches end on several threads.
                promise.setProgressValue(done.fetch_add(count) + count);
            };
            std::vector<rsn::dynamics::FiPoint> points =
                rsn::dynamics::Sweep(neuron, scale, rsn::dynamics::kFiSweepSteps, control);
            // A cancelled sweep leaves no result, and SweepEnded takes a future without one as
            // nothing to show.
            if (!promise.isCanceled()) {
                promise.addResult(std::move(points));
            }
        }));
}

void TfrmFiCurve::SweepEnded() {
    // Also reached after a cancellation. The result is read only when there is one, and the points
    // stay empty otherwise, so the next show sweeps again.
    if (sweep->isCanceled() || sweep->future().resultCount() == 0) {
        return;
    }
    plot->Contents().points = sweep->future().result(); // a copy: taking it would reset the future
    // Outside the 0 to 1 that ShowProgress stores: no sweep is under way any more.
    plot->Contents().progress = -1;
    Refresh();
    emit SweepFinished();
}

// Blocks until the worker has noticed the cancellation and returned, so the window does not close
// or go while its current sweep still runs.
void TfrmFiCurve::CancelSweep() {
    if (sweep->isRunning()) {
        sweep->cancel();
        sweep->waitForFinished();
    }
}

void TfrmFiCurve::ShowProgress(int done) {
    // A progress value delivered after the sweep has finished is dropped too, so that it cannot
    // bring the progress back beside a finished curve.
    if (sweepClock.elapsed() < kProgressAfterMs || sweep->isFinished()) {
        return;
    }
    plot->Contents().progress = double(done) / double(sweep->progressMaximum());
    plot->update();
}

void TfrmFiCurve::RunStarted(float /*I*/, float /*v*/, float /*u*/) {
    stats.Start();
    Refresh();
}

void TfrmFiCurve::Stepped(const rsn::RunSample& sample) {
    stats.Step(sample.reset);
    // Each step is counted, but a redraw is asked for only at a reset, which keeps a run's many
    // steps from repainting the curve.
    if (sample.reset) {
        Refresh();
    }
}

void TfrmFiCurve::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Starts the sweep at the first show, and again after a close or a change of neuron left the
    // window without points.
    StartSweep();
    RefreshNow();
}

void TfrmFiCurve::closeEvent(QCloseEvent* event) {
    CancelSweep();
    TViewWindow::closeEvent(event);
}

void TfrmFiCurve::RefreshNow() {
    FiContents& contents = plot->Contents();
    contents.sliderCurrent = session.Model().I_;
    const double rate = stats.LastRateHz();
    // The plot gets -1 for a rate that is not finite; the status line below shows a dash for it.
    contents.liveRateHz = std::isfinite(rate) ? rate : -1;
    if (!isVisible()) {
        return;
    }
    plot->update();
    QString text;
    if (!SweepDone()) {
        text = QStringLiteral("Computing the curve from rest at every slider position…");
    } else {
        // Relies on one point per slider position, in order from digitalFrom: with digitalFrom at
        // -100, position 25 is point 125. The scale must be the one the sweep used, which is why
        // TakeNeuron replaces the scale and clears the points together.
        const rsn::dynamics::FiPoint& point =
            contents.points[size_t(scale.PositionFor(session.Model().I_) - scale.digitalFrom)];
        text = QStringLiteral("I = %1 pA: initial %2 Hz, adapted %3 Hz over %4 steps from rest. "
                              "%5 current %6 pA; the lowest current that fires: %7 pA.")
                   .arg(double(point.current), 0, 'f', 2)
                   .arg(point.InitialRateHz(), 0, 'f', 2)
                   .arg(point.AdaptedRateHz(), 0, 'f', 2)
                   .arg(rsn::dynamics::kFiSweepSteps)
                   .arg(contents.restLossName == std::string_view("saddle-node")
                            ? QStringLiteral("Saddle-node")
                            : QStringLiteral("Andronov-Hopf"))
                   .arg(contents.saddleNodeCurrent, 0, 'f', 2)
                   .arg(rsn::dynamics::LowestFiringCurrent(contents.points), 0, 'f', 2);
    }
    text += QStringLiteral("\nRunning neuron: last interval %1 Hz, mean %2 Hz.")
                .arg(Number(rate, 2), Number(stats.MeanRateHz(), 2));
    lblStatus->setText(text);
}

// ---- Bifurcation diagram --------------------------------------------------------------------

TfrmBifurcation::TfrmBifurcation(RunSession& runSession, QWidget* parent)
    : TViewWindow(runSession, parent, QStringLiteral("Bifurcation"),
                  QStringLiteral("Bifurcation window"), QSize(720, 620)),
      scale(ScaleOf(runSession.Model())) {
    plot = new BifurcationWidget(this);
    // Its verdict and the reason for it, then the firing at the slider's current.
    SetPlot(plot, QStringLiteral("Bifurcation status"), 6);
    // The verdict can be reached and read from the keyboard.
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lblStatus->setFocusPolicy(Qt::StrongFocus);
    // Reports to this window's thread, so Ended and ShowProgress can touch the plot directly while
    // the worker computes.
    work = new QFutureWatcher<rsn::dynamics::BifurcationDiagram>(this);
    connect(work, &QFutureWatcherBase::progressValueChanged, this,
            [this](int done) { ShowProgress(done); });
    connect(work, &QFutureWatcherBase::finished, this, [this] { Ended(); });
    Refresh();
}

TfrmBifurcation::~TfrmBifurcation() {
    Cancel();
}

bool TfrmBifurcation::Computed() const {
    return plot->Contents().computed;
}

// The computed flag must be cleared before Start, which otherwise returns at once, and the new
// scale must be in place, as Start copies it for the worker. A hidden window only marks the
// diagram as out of date; its next show computes it.
void TfrmBifurcation::NeuronChanged() {
    // The work under way is for the neuron before: it stops, and new work starts.
    if (work->isRunning()) {
        work->future().cancel();
    }
    scale = ScaleOf(session.Model());
    plot->Contents().computed = false;
    plot->Contents().progress = -1;
    if (isVisible()) {
        Start();
    }
    Refresh();
}

// Leaves a finished diagram or live work alone, but does start beside work that is cancelled and
// not yet over.
void TfrmBifurcation::Start() {
    if (Computed() || (work->isRunning() && !work->isCanceled())) {
        return;
    }
    clock.start();
    // The parameters go into a model of the worker's own, so the run can go on changing the
    // session's model meanwhile.
    rsn::NeuronModel neuron;
    neuron.TakeParameters(session.Model());
    work->setFuture(QtConcurrent::run(
        [neuron, scale = scale](QPromise<rsn::dynamics::BifurcationDiagram>& promise) {
            promise.setProgressRange(0, scale.digitalTo - scale.digitalFrom + 1);
            std::atomic<int> done{0};
            rsn::dynamics::SweepControl control;
            control.cancelled = [&promise] { return promise.isCanceled(); };
            control.finished = [&promise, &done](int count) {
                // Adds the batch to the count before it: 10 done and a batch of 4 reports 14.
                promise.setProgressValue(done.fetch_add(count) + count);
            };
            rsn::dynamics::BifurcationDiagram diagram =
                rsn::dynamics::ComputeBifurcation(neuron, scale, control);
            if (!promise.isCanceled()) {
                promise.addResult(std::move(diagram));
            }
        }));
}

void TfrmBifurcation::Ended() {
    // Cancelled work ends here without a result; computed stays false, so the next show starts
    // over.
    if (work->isCanceled() || work->future().resultCount() == 0) {
        return;
    }
    plot->Contents().diagram = work->future().result();
    plot->Contents().computed = true;
    plot->Contents().progress = -1;
    RefreshNow(); // the status tells the verdict as soon as the diagram is there
    emit DiagramFinished();
}

// Waits for the worker as well as cancelling it; closeEvent and the destructor both depend on
// that.
void TfrmBifurcation::Cancel() {
    if (work->isRunning()) {
        work->cancel();
        work->waitForFinished();
    }
}

void TfrmBifurcation::ShowProgress(int done) {
    // Quick work shows no progress at all, and a value arriving after the end cannot undo the -1
    // set by Ended.
    if (clock.elapsed() < kProgressAfterMs || work->isFinished()) {
        return;
    }
    plot->Contents().progress = double(done) / double(work->progressMaximum());
    plot->update();
}

void TfrmBifurcation::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Start();
    RefreshNow();
}

void TfrmBifurcation::closeEvent(QCloseEvent* event) {
    // Before the base handler, so that the work has stopped when Closed is emitted.
    Cancel();
    TViewWindow::closeEvent(event);
}

void TfrmBifurcation::RefreshNow() {
    BifurcationContents& contents = plot->Contents();
    contents.sliderCurrent = session.Model().I_;
    // The slider's current is stored even for a hidden window; the repaint and the status text are
    // left until it is shown.
    if (!isVisible()) {
        return;
    }
    plot->update();
    if (!Computed()) {
        lblStatus->setText(
            QStringLiteral("Computing the equilibria and the firing at every slider position…"));
        return;
    }
    const rsn::dynamics::BifurcationDiagram& diagram = contents.diagram;
    QString text = QString::fromStdString(diagram.reason);
    // Index of the slider's position among the samples: position 30 with digitalFrom at -50 is
    // sample 80. A position below digitalFrom would wrap to a huge number, so the single test
    // below catches both ends, and the status then keeps the verdict alone.
    const auto position = size_t(scale.PositionFor(session.Model().I_) - scale.digitalFrom);
    if (position < diagram.spiking.size()) {
        const rsn::dynamics::SpikingSample& sample = diagram.spiking[position];
        text += QStringLiteral("\nAt %1 pA, after the first second: ")
                    .arg(double(sample.current), 0, 'f', 2);
        // A resting sample is told by its low voltage alone; a firing one gets the range between
        // low and high, and the number of resets stored with it.
        if (!sample.Fired()) {
            text += QStringLiteral("it rests at %1 mV.").arg(double(sample.vLow), 0, 'f', 2);
        } else {
            text += QStringLiteral("it fires (%1 resets kept), v between %2 and %3 mV.")
                        .arg(sample.resetU.size())
                        .arg(double(sample.vLow), 0, 'f', 2)
                        .arg(double(sample.vHigh), 0, 'f', 2);
        }
    }
    lblStatus->setText(text);
}
