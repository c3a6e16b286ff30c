// The chart's axes: the fixed -60..70 mV axis for the regular-spiking neuron with its preset's
// parameters and no protocol; for any other neuron or a protocol, the current on an axis of its
// own at the right and both axes fitted to the traces shown. The fitted ranges are worked out by
// hand here, and the simulator's pictures are checked against them, with the traces' extremes
// read from the simulator's CSV of the same run; the window follows the neuron and protocol, and
// the chart's menu gives the fixed axis back.
#include "model/cell.h"
#include "model/protocol.h"
#include "tests/support/offscreen.h"
#include "trace/tick.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "widgets/data_chart.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// The data area at the default size: rows 20 (top) to 237 (bottom), columns 50 to 494.
constexpr int kLeft = 50;
constexpr int kRight = 494;
constexpr int kTop = 20;
constexpr int kBottom = 237;
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kMaroon(0x80, 0x00, 0x00);

// The row of a value on a Y range from `low` (bottom row) to `high` (top row).
double RowOf(double value, double low, double high) {
    return kBottom - (value - low) / (high - low) * (kBottom - kTop);
}

struct Extent {
    int top = 1 << 30;
    int bottom = -1;
    int count = 0;
};

// Where pixels of a colour lie in the data area's inside (the frame excluded), within columns
// [from, to].
Extent ColourExtent(const QImage& image, const QColor& colour, int from = kLeft + 1,
                    int to = kRight - 1) {
    Extent extent;
    for (int y = kTop; y <= kBottom; ++y) {
        for (int x = from; x <= to; ++x) {
            if (image.pixelColor(x, y) == colour) {
                extent.top = std::min(extent.top, y);
                extent.bottom = std::max(extent.bottom, y);
                ++extent.count;
            }
        }
    }
    return extent;
}

// Runs the simulator; its standard output, or nothing when it failed.
std::optional<QByteArray> Simulate(const QStringList& arguments) {
    QProcess simulator;
    simulator.setProcessEnvironment(rsn::test::OffscreenEnvironment());
    simulator.start(QStringLiteral(RSNEURON_SIM), arguments);
    if (!simulator.waitForFinished(60000) || simulator.exitCode() != 0) {
        return std::nullopt;
    }
    return simulator.readAllStandardOutput();
}

// The columns of the CSV step,I,v,u.
struct Trace {
    std::vector<double> I;
    std::vector<double> v;
};

Trace ReadCsv(const QByteArray& csv) {
    Trace trace;
    const QList<QByteArray> lines = csv.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the header first
        const QList<QByteArray> fields = lines[i].split(',');
        if (fields.size() == 4) {
            trace.I.push_back(fields[1].toDouble());
            trace.v.push_back(fields[2].toDouble());
        }
    }
    return trace;
}

} // namespace

class ChartAxesTests : public QObject {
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

    // ---- The fitted range, worked out by hand: widen by 3% of the span on each side (or to
    // the least span about the middle), then out to multiples of the least 1-2-5 step that is at
    // least an eighth of the widened span.

    void fittedRange_data() {
        QTest::addColumn<double>("least");
        QTest::addColumn<double>("greatest");
        QTest::addColumn<double>("leastSpan");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        // -83.6..43.6, an eighth 15.9: steps of 20.
        QTest::newRow("a spike from -80 to 40 mV") << -80.0 << 40.0 << 10.0 << -100.0 << 60.0;
        // 195..205 widened to 194.7..205.3, an eighth 1.325: steps of 2.
        QTest::newRow("a level 200 pA") << 200.0 << 200.0 << 10.0 << 194.0 << 206.0;
        // -6..206, an eighth 26.5: steps of 50.
        QTest::newRow("0 to 200 pA") << 0.0 << 200.0 << 10.0 << -50.0 << 250.0;
        // -1236..36, an eighth 159: steps of 200.
        QTest::newRow("a -1200 pA pulse") << -1200.0 << 0.0 << 10.0 << -1400.0 << 200.0;
        // -60.5..-59.5 is less than 10: -65..-55, widened to -65.3..-54.7: steps of 2.
        QTest::newRow("rest near -60 mV") << -60.5 << -59.5 << 10.0 << -66.0 << -54.0;
        QTest::newRow("not a number") << std::nan("") << 1.0 << 10.0 << 0.0 << 0.0;
        QTest::newRow("least above greatest") << 2.0 << 1.0 << 10.0 << 0.0 << 0.0;
    }
    void fittedRange() {
        QFETCH(double, least);
        QFETCH(double, greatest);
        QFETCH(double, leastSpan);
        QFETCH(double, low);
        QFETCH(double, high);
        const rsn::ScaleRange range = rsn::FittedRange(least, greatest, leastSpan);
        QCOMPARE(range.RangeLow, low);
        QCOMPARE(range.RangeHigh, high);
    }

    // ---- Which neurons keep the fixed axis

    void fixedAxisOnlyForTheDefaultNeuron_data() {
        QTest::addColumn<int>("cell");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("protocol");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("RS as preset") << int(rsn::CellClass::RS) << false << false << true;
        QTest::newRow("RS edited") << int(rsn::CellClass::RS) << true << false << false;
        QTest::newRow("RS with a protocol") << int(rsn::CellClass::RS) << false << true << false;
        QTest::newRow("CH as preset") << int(rsn::CellClass::CH) << false << false << false;
        QTest::newRow("TC as preset") << int(rsn::CellClass::TC) << false << false << false;
    }
    void fixedAxisOnlyForTheDefaultNeuron() {
        QFETCH(int, cell);
        QFETCH(bool, edited);
        QFETCH(bool, protocol);
        QFETCH(bool, fixed);
        rsn::NeuronModel model = rsn::PresetNeuron(static_cast<rsn::CellClass>(cell));
        if (edited) {
            model.d = 99;
        }
        rsn::Protocol stimulus;
        if (protocol) {
            rsn::Segment pulse;
            pulse.kind = rsn::Segment::Kind::Step;
            pulse.start = 10;
            pulse.duration = 5;
            pulse.amplitude = 20;
            stimulus.segments.push_back(pulse);
        }
        QCOMPARE(rsn::DrawnOnDefaultAxis(model, stimulus), fixed);
    }

    // ---- The simulator's pictures: every trace inside the plot, where the hand-worked ranges
    // put it. The potential's extremes are read from the CSV of the same run.

    void simulatorPicturesHoldTheWholeTrace_data() {
        QTest::addColumn<QStringList>("run");
        QTest::addColumn<QStringList>("picture");
        QTest::addColumn<int>("shownSteps"); // the steps the picture shows, the newest
        QTest::addColumn<double>("startV");  // the potential before the first step
        QTest::addColumn<double>("low");     // the potential's range, worked out by hand
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("lowI"); // the current's
        QTest::addColumn<double>("highI");
        // -82.5..25.0 mV widened to -85.7..28.2, an eighth 14.2: steps of 20. The current,
        // -1212.1..15.6 pA, widened to -1249.0..52.4, an eighth 162.7: steps of 200.
        QTest::newRow("TC, rebound protocol, 1 s")
            << QStringList{"--cell",     "tc",
                           "--current",  "0",
                           "--steps",    "600",
                           "--protocol", QStringLiteral(RSNEURON_DOCS "/tc-rebound.txt")}
            << QStringList{"--span", "1000"} << 600 << -60.0 << -100.0 << 40.0 << -1400.0 << 200.0;
        // The last 81 steps: -61.4..15.5 mV widened to -63.7..17.8, an eighth 10.2: steps of
        // 20. The current, 0..200 pA, widened to -6..206, an eighth 26.5: steps of 50.
        QTest::newRow("CH, 200 pA, standard span")
            << QStringList{"--cell", "ch", "--current", "200", "--steps", "300"} << QStringList{}
            << 81 << 0.0 << -80.0 << 20.0 << -50.0 << 250.0;
    }
    void simulatorPicturesHoldTheWholeTrace() {
        QFETCH(QStringList, run);
        QFETCH(QStringList, picture);
        QFETCH(int, shownSteps);
        QFETCH(double, startV);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, lowI);
        QFETCH(double, highI);

        const std::optional<QByteArray> csv = Simulate(run);
        QVERIFY(csv.has_value());
        const Trace trace = ReadCsv(*csv);
        QVERIFY(static_cast<int>(trace.v.size()) >= shownSteps);
        // The potential shown: from before the first step shown to after the last.
        const auto first = trace.v.size() - static_cast<size_t>(shownSteps);
        std::vector<double> shownV(trace.v.begin() + static_cast<std::ptrdiff_t>(first),
                                   trace.v.end());
        shownV.push_back(first == 0 ? startV : trace.v[first - 1]);
        const auto [leastV, greatestV] = std::minmax_element(shownV.begin(), shownV.end());
        const auto [leastI, greatestI] = std::minmax_element(
            trace.I.begin() + static_cast<std::ptrdiff_t>(first), trace.I.end());
        // The hand-worked ranges hold the trace with room to spare.
        QVERIFY(low < *leastV && *greatestV < high);
        QVERIFY(lowI < std::min(*leastI, 0.0) && std::max(*greatestI, 0.0) < highI);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("chart.png"));
        QVERIFY(Simulate(run + picture + QStringList{"--png", path}).has_value());
        const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(545, 278));

        // The potential (drawn last, never covered) reaches the rows of its extremes, inside
        // the frame.
        const Extent blue = ColourExtent(image, kBlue);
        QVERIFY(blue.count > 0);
        QVERIFY(blue.top > kTop && blue.bottom < kBottom);
        QVERIFY(std::abs(blue.top - RowOf(*greatestV, low, high)) <= 1.0);
        QVERIFY(std::abs(blue.bottom - RowOf(*leastV, low, high)) <= 1.0);

        // The current is inside the frame, its highest level at the row of its maximum.
        const Extent red = ColourExtent(image, kRed);
        QVERIFY(red.count > 0);
        QVERIFY(red.top > kTop && red.bottom < kBottom);
        QVERIFY(std::abs(red.top - RowOf(*greatestI, lowI, highI)) <= 1.0);

        // The current's scale is labelled at the right, beyond the data area.
        QVERIFY(ColourExtent(image, kMaroon, kRight + 1, image.width() - 1).count > 0);
    }

    // Under the protocol's pulse the current goes down to -1200 pA: inside the plot, in the
    // rows the hand-worked range puts it (beneath the potential in places, so some pixels).
    void theThalamocorticalPulseIsInsideThePlot() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("tc.png"));
        QVERIFY(Simulate({"--cell", "tc", "--current", "0", "--steps", "600", "--protocol",
                          QStringLiteral(RSNEURON_DOCS "/tc-rebound.txt"), "--span", "1000",
                          "--png", path})
                    .has_value());
        const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
        // Steps 201..320 hold the pulse; 1 ms is 444/1000 of a column.
        const int from = kLeft + 210 * (kRight - kLeft) / 1000;
        const int to = kLeft + 310 * (kRight - kLeft) / 1000;
        const Extent pulse = ColourExtent(image, kRed, from, to);
        QVERIFY(pulse.count > 0);
        // -1200 pA ± the noise's few pA on -1400..200: rows 208 to 212.
        QVERIFY(pulse.bottom <= static_cast<int>(std::ceil(RowOf(-1215, -1400, 200))));
        QVERIFY(pulse.bottom >= static_cast<int>(std::floor(RowOf(-1185, -1400, 200))));
        QVERIFY(pulse.bottom < kBottom);
    }

    // The default neuron's picture keeps the fixed axis and no current axis: nothing maroon.
    void theDefaultNeuronKeepsTheFixedAxis() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("rs.png"));
        QVERIFY(Simulate({"--current", "60", "--steps", "300", "--png", path}).has_value());
        const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(ColourExtent(image, kMaroon, kRight + 1, image.width() - 1).count, 0);
        // The 60 pA current on the shared axis: the row of 60 mV on -60..70.
        const Extent red = ColourExtent(image, kRed);
        QCOMPARE(red.top, static_cast<int>(std::lround(RowOf(60, -60, 70))));
    }

    // ---- The window

    // The chart follows the neuron and the protocol; the menu's Fixed Default Axis gives the
    // fixed axis back whatever the neuron.
    void theWindowFitsItsAxesForAnyOtherNeuron() {
        TfrmRSNeuron window;
        const rsn::ChartContents& chart = window.chartNeuron->Contents();
        auto onFixedAxis = [&] {
            return !chart.CurrentAxis() && chart.Scale1Y().RangeLow == -60 &&
                   chart.Scale1Y().RangeHigh == 70;
        };
        QVERIFY(onFixedAxis());
        QVERIFY(window.chartMenu->actions().contains(window.actFixedAxis));
        QVERIFY(!window.actFixedAxis->isChecked());

        window.Session().ChoosePreset(rsn::CellClass::CH);
        window.Session().SetCurrent(200);
        window.BButStart->click();
        for (int i = 0; i < 300; ++i) {
            window.DeliverTick();
        }
        QVERIFY(chart.CurrentAxis());
        // The hand-worked ranges of the simulator's picture of the same run.
        QCOMPARE(chart.Scale1Y().RangeLow, -80.0);
        QCOMPARE(chart.Scale1Y().RangeHigh, 20.0);
        QCOMPARE(chart.ScaleY(2).RangeLow, -50.0);
        QCOMPARE(chart.ScaleY(2).RangeHigh, 250.0);

        window.actFixedAxis->trigger();
        QVERIFY(onFixedAxis());
        window.actFixedAxis->trigger();
        QVERIFY(chart.CurrentAxis());
        window.BButStop->click();

        window.Session().ChoosePreset(rsn::CellClass::RS);
        QVERIFY(onFixedAxis());

        // A protocol applied from the next start fits the axes too.
        rsn::Protocol stimulus;
        rsn::Segment pulse;
        pulse.kind = rsn::Segment::Kind::Step;
        pulse.start = 10;
        pulse.duration = 5;
        pulse.amplitude = 20;
        stimulus.segments.push_back(pulse);
        window.Session().SetProtocol(stimulus, false);
        QVERIFY(chart.CurrentAxis());
        window.Session().SetProtocol(rsn::Protocol{}, false);
        QVERIFY(onFixedAxis());
    }
};

QTEST_MAIN(ChartAxesTests)
#include "chart_axes_tests.moc"
