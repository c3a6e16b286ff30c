#pragma once
// The program's one window: the chart, the input-current slider, Start, Stop, Exit and the
// "Fixed X-Axis" check box. It holds the session that owns the run; its handlers call the
// session, and its controls follow the session's running state and current. The chart plots
// the session's runs. Every handler runs through the program's guard (guard.h).

#include "model/neuron.h"
#include "session/run_session.h"
#include "trace/run_channel.h"
#include "trace/tick.h"

#include <QWidget>

#include <memory>

class ChartNarration;
class ChartSpan;
class QAction;
class QCheckBox;
class QMenu;
class QLabel;
class QPushButton;
class TDataChart;
class FiCurveWindow;
class LessonWindow;
class NeuronWindow;
class PhasePlaneWindow;
class RunActions;
class TTimer;
class TValueSlider;
class Views;

// Named, with its controls and timer below, as the window has always been known to its users.
class TfrmRSNeuron : public QWidget {
    Q_OBJECT
public:
    explicit TfrmRSNeuron(QWidget* parent = nullptr);
    ~TfrmRSNeuron() override;

    static constexpr int kClientWidth = 772;
    static constexpr int kClientHeight = 324;
    static constexpr QPoint kDefaultPosition{1000, 457};

    // The session that owns the run; views and actions are given it.
    RunSession& Session() { return *session; }
    const RunSession& Session() const { return *session; }

    // The session's model and the chart's trace counters; reading them is for tests.
    const rsn::NeuronModel& Model() const { return session->Model(); }
    rsn::NeuronModel& Model() { return session->Model(); }
    const rsn::TraceCounters& Counters() const { return tracePlotter->Counters(); }

    // Where the session publishes its runs: Start, one sample per tick, Stop.
    rsn::RunChannel& Channel() { return session->Channel(); }
    // Steps of the current run (or of the latest one, once stopped).
    uint64_t RunSteps() const { return session->Steps(); }

    TDataChart* chartNeuron = nullptr;
    QPushButton* BButStart = nullptr; // the name the window's users know, kept
    QPushButton* BButStop = nullptr;
    QPushButton* BButExit = nullptr;
    QCheckBox* CBFixedX = nullptr;
    TTimer* Timer1 = nullptr; // the session's simulation timer, by the name its users know
    QLabel* lblTest = nullptr;
    // The status line below the chart: the time of a single step, or until the chart's menu has
    // been opened once (kept in the settings), how to open it.
    QLabel* lblStatus = nullptr;
    static constexpr const char* kMenuHint =
        "Right-click the chart or press Shift+F10 for views, lessons and runs";
    TValueSlider* slidCurrentIn = nullptr;

    // The handlers, as the controls and the timer call them (each through the guard).
    void FormCreate(QObject* Sender);
    void BButStartClick(QObject* Sender);
    void BButStopClick(QObject* Sender);
    void BButExitClick(QObject* Sender);
    void slidCurrentInValueChange(QObject* Sender);
    void FormMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void Timer1Timer(QObject* Sender);

    // The chart's context menu: right button over the chart, the Menu key or Shift+F10 anywhere
    // in the window. Features add their actions to it when the window is built.
    QMenu* chartMenu = nullptr;
    // Copy Picture, Save Picture, Export Data, Save Run and Play Run, in the chart's menu.
    RunActions* runActions = nullptr;
    // The chart's span, in its menu (Span ▸ Standard, 250 milliseconds, 1 second, 5 seconds).
    ChartSpan* chartSpan = nullptr;
    // The chart's menu's "Fixed Default Axis": checked, the chart keeps its fixed -60..70 mV axis,
    // the current sharing it, whatever the neuron; unchecked (as it starts), only the
    // regular-spiking neuron with its preset's parameters and no protocol is drawn on it, and any
    // other on fitted axes, the current on an axis of its own at the right.
    QAction* actFixedAxis = nullptr;
    // Opens the chart's menu at a point of the window (for the keyboard: the chart's centre).
    void PopupChartMenu(QPoint windowPos);

    // The views of the table of views, beside the window, opened from the chart's menu (Ctrl+P,
    // Ctrl+F, Ctrl+N); each follows the session. A view is made when first asked for.
    Views* views = nullptr;
    PhasePlaneWindow* PhasePlane();
    FiCurveWindow* FiCurve();
    NeuronWindow* Neuron();
    QAction* actPhasePlane = nullptr;
    QAction* actFiCurve = nullptr;
    QAction* actNeuron = nullptr;
    // The Lesson panel, and the chart menu's Lessons submenu: the built-in lessons by title (read
    // when the submenu first opens, or FillLessonsMenu), then Open Lesson… (a file dialog for
    // *.lesson).
    LessonWindow* Lesson();
    QMenu* menuLessons = nullptr;
    QAction* actOpenLesson = nullptr;
    void FillLessonsMenu();
    // Opens a lesson file on the Lesson panel; a file that cannot be read or is refused throws
    // the program's error (file, line and reason) and nothing of it is applied.
    void OpenLesson(const QString& path);

    // From now on the views' geometry and whether they are open, and the chart's span, are kept
    // in the settings; the views that were open when the program last ended open again, and the
    // chart takes the span chosen last.
    void RestoreViews();

    // A tick of the session's, as its timer gives it, delivered through the guard by a caller
    // that gives the ticks itself (the timer's handler is the session's own).
    void DeliverTick();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void BuildChartMenu();
    void BuildAccessibility();
    void BuildViews();
    void BuildLessonsMenu();
    void FollowSession();
    void RunningChanged(bool running);
    void CurrentChanged(float current);
    // The title names the neuron, and the slider takes the session's range of currents for it.
    void NeuronChanged();
    void FollowSliderRange();
    // The chart's axes: fixed or fitted, for the neuron and protocols of now.
    void FollowAxes();
    // The status line: a single step's time while paused, else the menu's hint until the menu
    // has been opened once; the chart marks its newest point while paused.
    void ShowStatus();

    bool lessonsListed = false; // the built-in lessons are in their menu
    std::unique_ptr<RunSession> session;
    // Both follow the session's channel: declared after it, and gone before it.
    std::unique_ptr<rsn::TracePlotter> tracePlotter;
    std::unique_ptr<ChartNarration> chartNarration;
};
