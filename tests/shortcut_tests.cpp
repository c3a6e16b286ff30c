// The program's shortcuts work in every window of the program, not only in the main window: the
// views' keys, Pause and Single Step, and Shift+F10 for the chart's menu, pressed in the Neuron,
// Lesson and Protocol windows. The Speed submenu opens at the present pace.
#include "session/timer.h"
#include "tests/support/offscreen.h"
#include "ui/guard.h"
#include "ui/lesson_window.h"
#include "ui/main_window.h"
#include "ui/neuron_window.h"
#include "ui/phase_plane_window.h"
#include "ui/protocol_window.h"
#include "ui/run_actions.h"
#include "ui/view_table.h"
#include "widgets/data_chart.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <functional>

namespace {

// Where a key is pressed, and what it must do.
enum class Where { Neuron, Lesson, Protocol };
enum class Effect { ProtocolOpen, NeuronOpen, PhasePlaneOpen, OneStep, ChartMenuOpen };

ViewWindow* WindowOf(TfrmRSNeuron& main, Where where) {
    switch (where) {
    case Where::Neuron:
        return main.views->Find<NeuronWindow>();
    case Where::Lesson:
        return main.views->Find<LessonWindow>();
    case Where::Protocol:
        return main.views->Find<ProtocolWindow>();
    }
    return nullptr;
}

bool Happened(TfrmRSNeuron& main, Effect effect) {
    switch (effect) {
    case Effect::ProtocolOpen:
        return main.views->Find<ProtocolWindow>()->isVisible();
    case Effect::NeuronOpen:
        return main.views->Find<NeuronWindow>()->isVisible();
    case Effect::PhasePlaneOpen:
        return main.views->Find<PhasePlaneWindow>()->isVisible();
    case Effect::OneStep:
        return main.RunSteps() == 1;
    case Effect::ChartMenuOpen:
        return main.chartMenu->isVisible();
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Where)
Q_DECLARE_METATYPE(Effect)

class ShortcutTests : public QObject {
    Q_OBJECT
public:
    static void initMain() { rsn::test::UseOffscreenPlatform(); }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        rsn::SetReportSink([](const QString&, const QString& text) { QFAIL(qPrintable(text)); });
    }
    void init() { QSettings().clear(); }
    void cleanupTestCase() { rsn::SetReportSink(nullptr); }

    void keysWorkInEveryWindow_data() {
        QTest::addColumn<Where>("where");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<Effect>("effect");
        const int ctrl = int(Qt::ControlModifier);
        QTest::newRow("Ctrl+T in the Neuron window")
            << Where::Neuron << int(Qt::Key_T) << ctrl << Effect::ProtocolOpen;
        QTest::newRow("Ctrl+N in the Lesson window")
            << Where::Lesson << int(Qt::Key_N) << ctrl << Effect::NeuronOpen;
        QTest::newRow("Ctrl+P in the Protocol window")
            << Where::Protocol << int(Qt::Key_P) << ctrl << Effect::PhasePlaneOpen;
        QTest::newRow("Ctrl+. in the Neuron window")
            << Where::Neuron << int(Qt::Key_Period) << ctrl << Effect::OneStep;
        QTest::newRow("Shift+F10 in the Lesson window")
            << Where::Lesson << int(Qt::Key_F10) << int(Qt::ShiftModifier) << Effect::ChartMenuOpen;
        QTest::newRow("Shift+F10 in the Protocol window")
            << Where::Protocol << int(Qt::Key_F10) << int(Qt::ShiftModifier)
            << Effect::ChartMenuOpen;
    }
    void keysWorkInEveryWindow() {
        QFETCH(Where, where);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(Effect, effect);
        TfrmRSNeuron main;
        main.Session().Timer()->SetOnTimer(nullptr);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        ViewWindow* window = WindowOf(main, where);
        main.views->Open(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // That window in front, taking the keys (the main window stays open behind it).
        window->windowHandle()->requestActivate();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(window));
        QVERIFY(!Happened(main, effect));
        // Pressed where the keyboard's focus is in that window.
        QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : window;
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(Happened(main, effect));
        main.chartMenu->close();
    }

    // Opened, the Speed submenu's active item is the pace checked, wherever the pace was set.
    void speedSubmenuOpensAtThePresentPace_data() {
        QTest::addColumn<int>("tenths");
        QTest::newRow("x0.1") << 1;
        QTest::newRow("x1") << 10;
        QTest::newRow("x5") << 50;
        QTest::newRow("x10") << 100;
    }
    void speedSubmenuOpensAtThePresentPace() {
        QFETCH(int, tenths);
        TfrmRSNeuron main;
        main.Session().Timer()->SetOnTimer(nullptr);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Session().SetPaceTenths(tenths);
        // Opened as from the keyboard: the chart's menu, Speed made active, Right.
        QMenu* speed = main.runActions->menuSpeed;
        main.PopupChartMenu(main.chartNeuron->geometry().center());
        QVERIFY(QTest::qWaitForWindowExposed(main.chartMenu));
        main.chartMenu->setActiveAction(speed->menuAction());
        QTest::keyClick(main.chartMenu, Qt::Key_Right);
        QTRY_VERIFY(speed->isVisible());
        QTRY_VERIFY(speed->activeAction() != nullptr &&
                    speed->activeAction()->data().toInt() == tenths);
        QVERIFY(speed->activeAction()->isChecked());
        speed->close();
        main.chartMenu->close();
    }
};

QTEST_MAIN(ShortcutTests)
#include "shortcut_tests.moc"
