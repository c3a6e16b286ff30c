// The Lesson panel on a session: a page's text as shown, Back and Next setting each page up (the
// neuron at rest, the current at its slider position, the views opened, the Neuron window's
// controls locked), answers checked with the hint after a wrong one, tasks judged on the live run
// and told when met, a refused lesson file reported with its line and reason and nothing of it
// applied, and the progress taken up again from the settings. The chart menu's Lessons submenu
// and the built-in lessons.
#include "lesson/lesson_file.h"
#include "model/cell.h"
#include "session/run_session.h"
#include "session/timer.h"
#include "ui/guard.h"
#include "ui/lesson_window.h"
#include "ui/main_window.h"
#include "ui/neuron_window.h"
#include "ui/phase_plane_window.h"
#include "ui/protocol_window.h"
#include "ui/view_table.h"
#include "widgets/value_slider.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <cmath>
#include <memory>

namespace {

// Three pages: a question with choices on a resting RS neuron; the bursting neuron at 300 pA on
// a slider range of 250 to 650 pA, with the phase plane open, its cell class and the slider
// locked, and a numeric question; a page with a task on the spikes at the current its student
// chooses.
constexpr const char* kLesson = R"(rsneuron-lesson,1
title,Test & trial
page,Rest
text,The neuron *rests* at -60 mV.
text,
text,- first item
text,- second <item>
cell,rs
current,0
question,What does it do at rest?
choice,It fires
answer,It stays at rest
hint,Watch the potential: it stays flat.
page,Bursts
cell,ib
param,d,120
current,300
range,250,650
open,phase
lock,cell
lock,slider
lock,protocol
pulse,100,50,30
question,How many pA?
number,51.43,0.5
hint,The f-I curve leaves zero there.
page,Fire
task,spikes,>=,1,Make the neuron fire
task,steps,>=,200,for at least 200 ms
)";

bool Write(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A session with its table of views and the panel open on the test lesson; the test gives the
// ticks.
struct Fixture {
    QTemporaryDir folder;
    RunSession session;
    QWidget host;
    QMenu menu;
    std::unique_ptr<Views> views;
    LessonWindow* panel = nullptr;
    QString path;

    // The test lesson, in a folder of its own or at `lessonPath`.
    explicit Fixture(const QString& lessonPath = QString())
        : views(std::make_unique<Views>(session, &host, &menu)) {
        session.Timer()->SetOnTimer(nullptr);
        panel = views->Find<LessonWindow>();
        path = lessonPath.isEmpty() ? folder.filePath(QStringLiteral("test.lesson")) : lessonPath;
        Write(path, kLesson);
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            session.Tick();
        }
    }
};

} // namespace

class LessonPanelTests : public QObject {
    Q_OBJECT

    QStringList reports;

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings().clear();
        rsn::SetReportSink([this](const QString&, const QString& text) { reports << text; });
    }
    void init() {
        QSettings().clear();
        reports.clear();
    }
    void cleanup() { QVERIFY2(reports.isEmpty(), qPrintable(reports.join("; "))); }

    // Every lesson file in lesson/builtin is compiled in, listed by file name, and reads.
    void builtInLessonsAreListedInOrderAndRead() {
        const std::vector<BuiltinLesson>& lessons = BuiltinLessons();
        const QStringList files =
            QDir(QStringLiteral(RSNEURON_BUILTIN_LESSONS))
                .entryList({QStringLiteral("*.lesson")}, QDir::Files, QDir::Name);
        QVERIFY(!files.isEmpty());
        QCOMPARE(int(lessons.size()), files.size());
        for (size_t i = 0; i < lessons.size(); ++i) {
            QCOMPARE(lessons[i].path, QStringLiteral(":/lessons/") + files[int(i)]);
            QFile file(QStringLiteral(RSNEURON_BUILTIN_LESSONS "/") + files[int(i)]);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const rsn::lesson::LessonReading reading =
                rsn::lesson::ReadLessonFile(file.readAll().toStdString());
            QVERIFY2(reading.lesson,
                     qPrintable(files[int(i)] + ": " + QString::fromStdString(reading.Message())));
            QCOMPARE(lessons[i].title, QString::fromStdString(reading.lesson->title));
        }
    }

    // Paragraphs, list items and emphasis as rich text; what the teacher typed is never markup.
    void pageTextIsRichText_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("html");
        QTest::newRow("paragraphs") << QStringList{"One.", "Two."} << "<p>One.</p><p>Two.</p>";
        QTest::newRow("emphasis") << QStringList{"a *big* step"} << "<p>a <em>big</em> step</p>";
        QTest::newRow("unclosed emphasis") << QStringList{"a *big"} << "<p>a <em>big</em></p>";
        QTest::newRow("list between paragraphs")
            << QStringList{"Before:", "- one", "- *two*", "After."}
            << "<p>Before:</p><ul><li>one</li><li><em>two</em></li></ul><p>After.</p>";
        QTest::newRow("markup escaped")
            << QStringList{"v < 30 & u > 0 <b>"} << "<p>v &lt; 30 &amp; u &gt; 0 &lt;b&gt;</p>";
        QTest::newRow("a dash without a space") << QStringList{"-60 mV"} << "<p>-60 mV</p>";
    }
    void pageTextIsRichText() {
        QFETCH(QStringList, lines);
        QFETCH(QString, html);
        std::vector<std::string> text;
        for (const QString& line : lines) {
            text.push_back(line.toStdString());
        }
        QCOMPARE(PageHtml(text), html);
    }

    // The title, the page and its text as a screen reader reads them; Back and Next (also by
    // their keys) move through the pages, each set up as it says.
    void nextAndBackSetEachPageUp() {
        Fixture f;
        f.session.SetCurrent(20);
        f.panel->OpenFile(f.path);
        QVERIFY(QTest::qWaitForWindowActive(f.panel));
        QCOMPARE(f.panel->lblTitle->text(), QStringLiteral("Test & trial"));
        QCOMPARE(f.panel->lblPage->text(), QStringLiteral("Page 1 of 3: Rest"));
        QCOMPARE(f.panel->txtPage->toPlainText(),
                 QStringLiteral("The neuron rests at -60 mV.\nfirst item\nsecond <item>"));
        QVERIFY(!f.panel->btnBack->isEnabled());
        QVERIFY(f.panel->btnNext->isEnabled());
        QCOMPARE(f.session.Model().cell, rsn::CellClass::RS);
        QCOMPARE(f.session.Current(), rsn::CurrentSliderScale().ValueAt(0));

        f.session.Start();
        f.Ticks(5);
        QTest::keyClick(f.panel, Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(f.panel->PageIndex(), 1); // a mnemonic clicks as a button animates
        QVERIFY2(!f.session.Running(), "a page starts a run of its own");
        // The bursting neuron with its d changed, at rest, at 300 pA (a position of its slider).
        const rsn::NeuronModel& model = f.session.Model();
        QCOMPARE(model.cell, rsn::CellClass::IB);
        QCOMPARE(model.d, 120.0F);
        QCOMPARE(model.C, rsn::PresetNeuron(rsn::CellClass::IB).C);
        QCOMPARE(model.LastV, model.vr);
        QCOMPARE(model.LastU, 0.0F);
        QCOMPARE(f.session.Current(), 300.0F);
        QCOMPARE(f.session.SliderRange().valueFrom, 250.0F);
        QCOMPARE(f.session.SliderRange().valueTo, 650.0F);
        QVERIFY(f.session.SliderLocked());
        QVERIFY(f.views->Find<PhasePlaneWindow>()->isVisible());
        QVERIFY(f.panel->edtNumber->isVisible());
        auto* neuron = f.views->Find<NeuronWindow>();
        QVERIFY(!neuron->cbPreset->isEnabled());
        QVERIFY(neuron->btnReset->isEnabled());
        QCOMPARE(f.session.NextProtocol().segments.size(), size_t(1));
        QCOMPARE(f.session.NextProtocol().segments[0].amplitude, 30.0F);
        auto* protocol = f.views->Find<ProtocolWindow>();
        QVERIFY(!protocol->btnApplyNow->isEnabled() && !protocol->btnApplyNext->isEnabled());
        // A run kept now names the page shown, numbered from 1, to be checked against it.
        const auto& kept = f.session.Recorder().Record().lesson;
        QVERIFY(kept.has_value());
        QCOMPARE(kept->page, 2U);
        QCOMPARE(QString::fromStdString(kept->title), QStringLiteral("Test & trial"));

        QTest::keyClick(f.panel, Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(f.panel->PageIndex(), 2);
        QVERIFY(!f.panel->btnNext->isEnabled());
        QVERIFY2(f.panel->btnBack->hasFocus() || !f.panel->focusWidget() ||
                     f.panel->focusWidget()->isEnabled(),
                 "the focus is not left on a disabled button");
        QVERIFY(neuron->cbPreset->isEnabled());
        QVERIFY(protocol->btnApplyNow->isEnabled());
        QVERIFY2(f.session.NextProtocol().Empty() && f.session.ActiveProtocol().Empty(),
                 "every page starts with no protocol");
        QCOMPARE(f.session.Model().cell, rsn::CellClass::RS); // every page starts from RS
        // No range on this page: the class's own, and 300 pA goes to its top.
        QCOMPARE(f.session.SliderRange().valueTo, rsn::CurrentSliderScale().valueTo);
        QCOMPARE(f.session.Current(), rsn::CurrentSliderScale().ValueAt(1000));
        QVERIFY(!f.session.SliderLocked());
        QVERIFY(f.panel->grpQuestion->isHidden());

        QTest::keyClick(f.panel, Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(f.panel->PageIndex(), 1);
        QVERIFY(!neuron->cbPreset->isEnabled());
        QCOMPARE(f.session.SliderRange().valueFrom, 250.0F);
        // A class chosen on the page leaves its range behind; the page's class takes it again.
        f.session.ChoosePreset(rsn::CellClass::CH);
        QCOMPARE(f.session.SliderRange().valueTo,
                 rsn::PresetOf(rsn::CellClass::CH).current.valueTo);
        f.session.ChoosePreset(rsn::CellClass::IB);
        QCOMPARE(f.session.SliderRange().valueFrom, 250.0F);
        f.session.SetCurrent(250.4F);
        f.panel->close();
        QVERIFY2(neuron->cbPreset->isEnabled(), "the locks go with the panel");
        QVERIFY2(!f.session.Recorder().Record().lesson, "and so does the page");
        QVERIFY(!f.session.SliderLocked());
        // The class's range again (1 pA a position), the current at its nearest position.
        QCOMPARE(f.session.SliderRange().valueFrom, 0.0F);
        QCOMPARE(f.session.SliderRange().valueTo, 1000.0F);
        QCOMPARE(f.session.Current(), 250.0F);
    }

    // The answer given is shown; after a wrong one, the hint.
    void answersAreCheckedWithTheHintAfterAWrongOne_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("choice"); // -1: none chosen
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("hinted");
        QTest::newRow("right choice") << 0 << 1 << ""
                                      << "Your answer: It stays at rest. Right." << false;
        QTest::newRow("wrong choice") << 0 << 0 << ""
                                      << "Your answer: It fires. Not quite." << true;
        QTest::newRow("no choice") << 0 << -1 << ""
                                   << "Choose an answer first." << false;
        QTest::newRow("number within the tolerance") << 1 << -1 << " 51.8 "
                                                     << "Your answer: 51.8. Right." << false;
        QTest::newRow("number outside it") << 1 << -1 << "52"
                                           << "Your answer: 52. Not quite." << true;
        QTest::newRow("no number") << 1 << -1 << "fifty"
                                   << "Type a number first." << false;
    }
    void answersAreCheckedWithTheHintAfterAWrongOne() {
        QFETCH(int, page);
        QFETCH(int, choice);
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QFETCH(bool, hinted);
        Fixture f;
        f.panel->OpenFile(f.path);
        QVERIFY(QTest::qWaitForWindowActive(f.panel));
        f.panel->ShowPage(page);
        // A wrong answer first, with its hint: the hint goes with the next answer.
        QAbstractButton* wrong = f.panel->choices->button(0); // none on the numeric page
        if (wrong != nullptr) {
            wrong->click();
        }
        f.panel->edtNumber->setText(QStringLiteral("0"));
        f.panel->btnAnswer->click();
        QVERIFY(f.panel->lblHint->isVisible());
        if (wrong != nullptr) {
            f.panel->choices->setExclusive(false);
            wrong->setChecked(false);
            f.panel->choices->setExclusive(true);
        }
        if (choice >= 0) {
            f.panel->choices->button(choice)->click();
        }
        f.panel->edtNumber->setText(typed);
        QTest::keyClick(f.panel, Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(f.panel->lblAnswer->text(), answer);
        QCOMPARE(f.panel->lblHint->isVisible(), hinted);
        if (hinted) {
            QVERIFY(f.panel->lblHint->text().startsWith(QStringLiteral("Hint: ")));
        }
        QVERIFY(f.panel->lblStatus->text().startsWith(answer)); // told to a screen reader
    }

    // Spikes >= 1 is met during the run above the threshold current (51.43 pA for the RS
    // neuron), never below it; a met task is told on the status line.
    void taskIsMetOnTheLiveRun_data() {
        QTest::addColumn<float>("current");
        QTest::addColumn<bool>("fires");
        QTest::newRow("above the threshold, 60 pA") << 60.0F << true;
        QTest::newRow("below it, 51 pA") << 51.0F << false;
    }
    void taskIsMetOnTheLiveRun() {
        QFETCH(float, current);
        QFETCH(bool, fires);
        Fixture f;
        f.panel->OpenFile(f.path);
        f.panel->ShowPage(2);
        QVERIFY(QTest::qWaitForWindowExposed(f.panel));
        QCOMPARE(f.panel->taskLabels.size(), size_t(2));
        QVERIFY(f.panel->taskLabels[0]->text().startsWith(QStringLiteral("Not yet: ")));
        QVERIFY2(!f.panel->Verdicts()[0].met && !f.panel->Verdicts()[1].met,
                 "no task is met before the page's run");
        f.session.SetCurrent(current);
        f.session.Start();
        f.Ticks(1000);
        QCOMPARE(f.panel->Verdicts()[0].met, fires);
        QVERIFY(f.panel->Verdicts()[1].met);
        QTRY_VERIFY(f.panel->taskLabels[1]->text().startsWith(QStringLiteral("Met: ")));
        QCOMPARE(f.panel->taskLabels[0]->text().startsWith(QStringLiteral("Met: ")), fires);
        QCOMPARE(f.panel->taskLabels[0]->accessibleName(), f.panel->taskLabels[0]->text());
        QVERIFY(f.panel->lblStatus->text().contains(QStringLiteral("Task met: ")));
        QCOMPARE(f.panel->lblStatus->text().contains(QStringLiteral("Every task")), fires);
        // A new run is measured from its start.
        f.session.Stop();
        f.session.Start();
        f.Ticks(1);
        QVERIFY(!f.panel->Verdicts()[1].met);
    }

    // A current is shown as the slider's box shows it, one decimal: the thalamocortical range
    // -1200..300 pA puts position 800 at a float a hair from 0 pA, which the box shows as 0.0.
    void currentFigureIsShownAtTheSlidersPrecision() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tc.lesson"));
        QVERIFY(Write(path, "rsneuron-lesson,1\ntitle,Held\npage,Zero\ncell,tc\ncurrent,0\n"
                            "task,current,<=,100,Hold the current near 0 pA\n"));
        Fixture f;
        f.panel->OpenFile(path);
        f.session.Start();
        f.Ticks(1);
        QTRY_VERIFY(f.panel->taskLabels[0]->text().startsWith(QStringLiteral("Met: ")));
        // Within 0.05 pA of 0, the box's one decimal shows "0.0".
        QVERIFY(std::fabs(f.session.Current()) < 0.05F);
        QVERIFY2(f.panel->taskLabels[0]->text().endsWith(QStringLiteral("(measured: 0.0 pA)")),
                 qPrintable(f.panel->taskLabels[0]->text()));
    }

    // Tasks a run meets at its very start (no spikes, a current at most the page's) wait for the
    // page's first step, also when the window is shown again; one step meets them.
    void noTaskIsMetBeforeThePagesFirstStep() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("at-once.lesson"));
        QVERIFY(Write(path, "rsneuron-lesson,1\ntitle,At once\npage,Rest\ncell,rs\ncurrent,0\n"
                            "task,spikes,<=,0,Stay at rest\ntask,current,<=,1,Hold 0 pA\n"
                            "task,cell,is,rs,Keep the regular-spiking cell\n"));
        Fixture f;
        f.panel->OpenFile(path);
        QVERIFY(QTest::qWaitForWindowExposed(f.panel));
        auto noneMet = [&f] {
            for (QLabel* label : f.panel->taskLabels) {
                if (!label->text().startsWith(QStringLiteral("Not yet: "))) {
                    return false;
                }
            }
            return f.panel->taskLabels.size() == 3;
        };
        QVERIFY(noneMet());
        f.panel->close();
        f.panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.panel));
        QTest::qWait(250); // a refresh period, for a late refresh to show itself
        QVERIFY(noneMet());
        f.session.SingleStep();
        QTRY_VERIFY(f.panel->taskLabels[2]->text().startsWith(QStringLiteral("Met: ")));
        QVERIFY(f.panel->taskLabels[0]->text().startsWith(QStringLiteral("Met: ")));
    }

    // The page's protocol and locks go with the window, and come back with it; the Protocol
    // window shows what is applied.
    void closingTheWindowTakesThePagesProtocolAndLocks() {
        Fixture f;
        f.panel->OpenFile(f.path);
        f.panel->ShowPage(1);
        auto* protocol = f.views->Find<ProtocolWindow>();
        QCOMPARE(protocol->lstSegments->model()->rowCount(), 1);
        f.panel->close();
        QVERIFY(f.session.NextProtocol().Empty() && f.session.ActiveProtocol().Empty());
        QCOMPARE(protocol->lstSegments->model()->rowCount(), 0);
        QVERIFY(protocol->btnApplyNow->isEnabled() && protocol->btnApplyNext->isEnabled());
        QVERIFY(!f.session.SliderLocked());
        QVERIFY(!f.session.Locks().cell && !f.session.Locks().protocol);

        f.panel->show();
        QCOMPARE(f.session.NextProtocol().segments.size(), size_t(1));
        QCOMPARE(protocol->lstSegments->model()->rowCount(), 1);
        QVERIFY(!protocol->btnApplyNow->isEnabled());

        // A protocol of the student's own stays when the window closes.
        f.panel->ShowPage(2);
        rsn::Protocol own;
        own.segments.resize(2);
        own.segments[0].duration = 10;
        own.segments[0].amplitude = 5;
        own.segments[1] = own.segments[0];
        own.segments[1].start = 20;
        f.session.SetProtocol(own, false);
        f.panel->close();
        QCOMPARE(f.session.NextProtocol().segments.size(), size_t(2));
        QCOMPARE(protocol->lstSegments->model()->rowCount(), 2);
    }

    // A locked control says why, in its tooltip and to a screen reader; freed, it says what it
    // said before.
    void lockedControlsSayWhy() {
        TfrmRSNeuron window;
        window.Session().Timer()->SetOnTimer(nullptr);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("locks.lesson"));
        QVERIFY(Write(path, kLesson));
        auto* neuron = window.views->Find<NeuronWindow>();
        auto* protocol = window.views->Find<ProtocolWindow>();
        const QString presetTip = neuron->cbPreset->toolTip();
        const QString presetDescription = neuron->cbPreset->accessibleDescription();
        window.OpenLesson(path);
        window.Lesson()->ShowPage(1); // locks the cell class, the slider and the protocol
        const QString why = QStringLiteral("Locked by the lesson “Test & trial”, page 2");
        for (QWidget* control : QList<QWidget*>{neuron->cbPreset, protocol->btnApplyNow,
                                                protocol->btnApplyNext, window.slidCurrentIn}) {
            QVERIFY(!control->isEnabled());
            QVERIFY2(control->toolTip().contains(why), qPrintable(control->toolTip()));
            const QString description =
                QAccessible::queryAccessibleInterface(control)->text(QAccessible::Description);
            QVERIFY2(description.contains(why), qPrintable(description));
        }
        // The slider's description still begins with its value.
        QVERIFY(QAccessible::queryAccessibleInterface(window.slidCurrentIn)
                    ->text(QAccessible::Description)
                    .startsWith(window.slidCurrentIn->ValueText() + QStringLiteral(" pA")));
        QVERIFY(neuron->btnReset->isEnabled()); // the parameters are not locked
        QVERIFY(!neuron->btnReset->toolTip().contains(why));

        window.Lesson()->close();
        QCOMPARE(neuron->cbPreset->toolTip(), presetTip);
        QCOMPARE(neuron->cbPreset->accessibleDescription(), presetDescription);
        QVERIFY(!protocol->btnApplyNow->toolTip().contains(why));
        QVERIFY(window.slidCurrentIn->isEnabled());
        QCOMPARE(QAccessible::queryAccessibleInterface(window.slidCurrentIn)
                     ->text(QAccessible::Description),
                 window.slidCurrentIn->ValueText() + QStringLiteral(" pA")); // the value alone
    }

    // The last page, where Next leads nowhere, says that the lesson is complete; no other does.
    void lastPageSaysTheLessonIsComplete() {
        Fixture f;
        f.panel->OpenFile(f.path);
        QVERIFY(QTest::qWaitForWindowExposed(f.panel));
        for (int index = 0; index < 3; ++index) {
            f.panel->ShowPage(index);
            const bool last = index == 2;
            QCOMPARE(f.panel->lblEnd->isVisible(), last);
            QCOMPARE(f.panel->lblEnd->text().contains(QStringLiteral("the lesson is complete")),
                     last);
        }
        QCOMPARE(f.panel->lblEnd->accessibleName(), f.panel->lblEnd->text());
        QCOMPARE(f.panel->lblEnd->focusPolicy(), Qt::TabFocus);
    }

    // A Lesson window open when the program ends opens again at the next start with its lesson
    // on the page it showed, set up; a lesson file gone since leaves it empty.
    void lessonWindowReopensWithItsLessonAndPage_data() {
        QTest::addColumn<bool>("fileKept");
        QTest::newRow("the file still there") << true;
        QTest::newRow("the file gone") << false;
    }
    void lessonWindowReopensWithItsLessonAndPage() {
        QFETCH(bool, fileKept);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("kept.lesson"));
        QVERIFY(Write(path, kLesson));
        {
            TfrmRSNeuron window;
            window.Session().Timer()->SetOnTimer(nullptr);
            window.RestoreViews();
            window.OpenLesson(path);
            window.Lesson()->ShowPage(1);
            window.close(); // the program ends with the Lesson window open
        }
        if (!fileKept) {
            QVERIFY(QFile::remove(path));
        }
        TfrmRSNeuron again;
        again.Session().Timer()->SetOnTimer(nullptr);
        again.RestoreViews();
        QVERIFY(again.Lesson()->isVisible());
        QCOMPARE(again.Lesson()->HasLesson(), fileKept);
        if (fileKept) {
            QCOMPARE(again.Lesson()->PageIndex(), 1);
            QCOMPARE(again.Lesson()->lblPage->text(), QStringLiteral("Page 2 of 3: Bursts"));
            QCOMPARE(again.Session().Model().cell, rsn::CellClass::IB); // the page set up
            QVERIFY(!again.slidCurrentIn->isEnabled());
        } else {
            QCOMPARE(again.Lesson()->lblTitle->text(), QStringLiteral("No lesson open"));
        }
    }

    // A file with a mistake: its path, line and the reader's reason in the box, and the lesson,
    // the session and the panel as they were.
    void refusedLessonIsReportedAndChangesNothing() {
        Fixture f;
        f.panel->OpenFile(f.path);
        f.panel->ShowPage(1);
        const QByteArray bad = "rsneuron-lesson,1\ntitle,Bad\npage,One\ncell,xx\n";
        const QString badPath = f.folder.filePath(QStringLiteral("bad.lesson"));
        QVERIFY(Write(badPath, bad));
        const rsn::lesson::LessonReading reading = rsn::lesson::ReadLessonFile(bad.toStdString());
        QVERIFY(!reading.lesson);
        QCOMPARE(reading.line, uint64_t(4));
        const float current = f.session.Current();
        rsn::Guarded([&] { f.panel->OpenFile(badPath); });
        QCOMPARE(reports.size(), 1);
        const QString report = reports.takeFirst();
        QVERIFY2(report.contains(QDir::toNativeSeparators(badPath)), qPrintable(report));
        QVERIFY2(
            report.contains(QStringLiteral("line 4: ") + QString::fromStdString(reading.reason)),
            qPrintable(report));
        QCOMPARE(f.panel->Opened().title, std::string("Test & trial"));
        QCOMPARE(f.panel->PageIndex(), 1);
        QCOMPARE(f.session.Model().cell, rsn::CellClass::IB);
        QCOMPARE(f.session.Current(), current);
    }

    // The last page shown and the pages whose tasks were all met come back with the lesson.
    void progressIsTakenUpAgain() {
        const QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("kept.lesson"));
        {
            Fixture f(path);
            f.panel->OpenFile(f.path);
            QVERIFY(QTest::qWaitForWindowExposed(f.panel));
            f.panel->ShowPage(2);
            f.session.SetCurrent(70);
            f.session.Start();
            f.Ticks(300);
            QTRY_COMPARE(f.panel->DonePages(), std::set<int>{2});
            f.panel->Back();
        }
        Fixture again(path);
        QCOMPARE(again.panel->HasLesson(), false);
        again.panel->OpenFile(again.path);
        QCOMPARE(again.panel->PageIndex(), 1);
        QCOMPARE(again.panel->DonePages(), std::set<int>{2});
        QCOMPARE(again.session.Model().cell, rsn::CellClass::IB); // page 2 set up again
    }

    // Every control of the panel has a name for a screen reader, and Tab reaches the choices,
    // the answer and the page buttons.
    void controlsAreNamedAndReachedByTab() {
        Fixture f;
        f.panel->OpenFile(f.path);
        QVERIFY(QTest::qWaitForWindowActive(f.panel));
        f.panel->btnNext->click();
        f.panel->btnBack->click();
        QTRY_VERIFY(f.panel->choices->button(0)->isVisible());
        QList<QWidget*> reached;
        f.panel->txtPage->setFocus();
        for (int i = 0; i < 20; ++i) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus != nullptr);
            if (reached.contains(focus)) {
                break;
            }
            reached << focus;
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        const QList<QWidget*> expected = {f.panel->choices->button(0), f.panel->btnAnswer,
                                          f.panel->btnNext};
        for (QWidget* control : expected) {
            QVERIFY2(reached.contains(control), qPrintable(control->objectName()));
        }
        for (QWidget* control : reached) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
            QVERIFY(face != nullptr);
            QVERIFY2(!face->text(QAccessible::Name).isEmpty(), control->metaObject()->className());
        }
    }

    // The chart's menu: Lessons lists the built-in lessons by title (read when it first opens),
    // then Open Lesson…, whose dialog opens a lesson file on the panel; Ctrl+L opens the panel.
    void lessonsMenuOpensBuiltInAndChosenLessons() {
        TfrmRSNeuron window;
        window.Session().Timer()->SetOnTimer(nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(window.menuLessons->actions().size(), 2); // not read before it opens
        window.menuLessons->popup(window.mapToGlobal(QPoint(10, 10)));
        window.menuLessons->hide();
        const QList<QAction*> entries = window.menuLessons->actions();
        const std::vector<BuiltinLesson>& lessons = BuiltinLessons();
        QCOMPARE(entries.size(), int(lessons.size()) + 2); // a separator, Open Lesson…
        for (size_t i = 0; i < lessons.size(); ++i) {
            QCOMPARE(entries[int(i)]->text(), QString(lessons[i].title).replace("&", "&&"));
        }
        entries[0]->trigger();
        QVERIFY(window.Lesson()->isVisible());
        QCOMPARE(QString::fromStdString(window.Lesson()->Opened().title), lessons[0].title);

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("chosen.lesson"));
        QVERIFY(Write(path, kLesson));
        window.actOpenLesson->trigger();
        auto* dialog = window.findChild<QFileDialog*>(QStringLiteral("lessonFileDialog"));
        QVERIFY(dialog != nullptr && dialog->isVisible());
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
        QCOMPARE(window.Lesson()->Opened().title, std::string("Test & trial"));

        // The window's slider follows the page: its range and its lock.
        window.Lesson()->btnNext->click();
        QCOMPARE(window.Lesson()->PageIndex(), 1);
        QCOMPARE(window.slidCurrentIn->SignalSettings().valueFrom, 250.0F);
        QCOMPARE(window.slidCurrentIn->SignalSettings().valueTo, 650.0F);
        QCOMPARE(window.slidCurrentIn->Digit(), 125); // 300 pA
        QVERIFY(!window.slidCurrentIn->isEnabled());

        window.Lesson()->close();
        QCOMPARE(window.slidCurrentIn->SignalSettings().valueTo, 1000.0F);
        QCOMPARE(window.slidCurrentIn->Digit(), 300);
        QVERIFY(window.slidCurrentIn->isEnabled());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(window.windowHandle(), Qt::Key_L, Qt::ControlModifier);
        QVERIFY(window.Lesson()->isVisible());
        QVERIFY2(!window.slidCurrentIn->isEnabled(), "the page shown again locks it again");
    }
};

QTEST_MAIN(LessonPanelTests)
#include "lesson_panel_tests.moc"
