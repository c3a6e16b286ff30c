// The real window on the offscreen platform, driven by a long random sequence of user actions
// from a fixed seed: clicks on every control whether enabled or not, keys to the control with
// the focus, wheel notches, presses and drags on the slider reaching far outside it, Start and
// Stop in any order, check-box toggles, Exit (after which a new window is made), ticks in between
// and now and then a tick whose step overflows; the chart's menu, when a right click or the Menu
// key opens it, with its items and their file dialogs (pictures, data and runs saved, runs played,
// a bad run file refused, dialogs cancelled); pause, single steps and the pace from the menu, its
// keys and the Protocol window, whose list is edited (never applied). After every action, and
// after every tick within one, the window must agree with what the actions so far imply:
//   - the enabled states are those of the idle or the running state, and Start, Stop, Exit and
//     the check box only ever act in the state where they are enabled;
//   - the slider's position is where the keys, the wheel and the mouse put it, its value is the
//     value at that position, and the input current is that value;
//   - the session, the menu and the Protocol window agree on the pause and the pace, and a
//     tick takes the steps the pace gives (none while paused);
//   - the chart holds whole steps (a red pen move and line, then a blue pen move and line), as
//     many as the run has made up to a full window (81 steps scrolling, 96 fixed), so never more
//     than 324 or 384 items between ticks; the counters and the X range follow;
//   - the neuron's state stays finite, below the spike cut-off, with its parameters untouched;
//   - nothing is reported except the injected faults, each as "Floating point overflow.", after
//     which the run goes on.
// Ticks are delivered by hand while the timer is enabled (its own timer events are held back), so
// a seed always gives the same run. RSNEURON_RANDOM_SEED and RSNEURON_RANDOM_ACTIONS choose the
// seed and the number of actions; a failure names the seed, the action and the ones before it.
#include "lesson/lesson_file.h"
#include "model/cell.h"
#include "model/fpu.h"
#include "model/slider_scale.h"
#include "record/run_file.h"
#include "record/run_record.h"
#include "session/timer.h"
#include "tests/support/hold_timer_events.h"
#include "tests/support/offscreen.h"
#include "ui/bifurcation_window.h"
#include "ui/chart_span.h"
#include "ui/fi_curve_window.h"
#include "ui/guard.h"
#include "ui/lesson_window.h"
#include "ui/main_window.h"
#include "ui/neuron_window.h"
#include "ui/phase_plane_window.h"
#include "ui/protocol_window.h"
#include "ui/run_actions.h"
#include "ui/view_table.h"
#include "widgets/data_chart.h"
#include "widgets/phase_plane_widget.h"
#include "widgets/value_slider.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>

namespace {

using rsn::test::HoldTimerEvents;

constexpr quint64 kDefaultSeed = 8;
// The build sets the default length of the walk (RSNEURON_RANDOM_DEFAULT_ACTIONS): shorter where
// the step runs in software or under the sanitizers, where each opening of the f-I window sweeps
// far more slowly.
constexpr quint64 kDefaultActions = RSNEURON_RANDOM_DEFAULT_ACTIONS;
// Below this many actions the run is too short to be expected to reach every kind of state.
// (The walk has many kinds of action; a rare one, such as playing a saved run, needs this long.)
constexpr quint64 kActionsForCoverage = 50'000;

constexpr size_t kScrollingWindowTicks = 81;
constexpr size_t kFixedWindowTicks = 96;
constexpr int kWheelNotch = 120;
constexpr int kTimestampWrap = 1 << 30; // event timestamps (ms) stay within int

// A whole number from an environment variable, or the fallback when it is not set.
std::optional<quint64> FromEnvironment(const char* name, quint64 fallback) {
    if (!qEnvironmentVariableIsSet(name)) {
        return fallback;
    }
    bool ok = false;
    const quint64 value = qgetenv(name).trimmed().toULongLong(&ok);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

// The slider's position under a pointer height by the rule of the track, restated: the height is
// clamped to the track's ends, the top is the highest position and the bottom the lowest.
int PositionAtHeight(const TValueSlider& slider, int y) {
    const QRect track = slider.TrackRect();
    const rsn::SliderScale& scale = slider.SignalSettings();
    const int clamped = std::clamp(y, track.top(), track.bottom());
    const double perPixel =
        double(scale.digitalTo - scale.digitalFrom) / double(track.bottom() - track.top());
    return scale.digitalFrom + int(std::nearbyint(perPixel * (track.bottom() - clamped)));
}

// Where a click on a button surely lands on it: the check box's indicator and text, a push
// button's face away from its edges.
QRect SureClickArea(const QAbstractButton& button) {
    if (const auto* box = qobject_cast<const QCheckBox*>(&button)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        return box->style()
            ->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box)
            .adjusted(1, 1, -1, -1);
    }
    return button.rect().adjusted(3, 3, -3, -3);
}

// What the actions so far imply about the window.
struct Expected {
    bool running = false;
    bool checked = false;
    bool closed = false;
    bool startedOnce = false; // the X range is the default 0..30 until the first Start
    bool runFixed = false;    // the mode of the latest run
    int position = 143;       // the slider shows 10.0 pA after start-up
    size_t ticks = 0;         // steps of the latest run that went through (one per tick at x1)
    bool paused = false;
    int pace = 10;  // tenths of the original pace
    int credit = 0; // tenths of a step the session carries to the next tick
    // The neuron's parameters and form: the regular-spiking neuron until the Neuron window
    // changes them.
    rsn::NeuronModel neuron = rsn::PresetNeuron(rsn::CellClass::RS);
    // The session's protocol: none until a lesson's page or a played run brings one (the
    // Protocol window's list is never applied).
    rsn::Protocol protocol;
};

struct Tally {
    quint64 ticks = 0;
    quint64 starts = 0;
    quint64 stops = 0;
    quint64 exits = 0;
    quint64 toggles = 0;
    quint64 faults = 0;
    quint64 clicksOnDisabled = 0;
    quint64 sliderMoves = 0;
    quint64 drags = 0;
    quint64 fullScrolling = 0; // ticks made with a full window, per mode
    quint64 fullFixed = 0;
    quint64 viewActions = 0; // the views' shortcuts, the chart's menu, clicks in the plane
    quint64 placements = 0;
    quint64 menus = 0;    // chart menus opened
    quint64 saves = 0;    // files saved through the menu's dialogs
    quint64 plays = 0;    // runs played from a file
    quint64 refusals = 0; // bad run files refused
    quint64 pauses = 0;   // pause toggles and single steps that acted
    quint64 singleSteps = 0;
    quint64 paceChanges = 0;
    quint64 protocolEdits = 0; // edits in the Protocol window, refused values among them
    quint64 refusedFields = 0;
    quint64 presets = 0; // cell classes chosen in the Neuron window
    quint64 edits = 0;   // parameters entered there and taken
    quint64 refusedEdits = 0;
    quint64 lessons = 0;        // lessons opened from the Lessons menu, pages shown by Back, Next
    quint64 lessonRefusals = 0; // lesson files with a mistake refused
    quint64 answers = 0;        // questions answered in the Lesson panel
};

class Session {
public:
    Session(quint64 seed, QStringList& reports) : random_(seed), reports_(reports) {}

    const Tally& Counts() const { return tally_; }

    // Makes a new window as the program does at start-up; false when it cannot be shown.
    bool Open() {
        held_ = Qt::NoButton;
        window_ = std::make_unique<TfrmRSNeuron>();
        expected_ = Expected{};
        lesson_.reset(); // a new panel, with no lesson
        range_.reset();
        lessonShown_ = false;
        auto* systemTimer = window_->Timer1->findChild<QTimer*>();
        if (systemTimer == nullptr) {
            broken_ = QStringLiteral("the window's timer has no system timer to hold back");
            return false;
        }
        systemTimer->installEventFilter(&holdTimer_);
        Watch();
        window_->show();
        window_->activateWindow();
        QCoreApplication::processEvents(); // usually enough, and quicker than a wait
        return (window_->isActiveWindow() && window_->windowHandle()->isExposed()) ||
               (QTest::qWaitForWindowExposed(window_.get()) &&
                QTest::qWaitForWindowActive(window_.get()));
    }

    // One random action; returns what it did. Violations seen within it are kept for Check().
    QString Act() {
        QString what = AnyAction();
        if (!expected_.closed) {
            FollowLessonPanel();
        }
        return what;
    }

    QString AnyAction() {
        if (QApplication::activePopupWidget() == window_->chartMenu) {
            return InMenu();
        }
        if (Chance(3)) {
            return ViewAction();
        }
        if (Chance(1)) {
            return LessonAction();
        }
        if (Chance(2)) {
            return PaceAction();
        }
        const int pick = Below(100);
        if (pick < 32) {
            return Click();
        }
        if (pick < 34) {
            return Assistive();
        }
        if (pick < 54) {
            return Ticks();
        }
        if (pick < 72) {
            return Key();
        }
        if (pick < 80) {
            return Wheel();
        }
        if (pick < 92) {
            return Drag();
        }
        if (pick < 96) {
            return Hover();
        }
        return InjectFault();
    }

    // The first broken invariant since the last call, or an empty text.
    QString Check() {
        if (broken_.isEmpty()) {
            broken_ = Violation();
        }
        return std::exchange(broken_, QString());
    }

    // After an action that closed the window: makes a new one.
    bool ReopenIfClosed() { return !expected_.closed || Open(); }

private:
    quint64 Below(quint64 n) { return random_() % n; }
    bool Chance(int percent) { return Below(100) < quint64(percent); }
    int Between(int lo, int hi) { return lo + int(Below(quint64(hi - lo) + 1)); }

    void Broke(const QString& what) {
        if (broken_.isEmpty()) {
            broken_ = what;
        }
    }

    // Follows the handlers as they run: each may run only in the state where its control is
    // enabled, and moves the expected state on.
    void Watch() {
        TfrmRSNeuron* w = window_.get();
        QObject::connect(w->BButStart, &QAbstractButton::clicked, w, [this] {
            ++tally_.starts;
            if (expected_.running) {
                Broke(QStringLiteral("Start acted while running"));
            }
            expected_.running = true;
            expected_.startedOnce = true;
            expected_.runFixed = expected_.checked;
            expected_.ticks = 0;
        });
        QObject::connect(w->BButStop, &QAbstractButton::clicked, w, [this] {
            ++tally_.stops;
            playing_.reset();
            if (!expected_.running) {
                Broke(QStringLiteral("Stop acted while idle"));
            }
            expected_.running = false;
            ExpectPaused(false);
        });
        QObject::connect(w->BButExit, &QAbstractButton::clicked, w, [this] {
            ++tally_.exits;
            if (expected_.running) {
                Broke(QStringLiteral("Exit acted while running"));
            }
            expected_.closed = true;
        });
        QObject::connect(w->CBFixedX, &QAbstractButton::toggled, w, [this](bool checked) {
            ++tally_.toggles;
            if (expected_.running) {
                Broke(QStringLiteral("the check box changed while running"));
            }
            if (checked == expected_.checked) {
                Broke(QStringLiteral("the check box toggled to the state it had"));
            }
            expected_.checked = checked;
        });
    }

    // --- Mouse, through the window as the platform delivers it (grabs and focus included).

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button) {
        if (type == QEvent::MouseButtonPress) {
            held_ |= button;
        } else if (type == QEvent::MouseButtonRelease) {
            held_ &= ~Qt::MouseButtons(button);
        }
        timestamp_ = (timestamp_ + 1) % kTimestampWrap;
        QWindow* handle = window_->windowHandle();
        qt_handleMouseEvent(handle, at, handle->mapToGlobal(at), held_,
                            type == QEvent::MouseMove ? Qt::NoButton : button, type, Qt::NoModifier,
                            timestamp_);
        if (type == QEvent::MouseButtonRelease) {
            // Well past the double-click interval: the next press is no double click.
            timestamp_ = (timestamp_ + 1000) % kTimestampWrap;
        }
        QCoreApplication::processEvents();
    }

    QPoint PointIn(const QRect& r) {
        return {Between(r.left(), r.right()), Between(r.top(), r.bottom())};
    }

    // Anywhere from far outside the window to well inside it.
    QPoint AnyPoint() {
        if (Chance(50)) {
            return {Between(-4000, 4000), Between(-4000, 4000)};
        }
        return PointIn(window_->rect().adjusted(-40, -40, 40, 40));
    }

    QString Click() {
        TfrmRSNeuron* w = window_.get();
        struct Target {
            QWidget* widget;
            const char* name;
            int weight;
        };
        const Target targets[] = {{w->BButStart, "Start", 22},      {w->BButStop, "Stop", 22},
                                  {w->BButExit, "Exit", 2},         {w->CBFixedX, "check box", 14},
                                  {w->slidCurrentIn, "slider", 14}, {w->chartNeuron, "chart", 8},
                                  {w->lblTest, "label", 3},         {w, "window", 5}};
        int total = 0;
        for (const Target& t : targets) {
            total += t.weight;
        }
        int roll = int(Below(quint64(total)));
        const Target* target = targets;
        while (roll >= target->weight) {
            roll -= target->weight;
            ++target;
        }
        auto* button = qobject_cast<QAbstractButton*>(target->widget);
        const bool sure = button != nullptr && Chance(60);
        QPoint inside;
        if (target->widget == w) {
            inside = PointIn(QRect(705, 160, 60, 150)); // bare surface, right of the label
        } else {
            inside = PointIn(sure ? SureClickArea(*button) : target->widget->rect());
        }
        const QPoint at = target->widget == w ? inside : target->widget->mapTo(w, inside);
        const Qt::MouseButton mouseButton = Chance(85) ? Qt::LeftButton : Qt::RightButton;
        const bool enabled = target->widget->isEnabled();
        const quint64 clicksBefore = AllClicks();
        const int positionBefore = expected_.position;
        const bool onSlider = PredictSliderPress(at, mouseButton);
        Mouse(QEvent::MouseButtonPress, at, mouseButton);
        if (onSlider && !w->slidCurrentIn->hasFocus()) {
            Broke(QStringLiteral("a press on the slider did not give it the focus"));
        }
        Mouse(QEvent::MouseButtonRelease, at, mouseButton);
        dragging_ = false;
        if (button != nullptr && !enabled) {
            ++tally_.clicksOnDisabled;
        }
        if (sure && mouseButton == Qt::LeftButton && enabled && AllClicks() != clicksBefore + 1) {
            Broke(QStringLiteral("a left click on the enabled %1 did not act").arg(target->name));
        }
        if (expected_.position != positionBefore) {
            ++tally_.sliderMoves;
        }
        return QStringLiteral("%1 click on the %2%3 at (%4, %5)")
            .arg(mouseButton == Qt::LeftButton ? "left" : "right", target->name,
                 enabled ? "" : " (disabled)")
            .arg(at.x())
            .arg(at.y());
    }

    // --- The views: their shortcuts, the chart's menu, clicks, drags and the wheel in the phase
    //     plane, closing them. Afterwards the main window is made active again, as a user would
    //     by clicking it.

    QString ViewAction() {
        ++tally_.viewActions;
        TfrmRSNeuron* w = window_.get();
        QWidget* const views[] = {w->PhasePlane(), w->FiCurve(), w->Neuron(), Protocol(),
                                  w->Lesson()};
        const char* const names[] = {"phase plane", "f-I curve", "Neuron window", "protocol",
                                     "lesson panel"};
        const Qt::Key keys[] = {Qt::Key_P, Qt::Key_F, Qt::Key_N, Qt::Key_T, Qt::Key_L};
        QString what;
        const int pick = Between(0, 7);
        const int which = Between(0, 4);
        const bool lessonShown = w->Lesson()->isVisible();
        const QString key = QKeySequence(keys[which]).toString();
        if (pick <= 1) {
            QTest::keyClick(w->windowHandle(), keys[which], Qt::ControlModifier);
            if (!views[which]->isVisible()) {
                Broke(QStringLiteral("Ctrl+%1 did not open the %2").arg(key, names[which]));
            }
            what = QStringLiteral("Ctrl+%1").arg(key);
        } else if (pick == 2) {
            QTest::keyClick(w->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
            if (!w->chartMenu->isVisible()) {
                Broke(QStringLiteral("Shift+F10 did not open the chart's menu"));
            }
            if (Chance(30)) {
                QTest::keyClick(w->chartMenu, Qt::Key_Escape);
                what = QStringLiteral("Shift+F10, Escape");
            } else {
                w->chartMenu->setActiveAction(ActionFor(views[which]));
                QTest::keyClick(w->chartMenu, Qt::Key_Return);
                QCoreApplication::processEvents();
                if (!views[which]->isVisible()) {
                    Broke(QStringLiteral("the menu's entry did not open the %1").arg(names[which]));
                }
                what = QStringLiteral("Shift+F10, %1 from the menu").arg(names[which]);
            }
            if (w->chartMenu->isVisible()) {
                Broke(QStringLiteral("the chart's menu stayed open"));
            }
        } else if (pick <= 4) {
            what = which == 3 ? InProtocol() : which == 4 ? InLesson() : InPlane();
        } else if (pick <= 6) {
            what = InNeuronWindow();
        } else {
            views[which]->close();
            what = QStringLiteral("closed the %1").arg(names[which]);
            if (which == 4) {
                ExpectLessonClosed();
            }
        }
        ExpectLessonShown(lessonShown);
        w->activateWindow();
        QCoreApplication::processEvents();
        if (!w->isActiveWindow() && !QTest::qWaitForWindowActive(w)) {
            Broke(QStringLiteral("the main window could not be made active again"));
        }
        return what;
    }

    ProtocolWindow* Protocol() const { return window_->views->Find<ProtocolWindow>(); }

    // The protocol of the lesson's page shown, or none.
    const rsn::Protocol* PageProtocol() const {
        if (!lesson_ || lesson_->pages.empty()) {
            return nullptr;
        }
        const rsn::Protocol& protocol = lesson_->pages[size_t(lessonPage_)].setup.protocol;
        return protocol.Empty() ? nullptr : &protocol;
    }
    // The page's protocol goes with the Lesson window, while it is the one applied...
    void ExpectLessonClosed() {
        if (const rsn::Protocol* page = PageProtocol();
            page != nullptr && rsn::SameProtocol(expected_.protocol, *page)) {
            expected_.protocol = rsn::Protocol{};
        }
    }
    // ...and comes back when the window is shown again.
    void ExpectLessonShown(bool shownBefore) {
        if (const rsn::Protocol* page = PageProtocol();
            page != nullptr && !shownBefore && window_->Lesson()->isVisible()) {
            expected_.protocol = *page;
        }
    }

    // The chart menu's entry of a view.
    QAction* ActionFor(const QWidget* view) const {
        for (size_t i = 0; i < window_->views->Count(); ++i) {
            if (window_->views->View(i) == view) {
                return window_->views->Action(i);
            }
        }
        return nullptr;
    }

    // The list of the Protocol window edited at random (never applied: the session's protocol
    // stays empty, so every step's current stays the slider's); the values typed are good or
    // bad, and a bad one is refused with its reason.
    QString InProtocol() {
        ProtocolWindow* p = Protocol();
        if (!p->isVisible()) {
            return QStringLiteral("nothing in the protocol window (closed)");
        }
        ++tally_.protocolEdits;
        const int count = p->lstSegments->model()->rowCount();
        const int pick = Between(0, 9);
        if (pick == 0 && count < 12) {
            p->cmbKind->setCurrentIndex(Between(0, p->cmbKind->count() - 1));
            p->btnAdd->click();
            return QStringLiteral("added a %1").arg(p->cmbKind->currentText());
        }
        if (pick == 1 || count == 0) { // an empty list: start from a ready-made protocol
            p->cmbPreset->setCurrentIndex(Between(0, p->cmbPreset->count() - 1));
            p->btnLoadPreset->click();
            return QStringLiteral("loaded %1").arg(p->cmbPreset->currentText());
        }
        if (pick == 2 && count > 0) {
            p->lstSegments->setCurrentIndex(
                p->lstSegments->model()->index(Between(0, count - 1), 0));
            return QStringLiteral("chose segment %1").arg(p->lstSegments->currentIndex().row());
        }
        if (pick == 3) {
            QPushButton* const edits[] = {p->btnRemove, p->btnMoveUp, p->btnMoveDown,
                                          p->btnDuplicate};
            QPushButton* edit = edits[Below(std::size(edits))];
            if (edit != p->btnDuplicate || count < 12) {
                edit->click();
            }
            return edit->text().remove(QLatin1Char('&'));
        }
        QList<FieldBox*> shown;
        for (FieldBox* field : p->Fields()) {
            if (field->isVisibleTo(p)) {
                shown << field;
            }
        }
        if (shown.isEmpty()) {
            return QStringLiteral("no field to type in");
        }
        static const char* const texts[] = {"0",     "1",    "7",       "120",  "1000",
                                            "-1200", "0.1",  "359.5",   "2e3",  "-5",
                                            "abc",   "1e39", "inf",     "",     "100000001",
                                            "360",   "5 ms", "12.5 pA", "1001", "4294967296"};
        FieldBox* box = shown[Below(quint64(shown.size()))];
        const QString text = QString::fromLatin1(texts[Below(std::size(texts))]);
        const rsn::Protocol before = p->Draft();
        box->Editor()->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
        const bool refused = !p->lblRefusal->text().isEmpty();
        tally_.refusedFields += refused ? 1 : 0;
        if (refused && (p->Draft().segments.size() != before.segments.size() ||
                        !p->lblRefusal->text().contains(QStringLiteral("refused")))) {
            Broke(QStringLiteral("a refused value changed the list or gave no reason"));
        }
        return QStringLiteral("typed \"%1\" in %2%3")
            .arg(text, box->accessibleName(), refused ? QStringLiteral(" (refused)") : QString());
    }

    // --- Pause, single steps and the pace: the chart menu's keys and the Protocol window's
    //     controls.

    void ExpectPaused(bool paused) {
        if (expected_.paused != paused) {
            expected_.paused = paused;
            expected_.credit = 0;
        }
    }

    // One step of the run going on; false when it ended the run (a played run at its end).
    bool ExpectStep() {
        ExpectPlayedChanges();
        ++expected_.ticks;
        if (playing_ && expected_.ticks == playing_->steps) {
            expected_.running = false; // a played run stops at its end
            playing_.reset();
            ExpectPaused(false);
            expected_.credit = 0;
            return false;
        }
        return true;
    }

    // A single step pauses the run going on, or begins one, paused, and takes one step.
    void ExpectSingleStep() {
        ++tally_.singleSteps;
        ExpectPaused(true);
        if (!expected_.running) {
            expected_.running = true;
            expected_.startedOnce = true;
            expected_.runFixed = expected_.checked;
            expected_.ticks = 0;
        }
        ExpectStep();
    }

    QString PaceAction() {
        TfrmRSNeuron* w = window_.get();
        ProtocolWindow* p = Protocol();
        const int pick = Between(0, 5);
        if (pick == 0 || (pick >= 2 && !p->isVisible())) {
            // Ctrl+Space or the Pause key: the chart menu's Pause, which acts while running.
            const bool ctrlSpace = Chance(50);
            if (expected_.running) {
                ++tally_.pauses;
                ExpectPaused(!expected_.paused);
            }
            QTest::keyClick(w->windowHandle(), ctrlSpace ? Qt::Key_Space : Qt::Key_Pause,
                            ctrlSpace ? Qt::ControlModifier : Qt::NoModifier);
            return QStringLiteral("%1 (%2)").arg(ctrlSpace ? "Ctrl+Space" : "Pause",
                                                 expected_.running ? "running" : "idle");
        }
        if (pick == 1) {
            ExpectSingleStep();
            QTest::keyClick(w->windowHandle(), Qt::Key_Period, Qt::ControlModifier);
            return QStringLiteral("Ctrl+.");
        }
        if (pick == 2) {
            if (p->btnPause->isEnabled()) {
                ++tally_.pauses;
                ExpectPaused(!expected_.paused);
            }
            p->btnPause->click();
            return QStringLiteral("the protocol window's Pause");
        }
        if (pick == 3) {
            ExpectSingleStep();
            p->btnStep->click();
            return QStringLiteral("the protocol window's Single Step");
        }
        QComboBox* pace = p->cmbPace;
        pace->setFocus();
        const bool up = Chance(50);
        const int index = std::clamp(pace->currentIndex() + (up ? -1 : 1), 0, pace->count() - 1);
        const int tenths = pace->itemData(index).toInt();
        if (tenths != expected_.pace) {
            ++tally_.paceChanges;
            expected_.pace = tenths;
            expected_.credit = 0;
        }
        QTest::keyClick(pace, up ? Qt::Key_Up : Qt::Key_Down);
        return QStringLiteral("the protocol window's pace %1").arg(up ? "up" : "down");
    }

    // The Neuron window, opened with Ctrl+N when closed: a cell class chosen with the closed
    // chooser's keys, a parameter typed into its field (a value that works or one that cannot),
    // or Reset to Preset clicked.
    QString InNeuronWindow() {
        TfrmRSNeuron* w = window_.get();
        NeuronWindow* neuron = w->Neuron();
        if (!neuron->isVisible()) {
            QTest::keyClick(w->windowHandle(), Qt::Key_N, Qt::ControlModifier);
        }
        const rsn::NeuronModel& model = w->Model();
        const int roll = int(Below(100));
        // A lesson's page may lock the cell class or the parameters while its panel is open.
        const bool cellLocked = Locked("cell");
        const bool parametersLocked = Locked("parameters");
        if (neuron->cbPreset->isEnabled() == cellLocked ||
            neuron->btnReset->isEnabled() == parametersLocked ||
            neuron->fields.front().edit->isEnabled() == parametersLocked) {
            Broke(QStringLiteral("the Neuron window's locks are not the lesson page's"));
        }
        if ((roll < 35 && cellLocked) || (roll >= 35 && parametersLocked)) {
            return QStringLiteral("nothing in the Neuron window (locked by the lesson)");
        }
        if (roll < 35) {
            static const struct {
                Qt::Key key;
                const char* name;
            } keys[] = {{Qt::Key_Up, "Up"},
                        {Qt::Key_Down, "Down"},
                        {Qt::Key_Home, "Home"},
                        {Qt::Key_End, "End"}};
            const auto& k = keys[Below(std::size(keys))];
            const auto presets = rsn::CellPresets();
            const int last = int(presets.size()) - 1;
            const int before = neuron->cbPreset->currentIndex();
            const int index = k.key == Qt::Key_Up     ? std::max(before - 1, 0)
                              : k.key == Qt::Key_Down ? std::min(before + 1, last)
                              : k.key == Qt::Key_Home ? 0
                                                      : last;
            const float current = model.I_;
            QTest::keyClick(neuron->cbPreset, k.key);
            if (index != before) {
                ++tally_.presets;
                classesMixed_ = true;
                const rsn::CellPreset& preset = presets[size_t(index)];
                expected_.neuron = rsn::PresetNeuron(preset.cell);
                expected_.position = Scale().PositionFor(current);
                if (model.LastV != expected_.neuron.vr || model.LastU != 0) {
                    Broke(QStringLiteral("the %1 neuron starts at (%2, %3), not at rest")
                              .arg(QString::fromLatin1(preset.key.data(),
                                                       qsizetype(preset.key.size())))
                              .arg(model.LastV)
                              .arg(model.LastU));
                }
            }
            return QStringLiteral("%1 on the cell class chooser").arg(k.name);
        }
        if (roll < 85) {
            std::vector<const NeuronWindow::Field*> shown;
            for (const NeuronWindow::Field& field : neuron->fields) {
                if (field.edit->isVisibleTo(neuron)) {
                    shown.push_back(&field);
                }
            }
            const NeuronWindow::Field& field = *shown[Below(shown.size())];
            // Values near the preset's: far ones can make a neuron whose potential overflows.
            const float near = rsn::PresetNeuron(expected_.neuron.cell).*field.parameter->field;
            static const char* const bad[] = {"abc", "", "nan", "1e39", "0,5", "-inf"};
            static const double factors[] = {0.5, 0.9, 1.1, 2};
            QString text;
            if (Chance(40)) {
                text = QString::fromLatin1(bad[Below(std::size(bad))]);
            } else if (field.edit->objectName() == QStringLiteral("tau")) {
                static const char* const taus[] = {"1", "0.5", "0.25", "0.2", "0.1", "0.3"};
                text = QString::fromLatin1(taus[Below(std::size(taus))]);
            } else if (Chance(10)) {
                // A cut-off at the reset, a reset at the cut-off, no capacitance.
                text = field.edit->objectName() == QStringLiteral("vpeak")
                           ? QString::number(double(expected_.neuron._c))
                       : field.edit->objectName() == QStringLiteral("c")
                           ? QString::number(double(expected_.neuron.vpeak))
                           : QStringLiteral("0");
            } else {
                text = QString::number(double(near) * factors[Below(std::size(factors))], 'g', 6);
            }
            // What the text names, and whether the neuron it makes can work.
            bool ok = false;
            const float value = text.toFloat(&ok);
            rsn::NeuronModel candidate = expected_.neuron;
            candidate.*field.parameter->field = value;
            if (field.edit->objectName() == QStringLiteral("tau")) {
                candidate.substeps = value == 1.0F    ? 1
                                     : value == 0.5F  ? 2
                                     : value == 0.25F ? 4
                                     : value == 0.2F  ? 5
                                     : value == 0.1F  ? 10
                                                      : 0;
            }
            const bool taken = ok && !rsn::Refusal(candidate);
            field.edit->setFocus();
            QTest::keyClick(field.edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field.edit, Qt::Key_Delete);
            QTest::keyClicks(field.edit, text);
            QTest::keyClick(field.edit, Qt::Key_Return);
            if (taken) {
                ++tally_.edits;
                expected_.neuron = candidate;
            } else {
                ++tally_.refusedEdits;
            }
            if (field.reason->text().isEmpty() != taken) {
                Broke(QStringLiteral("\"%1\" for %2 was %3, yet the reason beside it is \"%4\"")
                          .arg(text, field.edit->objectName(), taken ? "taken" : "refused",
                               field.reason->text()));
            }
            return QStringLiteral("\"%1\" entered for %2").arg(text, field.edit->objectName());
        }
        QTest::mouseClick(neuron->btnReset, Qt::LeftButton);
        expected_.neuron = rsn::PresetNeuron(expected_.neuron.cell);
        return QStringLiteral("Reset to Preset");
    }

    // A click places the neuron where the view maps the point (short of the cut-off); a drag or
    // the wheel moves the view and leaves the neuron alone.
    QString InPlane() {
        TfrmRSNeuron* w = window_.get();
        PhasePlaneWidget* plane = w->PhasePlane()->plane;
        if (!w->PhasePlane()->isVisible()) {
            return QStringLiteral("nothing in the phase plane (closed)");
        }
        const rsn::NeuronModel& model = w->Model();
        const float lastV = model.LastV;
        const float lastU = model.LastU;
        const QPoint at = PointIn(plane->Mapping().area);
        if (Chance(50)) {
            QTest::mouseClick(plane, Qt::LeftButton, Qt::NoModifier, at);
            const QPointF state = plane->StateAt(at);
            // Short of the cut-off where the point's u puts it, for a cut-off that moves with u.
            const bool placed = state.x() < double(model.vpeak) + double(model.vpeakU) * state.y();
            const float v = placed ? float(state.x()) : lastV;
            const float u = placed ? float(state.y()) : lastU;
            if (model.LastV != v || model.LastU != u) {
                Broke(QStringLiteral("a click in the plane at (%1, %2) left the neuron at (%3, %4)")
                          .arg(state.x())
                          .arg(state.y())
                          .arg(model.LastV)
                          .arg(model.LastU));
            }
            tally_.placements += placed ? 1 : 0;
            return QStringLiteral("click in the phase plane at (%1, %2)").arg(at.x()).arg(at.y());
        }
        QString what;
        if (Chance(50)) {
            const QPoint to = at + QPoint(Between(-300, 300), Between(-300, 300));
            QTest::mousePress(plane, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseMove(plane, to);
            QTest::mouseRelease(plane, Qt::LeftButton, Qt::NoModifier, to);
            what = QStringLiteral("drag in the phase plane from (%1, %2) to (%3, %4)")
                       .arg(at.x())
                       .arg(at.y())
                       .arg(to.x())
                       .arg(to.y());
        } else {
            const int notches = Between(-6, 6);
            QWheelEvent event(at, plane->mapToGlobal(at), QPoint(),
                              QPoint(0, notches * kWheelNotch), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(plane, &event);
            what = QStringLiteral("%1 wheel notch(es) in the phase plane").arg(notches);
        }
        const rsn::dynamics::PlaneRange& range = plane->Range();
        if (model.LastV != lastV || model.LastU != lastU) {
            Broke(QStringLiteral("moving the view moved the neuron"));
        }
        if (!(range.vLow < range.vHigh && range.uLow < range.uHigh) || !std::isfinite(range.vLow) ||
            !std::isfinite(range.uHigh)) {
            Broke(QStringLiteral("the view's range is %1..%2 mV, %3..%4 pA")
                      .arg(range.vLow)
                      .arg(range.vHigh)
                      .arg(range.uLow)
                      .arg(range.uHigh));
        }
        return what;
    }

    quint64 AllClicks() const {
        return tally_.starts + tally_.stops + tally_.exits + tally_.toggles;
    }

    // A press on the slider gives it the focus; a left press in the knob's band moves the knob to
    // the pointer and begins a drag. True when the press is on the slider.
    bool PredictSliderPress(QPoint at, Qt::MouseButton button) {
        TValueSlider* slider = window_->slidCurrentIn;
        const QPoint inSlider = slider->mapFrom(window_.get(), at);
        dragging_ = false;
        if (!slider->rect().contains(inSlider) || Locked("slider")) {
            return false; // a locked slider takes no press
        }
        if (button == Qt::LeftButton && slider->KnobBand().contains(inSlider)) {
            dragging_ = true;
            expected_.position = PositionAtHeight(*slider, inSlider.y());
        }
        return true;
    }

    QString Drag() {
        ++tally_.drags;
        TValueSlider* slider = window_->slidCurrentIn;
        const QRect sliderArea = slider->geometry();
        QPoint at;
        if (Chance(60)) {
            const QRect band = slider->KnobBand().translated(sliderArea.topLeft());
            at = PointIn(band.adjusted(0, -3, 0, 3));
        } else if (Chance(60)) {
            at = PointIn(sliderArea);
        } else {
            at = PointIn(window_->rect());
        }
        const Qt::MouseButton button = Chance(90) ? Qt::LeftButton : Qt::MiddleButton;
        const int positionBefore = expected_.position;
        const bool onSlider = PredictSliderPress(at, button);
        const QString start = QStringLiteral("drag from (%1, %2) with the %3 button")
                                  .arg(at.x())
                                  .arg(at.y())
                                  .arg(button == Qt::LeftButton ? "left" : "middle");
        Mouse(QEvent::MouseButtonPress, at, button);
        if (onSlider && !slider->hasFocus()) {
            Broke(QStringLiteral("a press on the slider did not give it the focus"));
        }
        QString path;
        const int moves = Between(1, 8);
        for (int i = 0; i < moves && broken_.isEmpty() && !expected_.closed; ++i) {
            at = Chance(70) ? QPoint(at.x() + Between(-60, 60), at.y() + Between(-120, 120))
                            : AnyPoint();
            if (dragging_) {
                expected_.position =
                    PositionAtHeight(*slider, slider->mapFrom(window_.get(), at).y());
            }
            Mouse(QEvent::MouseMove, at, Qt::NoButton);
            path += QStringLiteral(" to (%1, %2)").arg(at.x()).arg(at.y());
            if (broken_.isEmpty()) {
                broken_ = Violation();
            }
            if (expected_.running && Chance(30)) {
                DeliverTicks(Between(1, 3));
            }
        }
        const QPoint last = at;
        at = Chance(50) ? at : AnyPoint();
        if (dragging_ && at != last) {
            // A release away from the pointer's last place comes with a move there first; one
            // in place moves nothing (a played run may have moved the knob since).
            expected_.position = PositionAtHeight(*slider, slider->mapFrom(window_.get(), at).y());
        }
        Mouse(QEvent::MouseButtonRelease, at, button);
        dragging_ = false;
        if (expected_.position != positionBefore) {
            ++tally_.sliderMoves;
        }
        return start + path + QStringLiteral(", released at (%1, %2)").arg(at.x()).arg(at.y());
    }

    // Pointer moves with no button held: they change nothing.
    QString Hover() {
        const QPoint at = Chance(70) ? PointIn(window_->rect()) : AnyPoint();
        Mouse(QEvent::MouseMove, at, Qt::NoButton);
        return QStringLiteral("pointer moved to (%1, %2)").arg(at.x()).arg(at.y());
    }

    // --- Keys, to whichever control has the focus.

    QString Key() {
        struct KeyStep {
            Qt::Key key;
            const char* name;
            int step; // the slider's position change, with kHome / kEnd for the ends
        };
        constexpr int kHome = -100000;
        constexpr int kEnd = 100000;
        static const KeyStep keys[] = {{Qt::Key_Tab, "Tab", 0},
                                       {Qt::Key_Backtab, "Shift+Tab", 0},
                                       {Qt::Key_Space, "Space", 0},
                                       {Qt::Key_Return, "Return", 0},
                                       {Qt::Key_Enter, "Enter", 0},
                                       {Qt::Key_Up, "Up", 1},
                                       {Qt::Key_Right, "Right", 1},
                                       {Qt::Key_Down, "Down", -1},
                                       {Qt::Key_Left, "Left", -1},
                                       {Qt::Key_PageUp, "Page Up", 10},
                                       {Qt::Key_PageDown, "Page Down", -10},
                                       {Qt::Key_Home, "Home", kHome},
                                       {Qt::Key_End, "End", kEnd},
                                       {Qt::Key_Menu, "Menu", 0}};
        const KeyStep& k = keys[Below(std::size(keys))];
        QWidget* focus = window_->focusWidget(); // where the window sends its keys
        const QString focusName = focus == nullptr ? QStringLiteral("nothing")
                                                   : focus->metaObject()->className() +
                                                         QStringLiteral(" ") + NameOf(focus);
        if (focus == window_->slidCurrentIn && k.step != 0) {
            const int before = expected_.position;
            expected_.position = k.step == kHome  ? 0
                                 : k.step == kEnd ? 1000
                                                  : std::clamp(before + k.step, 0, 1000);
            if (expected_.position != before) {
                ++tally_.sliderMoves;
            }
        }
        QTest::keyClick(window_->windowHandle(), k.key);
        return QStringLiteral("key %1 to %2").arg(k.name, focusName);
    }

    QString NameOf(const QWidget* widget) const {
        const TfrmRSNeuron* w = window_.get();
        if (widget == w->BButStart) {
            return QStringLiteral("Start");
        }
        if (widget == w->BButStop) {
            return QStringLiteral("Stop");
        }
        if (widget == w->BButExit) {
            return QStringLiteral("Exit");
        }
        if (widget == w->CBFixedX) {
            return QStringLiteral("Fixed X-Axis");
        }
        if (widget == w->slidCurrentIn) {
            return QStringLiteral("slider");
        }
        return QString();
    }

    // --- Assistive technology: the slider's value interface and its step actions, as a screen
    // reader's user sets them.

    QString Assistive() {
        QAccessibleInterface* slider =
            QAccessible::queryAccessibleInterface(window_->slidCurrentIn);
        const int before = expected_.position;
        const bool locked = Locked("slider"); // a locked slider refuses both
        QString what;
        const int roll = int(Below(100));
        if (roll < 70) {
            const double value = roll < 50   ? double(Between(-1000, 80000)) / 1000.0
                                 : roll < 60 ? (Chance(50) ? 1e300 : -1e300)
                                             : std::nan("");
            if (!std::isnan(value) && !locked) {
                expected_.position = Scale().PositionFor(
                    float(std::clamp(value, -double{FLT_MAX}, double{FLT_MAX})));
            }
            slider->valueInterface()->setCurrentValue(value);
            what = QStringLiteral("value %1 through the slider's value interface").arg(value);
        } else {
            const bool up = Chance(50);
            if (!locked) {
                expected_.position = std::clamp(before + (up ? 1 : -1), 0, 1000);
            }
            slider->actionInterface()->doAction(up ? QAccessibleActionInterface::increaseAction()
                                                   : QAccessibleActionInterface::decreaseAction());
            what = QStringLiteral("the slider's %1 action").arg(up ? "increase" : "decrease");
        }
        if (expected_.position != before) {
            ++tally_.sliderMoves;
        }
        QCoreApplication::processEvents();
        return what;
    }

    // --- The wheel, on the slider or another control; it acts only on a slider with the focus.

    QString Wheel() {
        TfrmRSNeuron* w = window_.get();
        QWidget* const targets[] = {w->slidCurrentIn, w->slidCurrentIn, w->slidCurrentIn,
                                    w->chartNeuron,   w->BButStart,     w->CBFixedX};
        QWidget* target = targets[Below(std::size(targets))];
        const int notches = (Chance(50) ? 1 : -1) * (Chance(80) ? 1 : Between(2, 4));
        const QPoint at = PointIn(target->rect());
        if (target == w->slidCurrentIn && target->hasFocus()) {
            const int before = expected_.position;
            expected_.position = std::clamp(before + notches, 0, 1000);
            if (expected_.position != before) {
                ++tally_.sliderMoves;
            }
        }
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, notches * kWheelNotch),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QCoreApplication::sendEvent(target, &event);
        QCoreApplication::processEvents();
        return QStringLiteral("%1 wheel notch(es) on the %2 (%3)")
            .arg(notches)
            .arg(target->metaObject()->className(),
                 target->hasFocus() ? QStringLiteral("focused") : QStringLiteral("not focused"));
    }

    // --- Ticks, as the timer delivers them while it is enabled.

    QString Ticks() {
        if (!window_->Timer1->Enabled()) {
            QCoreApplication::processEvents();
            return QStringLiteral("no tick (timer off)");
        }
        const int roll = int(Below(100));
        const int count = roll < 70 ? Between(1, 5) : roll < 95 ? Between(6, 60) : Between(80, 200);
        DeliverTicks(count);
        return QStringLiteral("%1 tick(s)").arg(count);
    }

    void DeliverTicks(int count) {
        for (int i = 0; i < count && broken_.isEmpty() && expected_.running; ++i) {
            // The steps the pace gives this tick (none while paused).
            int steps = 0;
            if (!expected_.paused) {
                expected_.credit += expected_.pace;
                steps = expected_.credit / 10;
                expected_.credit %= 10;
            }
            for (int step = 0; step < steps && ExpectStep(); ++step) {
            }
            window_->DeliverTick();
            ++tally_.ticks;
            const size_t window = expected_.runFixed ? kFixedWindowTicks : kScrollingWindowTicks;
            if (expected_.ticks > window) {
                ++(expected_.runFixed ? tally_.fullFixed : tally_.fullScrolling);
            }
            broken_ = Violation();
        }
    }

    // An overflow in the model while running: reported once, the tick leaves everything as it
    // was, and once the state is mended the run goes on.
    QString InjectFault() {
        // Without the quadratic term (k entered as 0) the injected potential does not overflow.
        if (!window_->Timer1->Enabled() || !(expected_.neuron.k > 0) || expected_.paused ||
            expected_.credit + expected_.pace < 10) {
            return Ticks(); // or the next tick takes no step
        }
        ++tally_.faults;
        rsn::NeuronModel& model = window_->Model();
        const float lastV = model.LastV;
        const float lastU = model.LastU;
        const rsn::TraceCounters counters = window_->Counters();
        const size_t items = window_->chartNeuron->Contents().ItemCount();
        model.LastV = 1e21F; // the next potential is too large for a float
        ExpectPlayedChanges();
        expected_.credit = 0; // the faulting step ends the tick
        window_->DeliverTick();
        // The regular-spiking step overflows; the other forms may meet infinity less infinity
        // first (a cubic recovery, a cut-off that moves with u).
        rsn::NeuronModel fresh;
        fresh.Initialise();
        const QStringList overflow{QStringLiteral("Floating point overflow.")};
        const QStringList invalid{QStringLiteral("Invalid floating point operation.")};
        if (reports_ != overflow && (SameNeuron(expected_.neuron, fresh) || reports_ != invalid)) {
            Broke(QStringLiteral("the fault was reported as [%1]").arg(reports_.join("; ")));
        }
        reports_.clear();
        if (window_->Counters().XArg != counters.XArg ||
            window_->Counters().DataCnt != counters.DataCnt ||
            window_->chartNeuron->Contents().ItemCount() != items) {
            Broke(QStringLiteral("the faulting tick changed the counters or the chart"));
        }
        if (!window_->Timer1->Enabled() || !window_->BButStop->isEnabled()) {
            Broke(QStringLiteral("the run stopped after the fault"));
        }
        model.LastV = lastV;
        model.LastU = lastU;
        // The faulting step's next state is not the neuron's until a step replaces it: below
        // the original pace, the ticks before that step take none.
        for (int credit = expected_.pace; credit < 10; credit += expected_.pace) {
            window_->DeliverTick();
            ++tally_.ticks;
            expected_.credit += expected_.pace;
        }
        DeliverTicks(1);
        return QStringLiteral("overflow injected while running, then one step");
    }

    // --- The chart's menu and its dialogs.

    // A played run's currents at the coming step put the knob at their position.
    void ExpectPlayedChanges() {
        if (!playing_) {
            return;
        }
        for (const rsn::RunEvent& event : playCursor_->Take(expected_.ticks + 1)) {
            if (event.kind == rsn::RunEvent::Kind::Current) {
                expected_.position = Scale().PositionFor(event.a);
            } else if (event.kind == rsn::RunEvent::Kind::Neuron) {
                expected_.neuron = playing_->neuronChanges.at(event.neuron);
            } else if (event.kind == rsn::RunEvent::Kind::Protocol) {
                expected_.protocol = playing_->protocolChanges.at(event.protocol);
            }
        }
    }

    // With the menu open: Escape, a click away from it, or a click on one of its items.
    QString InMenu() {
        QMenu* menu = window_->chartMenu;
        ++tally_.menus;
        const int pick = Between(0, 9);
        if (pick < 3) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return QStringLiteral("Escape on the chart's menu");
        }
        if (pick < 4) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(-20, -20));
            if (QApplication::activePopupWidget() == menu) {
                Broke(QStringLiteral("a click beside the chart's menu left it open"));
            }
            return QStringLiteral("click beside the chart's menu");
        }
        QList<QAction*> items;
        for (QAction* action : menu->actions()) {
            // Fixed Default Axis changes only the chart's axes (chart_axes_tests); left out, the
            // seeds keep the sequences of actions they had.
            if (!action->isSeparator() && action != window_->actFixedAxis) {
                items << action;
            }
        }
        QAction* item = items[Below(quint64(items.size()))];
        const bool enabled = item->isEnabled();
        lessonShownBefore_ = window_->Lesson()->isVisible();
        if (item->menu() != nullptr) {
            // A submenu from the keyboard: Right opens it, with its first entry active.
            menu->setActiveAction(item);
            QTest::keyClick(menu, Qt::Key_Right);
        } else {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        }
        if (!enabled) {
            if (QApplication::activePopupWidget() == menu) {
                QTest::keyClick(menu, Qt::Key_Escape);
            }
            return QStringLiteral("click on the disabled %1").arg(item->text());
        }
        return QStringLiteral("%1: %2").arg(item->text(), AfterMenuItem(item));
    }

    QString AfterMenuItem(QAction* item) {
        TfrmRSNeuron* w = window_.get();
        RunActions& runs = *window_->runActions;
        if (item == runs.actPause) {
            ++tally_.pauses;
            ExpectPaused(!expected_.paused);
            return QStringLiteral("pause toggled");
        }
        if (item == runs.actSingleStep) {
            ExpectSingleStep();
            return QStringLiteral("one step");
        }
        if (item == runs.menuSpeed->menuAction()) {
            return InSubmenu(runs.menuSpeed, [this](QAction* pace) {
                if (pace->data().toInt() != expected_.pace) {
                    ++tally_.paceChanges;
                    expected_.pace = pace->data().toInt();
                    expected_.credit = 0;
                }
            });
        }
        if (item == w->menuLessons->menuAction()) {
            return InLessonsMenu();
        }
        if (item == w->chartSpan->Menu()->menuAction()) {
            return InSubmenu(w->chartSpan->Menu(), [](QAction* /*span*/) {});
        }
        QWidget* view = nullptr;
        for (size_t i = 0; i < w->views->Count(); ++i) {
            if (item == w->views->Action(i)) {
                view = w->views->View(i);
            }
        }
        if (view != nullptr) {
            ExpectLessonShown(lessonShownBefore_);
            if (!view->isVisible()) {
                Broke(QStringLiteral("%1 opened no window").arg(item->text()));
            }
            ++tally_.viewActions;
            w->activateWindow(); // back to the main window, as a user clicks it
            QCoreApplication::processEvents();
            if (!w->isActiveWindow() && !QTest::qWaitForWindowActive(w)) {
                Broke(QStringLiteral("the main window could not be made active again"));
            }
            return QStringLiteral("opened");
        }
        if (item == runs.actCopyPicture) {
            const QImage copied = QApplication::clipboard()->image();
            if (copied.size() != runs.ChartPicture().size()) {
                Broke(QStringLiteral("the copied picture is %1 x %2")
                          .arg(copied.width())
                          .arg(copied.height()));
            }
            return QStringLiteral("copied");
        }
        auto* dialog = window_->findChild<QFileDialog*>(QStringLiteral("runFileDialog"));
        if (dialog == nullptr || !dialog->isVisible()) {
            Broke(QStringLiteral("%1 opened no file dialog").arg(item->text()));
            return QStringLiteral("no dialog");
        }
        QString path;
        if (Chance(25)) {
            dialog->reject();
        } else if (item == runs.actPlayRun) {
            path = !savedRun_.isEmpty() && Chance(80) ? savedRun_ : BadRunFile();
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        } else {
            static const char* const pictures[] = {"png", "svg", "pdf"};
            const char* suffix = item == runs.actSavePicture   ? pictures[Below(3)]
                                 : item == runs.actExportData  ? "csv"
                                 : item == runs.actExportBrian ? "py"
                                                               : "rsnrun";
            path = folder_.filePath(QStringLiteral("saved-%1.%2").arg(++files_).arg(suffix));
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (window_->findChild<QFileDialog*>(QStringLiteral("runFileDialog")) != nullptr) {
            Broke(QStringLiteral("the file dialog stayed open"));
        }
        if (path.isEmpty()) {
            return QStringLiteral("dialog cancelled");
        }
        if (item == runs.actExportBrian &&
            !window_->Session().Recorder().Record().neuronChanges.empty()) {
            // A script takes one neuron throughout: the export is refused with the reason.
            if (reports_.size() != 1 || QFile::exists(path)) {
                Broke(QStringLiteral("a run whose neuron changes was exported to Brian 2"));
            }
            reports_.clear();
            return QStringLiteral("Brian 2 export refused");
        }
        if (item != runs.actPlayRun) {
            ++tally_.saves;
            if (!QFile::exists(path)) {
                Broke(QStringLiteral("%1 was not written").arg(path));
            } else if (item == runs.actSaveRun) {
                savedRun_ = path;
            }
            return QStringLiteral("saved %1").arg(QFileInfo(path).fileName());
        }
        if (path != savedRun_) {
            ++tally_.refusals;
            if (reports_.size() != 1 || !reports_[0].contains(QStringLiteral("line 3: "))) {
                Broke(QStringLiteral("the bad run file was reported as [%1]")
                          .arg(reports_.join("; ")));
            }
            reports_.clear();
            return QStringLiteral("bad run file refused");
        }
        ++tally_.plays;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const rsn::RunFileReading reading = rsn::ReadRunFile(file.readAll().toStdString());
        if (!reading.record) {
            Broke(QStringLiteral("the saved run does not read back: %1")
                      .arg(QString::fromStdString(reading.Message())));
            return QStringLiteral("unreadable run");
        }
        playing_ = *reading.record;
        ExpectPaused(false); // a run going on is stopped first
        playCursor_.emplace(*playing_);
        playCursor_->Take(1);
        expected_.neuron = playing_->neuron;     // a run brings its neuron
        expected_.protocol = playing_->protocol; // and its protocol
        expected_.running = true;
        expected_.startedOnce = true;
        expected_.runFixed = expected_.checked;
        expected_.ticks = 0;
        expected_.position = Scale().PositionFor(playing_->StartCurrent());
        return QStringLiteral("playing %1 (%2 steps)")
            .arg(QFileInfo(path).fileName())
            .arg(playing_->steps);
    }

    // A submenu opened from the keyboard (Speed, Time Span): an entry chosen, or Escape.
    QString InSubmenu(QMenu* submenu, const std::function<void(QAction*)>& expect) {
        if (!submenu->isVisible()) {
            Broke(QStringLiteral("the %1 entry opened no submenu").arg(submenu->title()));
            return QStringLiteral("no submenu");
        }
        QString what;
        if (Chance(20)) {
            QTest::keyClick(submenu, Qt::Key_Escape);
            QTest::keyClick(window_->chartMenu, Qt::Key_Escape);
            what = QStringLiteral("Escape on the %1 menu").arg(submenu->title());
        } else {
            const QList<QAction*> entries = submenu->actions();
            QAction* entry = entries[Below(quint64(entries.size()))];
            expect(entry);
            submenu->setActiveAction(entry);
            QTest::keyClick(submenu, Qt::Key_Return);
            what = QStringLiteral("%1 from %2").arg(entry->text(), submenu->title());
        }
        if (QApplication::activePopupWidget() != nullptr) {
            Broke(QStringLiteral("a menu stayed open after the %1 menu").arg(submenu->title()));
        }
        // The offscreen platform may leave a closed menu's window active: back to the main
        // window, as a user clicks it.
        QCoreApplication::processEvents();
        window_->activateWindow();
        QCoreApplication::processEvents();
        if (!window_->isActiveWindow() && !QTest::qWaitForWindowActive(window_.get())) {
            Broke(QStringLiteral("the main window could not be made active again"));
        }
        return what;
    }

    // --- Lessons: the Lessons submenu, its file dialog and the Lesson panel's controls.

    // Whether the lesson page on the open panel locks a control.
    bool Locked(const char* control) const {
        if (!lesson_ || !window_->Lesson()->isVisible()) {
            return false;
        }
        const std::vector<std::string>& locked = lesson_->pages[size_t(lessonPage_)].setup.locked;
        return std::find(locked.begin(), locked.end(), control) != locked.end();
    }

    // Showing a page: a run going on stops; the page's neuron, at rest; its current (or the
    // current as it was, `before`) at its slider position; its protocol.
    void ExpectPage(int index, float before) {
        ++tally_.lessons;
        lessonPage_ = std::clamp(index, 0, int(lesson_->pages.size()) - 1);
        lastPages_[lessonPath_] = lessonPage_;
        const rsn::lesson::Setup& setup = lesson_->pages[size_t(lessonPage_)].setup;
        if (expected_.running) {
            expected_.running = false;
            playing_.reset();
            ExpectPaused(false);
        }
        expected_.neuron = setup.neuron;
        classesMixed_ = classesMixed_ || setup.neuron.cell != rsn::CellClass::RS;
        range_ = RangeOf(setup);
        // Runs kept on the page's range may carry currents another range has no position for.
        classesMixed_ = classesMixed_ || range_.has_value();
        expected_.position = Scale().PositionFor(setup.current.value_or(before));
        expected_.protocol = setup.protocol;
        const rsn::NeuronModel& model = window_->Model();
        if (model.LastV != setup.neuron.vr || model.LastU != 0) {
            Broke(QStringLiteral("a lesson's page starts the neuron at (%1, %2), not at rest")
                      .arg(model.LastV)
                      .arg(model.LastU));
        }
        if (window_->Lesson()->PageIndex() != lessonPage_) {
            Broke(QStringLiteral("the panel shows page %1, expected %2")
                      .arg(window_->Lesson()->PageIndex())
                      .arg(lessonPage_));
        }
    }

    // A lesson opened on the panel: on the page last shown, or its first.
    void ExpectLesson(const QString& path, float before) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const rsn::lesson::LessonReading reading =
            rsn::lesson::ReadLessonFile(file.readAll().toStdString());
        if (!reading.lesson) {
            Broke(QStringLiteral("the lesson %1 does not read").arg(path));
            return;
        }
        lesson_ = *reading.lesson;
        lessonPath_ = path;
        if (!window_->Lesson()->isVisible()) {
            Broke(QStringLiteral("the lesson %1 opened no panel").arg(path));
        }
        ExpectPage(lastPages_[path], before);
    }

    // The Lessons submenu open: a built-in lesson, Open Lesson… (its dialog answered with a
    // good lesson file, a bad one, or cancelled), or Escape.
    QString InLessonsMenu() {
        TfrmRSNeuron* w = window_.get();
        QMenu* lessons = w->menuLessons;
        if (!lessons->isVisible()) {
            Broke(QStringLiteral("the Lessons entry opened no submenu"));
            return QStringLiteral("no submenu");
        }
        QString what;
        if (Chance(20)) {
            QTest::keyClick(lessons, Qt::Key_Escape);
            QTest::keyClick(w->chartMenu, Qt::Key_Escape);
            what = QStringLiteral("Escape on the Lessons menu");
        } else {
            QList<QAction*> entries;
            for (QAction* action : lessons->actions()) {
                if (!action->isSeparator()) {
                    entries << action;
                }
            }
            QAction* chosen = entries[Below(quint64(entries.size()))];
            const float before = w->Session().Current();
            // What Return chose: the entry made active, unless the pointer under the menu made
            // another one active first.
            QAction* entry = nullptr;
            const QMetaObject::Connection fired = QObject::connect(
                lessons, &QMenu::triggered, [&entry](QAction* action) { entry = action; });
            lessons->setActiveAction(chosen);
            QTest::keyClick(lessons, Qt::Key_Return);
            QObject::disconnect(fired);
            if (entry == nullptr) {
                what = QStringLiteral("Return on the Lessons menu chose nothing");
            } else if (entry == w->actOpenLesson) {
                what = InLessonDialog(before);
            } else {
                const qsizetype index = entries.indexOf(entry);
                ExpectLesson(BuiltinLessons()[size_t(index)].path, before);
                what = QStringLiteral("the lesson %1").arg(entry->text());
            }
            if (entry != chosen) {
                what += QStringLiteral(" (%1 was made active)").arg(chosen->text());
            }
        }
        if (QApplication::activePopupWidget() != nullptr) {
            Broke(QStringLiteral("a menu stayed open after the Lessons menu"));
        }
        QCoreApplication::processEvents();
        window_->activateWindow();
        QCoreApplication::processEvents();
        if (!window_->isActiveWindow() && !QTest::qWaitForWindowActive(window_.get())) {
            Broke(QStringLiteral("the main window could not be made active again"));
        }
        return what;
    }

    QString InLessonDialog(float before) {
        auto* dialog = window_->findChild<QFileDialog*>(QStringLiteral("lessonFileDialog"));
        if (dialog == nullptr || !dialog->isVisible()) {
            Broke(QStringLiteral("Open Lesson… opened no file dialog"));
            return QStringLiteral("no dialog");
        }
        QString path;
        if (Chance(25)) {
            dialog->reject();
        } else {
            path = Chance(50) ? GoodLessonFile() : BadLessonFile();
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (window_->findChild<QFileDialog*>(QStringLiteral("lessonFileDialog")) != nullptr) {
            Broke(QStringLiteral("the lesson file dialog stayed open"));
        }
        if (path.isEmpty()) {
            return QStringLiteral("lesson dialog cancelled");
        }
        if (path == BadLessonFile()) {
            ++tally_.lessonRefusals;
            if (reports_.size() != 1 || !reports_[0].contains(QStringLiteral("line 4: "))) {
                Broke(
                    QStringLiteral("the bad lesson was reported as [%1]").arg(reports_.join("; ")));
            }
            reports_.clear();
            return QStringLiteral("bad lesson refused");
        }
        ExpectLesson(QFileInfo(path).absoluteFilePath(), before);
        return QStringLiteral("opened %1").arg(QFileInfo(path).fileName());
    }

    // A lesson opened from the chart's menu by its keys, or the open one's controls worked.
    QString LessonAction() {
        TfrmRSNeuron* w = window_.get();
        if (lesson_ && w->Lesson()->isVisible() && Chance(80)) {
            const QString what = InLesson();
            w->activateWindow();
            QCoreApplication::processEvents();
            if (!w->isActiveWindow() && !QTest::qWaitForWindowActive(w)) {
                Broke(QStringLiteral("the main window could not be made active again"));
            }
            return what;
        }
        QTest::keyClick(w->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        if (!w->chartMenu->isVisible()) {
            Broke(QStringLiteral("Shift+F10 did not open the chart's menu"));
            return QStringLiteral("no chart menu");
        }
        ++tally_.menus;
        w->chartMenu->setActiveAction(w->menuLessons->menuAction());
        QTest::keyClick(w->chartMenu, Qt::Key_Right);
        return QStringLiteral("Shift+F10, Lessons: %1").arg(InLessonsMenu());
    }

    // The Lesson panel's controls: Back, Next, a choice or a number answered.
    QString InLesson() {
        LessonWindow* panel = window_->Lesson();
        if (!panel->isVisible() || !lesson_) {
            return QStringLiteral("nothing in the lesson panel (closed or empty)");
        }
        const float before = window_->Session().Current();
        if (Chance(50)) {
            const bool next = Chance(50);
            QPushButton* button = next ? panel->btnNext : panel->btnBack;
            const int to = lessonPage_ + (next ? 1 : -1);
            const bool moves = to >= 0 && to < int(lesson_->pages.size());
            if (button->isEnabled() != moves) {
                Broke(QStringLiteral("%1 is %2 on page %3")
                          .arg(button->text(), button->isEnabled() ? "enabled" : "disabled")
                          .arg(lessonPage_));
            }
            button->click();
            if (moves) {
                ExpectPage(to, before);
            }
            return QStringLiteral("%1 in the lesson panel")
                .arg(button->text().remove(QLatin1Char('&')));
        }
        const std::optional<rsn::lesson::Question>& question =
            lesson_->pages[size_t(lessonPage_)].question;
        if (!question) {
            return QStringLiteral("no question on the page");
        }
        ++tally_.answers;
        bool right = false;
        bool answered = true;
        QString given;
        if (question->number) {
            static const char* const texts[] = {"51.43", "52", "50.5", "10", "abc", ""};
            given = QString::fromLatin1(texts[Below(std::size(texts))]);
            panel->edtNumber->setText(given);
            const std::string typed = given.toStdString();
            double value = 0;
            const std::from_chars_result read =
                std::from_chars(typed.data(), typed.data() + typed.size(), value);
            answered =
                !typed.empty() && read.ec == std::errc() && read.ptr == typed.data() + typed.size();
            right = answered && std::fabs(value - *question->number) <= question->tolerance;
        } else {
            const size_t index = Below(question->choices.size());
            panel->choices->button(int(index))->click();
            right = std::find(question->correct.begin(), question->correct.end(), index) !=
                    question->correct.end();
            given = QString::fromStdString(question->choices[index]);
        }
        panel->btnAnswer->click();
        const QString shown = panel->lblAnswer->text();
        const bool hinted = !panel->lblHint->isHidden();
        if (answered != shown.startsWith(QStringLiteral("Your answer: ")) ||
            (answered && shown.endsWith(QStringLiteral("Right.")) != right) ||
            hinted != (answered && !right && !question->hint.empty())) {
            Broke(QStringLiteral("the answer \"%1\" was shown as \"%2\" (hint %3)")
                      .arg(given, shown)
                      .arg(hinted));
        }
        return QStringLiteral("answered \"%1\"").arg(given);
    }

    // A lesson of the walk's own: the bursting neuron with a range of its own, its class locked
    // and a pulse, then the regular-spiking one on a narrow range with its parameters and the
    // slider locked and a numeric question.
    QString GoodLessonFile() {
        const QString path = folder_.filePath(QStringLiteral("walk.lesson"));
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::WriteOnly)) {
            file.write(
                "rsneuron-lesson,1\ntitle,Walk\n"
                "page,Bursts\ncell,ib\ncurrent,400\nrange,250,650\nlock,cell\npulse,20,30,-200\n"
                "question,Which?\nchoice,One\nanswer,Two\nhint,Two.\ntask,spikes,>=,2,Fire twice\n"
                "page,Rest\ncurrent,30\nrange,20,60\nopen,neuron\nlock,parameters\nlock,slider\n"
                "question,How many pA?\nnumber,51.43,1\nhint,About 50.\n");
        }
        return path;
    }
    QString BadLessonFile() {
        const QString path = folder_.filePath(QStringLiteral("bad.lesson"));
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::WriteOnly)) {
            file.write("rsneuron-lesson,1\ntitle,Bad\npage,One\ntask,spikes,>=,x,Fire\n");
        }
        return path;
    }

    QString BadRunFile() {
        const QString path = folder_.filePath(QStringLiteral("bad.rsnrun"));
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::WriteOnly)) {
            file.write("rsneuron-run,1\nstate,1,-60,0\ncurrent,0,1\nend,5\n");
        }
        return path;
    }

    // --- The invariants.

    QString Violation() const {
        const TfrmRSNeuron* w = window_.get();
        const Expected& e = expected_;
        if (!reports_.isEmpty()) {
            return QStringLiteral("unexpected report: %1").arg(reports_.join("; "));
        }
        if (e.closed) {
            return w->isVisible() ? QStringLiteral("Exit acted but the window is still shown")
                                  : QString();
        }
        if (!w->isVisible()) {
            return QStringLiteral("the window closed without Exit");
        }

        // The enabled states of the idle or the running state.
        const bool run = e.running;
        const struct {
            const char* name;
            bool actual;
            bool expected;
        } states[] = {{"Start", w->BButStart->isEnabled(), !run},
                      {"Stop", w->BButStop->isEnabled(), run},
                      {"Exit", w->BButExit->isEnabled(), !run},
                      {"check box", w->CBFixedX->isEnabled(), !run},
                      {"timer", w->Timer1->Enabled(), run}};
        for (const auto& s : states) {
            if (s.actual != s.expected) {
                return QStringLiteral("%1 is %2 while %3")
                    .arg(s.name, s.actual ? "enabled" : "disabled", run ? "running" : "idle");
            }
        }
        if (w->CBFixedX->isChecked() != e.checked) {
            return QStringLiteral("the check box is %1checked").arg(e.checked ? "un" : "");
        }
        if (const QWidget* focus = w->focusWidget(); focus && !focus->isEnabled()) {
            return QStringLiteral("the focus is on a disabled %1").arg(NameOf(focus));
        }

        // Pause and pace: the session, the chart menu's entries and the Protocol window agree.
        const RunSession& session = window_->Session();
        const RunActions& runs = *w->runActions;
        const ProtocolWindow* protocol = w->views->Find<ProtocolWindow>();
        if (session.Paused() != e.paused || runs.actPause->isChecked() != e.paused ||
            protocol->btnPause->isChecked() != e.paused) {
            return QStringLiteral("paused: session %1, menu %2, window %3; expected %4")
                .arg(session.Paused())
                .arg(runs.actPause->isChecked())
                .arg(protocol->btnPause->isChecked())
                .arg(e.paused);
        }
        if (runs.actPause->isEnabled() != run || protocol->btnPause->isEnabled() != run) {
            return QStringLiteral("Pause is %1 while %2")
                .arg(runs.actPause->isEnabled() ? "enabled" : "disabled", run ? "running" : "idle");
        }
        if (session.PaceTenths() != e.pace || protocol->cmbPace->currentData().toInt() != e.pace) {
            return QStringLiteral("pace %1 tenths (window %2), expected %3")
                .arg(session.PaceTenths())
                .arg(protocol->cmbPace->currentData().toInt())
                .arg(e.pace);
        }
        for (const QAction* pace : runs.menuSpeed->actions()) {
            if (pace->isChecked() != (pace->data().toInt() == e.pace)) {
                return QStringLiteral("the Speed menu marks %1 at pace %2 tenths")
                    .arg(pace->text())
                    .arg(e.pace);
            }
        }
        // The window's list is edited but never applied: every segment one the session takes.
        if (!rsn::SameProtocol(session.NextProtocol(), e.protocol) ||
            !rsn::SameProtocol(session.ActiveProtocol(), e.protocol)) {
            return QStringLiteral("a protocol reached the session without Apply or a lesson");
        }
        for (const rsn::Segment& segment : protocol->Draft().segments) {
            if (const auto why = rsn::Refusal(segment)) {
                return QStringLiteral("the protocol list holds a segment refused: %1")
                    .arg(QString::fromStdString(*why));
            }
        }
        if (protocol->lstSegments->model()->rowCount() != int(protocol->Draft().segments.size())) {
            return QStringLiteral("the protocol list shows %1 segments of %2")
                .arg(protocol->lstSegments->model()->rowCount())
                .arg(protocol->Draft().segments.size());
        }

        // The slider and the input current.
        const TValueSlider* slider = w->slidCurrentIn;
        const rsn::SliderScale scale = Scale();
        const rsn::SliderScale& range = slider->SignalSettings();
        if (slider->isEnabled() == Locked("slider")) {
            return QStringLiteral("the slider is %1 while the lesson's page %2 it")
                .arg(slider->isEnabled() ? "enabled" : "disabled",
                     Locked("slider") ? "locks" : "does not lock");
        }
        if (range.valueFrom != scale.valueFrom || range.valueTo != scale.valueTo ||
            range.digitalFrom != 0 || range.digitalTo != 1000) {
            return QStringLiteral("the slider covers %1..%2 pA")
                .arg(range.valueFrom)
                .arg(range.valueTo);
        }
        const int digit = slider->Digit();
        const float value = slider->Value();
        if (digit < 0 || digit > 1000 || digit != e.position) {
            return QStringLiteral("slider at position %1, expected %2").arg(digit).arg(e.position);
        }
        if (!(value >= scale.valueFrom && value <= scale.valueTo) ||
            value != scale.ValueAt(digit)) {
            return QStringLiteral("slider value %1 at position %2").arg(value).arg(digit);
        }
        const rsn::NeuronModel& m = w->Model();
        // Once another class was chosen, a run kept then and played under another class, or one
        // kept before and played under it, may carry currents this slider has no position for:
        // they show at their nearest position (clamped into the range).
        const bool played = classesMixed_ && scale.PositionFor(m.I_) == digit;
        // Under a lesson page's protocol the next step's current adds the protocol's.
        const float input = e.protocol.Empty() ? m.I_ : session.Current();
        if (input != value && !played) {
            return QStringLiteral("input current %1 pA, slider value %2").arg(input).arg(value);
        }

        // The model.
        for (const float x : {m.v, m.u, m.LastV, m.LastU, m.NextV, m.NextU}) {
            if (!std::isfinite(x)) {
                return QStringLiteral("model state not finite: LastV %1, LastU %2, NextV %3, "
                                      "NextU %4")
                    .arg(m.LastV)
                    .arg(m.LastU)
                    .arg(m.NextV)
                    .arg(m.NextU);
            }
        }
        // The regular-spiking neuron as the program starts resets at its cut-off; an edited
        // one may hold a state beyond a cut-off lowered since, and other classes' cut-offs move
        // with u.
        rsn::NeuronModel fresh;
        fresh.Initialise();
        if (SameNeuron(e.neuron, fresh) && !(m.LastV < m.vpeak)) {
            return QStringLiteral("potential %1 mV at or above the cut-off").arg(m.LastV);
        }
        if (!SameNeuron(m, e.neuron)) {
            return QStringLiteral("a model parameter changed");
        }
        const rsn::CellPreset& preset = rsn::PresetOf(e.neuron.cell);
        const QString title =
            QString::fromLatin1(preset.name.data(), qsizetype(preset.name.size())) +
            QStringLiteral(" Neuron (64 Bit)") +
            (SameNeuron(e.neuron, rsn::PresetNeuron(e.neuron.cell)) ? QString()
                                                                    : QStringLiteral(" (edited)"));
        if (w->windowTitle() != title) {
            return QStringLiteral("the title is \"%1\", expected \"%2\"")
                .arg(w->windowTitle(), title);
        }

        // A wide span draws its samples by pixel columns, not as items (chart_span_tests); back
        // at the standard span the items are again those of a run that never left it.
        if (w->chartSpan->Span() != rsn::kStandardSpan) {
            return QString();
        }
        // The chart: whole ticks, up to one window of them, and the counters and range with them.
        const rsn::ChartContents& chart = w->chartNeuron->Contents();
        const size_t windowTicks = e.runFixed ? kFixedWindowTicks : kScrollingWindowTicks;
        const size_t shown = std::min(e.ticks, windowTicks);
        const size_t count = chart.ItemCount();
        if (count != 4 * shown) {
            return QStringLiteral("%1 items after %2 ticks of a %3 run (at most %4)")
                .arg(count)
                .arg(e.ticks)
                .arg(e.runFixed ? "fixed" : "scrolling")
                .arg(4 * windowTicks);
        }
        for (size_t i = 0; i < count; ++i) {
            const rsn::ChartItem& item = chart.Item(i);
            const rsn::ItemKind kind = i % 2 == 0 ? rsn::ItemKind::MoveTo : rsn::ItemKind::DrawTo;
            const uint32_t colour = i % 4 < 2 ? rsn::kRed : rsn::kBlue;
            if (item.kind != kind || item.color != colour) {
                return QStringLiteral("item %1 of %2 breaks the order of a tick's items")
                    .arg(i)
                    .arg(count);
            }
        }
        const rsn::TraceCounters& c = w->Counters();
        if (c.XArg != double(e.ticks) || c.DataCnt != double(shown)) {
            return QStringLiteral("counters XArg %1, DataCnt %2 after %3 ticks")
                .arg(c.XArg)
                .arg(c.DataCnt)
                .arg(e.ticks);
        }
        const double low = !e.startedOnce || e.runFixed || e.ticks <= windowTicks
                               ? 0.0
                               : double(e.ticks - windowTicks);
        const double high = e.startedOnce ? low + 100 : 30.0;
        // The Y axis: the fixed -60..70 mV for the regular-spiking preset without a protocol (or
        // with Fixed Default Axis checked); else the potential's, fitted to the items shown, and
        // the current's own (an empty chart keeps the ranges it had).
        const bool fixedAxis =
            w->actFixedAxis->isChecked() ||
            (SameNeuron(e.neuron, rsn::PresetNeuron(rsn::CellClass::RS)) &&
             w->Session().NextProtocol().Empty() && w->Session().ActiveProtocol().Empty());
        std::pair<double, double> y{-60.0, 70.0};
        std::pair<double, double> current{chart.ScaleY(2).RangeLow, chart.ScaleY(2).RangeHigh};
        if (!fixedAxis && count > 0) {
            double leastV = HUGE_VAL;
            double greatestV = -HUGE_VAL;
            double leastI = 0; // the current's axis holds 0 pA
            double greatestI = 0;
            for (size_t i = 0; i < count; ++i) {
                const rsn::ChartItem& item = chart.Item(i);
                if (item.color == rsn::kRed) {
                    leastI = std::min(leastI, item.y);
                    greatestI = std::max(greatestI, item.y);
                } else {
                    leastV = std::min(leastV, item.y);
                    greatestV = std::max(greatestV, item.y);
                }
            }
            y = RoundedOut(leastV, greatestV, 10);
            current = RoundedOut(leastI, greatestI, 10);
        } else if (!fixedAxis) {
            y = {chart.Scale1Y().RangeLow, chart.Scale1Y().RangeHigh};
        }
        if (chart.Scale1X().RangeLow != low || chart.Scale1X().RangeHigh != high ||
            chart.Scale1Y().RangeLow != y.first || chart.Scale1Y().RangeHigh != y.second ||
            chart.CurrentAxis() == fixedAxis || chart.ScaleY(2).RangeLow != current.first ||
            chart.ScaleY(2).RangeHigh != current.second) {
            return QStringLiteral("ranges X %1..%2, Y %3..%4, current %5 %6..%7; expected X "
                                  "%8..%9, Y %10..%11, current %12 %13..%14")
                .arg(chart.Scale1X().RangeLow)
                .arg(chart.Scale1X().RangeHigh)
                .arg(chart.Scale1Y().RangeLow)
                .arg(chart.Scale1Y().RangeHigh)
                .arg(chart.CurrentAxis() ? "on" : "off")
                .arg(chart.ScaleY(2).RangeLow)
                .arg(chart.ScaleY(2).RangeHigh)
                .arg(low)
                .arg(high)
                .arg(y.first)
                .arg(y.second)
                .arg(fixedAxis ? "off" : "on")
                .arg(current.first)
                .arg(current.second);
        }
        return QString();
    }

    // A fitted axis as the chart's documentation gives it: the values widened by 3% of their
    // span on each side (or to `leastSpan` about their middle), then out to multiples of the
    // least of 1, 2 or 5 times a power of ten that is at least an eighth of the widened span.
    static std::pair<double, double> RoundedOut(double least, double greatest, double leastSpan) {
        if (greatest - least < leastSpan) {
            const double middle = (least + greatest) / 2;
            least = middle - leastSpan / 2;
            greatest = middle + leastSpan / 2;
        }
        const double margin = (greatest - least) * 0.03;
        least -= margin;
        greatest += margin;
        const double widened = greatest - least;
        double step = 1e-9;
        for (const double candidate :
             {1e-3, 2e-3,  5e-3,  1e-2,  2e-2, 5e-2, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0,
              50.0, 100.0, 200.0, 500.0, 1e3,  2e3,  5e3, 1e4, 2e4, 5e4, 1e5, 2e5, 5e5,  1e6}) {
            if (candidate >= widened / 8) {
                step = candidate;
                break;
            }
        }
        return {std::floor(least / step) * step, std::ceil(greatest / step) * step};
    }

    // The slider's range for the expected neuron: the lesson page's, while the neuron is of the
    // page's class, or the class's own.
    struct PageRange {
        rsn::CellClass cell;
        rsn::SliderScale scale;
    };
    rsn::SliderScale Scale() const {
        if (range_ && range_->cell == expected_.neuron.cell) {
            return range_->scale;
        }
        return rsn::PresetOf(expected_.neuron.cell).current;
    }
    static std::optional<PageRange> RangeOf(const rsn::lesson::Setup& setup) {
        if (!setup.rangeLow || !setup.rangeHigh) {
            return std::nullopt;
        }
        return PageRange{setup.neuron.cell, {*setup.rangeLow, *setup.rangeHigh, 0, 1000}};
    }
    // Another range: the holding current goes to its nearest position in it.
    void ExpectRange(std::optional<PageRange> range) {
        range_ = range;
        expected_.position = Scale().PositionFor(window_->Session().Current());
    }
    // The page's slider range goes with the panel, however it closed, and comes back with it.
    void FollowLessonPanel() {
        const bool shown = window_->Lesson()->isVisible();
        if (lesson_ && shown != lessonShown_) {
            ExpectRange(shown ? RangeOf(lesson_->pages[size_t(lessonPage_)].setup) : std::nullopt);
        }
        lessonShown_ = shown;
    }

    std::mt19937_64 random_;
    QStringList& reports_;
    std::unique_ptr<TfrmRSNeuron> window_;
    HoldTimerEvents holdTimer_;
    Expected expected_;
    Tally tally_;
    QString broken_;
    Qt::MouseButtons held_ = Qt::NoButton;
    int timestamp_ = 0;
    bool dragging_ = false;
    QTemporaryDir folder_; // where the menu's dialogs save
    int files_ = 0;
    QString savedRun_; // the latest run saved
    // A class other than regular spiking, or a lesson's range, was in use.
    bool classesMixed_ = false;
    // The lesson on the panel, as its file reads, and the page shown; the last page shown of
    // every lesson opened (the panel takes it up again from the settings).
    std::optional<rsn::lesson::Lesson> lesson_;
    bool lessonShownBefore_ = false; // the Lesson window, before the menu item chosen
    std::optional<PageRange> range_; // the slider's range set by the page shown
    bool lessonShown_ = false;       // the panel as the last action left it
    int lessonPage_ = 0;
    std::map<QString, int> lastPages_;
    QString lessonPath_;
    std::optional<rsn::RunRecord> playing_;    // the run being played, as its file says
    std::optional<rsn::RunCursor> playCursor_; // how far its changes have been expected
};

} // namespace

class RandomInputTests : public QObject {
    Q_OBJECT
public:
    static void initMain() { rsn::test::UseOffscreenPlatform(); }

private:
    QStringList reports;

private slots:
    void initTestCase() {
        rsn::SetUpFpu(); // as the program does at start-up
        // The Lesson panel keeps its progress in the settings: the walk starts from none.
        QStandardPaths::setTestModeEnabled(true);
        QSettings().clear();
        rsn::SetReportSink(
            [this](const QString& /*caption*/, const QString& text) { reports << text; });
    }
    void cleanupTestCase() { rsn::SetReportSink(nullptr); }

    void randomUserActionsKeepTheWindowConsistent() {
        const std::optional<quint64> seed = FromEnvironment("RSNEURON_RANDOM_SEED", kDefaultSeed);
        const std::optional<quint64> actions =
            FromEnvironment("RSNEURON_RANDOM_ACTIONS", kDefaultActions);
        QVERIFY2(seed, "RSNEURON_RANDOM_SEED must be a whole number");
        QVERIFY2(actions && *actions > 0, "RSNEURON_RANDOM_ACTIONS must be a whole number above 0");

        QElapsedTimer clock;
        clock.start();
        Session session(*seed, reports);
        QVERIFY2(session.Open(), qPrintable(session.Check()));
        std::deque<QString> recent;
        for (quint64 index = 0; index < *actions; ++index) {
            const QString action = session.Act();
            const QString broken = session.Check();
            if (!broken.isEmpty()) {
                QString before;
                for (const QString& earlier : recent) {
                    before += QStringLiteral("\n    ") + earlier;
                }
                QFAIL(qPrintable(QStringLiteral("seed %1, action %2 of %3: %4\n  broke: %5\n  "
                                                "the actions before it, oldest first:%6")
                                     .arg(*seed)
                                     .arg(index)
                                     .arg(*actions)
                                     .arg(action, broken, before)));
            }
            recent.push_back(QStringLiteral("%1: %2").arg(index).arg(action));
            if (recent.size() > 12) {
                recent.pop_front();
            }
            QVERIFY2(session.ReopenIfClosed(),
                     qPrintable(QStringLiteral("seed %1, action %2: no new window after Exit")
                                    .arg(*seed)
                                    .arg(index)));
        }

        const Tally& t = session.Counts();
        qInfo("seed %llu, %llu actions in %.1f s: %llu ticks (%llu with a full scrolling window, "
              "%llu fixed), %llu Start, %llu Stop, %llu Exit, %llu check-box toggles, %llu "
              "faults, %llu clicks on disabled buttons, %llu drags, %llu slider moves, %llu chart "
              "menus, %llu files saved, %llu runs played, %llu bad run files refused, %llu view "
              "actions, %llu placements, %llu cell classes chosen, %llu parameters taken and %llu "
              "refused, %llu pauses, %llu single steps, %llu pace changes, %llu protocol edits "
              "(%llu values refused), %llu lesson pages shown, %llu bad lessons refused, %llu "
              "answers",
              *seed, *actions, double(clock.elapsed()) / 1000, t.ticks, t.fullScrolling,
              t.fullFixed, t.starts, t.stops, t.exits, t.toggles, t.faults, t.clicksOnDisabled,
              t.drags, t.sliderMoves, t.menus, t.saves, t.plays, t.refusals, t.viewActions,
              t.placements, t.presets, t.edits, t.refusedEdits, t.pauses, t.singleSteps,
              t.paceChanges, t.protocolEdits, t.refusedFields, t.lessons, t.lessonRefusals,
              t.answers);
        if (*actions >= kActionsForCoverage) {
            // A run this long must have reached every kind of state, or the actions are skewed.
            QVERIFY(t.starts > 0 && t.stops > 0 && t.exits > 0 && t.toggles > 0);
            QVERIFY(t.fullScrolling > 0 && t.fullFixed > 0);
            QVERIFY(t.faults > 0 && t.clicksOnDisabled > 0 && t.sliderMoves > 0);
            QVERIFY(t.menus > 0 && t.saves > 0 && t.plays > 0 && t.refusals > 0);
            QVERIFY(t.viewActions > 0 && t.placements > 0);
            QVERIFY(t.pauses > 0 && t.singleSteps > 0 && t.paceChanges > 0);
            QVERIFY(t.protocolEdits > 0 && t.refusedFields > 0);
            QVERIFY(t.presets > 0 && t.edits > 0 && t.refusedEdits > 0);
            QVERIFY(t.lessons > 0 && t.lessonRefusals > 0 && t.answers > 0);
        }
    }
};

QTEST_MAIN(RandomInputTests)
#include "random_input_tests.moc"
