// The chart's menu from the keyboard on a real X server: the Menu key and Shift+F10 open it from
// whichever control has the focus, the arrow keys walk it, Escape closes it. The keys are real X
// key events (xdotool), so this runs under Xvfb with a window manager (tests/e2e/run_a11y.sh).

#include "ui/main_window.h"
#include "widgets/data_chart.h"
#include "widgets/value_slider.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

bool XKey(const QString& key) {
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key}) == 0;
}

} // namespace

class ChartMenuKeysTests : public QObject {
    Q_OBJECT

    std::unique_ptr<TfrmRSNeuron> window;
    QAction* first = nullptr;
    QAction* second = nullptr;

private slots:
    void initTestCase() {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
                 "needs a real X server (run through tests/e2e/run_a11y.sh)");
        window = std::make_unique<TfrmRSNeuron>();
        // Two stand-in actions at the top of the menu, above the features' own.
        QAction* top = window->chartMenu->actions().value(0);
        first = new QAction(QStringLiteral("First"), window->chartMenu);
        second = new QAction(QStringLiteral("Second"), window->chartMenu);
        window->chartMenu->insertActions(top, {first, second});
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanupTestCase() { window.reset(); }

    void opensFromTheKeyboard_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("focus");
        for (const char* key : {"Menu", "shift+F10"}) {
            for (const char* focus : {"Start", "Fixed X-Axis", "slider"}) {
                QTest::addRow("%s on %s", key, focus) << key << focus;
            }
        }
    }

    void opensFromTheKeyboard() {
        QFETCH(QString, key);
        QFETCH(QString, focus);
        QWidget* control = focus == QLatin1String("Start") ? window->BButStart
                           : focus == QLatin1String("slider")
                               ? static_cast<QWidget*>(window->slidCurrentIn)
                               : window->CBFixedX;
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(control->hasFocus());
        const int position = window->slidCurrentIn->Digit();

        QVERIFY(XKey(key));
        QTRY_VERIFY_WITH_TIMEOUT(window->chartMenu->isVisible(), 3000);
        // At the chart's centre, as a keyboard-opened context menu is.
        const QPoint centre = window->mapToGlobal(window->chartNeuron->geometry().center());
        QCOMPARE(window->chartMenu->pos(), centre);
        QCOMPARE(QAccessible::queryAccessibleInterface(window->chartMenu)->text(QAccessible::Name),
                 QStringLiteral("Chart menu"));

        // Walked with the arrow keys as a screen reader's user walks it.
        QVERIFY(XKey(QStringLiteral("Down")));
        QTRY_COMPARE(window->chartMenu->activeAction(), first);
        QVERIFY(XKey(QStringLiteral("Down")));
        QTRY_COMPARE(window->chartMenu->activeAction(), second);

        QVERIFY(XKey(QStringLiteral("Escape")));
        QTRY_VERIFY(!window->chartMenu->isVisible());
        QTRY_VERIFY(control->hasFocus()); // the focus comes back where it was
        QCOMPARE(window->slidCurrentIn->Digit(), position);
    }

    // An item chosen with Return runs.
    void returnChoosesTheItem() {
        int triggered = 0;
        connect(second, &QAction::triggered, this, [&] { ++triggered; });
        QVERIFY(XKey(QStringLiteral("shift+F10")));
        QTRY_VERIFY(window->chartMenu->isVisible());
        QVERIFY(XKey(QStringLiteral("Down")));
        QVERIFY(XKey(QStringLiteral("Down")));
        QTRY_COMPARE(window->chartMenu->activeAction(), second);
        QVERIFY(XKey(QStringLiteral("Return")));
        QTRY_COMPARE(triggered, 1);
        QVERIFY(!window->chartMenu->isVisible());
    }
};

QTEST_MAIN(ChartMenuKeysTests)
#include "chart_menu_keys_tests.moc"
