#include "main_window.h"

#include "chart_narration.h"
#include "guard.h"
#include "placement.h"
#include "run_actions.h"
#include "timer.h"
#include "view_windows.h"
#include "widgets/accessibility.h"
#include "widgets/data_chart.h"
#include "widgets/value_slider.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace {

const char* const kCaption = "Regular Spiking (RS) Neuron";
// Set on a view once it has a place on the screen (remembered, or chosen at its first opening).
const char* const kPlacedProperty = "rsnPlaced";

template <typename Control>
Control* Place(Control* control, int left, int top, int width, int height) {
    control->setGeometry(left, top, width, height);
    return control;
}

} // namespace

TfrmRSNeuron::TfrmRSNeuron(QWidget* parent) : QWidget(parent) {
    rsn::InstallWidgetAccessibility(); // before the widgets ask for their interfaces
    setWindowTitle(kCaption);
    resize(kClientWidth, kClientHeight);
    move(kDefaultPosition);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);
    setMouseTracking(true);
    BuildControls();
    BuildChartMenu();
    runActions = new TRunActions(this);
    rsn::Guarded([this] { FormCreate(this); });
    BuildAccessibility();
    BuildViews();
}

TfrmRSNeuron::~TfrmRSNeuron() {
    // Its followers leave the channel while the channel is still there: the run actions and the
    // views go first.
    delete runActions;
    delete frmPhasePlane;
    delete frmFiCurve;
}

void TfrmRSNeuron::BuildControls() {
    // Created in tab order: the tab order follows the order of creation.
    lblTest = Place(new QLabel(QStringLiteral("lblTest"), this), 665, 184, 37, 16);

    chartNeuron = Place(new TDataChart(this), -8, 12, 545, 278);
    chartNeuron->setFocusPolicy(Qt::NoFocus);

    BButStart = Place(new QPushButton(QStringLiteral("Start"), this), 665, 11, 49, 25);
    BButStop = Place(new QPushButton(QStringLiteral("Stop"), this), 665, 42, 49, 25);
    BButStop->setEnabled(false);
    BButExit = Place(new QPushButton(QStringLiteral("Exit"), this), 665, 88, 49, 25);
    CBFixedX = Place(new QCheckBox(QStringLiteral("Fixed X-Axis"), this), 665, 129, 105, 17);

    slidCurrentIn = Place(new TValueSlider(this), 543, 8, 105, 289);
    slidCurrentIn->SetSignalSettings(rsn::CurrentSliderScale());
    slidCurrentIn->SetValueFormatDecimals(1);
    slidCurrentIn->SetValueUnit(QStringLiteral("pA"));
    slidCurrentIn->SetNames(QStringLiteral("Input Current"), QStringLiteral("SignalName2"));
    slidCurrentIn->SetScaleSteps(5, 5);
    slidCurrentIn->SetValue(10); // no event while the window is built

    Timer1 = new TTimer(this);
    Timer1->SetEnabled(false);
    Timer1->SetInterval(1);
    Timer1->SetOnTimer([this](QObject* /*Sender*/) { DeliverTick(); });

    for (QPushButton* button : {BButStart, BButStop, BButExit}) {
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
    }
    setTabOrder(BButStart, BButStop);
    setTabOrder(BButStop, BButExit);
    setTabOrder(BButExit, CBFixedX);
    setTabOrder(CBFixedX, slidCurrentIn);

    connect(BButStart, &QPushButton::clicked, this,
            [this] { rsn::Guarded([this] { BButStartClick(BButStart); }); });
    connect(BButStop, &QPushButton::clicked, this,
            [this] { rsn::Guarded([this] { BButStopClick(BButStop); }); });
    connect(BButExit, &QPushButton::clicked, this,
            [this] { rsn::Guarded([this] { BButExitClick(BButExit); }); });
    connect(slidCurrentIn, &TValueSlider::OnValueChange, this, [this](TValueSlider* Sender) {
        rsn::Guarded([this, Sender] { slidCurrentInValueChange(Sender); });
    });
}

void TfrmRSNeuron::BuildChartMenu() {
    chartMenu = new QMenu(this);
    chartMenu->setAccessibleName(QStringLiteral("Chart menu"));
    chartNeuron->setToolTip(QStringLiteral("Right-click (or press the Menu key or Shift+F10) for "
                                           "the chart's menu"));
    // The Menu key reaches the window as a context-menu event; Shift+F10 needs its own shortcut.
    auto* shiftF10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(shiftF10, &QShortcut::activated, this,
            [this] { PopupChartMenu(chartNeuron->geometry().center()); });
}

void TfrmRSNeuron::BuildViews() {
    frmPhasePlane = new TfrmPhasePlane(*this);
    frmFiCurve = new TfrmFiCurve(*this);
    const struct {
        QAction*& action;
        TViewWindow* view;
        const char* text;
        Qt::Key key;
        const char* settingsKey;
    } views[] = {{actPhasePlane, frmPhasePlane, "Phase Pla&ne", Qt::Key_P, "views/phasePlane"},
                 {actFiCurve, frmFiCurve, "f-&I Curve", Qt::Key_F, "views/fiCurve"}};
    if (!chartMenu->isEmpty()) {
        chartMenu->addSeparator();
    }
    for (const auto& entry : views) {
        QWidget* view = entry.view;
        entry.action = chartMenu->addAction(QString::fromLatin1(entry.text));
        entry.action->setShortcut(QKeySequence(Qt::CTRL | entry.key));
        entry.action->setShortcutVisibleInContextMenu(true);
        addAction(entry.action); // the shortcut works on the window itself too
        connect(entry.action, &QAction::triggered, this,
                [this, view] { rsn::Guarded([this, view] { OpenView(view); }); });
        const QString key = QString::fromLatin1(entry.settingsKey);
        const auto closed = [this, view, key] {
            if (rememberViews) {
                SaveViewState(view, key, false);
            }
        };
        connect(entry.view, &TViewWindow::Closed, this, closed);
    }
    // After the window's own handler has set the current.
    connect(slidCurrentIn, &TValueSlider::OnValueChange, this, [this](TValueSlider* /*Sender*/) {
        rsn::Guarded([this] {
            frmPhasePlane->CurrentChanged();
            frmFiCurve->CurrentChanged();
        });
    });
}

void TfrmRSNeuron::OpenView(QWidget* view) {
    // The first time, without a remembered place: beside the window, clear of it and of the
    // other open view.
    if (!view->property(kPlacedProperty).toBool()) {
        view->setProperty(kPlacedProperty, true);
        rsn::PlaceViewBeside(view, this, {frmPhasePlane, frmFiCurve});
    }
    rsn::KeepOnScreen::Install(view);
    view->show();
    view->raise();
    view->activateWindow();
}

void TfrmRSNeuron::PlaceNeuron(float v, float u) {
    model.PlaceState(v, u);
}

void TfrmRSNeuron::RestoreViews() {
    rememberViews = true;
    const std::pair<QWidget*, QString> views[] = {
        {frmPhasePlane, QStringLiteral("views/phasePlane")},
        {frmFiCurve, QStringLiteral("views/fiCurve")}};
    for (const auto& [view, key] : views) {
        bool placed = false;
        if (RestoreViewGeometry(view, key, &placed)) {
            view->show();
        }
        view->setProperty(kPlacedProperty, placed);
    }
}

void TfrmRSNeuron::closeEvent(QCloseEvent* event) {
    // The views close with the program; those open now open again at the next start.
    const bool planeOpen = frmPhasePlane->isVisible();
    const bool curveOpen = frmFiCurve->isVisible();
    frmPhasePlane->close();
    frmFiCurve->close();
    if (rememberViews) {
        SaveViewState(frmPhasePlane, QStringLiteral("views/phasePlane"), planeOpen);
        SaveViewState(frmFiCurve, QStringLiteral("views/fiCurve"), curveOpen);
    }
    QWidget::closeEvent(event);
}

// Names and descriptions for assistive technology; what a sighted user reads off the chart, a
// screen reader reads from its description.
void TfrmRSNeuron::BuildAccessibility() {
    chartNeuron->setAccessibleName(QStringLiteral("Membrane potential and input current"));
    slidCurrentIn->setAccessibleName(QStringLiteral("Input Current"));
    chartNarration = std::make_unique<ChartNarration>(chartNeuron, channel, model.I_, model.LastV);
    connect(slidCurrentIn, &TValueSlider::OnValueChange, this, [this](TValueSlider* Sender) {
        rsn::Guarded([this, Sender] { chartNarration->CurrentChanged(Sender->Value()); });
    });
}

void TfrmRSNeuron::PopupChartMenu(QPoint windowPos) {
    if (chartMenu->isEmpty()) {
        return;
    }
    chartMenu->popup(mapToGlobal(windowPos));
}

void TfrmRSNeuron::contextMenuEvent(QContextMenuEvent* event) {
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    if (fromKeyboard) {
        PopupChartMenu(chartNeuron->geometry().center());
    } else if (chartNeuron->geometry().contains(event->pos())) {
        PopupChartMenu(event->pos());
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

void TfrmRSNeuron::FormCreate(QObject* /*Sender*/) {
    model.Initialise();
    // What the slider shows is what is simulated from the first tick.
    model.I_ = slidCurrentIn->Value();
    setWindowTitle(windowTitle() + QStringLiteral(" (") + QString::number(int(sizeof(void*) * 8)) +
                   QStringLiteral(" Bit)"));
}

void TfrmRSNeuron::BButStartClick(QObject* /*Sender*/) {
    rsn::TraceReset(chartNeuron->Contents(), counters);
    BButExit->setEnabled(false);
    BButStart->setEnabled(false);
    BButStop->setEnabled(true);
    Timer1->SetEnabled(true);
    CBFixedX->setEnabled(false);
    runSteps = 0;
    channel.PublishStart(model.I_, model.LastV, model.LastU);
}

void TfrmRSNeuron::BButStopClick(QObject* /*Sender*/) {
    Timer1->SetEnabled(false);
    BButExit->setEnabled(true);
    BButStart->setEnabled(true);
    BButStop->setEnabled(false);
    CBFixedX->setEnabled(true);
    channel.PublishStop(runSteps);
}

void TfrmRSNeuron::BButExitClick(QObject* /*Sender*/) {
    close();
}

void TfrmRSNeuron::slidCurrentInValueChange(QObject* /*Sender*/) {
    model.I_ = slidCurrentIn->Value();
}

void TfrmRSNeuron::FormMouseMove(QObject* /*Sender*/, Qt::KeyboardModifiers /*Shift*/, int /*X*/,
                                 int /*Y*/) {
    // Each control keeps its own cursor; over the bare window it is the normal one.
    unsetCursor();
}

void TfrmRSNeuron::Timer1Timer(QObject* /*Sender*/) {
    runActions->BeforeStep(runSteps + 1); // a played run's changes at this step
    const rsn::StepOutcome outcome =
        rsn::SimulationTick(model, counters, chartNeuron->Contents(), CBFixedX->isChecked());
    ++runSteps;
    channel.PublishSample({runSteps, model.I_, outcome.fromV, outcome.fromU, model.NextV,
                           model.NextU, outcome.reset});
    runActions->AfterStep(runSteps); // a played run stops at its end
}

void TfrmRSNeuron::DeliverTick() {
    rsn::Guarded([this] { Timer1Timer(Timer1); });
}

void TfrmRSNeuron::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    rsn::Guarded([&] { FormMouseMove(this, event->modifiers(), at.x(), at.y()); });
    QWidget::mouseMoveEvent(event);
}

void TfrmRSNeuron::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Until the window manager has framed and placed the window: it may do so well after the
    // show, and only then is the frame's size known.
    rsn::KeepOnScreen::Install(this);
}

bool TfrmRSNeuron::FitOnScreen() {
    const QScreen* display = screen();
    if (display == nullptr) {
        return false;
    }
    const QRect available = display->availableGeometry();
    const QRect frame = frameGeometry();
    QPoint topLeft = frame.topLeft();
    topLeft.setX(
        std::max(available.left(), std::min(topLeft.x(), available.right() + 1 - frame.width())));
    topLeft.setY(
        std::max(available.top(), std::min(topLeft.y(), available.bottom() + 1 - frame.height())));
    if (topLeft == frame.topLeft()) {
        return false;
    }
    move(topLeft);
    return true;
}
