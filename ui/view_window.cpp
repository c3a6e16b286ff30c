#include "view_window.h"

#include "guarded_slot.h"
#include "placement.h"
#include "session/run_session.h"

#include <QCloseEvent>
#include <QLabel>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The views redraw at most this often: a run's steps come at up to 100 per second, and faster
// in bursts.
constexpr int kRefreshPeriodMs = 30;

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

// Followers are told of runs only from the session's ticks, never while a view is being made or
// unmade, so the view subscribes here and leaves in its last destructor.
ViewWindow::ViewWindow(RunSession& runSession, QWidget* parent, const QString& title,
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
            rsn::GuardedSlot(this, &ViewWindow::CurrentChanged));
    connect(&session, &RunSession::NeuronChanged, this,
            rsn::GuardedSlot(this, &ViewWindow::NeuronChanged));
    session.Channel().Subscribe(this);
}

ViewWindow::~ViewWindow() {
    session.Channel().Unsubscribe(this);
}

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

void ViewWindow::SetPlot(QWidget* plot, const QString& statusName) {
    lblStatus = new QLabel(this);
    lblStatus->setAccessibleName(statusName);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblStatus->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(plot, 1);
    layout->addWidget(lblStatus);
}

void ViewWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit Closed();
}

void ViewWindow::Refresh() {
    if (isVisible() && !refreshTimer->isActive()) {
        refreshTimer->start();
    }
}

QString ViewWindow::Figure(double value, int decimals) {
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QStringLiteral("–");
}
