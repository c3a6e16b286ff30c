// The Neuron window with the main window that follows it: choosing a cell class, entering
// parameters (taken as the exact float typed, or refused with the reason beside the field),
// resetting to the preset; the main window's title and slider range; keyboard and screen
// reader access.
#include "model/cell.h"
#include "record/run_record.h"
#include "session/timer.h"
#include "tests/support/offscreen.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "ui/neuron_window.h"
#include "widgets/value_slider.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <bit>
#include <cmath>
#include <memory>

class NeuronWindowTests : public QObject {
    Q_OBJECT
public:
    static void initMain() { rsn::test::UseOffscreenPlatform(); }

private:
    std::unique_ptr<TfrmRSNeuron> window;

    NeuronWindow* Neuron() const { return window->Neuron(); }
    const rsn::NeuronModel& Model() const { return window->Model(); }

    // Types `text` into the field of `name` as a user does, replacing what it shows, then Return.
    void Enter(const QString& name, const QString& text) {
        const NeuronWindow::Field* field = Neuron()->FieldOf(name);
        QVERIFY(field != nullptr);
        QVERIFY(field->edit->isVisibleTo(Neuron()));
        field->edit->setFocus();
        QTest::keyClick(field->edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field->edit, Qt::Key_Delete);
        QTest::keyClicks(field->edit, text);
        QTest::keyClick(field->edit, Qt::Key_Return);
    }

    // The label's text, wrapped at its width, fits in it, and the label lies within the window.
    static bool WholeTextShows(const QLabel* label, const QWidget* window) {
        const QRect box = label->contentsRect();
        const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, box.width(), 1 << 20),
                                                               Qt::TextWordWrap, label->text());
        const QRect inWindow(label->mapTo(window, QPoint(0, 0)), label->size());
        return needed.width() <= box.width() && needed.height() <= box.height() &&
               window->rect().contains(inWindow);
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        rsn::SetReportSink([](const QString&, const QString& text) { QFAIL(qPrintable(text)); });
    }
    void init() {
        window = std::make_unique<TfrmRSNeuron>();
        window->Timer1->SetOnTimer(nullptr); // the test gives the ticks
        window->show();
        window->actNeuron->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(Neuron()));
    }
    void cleanup() { window.reset(); }

    // As the program starts: the regular-spiking neuron, its title and range unchanged, the
    // fields its form has.
    void startsAsTheRegularSpikingNeuron() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Regular Spiking (RS) Neuron (64 Bit)"));
        QCOMPARE(Neuron()->cbPreset->currentText(), QStringLiteral("Regular Spiking (RS)"));
        QCOMPARE(Neuron()->FieldOf(QStringLiteral("C"))->edit->text(), QStringLiteral("100"));
        QCOMPARE(Neuron()->FieldOf(QStringLiteral("k"))->edit->text(), QStringLiteral("0.7"));
        QCOMPARE(Neuron()->FieldOf(QStringLiteral("a"))->edit->text(), QStringLiteral("0.03"));
        const rsn::SliderScale scale = window->slidCurrentIn->SignalSettings();
        QCOMPARE(scale.valueTo, 70.0F);
        QCOMPARE(scale.digitalTo - scale.digitalFrom, 1000);
        QCOMPARE(window->slidCurrentIn->Digit(), 143);
    }

    // Choosing a cell class: the session's neuron is the preset's, at rest;
    // the title names it; the slider covers the class's currents, the current on the nearest of
    // its 1000 positions (10 pA, or 70 pA for the ranges that reach it, clamped at the ends).
    void choosingAPresetSetsNeuronTitleAndRange_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<float>("from");
        QTest::addColumn<float>("to");
        QTest::addColumn<int>("position"); // for the slider's 70 pA
        QTest::newRow("IB") << 1 << "Intrinsically Bursting (IB) Neuron (64 Bit)" << 0.0F << 1000.0F
                            << 70;
        QTest::newRow("CH") << 2 << "Chattering (CH) Neuron (64 Bit)" << 0.0F << 1000.0F << 70;
        QTest::newRow("LTS") << 3 << "Low-Threshold Spiking (LTS) Neuron (64 Bit)" << 0.0F << 500.0F
                             << 140;
        QTest::newRow("FS") << 4 << "Fast Spiking (FS) Neuron (64 Bit)" << 0.0F << 500.0F << 140;
        // (70 + 1200) / 1.5 = 846.67: position 847, 70.5 pA.
        QTest::newRow("TC") << 5 << "Thalamocortical (TC) Neuron (64 Bit)" << -1200.0F << 300.0F
                            << 847;
        // (70 + 350) / 0.5 = 840.
        QTest::newRow("RTN") << 6 << "Reticular Thalamic (RTN) Neuron (64 Bit)" << -350.0F << 150.0F
                             << 840;
    }
    void choosingAPresetSetsNeuronTitleAndRange() {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(float, from);
        QFETCH(float, to);
        QFETCH(int, position);
        window->slidCurrentIn->ApplyUserPosition(1000); // 70 pA
        QCOMPARE(Model().I_, 70.0F);
        window->Session().PlaceState(-30, 12);
        Neuron()->ChoosePreset(index);
        const rsn::CellClass cell = rsn::CellPresets()[size_t(index)].cell;
        QVERIFY(SameNeuron(Model(), rsn::PresetNeuron(cell)));
        QCOMPARE(Model().LastV, rsn::PresetNeuron(cell).vr);
        QCOMPARE(Model().LastU, 0.0F);
        QCOMPARE(window->windowTitle(), title);

        const TValueSlider* slider = window->slidCurrentIn;
        QCOMPARE(slider->SignalSettings().valueFrom, from);
        QCOMPARE(slider->SignalSettings().valueTo, to);
        QCOMPARE(slider->SignalSettings().digitalFrom, 0);
        QCOMPARE(slider->SignalSettings().digitalTo, 1000);
        QCOMPARE(slider->Digit(), position);
        const double expected = double(from) + position * (double(to) - double(from)) / 1000;
        QCOMPARE(double(slider->Value()), expected);
        QCOMPARE(Model().I_, slider->Value()); // what the slider shows is simulated

        // Back to regular spiking: the first slider again, the current clamped into it at 0 for
        // a current below its range.
        if (from < 0) {
            window->slidCurrentIn->ApplyUserPosition(0);
            QCOMPARE(Model().I_, from);
        }
        Neuron()->ChoosePreset(0);
        QVERIFY(SameNeuron(Model(), rsn::PresetNeuron(rsn::CellClass::RS)));
        QCOMPARE(window->windowTitle(), QStringLiteral("Regular Spiking (RS) Neuron (64 Bit)"));
        QCOMPARE(slider->SignalSettings().valueTo, 70.0F);
        QCOMPARE(slider->Digit(), from < 0 ? 0 : 1000);
        QCOMPARE(Model().I_, slider->Value());
    }

    // The closed chooser's arrow keys choose the next or previous class at once, and the main
    // window follows each.
    void presetsAreChosenWithTheArrowKeys() {
        QComboBox* chooser = Neuron()->cbPreset;
        const auto presets = rsn::CellPresets();
        for (int index = 1; index < chooser->count(); ++index) {
            QTest::keyClick(chooser, Qt::Key_Down);
            QCOMPARE(chooser->currentIndex(), index);
            QVERIFY(Model().cell == presets[size_t(index)].cell);
            QVERIFY(SameNeuron(Model(), rsn::PresetNeuron(presets[size_t(index)].cell)));
            QCOMPARE(window->windowTitle(),
                     QString::fromLatin1(presets[size_t(index)].name.data(),
                                         qsizetype(presets[size_t(index)].name.size())) +
                         QStringLiteral(" Neuron (64 Bit)"));
            QCOMPARE(window->slidCurrentIn->SignalSettings().valueTo,
                     presets[size_t(index)].current.valueTo);
        }
        QTest::keyClick(chooser, Qt::Key_Home);
        QVERIFY(Model().cell == rsn::CellClass::RS);
        QCOMPARE(window->windowTitle(), QStringLiteral("Regular Spiking (RS) Neuron (64 Bit)"));
    }

    // The fields shown are those the chosen form has.
    void fieldsFollowTheForm_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("extra"); // beyond C k vr vt vpeak a b c d tau
        QTest::newRow("RS") << 0 << QStringList{};
        QTest::newRow("IB") << 1 << QStringList{};
        QTest::newRow("LTS") << 3 << QStringList{"vpeak_u", "c_u", "u_max"};
        QTest::newRow("FS") << 4 << QStringList{"vb"};
        QTest::newRow("TC") << 5 << QStringList{"vpeak_u", "c_u", "vb", "b_above"};
        QTest::newRow("RTN") << 6 << QStringList{"vb", "b_above"};
    }
    void fieldsFollowTheForm() {
        QFETCH(int, index);
        QFETCH(QStringList, extra);
        if (index != 0) {
            Neuron()->ChoosePreset(index);
        }
        const QStringList always{"C", "k", "vr", "vt", "vpeak", "a", "b", "c", "d", "tau"};
        QStringList shown;
        for (const NeuronWindow::Field& field : Neuron()->fields) {
            if (field.edit->isVisibleTo(Neuron())) {
                shown << field.edit->objectName();
            }
        }
        QCOMPARE(shown, always + extra);
    }

    // A value entered reaches the model as the float its text names (rounded once, not through a
    // double), and the title says the neuron is edited until the preset's value is back.
    void anEditReachesTheModelAsTheExactFloat_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("shown"); // the field's text afterwards
        QTest::newRow("k 0.7") << "k"
                               << "0.71" << 0.71F << "0.71";
        QTest::newRow("a 0.7") << "a"
                               << "0.7" << 0.7F << "0.7";
        QTest::newRow("C with a plus and spaces") << "C"
                                                  << " +123.4 " << 123.4F << "123.4";
        QTest::newRow("vr in exponent form") << "vr"
                                             << "-6.525e1" << -65.25F << "-65.25";
        QTest::newRow("d trailing zeros") << "d"
                                          << "50.000" << 50.0F << "50";
        QTest::newRow("b negative zero") << "b"
                                         << "-0" << -0.0F << "-0";
        // Just above half-way between 1 and the next float: a double would round it to the
        // half-way point, and then to 1.
        QTest::newRow("k rounded once")
            << "k"
            << "1.0000000596046447755" << 1.00000011920928955078125F << "1.0000001";
        QTest::newRow("tau") << "tau"
                             << "0.25" << 0.25F << "0.25";
    }
    void anEditReachesTheModelAsTheExactFloat() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(float, value);
        QFETCH(QString, shown);
        const rsn::ParameterInfo* parameter = rsn::ParameterByName(name.toStdString());
        rsn::NeuronModel expected = rsn::PresetNeuron(rsn::CellClass::RS);
        expected.*parameter->field = value;
        if (name == QStringLiteral("tau")) {
            expected.substeps = 4; // 1 ms in steps of 0.25 ms
        }
        QSignalSpy changed(&window->Session(), &RunSession::NeuronChanged);
        Enter(name, text);
        QCOMPARE(changed.size(), 1);
        QVERIFY(SameNeuron(Model(), expected));
        QCOMPARE(std::bit_cast<uint32_t>(Model().*parameter->field),
                 std::bit_cast<uint32_t>(value));
        QCOMPARE(Neuron()->FieldOf(name)->edit->text(), shown);
        QVERIFY(Neuron()->FieldOf(name)->reason->text().isEmpty());
        QCOMPARE(window->windowTitle(),
                 QStringLiteral("Regular Spiking (RS) Neuron (64 Bit) (edited)"));
        QVERIFY(Neuron()->lblStatus->text().contains(name + QStringLiteral(" differs")));

        const float preset = rsn::PresetNeuron(rsn::CellClass::RS).*parameter->field;
        Enter(name, ParameterText(preset));
        QVERIFY(SameNeuron(Model(), rsn::PresetNeuron(rsn::CellClass::RS)));
        QCOMPARE(window->windowTitle(), QStringLiteral("Regular Spiking (RS) Neuron (64 Bit)"));
    }

    // A value that cannot work is refused beside its field, which describes it; the neuron,
    // the title and the other fields stay as they were.
    void aRefusedValueChangesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("C zero") << "C"
                                << "0"
                                << "C must be above 0 pF";
        QTest::newRow("C negative") << "C"
                                    << "-5"
                                    << "C must be above 0 pF";
        QTest::newRow("C empty") << "C"
                                 << ""
                                 << "is not a number";
        QTest::newRow("k words") << "k"
                                 << "fast"
                                 << "is not a number";
        QTest::newRow("k decimal comma") << "k"
                                         << "0,7"
                                         << "is not a number";
        QTest::newRow("b beyond the floats") << "b"
                                             << "1e39"
                                             << "is not a number";
        QTest::newRow("d not a number") << "d"
                                        << "nan"
                                        << "d must be a finite number";
        QTest::newRow("vr infinite") << "vr"
                                     << "inf"
                                     << "vr must be a finite number";
        QTest::newRow("a negative") << "a"
                                    << "-0.01"
                                    << "a must not be below 0";
        QTest::newRow("cut-off below the reset") << "vpeak"
                                                 << "-51"
                                                 << "vpeak must lie above";
        QTest::newRow("cut-off at the reset") << "vpeak"
                                              << "-50"
                                              << "vpeak must lie above";
        QTest::newRow("reset above the cut-off") << "c"
                                                 << "40"
                                                 << "vpeak must lie above";
        QTest::newRow("tau not a whole fraction") << "tau"
                                                  << "0.3"
                                                  << "tau must be 1, 0.5";
        QTest::newRow("tau 2 ms") << "tau"
                                  << "2"
                                  << "tau must be 1, 0.5";
    }
    void aRefusedValueChangesNothing() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        Enter(QStringLiteral("vt"), QStringLiteral("-41")); // an edit of before stays
        const rsn::NeuronModel before = Model();
        const QString title = window->windowTitle();
        QSignalSpy changed(&window->Session(), &RunSession::NeuronChanged);
        Enter(name, text);
        QCOMPARE(changed.size(), 0);
        QVERIFY(SameNeuron(Model(), before));
        QCOMPARE(window->windowTitle(), title);
        const NeuronWindow::Field* field = Neuron()->FieldOf(name);
        QVERIFY2(field->reason->text().contains(reason), qPrintable(field->reason->text()));
        QVERIFY(field->reason->text().startsWith(QStringLiteral("Not applied")));
        // What a screen reader reads on the field and beside it.
        QCOMPARE(QAccessible::queryAccessibleInterface(field->edit)->text(QAccessible::Description),
                 field->reason->text());
        QCOMPARE(QAccessible::queryAccessibleInterface(field->reason)->text(QAccessible::Name),
                 field->reason->text());
        // The whole reason shows, wrapped over lines within the window, none of it cut off.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY2(WholeTextShows(field->reason, Neuron()), qPrintable(field->reason->text()));
        // In a narrower window too, where the longer reasons take two lines or more.
        const QSize size = Neuron()->size();
        Neuron()->resize(450, size.height());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY2(WholeTextShows(field->reason, Neuron()), qPrintable(field->reason->text()));
        Neuron()->resize(size);
        QCOMPARE(field->edit->text(), text); // left for the user to mend
        // ...also once the window has refreshed after the edit before it.
        QTest::qWait(300);
        QCOMPARE(field->edit->text(), text);
        QVERIFY(field->reason->text().contains(reason));
        QCOMPARE(Neuron()->FieldOf(QStringLiteral("vt"))->edit->text(), QStringLiteral("-41"));

        // A value that works clears the reason.
        Enter(name, ParameterText(before.*field->parameter->field));
        QVERIFY(field->reason->text().isEmpty());
        QCOMPARE(field->edit->accessibleDescription(), field->edit->toolTip());
    }

    // An edit while running takes effect from the next step: that step is the one a neuron with
    // the edited parameters takes from the same state.
    void anEditAppliesWhileRunning() {
        window->slidCurrentIn->ApplyUserPosition(1000);
        window->BButStart->click();
        for (int i = 0; i < 40; ++i) {
            window->DeliverTick();
        }
        Enter(QStringLiteral("b"), QStringLiteral("-1.5"));
        QVERIFY(window->Session().Running());
        rsn::NeuronModel alone = rsn::NeuronModel::StartingAt(rsn::PresetNeuron(rsn::CellClass::RS),
                                                              70, Model().LastV, Model().LastU);
        alone.b = -1.5F;
        alone.Step();
        window->DeliverTick();
        QCOMPARE(Model().LastV, alone.LastV);
        QCOMPARE(Model().LastU, alone.LastU);
        QCOMPARE(Model().b, -1.5F);
        window->BButStop->click();
    }

    // Reset to Preset gives back every parameter of the class chosen; the state stays.
    void resetGivesThePresetBack() {
        Neuron()->ChoosePreset(3); // LTS
        Enter(QStringLiteral("u_max"), QStringLiteral("300"));
        Enter(QStringLiteral("C"), QStringLiteral("90"));
        QVERIFY(window->windowTitle().endsWith(QStringLiteral("(edited)")));
        window->Session().PlaceState(-50, 7);
        QTest::mouseClick(Neuron()->btnReset, Qt::LeftButton);
        QVERIFY(SameNeuron(Model(), rsn::PresetNeuron(rsn::CellClass::LTS)));
        QCOMPARE(Model().LastV, -50.0F);
        QCOMPARE(Model().LastU, 7.0F);
        QCOMPARE(window->windowTitle(),
                 QStringLiteral("Low-Threshold Spiking (LTS) Neuron (64 Bit)"));
        QCOMPARE(Neuron()->FieldOf(QStringLiteral("u_max"))->edit->text(), QStringLiteral("670"));
        QCOMPARE(Neuron()->FieldOf(QStringLiteral("C"))->edit->text(), QStringLiteral("100"));
    }

    // Every control named and described for a screen reader, and reached with Tab in order.
    void everyControlIsNamedAndReachedWithTab() {
        QCOMPARE(Neuron()->accessibleName(), QStringLiteral("Neuron window"));
        QCOMPARE(Neuron()->cbPreset->accessibleName(), QStringLiteral("Cell class"));
        QList<QWidget*> expected{Neuron()->cbPreset};
        for (const NeuronWindow::Field& field : Neuron()->fields) {
            const QString name = field.edit->objectName();
            QVERIFY(field.edit->accessibleName().startsWith(name));
            QCOMPARE(field.edit->accessibleDescription(),
                     QString::fromUtf8(field.parameter->help.data(),
                                       qsizetype(field.parameter->help.size())));
            QCOMPARE(field.edit->toolTip(), field.edit->accessibleDescription());
            QCOMPARE(field.unit->text(),
                     QString::fromUtf8(field.parameter->unit.data(),
                                       qsizetype(field.parameter->unit.size())));
            if (field.edit->isVisibleTo(Neuron())) {
                expected << field.edit;
            }
        }
        QCOMPARE(Neuron()->FieldOf(QStringLiteral("C"))->edit->accessibleName(),
                 QStringLiteral("C, pF"));
        expected << Neuron()->btnReset;
        Neuron()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Neuron()));
        Neuron()->cbPreset->setFocus();
        QList<QWidget*> reached{QApplication::focusWidget()};
        for (qsizetype i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        QCOMPARE(reached, expected);
    }

    // Ctrl+N opens the window, and no shortcut or accelerator of the chart's menu is taken twice.
    void ctrlNOpensItAndNoKeyIsTakenTwice() {
        Neuron()->close();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window->windowHandle(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY(Neuron()->isVisible());
        QSet<QKeySequence> shortcuts;
        QSet<QChar> accelerators;
        for (const QAction* action : window->chartMenu->actions()) {
            if (action->isSeparator()) {
                continue;
            }
            if (!action->shortcut().isEmpty()) {
                QVERIFY2(!shortcuts.contains(action->shortcut()), qPrintable(action->text()));
                shortcuts.insert(action->shortcut());
            }
            const qsizetype amp = action->text().indexOf(QLatin1Char('&'));
            QVERIFY2(amp >= 0, qPrintable(action->text()));
            const QChar key = action->text().at(amp + 1).toLower();
            QVERIFY2(!accelerators.contains(key), qPrintable(action->text()));
            accelerators.insert(key);
        }
        QVERIFY(shortcuts.contains(QKeySequence(Qt::CTRL | Qt::Key_N)));
    }
};

QTEST_MAIN(NeuronWindowTests)
#include "neuron_window_tests.moc"
