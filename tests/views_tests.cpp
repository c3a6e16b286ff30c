// The table of views on a session alone, with no main window: the menu entries and shortcuts it
// makes, views that follow the session, the open views kept in the settings, the f-I sweep run
// and cancelled through Qt Concurrent, and the phase plane's status line.
#include "lesson/lesson_file.h"
#include "model/cell.h"
#include "model/neuron.h"
#include "session/run_session.h"
#include "session/timer.h"
#include "ui/bifurcation_window.h"
#include "ui/fi_curve_window.h"
#include "ui/guard.h"
#include "ui/neuron_sweeps.h"
#include "ui/phase_plane_window.h"
#include "ui/protocol_window.h"
#include "ui/view_table.h"
#include "widgets/bifurcation_widget.h"
#include "widgets/fi_widget.h"

#include <QAccessible>
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace {

// A session, a window to hold the views and a menu for their entries.
struct Fixture {
    RunSession session;
    QWidget window;
    QMenu menu;
    std::unique_ptr<Views> views;
    Fixture() : views(std::make_unique<Views>(session, &window, &menu)) {
        session.Timer()->SetOnTimer(nullptr); // the test gives the ticks
    }
    void Run(int steps) {
        session.Start();
        for (int i = 0; i < steps; ++i) {
            session.Tick();
        }
        session.Stop();
    }
};

// Where a label's text breaks at the label's width, as the label lays it out.
QList<int> LineStarts(const QLabel* label) {
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<int> starts;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        starts.append(line.textStart());
    }
    layout.endLayout();
    return starts;
}

} // namespace

class ViewsTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        rsn::SetReportSink([](const QString&, const QString& text) { QFAIL(qPrintable(text)); });
    }
    void init() { QSettings().clear(); }

    // One menu entry and one Ctrl shortcut per entry of the table, each opening its own view.
    void everyEntryHasItsActionAndView() {
        Fixture f;
        const auto table = ViewTable();
        QCOMPARE(f.views->Count(), table.size());
        QCOMPARE(f.menu.actions().size(), qsizetype(table.size()));
        for (size_t i = 0; i < table.size(); ++i) {
            QAction* action = f.views->Action(i);
            QCOMPARE(action->text(), QString::fromLatin1(table[i].menuText));
            QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(table[i].key)));
            QVERIFY(f.window.actions().contains(action));
            QVERIFY(!f.views->View(i)->isVisible());
            action->trigger();
            QVERIFY(f.views->View(i)->isVisible());
            QCOMPARE(f.views->View(i)->parentWidget(), &f.window);
        }
        QVERIFY(f.views->Find<PhasePlaneWindow>() != nullptr);
        QVERIFY(f.views->Find<FiCurveWindow>() != nullptr);
    }

    // The names a lesson's page opens views by are the table's: each name the lesson files take
    // finds the view of its entry, and each entry with a name is one the files take.
    void lessonNamesAreTheTables() {
        Fixture f;
        const auto table = ViewTable();
        const auto names = rsn::lesson::ViewNames();
        QVERIFY(!names.empty());
        for (const std::string_view name : names) {
            ViewWindow* view = f.views->Named(name);
            QVERIFY2(view != nullptr, std::string(name).c_str());
        }
        QVERIFY(f.views->Named("phase") == f.views->Find<PhasePlaneWindow>());
        QVERIFY(f.views->Named("protocol") == f.views->Find<ProtocolWindow>());
        QVERIFY(f.views->Named("lesson") == nullptr);
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i].lessonName != nullptr) {
                QVERIFY2(std::find(names.begin(), names.end(), table[i].lessonName) != names.end(),
                         table[i].lessonName);
                QCOMPARE(f.views->Named(table[i].lessonName), f.views->View(i));
            }
        }
    }

    // No view is made before it is asked for: the first frame waits for none. Asked for (by its
    // class, or reopened from the settings), only that one is made.
    void viewsAreMadeWhenFirstAskedFor() {
        QSettings().setValue(QStringLiteral("views/bifurcation/open"), true);
        Fixture f;
        for (size_t i = 0; i < f.views->Count(); ++i) {
            QVERIFY(f.views->Made(i) == nullptr);
        }
        auto* fi = f.views->Find<FiCurveWindow>();
        QVERIFY(fi != nullptr);
        QCOMPARE(f.views->Find<FiCurveWindow>(), fi); // once
        f.views->Restore();
        for (size_t i = 0; i < f.views->Count(); ++i) {
            const QMetaObject* type = ViewTable()[i].type;
            const bool asked = type == &FiCurveWindow::staticMetaObject ||
                               type == &BifurcationWindow::staticMetaObject;
            QCOMPARE(f.views->Made(i) != nullptr, asked);
        }
        QVERIFY(f.views->Find<BifurcationWindow>()->isVisible());
        QVERIFY(!fi->isVisible());
    }

    // At its least size a plot's status line, however long, wraps below the plot and is whole;
    // the plot's legend (in two rows there) and the line above its area stay clear of its right
    // edge.
    void viewsAtTheirLeastSizeKeepTextsApart_data() {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < ViewTable().size(); ++i) {
            const QMetaObject* type = ViewTable()[i].type;
            if (type == &PhasePlaneWindow::staticMetaObject ||
                type == &FiCurveWindow::staticMetaObject ||
                type == &BifurcationWindow::staticMetaObject) {
                QTest::addRow("%s", ViewTable()[i].settingsKey) << int(i);
            }
        }
    }
    void viewsAtTheirLeastSizeKeepTextsApart() {
        QFETCH(int, index);
        Fixture f;
        ViewWindow* view = f.views->View(size_t(index));
        f.views->Open(view);
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QWidget* plot = view->layout()->itemAt(0)->widget();
        QVERIFY(plot != nullptr);
        const QString sentence = QStringLiteral("A status long enough to need several lines. ");
        view->lblStatus->setText(sentence.repeated(8));
        QCoreApplication::processEvents();
        view->resize(view->minimumSize());
        QCoreApplication::processEvents();
        QVERIFY(view->lblStatus->isVisible());
        const QRect status = view->lblStatus->geometry();
        QVERIFY2(!status.intersects(plot->geometry()), qPrintable(view->windowTitle()));
        QVERIFY(view->rect().contains(status));
        QVERIFY(view->rect().contains(plot->geometry()));
        QVERIFY2(status.height() >= view->lblStatus->heightForWidth(status.width()),
                 qPrintable(QStringLiteral("%1: %2 pixels high for %3")
                                .arg(view->windowTitle())
                                .arg(status.height())
                                .arg(view->lblStatus->heightForWidth(status.width()))));
        QVERIFY(plot->height() >= plot->minimumHeight());

        // Drawn at its least size, nothing of the legend or the line above the area runs into
        // the right margin (a cut legend would run on to the edge).
        plot->resize(plot->minimumSize());
        const QImage least = plot->grab().toImage();
        const QRgb background = least.pixel(least.width() - 1, 1);
        int inkRows = 0;
        for (int y = 0; y < least.height() / 3; ++y) {
            bool ink = false;
            for (int x = 0; x < least.width() - 8; ++x) {
                ink = ink || least.pixel(x, y) != background;
            }
            inkRows += ink ? 1 : 0;
            for (int x = least.width() - 8; x < least.width(); ++x) {
                QVERIFY2(least.pixel(x, y) == background,
                         qPrintable(QStringLiteral("%1: ink at (%2, %3) of a plot %4 wide")
                                        .arg(view->windowTitle())
                                        .arg(x)
                                        .arg(y)
                                        .arg(least.width())));
            }
        }
        QVERIFY(inkRows > 10); // the legend and the line were drawn
    }

    // The views hear the session's runs: the phase plane counts the spikes of a firing run.
    void viewsFollowTheSessionsRuns() {
        Fixture f;
        auto* plane = f.views->Find<PhasePlaneWindow>();
        f.views->Open(plane);
        f.session.SetCurrent(70);
        f.Run(1000);
        rsn::NeuronModel alone = rsn::NeuronModel::StartingAt(70, -60, 0);
        int resets = 0;
        for (int step = 0; step < 1000; ++step) {
            resets += alone.Step().reset ? 1 : 0;
        }
        QVERIFY(resets > 0);
        QCOMPARE(plane->Stats().Spikes(), uint64_t(resets));
    }

    // A view first asked for while a run goes on follows that run: the phase plane says the
    // neuron fires, not that it has stopped, and counts the spikes from then on.
    void viewMadeDuringARunFollowsIt() {
        Fixture f;
        f.session.SetCurrent(70);
        f.session.Start();
        for (int i = 0; i < 100; ++i) {
            f.session.Tick();
        }
        auto* plane = f.views->Find<PhasePlaneWindow>();
        f.views->Open(plane);
        for (int i = 0; i < 1000; ++i) {
            f.session.Tick();
        }
        QTRY_VERIFY(plane->lblStatus->text().contains(QStringLiteral("firing")));
        QVERIFY(!plane->lblStatus->text().contains(QStringLiteral("stopped")));
        QVERIFY(plane->Stats().Spikes() > 0);
        f.session.Stop();
        QTRY_VERIFY(plane->lblStatus->text().contains(QStringLiteral("stopped")));
    }

    // Views open at the program's end open again at the next start, from the settings.
    void openViewsAreRememberedAndReopened() {
        {
            Fixture f;
            f.views->Restore();
            f.views->Open(f.views->Find<PhasePlaneWindow>());
            f.views->CloseAll();
            QVERIFY(!f.views->Find<PhasePlaneWindow>()->isVisible());
        }
        QVERIFY(QSettings().value(QStringLiteral("views/phasePlane/open")).toBool());
        QVERIFY(!QSettings().value(QStringLiteral("views/fiCurve/open")).toBool());
        Fixture next;
        next.views->Restore();
        QVERIFY(next.views->Find<PhasePlaneWindow>()->isVisible());
        QVERIFY(!next.views->Find<FiCurveWindow>()->isVisible());
    }

    // The sweep runs off the GUI thread and ends in the view; closing the view cancels a sweep
    // under way, and opening it again sweeps anew.
    void fiSweepEndsOrIsCancelled() {
        Fixture f;
        auto* curve = f.views->Find<FiCurveWindow>();
        QSignalSpy finished(curve, &FiCurveWindow::SweepFinished);
        f.views->Open(curve);
        curve->close();
        QVERIFY(!curve->SweepDone());
        f.views->Open(curve);
        QTRY_VERIFY_WITH_TIMEOUT(curve->SweepDone(), 240000);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(curve->plot->Contents().points.size(), size_t(1001));
        QCOMPARE(curve->plot->Contents().progress, -1.0);
    }

    // Stopped, the phase plane says so (at 70 pA there is no rest to speak of), and its status
    // line breaks only between figures at the view's size.
    void phasePlaneStatusSaysStoppedAndKeepsFiguresWhole() {
        Fixture f;
        auto* plane = f.views->Find<PhasePlaneWindow>();
        f.views->Open(plane);
        f.session.SetCurrent(70);
        f.Run(30);
        QTRY_VERIFY(plane->lblStatus->text().contains(QStringLiteral("stopped")));
        QVERIFY(!plane->lblStatus->text().contains(QStringLiteral("resting")));
        for (const int width : {720, 560, 420}) {
            plane->resize(width, plane->height());
            QTest::qWait(1);
            const QString text = plane->lblStatus->text();
            const QList<int> starts = LineStarts(plane->lblStatus);
            QVERIFY(starts.size() > 1);
            for (const int start : starts.mid(1)) {
                QVERIFY2(start >= 2 && text.mid(start - 2, 2) == QStringLiteral("  "),
                         qPrintable(QStringLiteral("width %1: a line starts inside a figure: …%2")
                                        .arg(width)
                                        .arg(text.mid(std::max(0, start - 12), 24))));
            }
        }
    }

    // The bifurcation view opens from its entry (Ctrl+B), computes off the GUI thread and says
    // in its named status line why the neuron is an integrator; a new neuron is computed anew.
    void bifurcationViewOpensAndFollowsTheNeuron() {
        Fixture f;
        auto* view = f.views->Find<BifurcationWindow>();
        QVERIFY(view != nullptr);
        QAction* entry = nullptr;
        for (size_t i = 0; i < f.views->Count(); ++i) {
            if (f.views->View(i) == view) {
                entry = f.views->Action(i);
            }
        }
        QVERIFY(entry != nullptr);
        QCOMPARE(entry->text(), QStringLiteral("&Bifurcation"));
        QCOMPARE(entry->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
        QSignalSpy finished(view, &BifurcationWindow::DiagramFinished);
        entry->trigger();
        QVERIFY(view->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(view->Computed(), 240000);
        QCOMPARE(finished.size(), 1);
        QTRY_VERIFY(view->lblStatus->text().startsWith(QStringLiteral("Integrator")));
        QVERIFY(view->lblStatus->text().contains(QStringLiteral("saddle-node at 51.43 pA")));
        // Named for assistive technology, and reachable from the keyboard.
        QAccessibleInterface* status = QAccessible::queryAccessibleInterface(view->lblStatus);
        QVERIFY(status != nullptr);
        QCOMPARE(status->text(QAccessible::Name), QStringLiteral("Bifurcation status"));
        QVERIFY(view->lblStatus->focusPolicy() & Qt::TabFocus);
        QCOMPARE(QAccessible::queryAccessibleInterface(view->plot)->text(QAccessible::Name),
                 QStringLiteral("Bifurcation diagram"));
        QCOMPARE(view->plot->Contents().diagram.spiking.size(), size_t(1001));

        // Two changes in a row: the first one's work is cancelled, the second's shown.
        f.session.SetNeuron(rsn::PresetNeuron(rsn::CellClass::IB));
        QVERIFY(!view->Computed());
        f.session.SetNeuron(rsn::PresetNeuron(rsn::CellClass::LTS));
        QTRY_VERIFY_WITH_TIMEOUT(view->Computed(), 240000);
        QVERIFY2(view->lblStatus->text().startsWith(QStringLiteral("Resonator")),
                 qPrintable(view->lblStatus->text()));
        QVERIFY(view->lblStatus->text().contains(QStringLiteral("114.75 pA")));
        QCOMPARE(view->plot->Contents().diagram.currentHigh, 500.0);
        QTest::qWait(50);
        QCOMPARE(finished.size(), 2); // the cancelled work never ended in the view
    }

    // With the f-I and the bifurcation views open, a change of the neuron runs the slider's neurons
    // once for both; a view opened later takes the results there are, and closing one view leaves
    // the other's work going.
    void fiAndBifurcationViewsShareOnePass() {
        Fixture f;
        auto* curve = f.views->Find<FiCurveWindow>();
        auto* diagram = f.views->Find<BifurcationWindow>();
        QSignalSpy started(&NeuronSweeps::Of(f.session), &NeuronSweeps::Started);
        f.views->Open(curve);
        f.views->Open(diagram);
        QCOMPARE(started.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(curve->SweepDone() && diagram->Computed(), 240000);

        f.session.SetNeuron(rsn::PresetNeuron(rsn::CellClass::CH));
        QCOMPARE(started.size(), 2);
        curve->close(); // the bifurcation view still wants the work
        QTRY_VERIFY_WITH_TIMEOUT(diagram->Computed(), 240000);
        QVERIFY(!curve->SweepDone());
        f.views->Open(curve); // takes the results there are
        QVERIFY(curve->SweepDone());
        QCOMPARE(started.size(), 2);
        // Each is the chattering neuron's own, from its rest at the top of its range.
        const rsn::CellPreset& chattering = rsn::PresetOf(rsn::CellClass::CH);
        rsn::NeuronModel alone = rsn::NeuronModel::StartingAt(
            rsn::PresetNeuron(rsn::CellClass::CH), chattering.current.valueTo,
            rsn::PresetNeuron(rsn::CellClass::CH).vr, 0);
        uint64_t resets = 0;
        std::vector<float> resetU;
        for (uint64_t step = 1; step <= rsn::dynamics::kFiSweepSteps; ++step) {
            const bool reset = alone.Step().reset;
            resets += reset ? 1 : 0;
            if (reset && step > rsn::dynamics::kBifurcationTransient &&
                resetU.size() < rsn::dynamics::kMaxResetsKept) {
                resetU.push_back(alone.LastU);
            }
        }
        QCOMPARE(curve->plot->Contents().points.back().resets, resets);
        QCOMPARE(diagram->plot->Contents().diagram.spiking.back().resetU, resetU);
        QCOMPARE(diagram->plot->Contents().diagram.currentHigh, double(chattering.current.valueTo));
    }

    // The f-I view sweeps the session's neuron over its preset's range when the neuron changes.
    void fiCurveFollowsTheNeuron() {
        Fixture f;
        auto* curve = f.views->Find<FiCurveWindow>();
        f.views->Open(curve);
        f.session.SetNeuron(rsn::PresetNeuron(rsn::CellClass::TC));
        QTRY_VERIFY_WITH_TIMEOUT(curve->SweepDone(), 240000);
        const FiContents& contents = curve->plot->Contents();
        QCOMPARE(contents.points.size(), size_t(1001));
        QCOMPARE(contents.points.front().current, -1200.0F);
        QCOMPARE(contents.currentLow, -1200.0);
        QCOMPARE(contents.currentHigh, 300.0);
        // The thalamocortical neuron's rest is lost at the turn above its switch: 1.6 * 10^2 / 4.
        QVERIFY(std::abs(contents.saddleNodeCurrent - 40) < 1e-3);
        // Its sweep is the thalamocortical neuron's own, from its rest.
        rsn::NeuronModel alone =
            rsn::NeuronModel::StartingAt(rsn::PresetNeuron(rsn::CellClass::TC), 300, -60, 0);
        uint64_t resets = 0;
        for (uint64_t step = 0; step < rsn::dynamics::kFiSweepSteps; ++step) {
            resets += alone.Step().reset ? 1 : 0;
        }
        QCOMPARE(contents.points.back().resets, resets);
    }
};

QTEST_MAIN(ViewsTests)
#include "views_tests.moc"
