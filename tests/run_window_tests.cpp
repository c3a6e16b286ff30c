// Runs and pictures kept from the window (offscreen): the run recorded as the window simulates it,
// saved, replayed and exported bit for bit; played back in the window; pictures in each format;
// the dialogs and shortcuts; refusals and failed saves that change nothing.
#include "model/fpu.h"
#include "record/float_text.h"
#include "record/run_file.h"
#include "record/steps.h"
#include "session/timer.h"
#include "tests/support/hold_timer_events.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "ui/run_actions.h"
#include "ui/svg_module.h"
#include "widgets/data_chart.h"
#include "widgets/value_slider.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

namespace {

using rsn::test::HoldTimerEvents;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot read)");
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

std::string ReplayCsv(const rsn::RunRecord& run) {
    std::string text;
    rsn::WriteReplayCsv(run, [&](std::string_view piece) { text += piece; });
    return text;
}

// The CSV of what the window simulated, built from the samples it published.
class SampleCsv : public rsn::RunFollower {
public:
    std::string text;
    void RunStarted(float, float, float) override { text = "step,I,v,u\n"; }
    void Stepped(const rsn::RunSample& s) override {
        text += std::to_string(s.step) + ',' + rsn::FloatText(s.I) + ',' + rsn::FloatText(s.v) +
                ',' + rsn::FloatText(s.u) + '\n';
    }
};

} // namespace

class RunWindowTests : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TfrmRSNeuron> window;
    HoldTimerEvents hold;
    QStringList reports;
    QTemporaryDir folder;

    QString Path(const QString& name) const { return folder.filePath(name); }
    RunActions& Runs() { return *window->runActions; }
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            window->DeliverTick();
        }
    }
    std::unique_ptr<TfrmRSNeuron> NewWindow() {
        auto made = std::make_unique<TfrmRSNeuron>();
        made->Timer1->findChild<QTimer*>()->installEventFilter(&hold);
        made->show();
        return made;
    }
    // The chart's points of a run's last ticks (scrolling: the tick of step n ends at x = n - 1):
    // each tick's red current and blue potential, as plotted, against the CSV's lines.
    static void ExpectChartShows(const TDataChart& chart, const std::string& csv, uint64_t steps) {
        const size_t ticks = chart.Contents().ItemCount() / 4;
        QVERIFY(ticks > 0);
        QVERIFY(steps >= ticks);
        std::vector<std::string> lines;
        for (size_t at = 0; at < csv.size();) {
            const size_t end = csv.find('\n', at);
            lines.push_back(csv.substr(at, end - at));
            at = end + 1;
        }
        QCOMPARE(lines.size(), size_t(steps + 1));
        for (size_t i = 0; i < ticks; ++i) {
            const uint64_t step = steps - ticks + 1 + i;
            const QStringList fields = QString::fromStdString(lines[step]).split(',');
            const rsn::ChartItem& current = chart.Contents().Item(4 * i + 1);
            const rsn::ChartItem& potential = chart.Contents().Item(4 * i + 3);
            QCOMPARE(current.x, double(step - 1));
            QCOMPARE(current.y, double(*rsn::ReadFloat(fields[1].toStdString()).value));
            QCOMPARE(potential.y, double(*rsn::ReadFloat(fields[2].toStdString()).value));
        }
    }

    // The file dialog the menu opened, if one is open.
    QFileDialog* OpenDialog() const {
        return window->findChild<QFileDialog*>(QStringLiteral("runFileDialog"));
    }
    void ChooseInDialog(const QString& path) {
        QFileDialog* dialog = OpenDialog();
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->isVisible());
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(OpenDialog() == nullptr);
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true); // the dialogs' folder goes to a test setting
        QVERIFY(folder.isValid());
        rsn::SetUpFpu();
    }
    void init() {
        reports.clear();
        rsn::SetReportSink([this](const QString&, const QString& text) { reports << text; });
        window = NewWindow();
    }
    void cleanup() {
        window.reset();
        rsn::SetReportSink(nullptr);
    }

    // The run the window plotted, with the slider moved twice while it ran, is saved, read back
    // and replayed to exactly the points of the chart and the samples published; Export Data
    // writes that replay; playing the file in a new window plots the same run again.
    void roundTripIsBitIdenticalToWhatTheWindowPlotted() {
        SampleCsv samples;
        window->Channel().Subscribe(&samples);
        window->slidCurrentIn->ApplyUserPosition(700); // a run that starts away from rest
        window->BButStart->click();
        Ticks(120);
        window->BButStop->click();
        window->BButStart->click();
        Ticks(183);
        window->slidCurrentIn->ApplyUserPosition(900);
        Ticks(57);
        QTest::keyClick(window->slidCurrentIn, Qt::Key_PageDown);
        window->slidCurrentIn->ApplyUserPosition(143);
        Ticks(300);
        QVERIFY(Runs().actSaveRun->isEnabled());
        Runs().SaveRunTo(Path("window.rsnrun")); // while it runs: the run so far
        Ticks(40);
        window->BButStop->click();
        window->Channel().Unsubscribe(&samples);
        QCOMPARE(window->RunSteps(), uint64_t(580));

        const rsn::RunFileReading sofar =
            rsn::ReadRunFile(ReadAll(Path("window.rsnrun")).toStdString());
        QVERIFY2(sofar.record, sofar.Message().c_str());
        QCOMPARE(sofar.record->steps, uint64_t(540));
        Runs().SaveRunTo(Path("window.rsnrun"));
        const rsn::RunFileReading reading =
            rsn::ReadRunFile(ReadAll(Path("window.rsnrun")).toStdString());
        QVERIFY2(reading.record, reading.Message().c_str());
        QCOMPARE(reading.record->events.size(), size_t(4)); // start state and current, 2 changes
        const std::string replayed = ReplayCsv(*reading.record);
        QCOMPARE(replayed, samples.text);
        ExpectChartShows(*window->chartNeuron, replayed, 580);
        if (QTest::currentTestFailed()) {
            return;
        }

        Runs().ExportDataTo(Path("window.csv"));
        QCOMPARE(ReadAll(Path("window.csv")).toStdString(), replayed);
        QVERIFY(reports.isEmpty());

        // Played in another window from another state and current: the slider moves by itself
        // at each change's step and the run stops at its end.
        auto other = NewWindow();
        std::swap(window, other);
        window->slidCurrentIn->ApplyUserPosition(3);
        window->Model().PlaceState(20, 40);
        Runs().PlayRunFrom(Path("window.rsnrun"));
        QVERIFY(Runs().Playing());
        QCOMPARE(window->slidCurrentIn->Digit(), 700);
        Ticks(183);
        QCOMPARE(window->slidCurrentIn->Digit(), 700);
        Ticks(1);
        QCOMPARE(window->slidCurrentIn->Digit(), 900);
        Ticks(580 - 184 - 1);
        QVERIFY(window->Timer1->Enabled());
        Ticks(1);
        QVERIFY(!window->Timer1->Enabled());
        QVERIFY(!Runs().Playing());
        QCOMPARE(window->RunSteps(), uint64_t(580));
        QCOMPARE(window->slidCurrentIn->Digit(), 143);
        QCOMPARE(Runs().Recorder().Record(), *reading.record);
        ExpectChartShows(*window->chartNeuron, replayed, 580);
        QVERIFY(reports.isEmpty());
    }

    // A current no slider position gives is played exactly; the knob goes to the nearest
    // position. A placed state takes effect at its step. Stop ends the playing early.
    void playsCurrentsOffTheSliderAndStopsWhenAsked() {
        WriteAll(Path("off.rsnrun"), "rsneuron-run,1\nstate,1,-60,0\ncurrent,1,12.345678\n"
                                     "state,6,30,1\ncurrent,8,63\nend,1000\n");
        Runs().PlayRunFrom(Path("off.rsnrun"));
        QCOMPARE(window->Model().I_, 12.345678F);
        QCOMPARE(window->slidCurrentIn->Digit(), rsn::CurrentSliderScale().PositionFor(12.345678F));
        Ticks(6);
        // The sixth tick's potential segment starts at the placed state.
        QCOMPARE(
            window->chartNeuron->Contents().Item(window->chartNeuron->Contents().ItemCount() - 2).y,
            30.0);
        Ticks(2);
        QCOMPARE(window->Model().I_, 63.0F);
        QCOMPARE(window->slidCurrentIn->Value(), 63.0F);
        window->BButStop->click();
        QVERIFY(!Runs().Playing());
        QCOMPARE(Runs().Recorder().Record().steps, uint64_t(8));
        window->BButStart->click(); // an ordinary run now, from where the neuron is
        Ticks(20);
        QCOMPARE(window->Model().I_, 63.0F);
        QVERIFY(window->Timer1->Enabled());
        QVERIFY(reports.isEmpty());
    }

    // rsneuron FILE: the window is ready to play the run, and Start plays it.
    void openedRunPlaysOnStart() {
        WriteAll(Path("open.rsnrun"), "rsneuron-run,1\nstate,1,-50,7\ncurrent,1,35\nend,3\n");
        Runs().OpenRunToPlay(Path("open.rsnrun"));
        QVERIFY(!window->Timer1->Enabled());
        QVERIFY(Runs().ReadyToPlay());
        QCOMPARE(window->slidCurrentIn->Value(), 35.0F);
        QCOMPARE(window->Model().LastV, -50.0F);
        window->BButStart->click();
        QVERIFY(Runs().Playing());
        Ticks(3);
        QVERIFY(!window->Timer1->Enabled());
        QCOMPARE(Runs().Recorder().Record().events.front(), rsn::RunEvent::State(1, -50, 7));
    }

    // A bad run file is refused with its line and reason, and changes nothing.
    void badRunFileIsRefusedAndChangesNothing() {
        WriteAll(Path("bad.rsnrun"), "rsneuron-run,1\nstate,1,-60,0\ncurrent,1,10\n"
                                     "current,40,inf\nend,50\n");
        window->BButStart->click();
        Ticks(10);
        const rsn::NeuronModel before = window->Model();
        window->runActions->actPlayRun->trigger(); // through the dialog, as a user does
        ChooseInDialog(Path("bad.rsnrun"));
        rsn::Guarded([this] { Runs().PlayRunFrom(Path("none.rsnrun")); });
        QCOMPARE(reports.size(), 2);
        QVERIFY2(reports[0].contains(QStringLiteral("line 4: I 'inf' is not finite")),
                 qPrintable(reports[0]));
        QVERIFY2(reports[1].startsWith(QStringLiteral("Cannot read")), qPrintable(reports[1]));
        QVERIFY(window->Timer1->Enabled());
        QVERIFY(!Runs().Playing());
        QCOMPARE(window->RunSteps(), uint64_t(10));
        QCOMPARE(window->Model().LastV, before.LastV);
        QCOMPARE(window->Model().I_, before.I_);
        QCOMPARE(window->slidCurrentIn->Value(), before.I_);
    }

    // A save that fails says why and leaves the earlier file whole: a file too large for the
    // process's limit (as a full disk; it stops root too), a folder that does not exist, a
    // folder in the file's place.
    void failedSaveLeavesTheOldFileWhole() {
        window->BButStart->click();
        Ticks(200);
        window->BButStop->click();
        WriteAll(Path("old.csv"), "the old file\n");
        WriteAll(Path("old.png"), "the old picture\n");
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 100;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        rsn::Guarded([this] { Runs().ExportDataTo(Path("old.csv")); });
        rsn::Guarded([this] { Runs().SavePictureTo(Path("old.png")); });
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(ReadAll(Path("old.csv")), QByteArray("the old file\n"));
        QCOMPARE(ReadAll(Path("old.png")), QByteArray("the old picture\n"));
        QDir().mkpath(Path("a-folder.rsnrun"));
        rsn::Guarded([this] { Runs().SaveRunTo(Path("no-such-folder/run.rsnrun")); });
        rsn::Guarded([this] { Runs().SaveRunTo(Path("a-folder.rsnrun")); });
        QCOMPARE(reports.size(), 4);
        for (const QString& report : reports) {
            QVERIFY2(report.startsWith(QStringLiteral("Cannot save ")), qPrintable(report));
            QVERIFY2(report.section(QStringLiteral(": "), -1).size() > 2, qPrintable(report));
        }
        QVERIFY2(reports[0].contains(QStringLiteral("large")), qPrintable(reports[0]));
        // No temporary file is left behind.
        const QStringList left =
            QDir(folder.path()).entryList({QStringLiteral("old*")}, QDir::Files);
        QCOMPARE(left, QStringList({QStringLiteral("old.csv"), QStringLiteral("old.png")}));
    }

    // Pictures of the chart as shown: PNG at the device pixel ratio, the same pixels as Copy
    // Picture puts on the clipboard; SVG and PDF of the chart's size.
    void picturesInEachFormat() {
        window->BButStart->click();
        Ticks(150);
        window->BButStop->click();
        const QImage shown = Runs().ChartPicture();
        QCOMPARE(shown.size(), window->chartNeuron->size() * window->devicePixelRatio());
        Runs().actCopyPicture->trigger();
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                 shown.convertToFormat(QImage::Format_RGB32));

        Runs().SavePictureTo(Path("chart.png"));
        QCOMPARE(QImage(Path("chart.png")).convertToFormat(QImage::Format_RGB32),
                 shown.convertToFormat(QImage::Format_RGB32));
        Runs().SavePictureTo(Path("chart.svg"));
        QSvgRenderer svg(Path("chart.svg"));
        QVERIFY(svg.isValid());
        QCOMPARE(svg.viewBox(), QRect(QPoint(0, 0), window->chartNeuron->size()));
        Runs().SavePictureTo(Path("chart.pdf"));
        const QByteArray pdf = ReadAll(Path("chart.pdf"));
        QVERIFY(pdf.startsWith("%PDF-"));
        const qsizetype box = pdf.indexOf("/MediaBox");
        QVERIFY(box > 0);
        const QString mediaBox = QString::fromLatin1(pdf.mid(box, 60)).simplified();
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^/MediaBox \[0 0 545(\.0*)? 278(\.0*)?\])"))
                     .match(mediaBox)
                     .hasMatch(),
                 qPrintable(mediaBox));
        rsn::Guarded([this] { Runs().SavePictureTo(Path("chart.gif")); });
        QCOMPARE(reports.size(), 1);
        QVERIFY(!QFile::exists(Path("chart.gif")));
    }

    // The SVG writer is a module found from the executable's folder: where it lies, the first
    // folder that has it gives its function; a folder without it gives the loader's reason.
    void svgModuleIsFoundWhereItLies() {
        QString error;
        QVERIFY(rsn::LoadSvgWriter(rsn::SvgModuleFolders(), error) != nullptr);
        const QTemporaryDir empty;
        QVERIFY(rsn::LoadSvgWriter({empty.path()}, error) == nullptr);
        QVERIFY2(error.contains(QString::fromLatin1(rsn::kSvgModuleName)), qPrintable(error));
        QVERIFY(rsn::LoadSvgWriter({empty.path(), rsn::SvgModuleFolders().constFirst()}, error) !=
                nullptr);
    }

    // The menu holds the actions with their shortcuts, which work on the window with the menu
    // closed; the dialogs open in the folder last chosen; nothing is kept before a run.
    void menuShortcutsAndDialogs() {
        QVERIFY(!Runs().actSaveRun->isEnabled());
        QVERIFY(!Runs().actExportData->isEnabled());
        for (QAction* action : {Runs().actCopyPicture, Runs().actSavePicture, Runs().actExportData,
                                Runs().actSaveRun, Runs().actPlayRun}) {
            QVERIFY(window->chartMenu->actions().contains(action));
        }
        QCOMPARE(Runs().actCopyPicture->shortcut(), QKeySequence(QKeySequence::Copy));
        QCOMPARE(Runs().actSaveRun->shortcut(), QKeySequence(QKeySequence::Save));
        QCOMPARE(Runs().actPlayRun->shortcut(), QKeySequence(QKeySequence::Open));

        window->BButStart->click();
        Ticks(30);
        QVERIFY(Runs().actSaveRun->isEnabled());
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(OpenDialog()->windowTitle(), QStringLiteral("Save Run"));
        QDir().mkpath(Path("kept"));
        ChooseInDialog(Path("kept/typed")); // the suffix comes from the file type
        QVERIFY(reports.isEmpty());
        QVERIFY(rsn::ReadRunFile(ReadAll(Path("kept/typed.rsnrun")).toStdString()).record);
        QCOMPARE(RunActions::LastFolder(), Path("kept"));

        QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
        QFileDialog* dialog = OpenDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->directory().absolutePath(), Path("kept"));
        dialog->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(OpenDialog() == nullptr);
        QVERIFY(window->Timer1->Enabled()); // cancelled: the run goes on
        QVERIFY(reports.isEmpty());
    }
};

QTEST_MAIN(RunWindowTests)
#include "run_window_tests.moc"
