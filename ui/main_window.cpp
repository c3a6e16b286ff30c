#include "main_window.h"

#include "chart_narration.h"
#include "chart_span.h"
#include "fi_curve_window.h"
#include "first_event.h"
#include "guarded_slot.h"
#include "lesson_window.h"
#include "model/cell.h"
#include "neuron_window.h"
#include "phase_plane_window.h"
#include "placement.h"
#include "run_actions.h"
#include "session/timer.h"
#include "view_table.h"
#include "widgets/accessibility.h"
#include "widgets/data_chart.h"
#include "widgets/value_slider.h"
#include "window_frame.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>

#include <bit>

namespace {

const char* const kCaption = "Regular Spiking (RS) Neuron";
const char* const kMenuOpenedKey = "chart/menuOpened";

template <typename Control>
Control* Place(Control* control, int left, int top, int width, int height) {
    control->setGeometry(left, top, width, height);
    return control;
}

} // namespace

TfrmRSNeuron::TfrmRSNeuron(QWidget* parent)
    : QWidget(parent), session(std::make_unique<RunSession>()) {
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
    FollowSession();
    runActions = new RunActions(*session, chartNeuron, chartMenu);
    chartSpan = new ChartSpan(*tracePlotter, chartMenu, this);
    actFixedAxis = chartMenu->addAction(QStringLiteral("&Fixed Default Axis"));
    actFixedAxis->setCheckable(true);
    actFixedAxis->setStatusTip(QStringLiteral(
        "The chart's fixed axis of -60 to 70 mV, shared by the current, for every neuron"));
    connect(actFixedAxis, &QAction::toggled, this,
            rsn::GuardedSlot(this, &TfrmRSNeuron::FollowAxes));
    FollowAxes();
    rsn::Guarded([this] { FormCreate(this); });
    ShowStatus();
    BuildAccessibility();
    BuildViews();
}

TfrmRSNeuron::~TfrmRSNeuron() {
    // The session's followers leave its channel while it is still there.
    delete runActions;
    delete views;
    chartNarration.reset();
    session->Channel().Unsubscribe(tracePlotter.get());
    session->disconnect(this);
}

void TfrmRSNeuron::BuildControls() {
    // Created in tab order: the tab order follows the order of creation.
    // Its text is its name, as the window has always shown it to its users.
    lblTest = Place(new QLabel(QStringLiteral("lblTest"), this), 665, 184, 37, 16);

    chartNeuron = Place(new TDataChart(this), -8, 12, 545, 278);
    chartNeuron->setFocusPolicy(Qt::NoFocus);

    BButStart = Place(new QPushButton(QStringLiteral("Start"), this), 665, 11, 49, 25);
    BButStop = Place(new QPushButton(QStringLiteral("Stop"), this), 665, 42, 49, 25);
    BButStop->setEnabled(false);
    BButExit = Place(new QPushButton(QStringLiteral("Exit"), this), 665, 88, 49, 25);
    CBFixedX = Place(new QCheckBox(QStringLiteral("Fixed X-Axis"), this), 665, 129, 105, 17);

    slidCurrentIn = Place(new TValueSlider(this), 543, 8, 105, 289);
    // Below the chart and the slider, within the window's height.
    lblStatus = Place(new QLabel(this), 8, 302, 756, 18);
    lblStatus->setAccessibleName(QStringLiteral("Status"));
    // Selectable from the mouse's first visit: a selectable label builds a text document, which
    // the first frame does without.
    rsn::OnFirstEvent(lblStatus, QEvent::Enter,
                      [this] { lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse); });
    slidCurrentIn->SetSignalSettings(rsn::CurrentSliderScale());
    slidCurrentIn->SetValueFormatDecimals(rsn::kCurrentDecimals);
    slidCurrentIn->SetValueUnit(QStringLiteral("pA"));
    // The signal's name as the window has always shown it to its users.
    slidCurrentIn->SetNames(QStringLiteral("Input Current"), QStringLiteral("SignalName2"));
    slidCurrentIn->SetScaleSteps(5, 5);
    slidCurrentIn->SetValue(10); // no event while the window is built

    Timer1 = session->Timer();

    for (QPushButton* button : {BButStart, BButStop, BButExit}) {
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
    }
    setTabOrder(BButStart, BButStop);
    setTabOrder(BButStop, BButExit);
    setTabOrder(BButExit, CBFixedX);
    setTabOrder(CBFixedX, slidCurrentIn);

    connect(BButStart, &QPushButton::clicked, this,
            rsn::GuardedSlot([this] { BButStartClick(BButStart); }));
    connect(BButStop, &QPushButton::clicked, this,
            rsn::GuardedSlot([this] { BButStopClick(BButStop); }));
    connect(BButExit, &QPushButton::clicked, this,
            rsn::GuardedSlot([this] { BButExitClick(BButExit); }));
    connect(slidCurrentIn, &TValueSlider::OnValueChange, this,
            rsn::GuardedSlot(this, &TfrmRSNeuron::slidCurrentInValueChange));
}

void TfrmRSNeuron::BuildChartMenu() {
    chartMenu = new QMenu(this);
    chartMenu->setAccessibleName(QStringLiteral("Chart menu"));
    // Opened once, the menu needs its hint no more, at this start or any later one.
    connect(chartMenu, &QMenu::aboutToShow, this, [this] {
        QSettings().setValue(kMenuOpenedKey, true);
        ShowStatus();
    });
    chartNeuron->setToolTip(QStringLiteral("Right-click (or press the Menu key or Shift+F10) for "
                                           "the chart's menu"));
    // The Menu key reaches the window as a context-menu event; Shift+F10 needs its own shortcut,
    // which works in every window of the program: the menu opens at the chart's centre, or at the
    // centre of the other window in front.
    auto* shiftF10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    shiftF10->setContext(Qt::ApplicationShortcut);
    connect(shiftF10, &QShortcut::activated, this, [this] {
        QWidget* front = QApplication::activeWindow();
        if (front == nullptr || front == this) {
            PopupChartMenu(chartNeuron->geometry().center());
        } else if (!chartMenu->isEmpty()) {
            chartMenu->popup(front->mapToGlobal(front->rect().center()));
        }
    });
}

// The window follows the session: the chart plots its runs, the controls follow its running
// state, the slider its current, and a tick's fault is reported at the program's guard.
void TfrmRSNeuron::FollowSession() {
    tracePlotter = std::make_unique<rsn::TracePlotter>(chartNeuron->Contents(),
                                                       [this] { return CBFixedX->isChecked(); });
    session->Channel().Subscribe(tracePlotter.get());
    session->SetHoldWhile(&rsn::ReportInProgress);
    connect(session.get(), &RunSession::RunningChanged, this,
            [this](bool running) { RunningChanged(running); });
    // The check box stays usable until the timer runs.
    connect(session.get(), &RunSession::TicksStarted, this,
            [this] { CBFixedX->setEnabled(false); });
    connect(session.get(), &RunSession::CurrentChanged, this,
            [this](float current) { CurrentChanged(current); });
    connect(session.get(), &RunSession::NeuronChanged, this, [this] { NeuronChanged(); });
    connect(session.get(), &RunSession::SliderRangeChanged, this, [this] { FollowSliderRange(); });
    connect(session.get(), &RunSession::ProtocolChanged, this, [this] { FollowAxes(); });
    auto showSliderLock = [this] {
        ShowLock(slidCurrentIn, session->SliderLocked(), session->LockReason());
    };
    connect(session.get(), &RunSession::SliderLockChanged, this, showSliderLock);
    connect(session.get(), &RunSession::LocksChanged, this, showSliderLock);
    connect(session.get(), &RunSession::Stepped, this, [this] { ShowStatus(); });
    connect(session.get(), &RunSession::PausedChanged, this, [this] { ShowStatus(); });
    connect(session.get(), &RunSession::RunningChanged, this, [this] { ShowStatus(); });
    connect(session.get(), &RunSession::Fault, this,
            [](const QString& message) { rsn::ReportError(message); });
}

void TfrmRSNeuron::RunningChanged(bool running) {
    BButExit->setEnabled(!running);
    BButStart->setEnabled(!running);
    BButStop->setEnabled(running);
    if (!running) {
        CBFixedX->setEnabled(true);
    }
}

void TfrmRSNeuron::CurrentChanged(float current) {
    // The knob goes to the current's position (the position it came from, for a current the
    // slider gave), by the same path whoever changed the current.
    if (std::bit_cast<uint32_t>(slidCurrentIn->Value()) != std::bit_cast<uint32_t>(current)) {
        const QSignalBlocker blocker(slidCurrentIn);
        slidCurrentIn->SetValue(current);
    }
    if (chartNarration) {
        chartNarration->CurrentChanged(current);
    }
}

void TfrmRSNeuron::NeuronChanged() {
    setWindowTitle(QString::fromStdString(rsn::NeuronTitle(Model())));
    FollowSliderRange();
    FollowAxes();
}

void TfrmRSNeuron::ShowStatus() {
    const bool paused = session->Running() && session->Paused();
    QString text;
    if (paused && session->Steps() > 0) {
        text = QStringLiteral("Paused at %1 ms (step %1): Ctrl+. takes the next step, "
                              "Ctrl+Space goes on")
                   .arg(session->Steps());
    } else if (!QSettings().value(kMenuOpenedKey, false).toBool()) {
        text = QString::fromLatin1(kMenuHint);
    }
    if (lblStatus->text() != text) {
        lblStatus->setText(text);
    }
    rsn::ChartContents& chart = chartNeuron->Contents();
    if (chart.NewestMarked() != paused) {
        chart.SetNewestMarked(paused);
        chart.ShowGraf();
    }
}

void TfrmRSNeuron::FollowAxes() {
    if (actFixedAxis == nullptr) {
        return; // not yet built
    }
    const bool defaultNeuron = rsn::DrawnOnDefaultAxis(Model(), session->ActiveProtocol()) &&
                               session->NextProtocol().Empty();
    tracePlotter->SetFittedAxes(!actFixedAxis->isChecked() && !defaultNeuron);
}

void TfrmRSNeuron::FollowSliderRange() {
    const rsn::SliderScale& range = session->SliderRange();
    const rsn::SliderScale& shown = slidCurrentIn->SignalSettings();
    if (range.valueFrom != shown.valueFrom || range.valueTo != shown.valueTo ||
        range.digitalFrom != shown.digitalFrom || range.digitalTo != shown.digitalTo) {
        const QSignalBlocker blocker(slidCurrentIn);
        slidCurrentIn->SetSignalSettings(range);
        slidCurrentIn->SetValue(session->Current()); // the current's place on the new range
    }
}

void TfrmRSNeuron::BuildViews() {
    views = new Views(*session, this, chartMenu);
    for (size_t i = 0; i < views->Count(); ++i) {
        const QMetaObject* type = ViewTable()[i].type;
        if (type == &PhasePlaneWindow::staticMetaObject) {
            actPhasePlane = views->Action(i);
        } else if (type == &FiCurveWindow::staticMetaObject) {
            actFiCurve = views->Action(i);
        } else if (type == &NeuronWindow::staticMetaObject) {
            actNeuron = views->Action(i);
        }
    }
    BuildLessonsMenu();
}

PhasePlaneWindow* TfrmRSNeuron::PhasePlane() {
    return views->Find<PhasePlaneWindow>();
}

FiCurveWindow* TfrmRSNeuron::FiCurve() {
    return views->Find<FiCurveWindow>();
}

NeuronWindow* TfrmRSNeuron::Neuron() {
    return views->Find<NeuronWindow>();
}

LessonWindow* TfrmRSNeuron::Lesson() {
    return views->Find<LessonWindow>();
}

void TfrmRSNeuron::FillLessonsMenu() {
    if (!lessonsListed) {
        lessonsListed = true;
        // Before Open Lesson… and its separator.
        QAction* before = menuLessons->actions().constFirst();
        for (const BuiltinLesson& lesson : BuiltinLessons()) {
            // A title's '&' is shown, not taken for a key.
            QString text = lesson.title;
            auto* action = new QAction(text.replace(QLatin1Char('&'), "&&"), menuLessons);
            menuLessons->insertAction(before, action);
            const QString path = lesson.path;
            connect(action, &QAction::triggered, this,
                    rsn::GuardedSlot([this, path] { OpenLesson(path); }));
        }
    }
}

void TfrmRSNeuron::BuildLessonsMenu() {
    menuLessons = chartMenu->addMenu(QStringLiteral("Less&ons"));
    menuLessons->setAccessibleName(QStringLiteral("Lessons menu"));
    // The built-in lessons are read when the menu first opens, not at the program's start.
    menuLessons->addSeparator();
    connect(menuLessons, &QMenu::aboutToShow, this, &TfrmRSNeuron::FillLessonsMenu);
    actOpenLesson = menuLessons->addAction(QStringLiteral("&Open Lesson…"));
    connect(actOpenLesson, &QAction::triggered, this, [this] {
        auto* dialog =
            new QFileDialog(this, QStringLiteral("Open Lesson"), RunActions::LastFolder(),
                            QStringLiteral("rsneuron lesson (*.lesson);;All files (*)"));
        dialog->setObjectName(QStringLiteral("lessonFileDialog"));
        dialog->setAccessibleName(QStringLiteral("Open Lesson"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        connect(dialog, &QFileDialog::fileSelected, this,
                rsn::GuardedSlot([this](const QString& path) {
                    QSettings().setValue(QStringLiteral("files/lastFolder"),
                                         QFileInfo(path).absolutePath());
                    OpenLesson(path);
                }));
        dialog->open();
    });
}

void TfrmRSNeuron::OpenLesson(const QString& path) {
    Lesson()->OpenFile(path);
}

void TfrmRSNeuron::RestoreViews() {
    views->Restore();
    chartSpan->Restore();
}

void TfrmRSNeuron::closeEvent(QCloseEvent* event) {
    // The views close with the program; those open now open again at the next start.
    views->CloseAll();
    QWidget::closeEvent(event);
}

// Names and descriptions for assistive technology; what a sighted user reads off the chart, a
// screen reader reads from its description.
void TfrmRSNeuron::BuildAccessibility() {
    chartNeuron->setAccessibleName(QStringLiteral("Membrane potential and input current"));
    slidCurrentIn->setAccessibleName(QStringLiteral("Input Current"));
    chartNarration = std::make_unique<ChartNarration>(chartNeuron, session->Channel(),
                                                      session->Current(), Model().LastV);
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
    // What the slider shows is what is simulated from the first tick.
    session->SetCurrent(slidCurrentIn->Value());
    setWindowTitle(QString::fromStdString(rsn::NeuronTitle(Model())));
}

void TfrmRSNeuron::BButStartClick(QObject* /*Sender*/) {
    session->Start();
}

void TfrmRSNeuron::BButStopClick(QObject* /*Sender*/) {
    session->Stop();
}

void TfrmRSNeuron::BButExitClick(QObject* /*Sender*/) {
    close();
}

void TfrmRSNeuron::slidCurrentInValueChange(QObject* /*Sender*/) {
    session->SetCurrent(slidCurrentIn->Value());
}

void TfrmRSNeuron::FormMouseMove(QObject* /*Sender*/, Qt::KeyboardModifiers /*Shift*/, int /*X*/,
                                 int /*Y*/) {
    // Each control keeps its own cursor; over the bare window it is the normal one.
    unsetCursor();
}

// The session's timer calls the session's own tick; this is the same tick, for a caller that
// delivers ticks itself.
void TfrmRSNeuron::Timer1Timer(QObject* /*Sender*/) {
    session->Tick();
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
