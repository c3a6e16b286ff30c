#include "view_windows.h"

#include "guard.h"
#include "model/slider_scale.h"
#include "placement.h"
#include "session/run_session.h"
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

QString Number(double value, int decimals) {
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QStringLiteral("–");
}

} // namespace

bool RestoreViewGeometry(QWidget* window, const QString& key, bool* restored) {
    const QSettings settings;
    const QByteArray geometry = settings.value(key + QStringLiteral("/geometry")).toByteArray();
    // A place on a screen that is no longer there is not used: the view opens beside the window.
    const std::optional<QRect> frame = rsn::SavedFrameGeometry(geometry);
    *restored = frame && rsn::LiesOnPresentScreens(*frame) && window->restoreGeometry(geometry);
    return settings.value(key + QStringLiteral("/open"), false).toBool();
}

void SaveViewState(const QWidget* window, const QString& key, bool open) {
    QSettings settings;
    settings.setValue(key + QStringLiteral("/geometry"), window->saveGeometry());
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
    refreshTimer = new QTimer(this);
    refreshTimer->setSingleShot(true);
    refreshTimer->setInterval(kRefreshPeriodMs);
    connect(refreshTimer, &QTimer::timeout, this, [this] { RefreshNow(); });
    connect(&session, &RunSession::CurrentChanged, this,
            [this] { rsn::Guarded([this] { CurrentChanged(); }); });
    session.Channel().Subscribe(this);
}

TViewWindow::~TViewWindow() {
    session.Channel().Unsubscribe(this);
}

void TViewWindow::SetPlot(QWidget* plot, const QString& statusName) {
    lblStatus = new QLabel(this);
    lblStatus->setAccessibleName(statusName);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblStatus->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(plot, 1);
    layout->addWidget(lblStatus);
}

void TViewWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit Closed();
}

void TViewWindow::Refresh() {
    if (isVisible() && !refreshTimer->isActive()) {
        refreshTimer->start();
    }
}

// ---- Phase plane ----------------------------------------------------------------------------

TfrmPhasePlane::TfrmPhasePlane(RunSession& runSession, QWidget* parent)
    : TViewWindow(runSession, parent, QStringLiteral("Phase Plane"),
                  QStringLiteral("Phase plane window"), QSize(720, 600)),
      stats(runSession.Model().tau) {
    plane = new PhasePlaneWidget(this);
    plane->SetSources(&session.Model(), &trail);
    SetPlot(plane, QStringLiteral("Phase plane status"));
    connect(plane, &PhasePlaneWidget::PlaceRequested, this,
            [this](double v, double u) { rsn::Guarded([&] { PlaceAt(v, u); }); });
    trail.Start(session.Model().LastV, session.Model().LastU);
    Refresh();
}

void TfrmPhasePlane::RunStarted(float /*I*/, float v, float u) {
    trail.Start(v, u);
    stats.Start();
    running = true;
    note.clear();
    Refresh();
}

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

void TfrmPhasePlane::PlaceAt(double v, double u) {
    const rsn::NeuronModel& model = session.Model();
    if (!(v < double(model.vpeak))) {
        note = QStringLiteral("Not placed: that is beyond the cut-off at %1 mV.")
                   .arg(double(model.vpeak));
        Refresh();
        return;
    }
    const float placedV = float(v);
    const float placedU = float(u);
    session.PlaceState(placedV, placedU);
    trail.Start(placedV, placedU);
    note =
        QStringLiteral("Placed at (%1 mV, %2 pA).").arg(placedV, 0, 'f', 2).arg(placedU, 0, 'f', 2);
    Refresh();
}

void TfrmPhasePlane::showEvent(QShowEvent* event) {
    if (!rangeSet) {
        rangeSet = true;
        plane->SetDefaultRange(
            rsn::dynamics::DefaultPlaneRange(session.Model(), rsn::CurrentSliderScale().valueTo));
    }
    QWidget::showEvent(event);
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
    if (running) {
        state = stats.Firing() ? QStringLiteral("firing") : QStringLiteral("resting");
    } else {
        // A stopped neuron is neither: say what it would do at this current.
        state = double(model.I_) > rsn::dynamics::SaddleNodeCurrent(model)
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
      stats(runSession.Model().tau) {
    plot = new FiWidget(this);
    SetPlot(plot, QStringLiteral("f-I curve status"));
    const rsn::SliderScale scale = rsn::CurrentSliderScale();
    FiContents& contents = plot->Contents();
    contents.currentLow = 0;
    contents.currentHigh = scale.valueTo;
    contents.saddleNodeCurrent = rsn::dynamics::SaddleNodeCurrent(session.Model());
    sweep = new QFutureWatcher<std::vector<rsn::dynamics::FiPoint>>(this);
    connect(sweep, &QFutureWatcherBase::progressValueChanged, this,
            [this](int done) { ShowProgress(done); });
    connect(sweep, &QFutureWatcherBase::finished, this, [this] { SweepEnded(); });
    Refresh();
}

TfrmFiCurve::~TfrmFiCurve() {
    CancelSweep();
}

bool TfrmFiCurve::SweepDone() const {
    return !plot->Contents().points.empty();
}

void TfrmFiCurve::StartSweep() {
    if (SweepDone() || sweep->isRunning()) {
        return;
    }
    sweepClock.start();
    const rsn::SliderScale scale = rsn::CurrentSliderScale();
    sweep->setFuture(
        QtConcurrent::run([scale](QPromise<std::vector<rsn::dynamics::FiPoint>>& promise) {
            promise.setProgressRange(0, scale.digitalTo - scale.digitalFrom + 1);
            std::atomic<int> done{0};
            rsn::dynamics::SweepControl control;
            control.cancelled = [&promise] { return promise.isCanceled(); };
            control.finished = [&promise, &done](int count) {
                promise.setProgressValue(done.fetch_add(count) + count);
            };
            std::vector<rsn::dynamics::FiPoint> points =
                rsn::dynamics::Sweep(scale, rsn::dynamics::kFiSweepSteps, control);
            if (!promise.isCanceled()) {
                promise.addResult(std::move(points));
            }
        }));
}

void TfrmFiCurve::SweepEnded() {
    if (sweep->isCanceled() || sweep->future().resultCount() == 0) {
        return;
    }
    plot->Contents().points = sweep->future().result(); // a copy: taking it would reset the future
    plot->Contents().progress = -1;
    Refresh();
    emit SweepFinished();
}

void TfrmFiCurve::CancelSweep() {
    if (sweep->isRunning()) {
        sweep->cancel();
        sweep->waitForFinished();
    }
}

void TfrmFiCurve::ShowProgress(int done) {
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
    if (sample.reset) {
        Refresh();
    }
}

void TfrmFiCurve::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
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
    contents.liveRateHz = std::isfinite(rate) ? rate : -1;
    if (!isVisible()) {
        return;
    }
    plot->update();
    QString text;
    if (!SweepDone()) {
        text = QStringLiteral("Computing the curve from rest at every slider position…");
    } else {
        const rsn::SliderScale scale = rsn::CurrentSliderScale();
        const rsn::dynamics::FiPoint& point =
            contents.points[size_t(scale.PositionFor(session.Model().I_) - scale.digitalFrom)];
        text = QStringLiteral("I = %1 pA: initial %2 Hz, adapted %3 Hz over %4 steps from rest. "
                              "Saddle-node current %5 pA; the lowest current that fires: %6 pA.")
                   .arg(double(point.current), 0, 'f', 2)
                   .arg(point.InitialRateHz(), 0, 'f', 2)
                   .arg(point.AdaptedRateHz(), 0, 'f', 2)
                   .arg(rsn::dynamics::kFiSweepSteps)
                   .arg(contents.saddleNodeCurrent, 0, 'f', 2)
                   .arg(rsn::dynamics::LowestFiringCurrent(contents.points), 0, 'f', 2);
    }
    text += QStringLiteral("\nRunning neuron: last interval %1 Hz, mean %2 Hz.")
                .arg(Number(rate, 2), Number(stats.MeanRateHz(), 2));
    lblStatus->setText(text);
}
