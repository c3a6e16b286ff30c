#include "view_window.h"

#include "guarded_slot.h"
#include "session/run_session.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The views redraw at most this often: a run's steps come at up to 100 per second, and faster
// in bursts.
constexpr int kRefreshPeriodMs = 30;

} // namespace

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
        settings.setValue(key + QStringLiteral("/frame"), window->frameGeometry());
        settings.setValue(key + QStringLiteral("/client"), window->geometry());
    }
    settings.remove(key + QStringLiteral("/geometry")); // as earlier versions kept it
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

void ViewWindow::SetPlot(QWidget* plot, const QString& statusName, int statusLines) {
    this->statusLines = statusLines;
    lblStatus = new QLabel(this);
    lblStatus->setAccessibleName(statusName);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblStatus->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(plot, 1);
    layout->addWidget(lblStatus);
    statusPlot = statusLines > 0 ? plot : nullptr;
    FitMinimumToStatus();
}

bool ViewWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event); // the layout takes the request first
    // A new status text asks for a new layout: it may take more lines at the least width.
    if (event->type() == QEvent::LayoutRequest && statusPlot != nullptr) {
        FitMinimumToStatus();
    }
    return handled;
}

void ViewWindow::FitMinimumToStatus() {
    if (statusPlot == nullptr) {
        return;
    }
    const QMargins margins = layout()->contentsMargins();
    const QSize plotMinimum = statusPlot->minimumSizeHint().expandedTo(statusPlot->minimumSize());
    const int width = plotMinimum.width() + margins.left() + margins.right();
    const int statusHeight =
        layout()->spacing() + std::max(statusLines * lblStatus->fontMetrics().lineSpacing(),
                                       lblStatus->heightForWidth(plotMinimum.width()));
    const QSize minimum(width,
                        margins.top() + plotMinimum.height() + statusHeight + margins.bottom());
    if (minimumSize() != minimum) {
        setMinimumSize(minimum);
    }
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
