// The chart's wide spans: each pixel column drawn from the least to the greatest value of its
// samples, checked against the traces evaluated column by column here; the Span submenu of the
// chart's menu (its entries, keys and names for assistive technology); a span applied at once,
// running or not; the span kept in the settings; the standard span's pictures unchanged.
#include "draw/chart_drawing.h"
#include "model/neuron.h"
#include "tests/support/offscreen.h"
#include "trace/chart_contents.h"
#include "trace/tick.h"
#include "ui/chart_span.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "widgets/data_chart.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// The data area at the default size, and where the test's ranges put values on it.
constexpr int kLeft = 50;
constexpr int kRight = 494;
constexpr int kTop = 20;
constexpr int kBottom = 237;
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

double PixelXOf(double x, double xLow, double xHigh) {
    return kLeft + (x - xLow) * (kRight - kLeft) / (xHigh - xLow);
}
double PixelYOf(double mV) {
    return kBottom - (mV + 60.0) * (kBottom - kTop) / 130.0;
}

// The potential of samples as a function of X: sample k (0-based) of n ends at X = k + 1 and runs
// from v[k - 1] there to v[k]; the first starts from `start`. Continuous, so one value per X.
double PotentialAt(const std::vector<float>& v, float start, double x) {
    const double clamped = std::clamp(x, 0.0, static_cast<double>(v.size()));
    const auto k = std::min(static_cast<size_t>(clamped), v.size() - 1);
    const double from = k == 0 ? start : v[k - 1];
    return from + (v[k] - from) * (clamped - static_cast<double>(k));
}

struct Rows {
    int top = 1 << 30;
    int bottom = -1;
    bool Any() const { return bottom >= top; }
};

// The rows a column should cover, worked out here: the least and greatest value over the
// column's width, from half a pixel left of its centre to half a pixel right. A piecewise-linear
// trace takes them at the width's ends or at the samples' ends within it, so those are where it
// is evaluated.
Rows ExpectedRows(const std::vector<float>& v, float start, double xHigh, int column) {
    const double perPixel = xHigh / (kRight - kLeft);
    const double from = std::max(0.0, (column - 0.5 - kLeft) * perPixel);
    const double to = std::min(xHigh, (column + 0.5 - kLeft) * perPixel);
    std::vector<double> xs{from, to};
    for (double x = std::ceil(from); x <= to; x += 1) {
        xs.push_back(x);
    }
    double least = HUGE_VAL;
    double greatest = -HUGE_VAL;
    for (const double x : xs) {
        const double y = PixelYOf(PotentialAt(v, start, x));
        least = std::min(least, y);
        greatest = std::max(greatest, y);
    }
    return {static_cast<int>(std::lround(least)), static_cast<int>(std::lround(greatest))};
}

Rows BlueRows(const QImage& image, int column) {
    Rows rows;
    for (int y = kTop; y <= kBottom; ++y) {
        if (image.pixelColor(column, y) == kBlue) {
            rows.top = std::min(rows.top, y);
            rows.bottom = std::max(rows.bottom, y);
        }
    }
    return rows;
}

int CountColour(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixelColor(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

// A chart of samples alone: the range from 0 to their number, the current far below the Y range
// (nothing red is drawn) and the potential from `start` through v.
QImage SampleChart(const std::vector<float>& v, float start) {
    rsn::ChartContents contents;
    const auto count = static_cast<double>(v.size());
    contents.SetRange(1, 0, -60, count, 70);
    float from = start;
    for (const float to : v) {
        contents.AppendSample({-1000, from, to});
        from = to;
    }
    contents.ShowSamples(v.size(), count);
    QImage image(rsn::kChartDefaultSize, QImage::Format_RGB32);
    QPainter painter(&image);
    rsn::ChartDrawing().Paint(painter, contents, image.size(), QGuiApplication::palette());
    return image;
}

QChar Mnemonic(const QString& text) {
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
}

} // namespace

class ChartSpanTests : public QObject {
    Q_OBJECT
public:
    static void initMain() { rsn::test::UseOffscreenPlatform(); }

private:
    static void Ticks(TfrmRSNeuron& window, int count) {
        for (int i = 0; i < count; ++i) {
            window.DeliverTick();
        }
    }
    // A window that ran `ticks` ticks at 70 pA, running still.
    static std::unique_ptr<TfrmRSNeuron> RunningWindow(bool fixedX, int ticks) {
        auto window = std::make_unique<TfrmRSNeuron>();
        window->CBFixedX->setChecked(fixedX);
        window->Session().SetCurrent(70);
        window->BButStart->click();
        Ticks(*window, ticks);
        return window;
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        rsn::SetReportSink([](const QString&, const QString& text) { QFAIL(qPrintable(text)); });
    }
    void init() { QSettings().clear(); }
    void cleanupTestCase() { rsn::SetReportSink(nullptr); }

    // ---- Columns of the least and greatest values

    // A spike one sample wide, its peak between two pixel columns of a 1 s span (X 503 lands at
    // pixel 273.33): drawn to its peak, in one unbroken column from the rest line up, joined to
    // the columns beside it, and nothing above it.
    void aOneSampleSpikeIsDrawnToItsPeak() {
        std::vector<float> v(1000, -50.0F);
        v[502] = 40.0F; // sample 502 ends at X 503
        const QImage image = SampleChart(v, -50);
        const double peakX = PixelXOf(503, 0, 1000);
        const int column = static_cast<int>(std::lround(peakX));
        QVERIFY(std::abs(peakX - column) > 0.2); // truly between pixels
        const int peakRow = static_cast<int>(std::lround(PixelYOf(40)));
        const int restRow = static_cast<int>(std::lround(PixelYOf(-50)));
        const Rows spike = BlueRows(image, column);
        QCOMPARE(spike.top, peakRow);
        QCOMPARE(spike.bottom, restRow);
        for (int y = spike.top; y <= spike.bottom; ++y) {
            QCOMPARE(image.pixelColor(column, y), kBlue);
        }
        for (const int side : {column - 1, column + 1}) {
            const Rows beside = BlueRows(image, side);
            QVERIFY(beside.Any());
            QVERIFY(beside.top <= spike.bottom && beside.bottom >= spike.top);
        }
        for (int x = kLeft; x <= kRight; ++x) {
            QVERIFY(BlueRows(image, x).top >= peakRow);
        }
        QCOMPARE(CountColour(image, kRed), 0);
    }

    // Every column against the trace evaluated over the column here, at the wide spans and at
    // fewer samples than columns: a slow wave with narrow spikes at awkward places.
    void everyColumnCoversItsLeastToGreatestValue_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("250 samples") << 250;
        QTest::newRow("1000 samples") << 1000;
        QTest::newRow("5000 samples") << 5000;
    }
    void everyColumnCoversItsLeastToGreatestValue() {
        QFETCH(int, count);
        std::vector<float> v(static_cast<size_t>(count));
        for (size_t k = 0; k < v.size(); ++k) {
            v[k] = static_cast<float>(-25 + 28 * std::sin(static_cast<double>(k) / 37.0));
            if (k % 97 == 13) {
                v[k] = 55; // a spike one sample wide
            }
        }
        const QImage image = SampleChart(v, -25);
        for (int column = kLeft; column <= kRight; ++column) {
            const Rows expected = ExpectedRows(v, -25, count, column);
            const Rows drawn = BlueRows(image, column);
            QVERIFY2(drawn.top == expected.top && drawn.bottom == expected.bottom,
                     qPrintable(QStringLiteral("column %1: rows %2..%3, expected %4..%5")
                                    .arg(column)
                                    .arg(drawn.top)
                                    .arg(drawn.bottom)
                                    .arg(expected.top)
                                    .arg(expected.bottom)));
            for (int y = drawn.top; y <= drawn.bottom; ++y) {
                QCOMPARE(image.pixelColor(column, y), kBlue); // unbroken
            }
        }
    }

    // ---- The Span submenu

    // Standard at the start; each entry checkable, one checked at a time, reachable by its own
    // key, and named for assistive technology.
    void spanMenuEntriesAreNamedAndExclusive() {
        TfrmRSNeuron window;
        QMenu* menu = window.chartSpan->Menu();
        QCOMPARE(window.chartSpan->Span(), rsn::kStandardSpan);
        QVERIFY(window.chartMenu->actions().contains(menu->menuAction()));
        QAccessibleInterface* named = QAccessible::queryAccessibleInterface(menu);
        QCOMPARE(named->text(QAccessible::Name), QStringLiteral("Chart span"));

        const QStringList names{"Standard", "250 milliseconds", "1 second", "5 seconds"};
        QCOMPARE(named->childCount(), names.size());
        QSet<QChar> keys;
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(named->child(i)->text(QAccessible::Name), names[i]);
            QAction* action = menu->actions()[i];
            QVERIFY(action->isCheckable());
            QCOMPARE(action->isChecked(), i == 0);
            keys.insert(Mnemonic(action->text()));
        }
        QCOMPARE(keys.size(), names.size()); // one key each
        QVERIFY(!keys.contains(QChar()));

        // The submenu's own key is taken by no other entry of the chart's menu.
        const QChar spanKey = Mnemonic(menu->title());
        QVERIFY(!spanKey.isNull());
        for (QAction* other : window.chartMenu->actions()) {
            if (other != menu->menuAction() && !other->isSeparator()) {
                QVERIFY2(Mnemonic(other->text()) != spanKey, qPrintable(other->text()));
            }
        }

        window.chartSpan->Action(1000)->trigger();
        QCOMPARE(window.chartSpan->Span(), 1000);
        QVERIFY(window.chartSpan->Action(1000)->isChecked());
        QVERIFY(!window.chartSpan->Action(rsn::kStandardSpan)->isChecked());
    }

    // From the keyboard: the chart's menu open, the submenu's key and then an entry's key choose
    // the span.
    void spanIsChosenFromTheKeyboard() {
        TfrmRSNeuron window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.PopupChartMenu(window.chartNeuron->geometry().center());
        QTRY_VERIFY(window.chartMenu->isVisible());
        QMenu* menu = window.chartSpan->Menu();
        QTest::keyClick(window.chartMenu, Mnemonic(menu->title()).toLatin1());
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu, Mnemonic(window.chartSpan->Action(5000)->text()).toLatin1());
        QTRY_COMPARE(window.chartSpan->Span(), 5000);
        QTRY_VERIFY(!window.chartMenu->isVisible());
        QCOMPARE(window.chartNeuron->Contents().Scale1X().RangeHigh, 5000.0);
    }

    // ---- Applied at once

    // Running, a wide span shows at once the samples that fit in it, and the standard span at
    // once the picture of a run that stayed at the standard span.
    void aSpanAppliesAtOnceWhileRunning_data() {
        QTest::addColumn<bool>("fixedX");
        QTest::newRow("scrolling") << false;
        QTest::newRow("fixed") << true;
    }
    void aSpanAppliesAtOnceWhileRunning() {
        QFETCH(bool, fixedX);
        const auto stayed = RunningWindow(fixedX, 1500);
        const auto switched = RunningWindow(fixedX, 1500);
        QVERIFY(switched->Session().Running());
        const rsn::ChartContents& chart = switched->chartNeuron->Contents();

        switched->chartSpan->Choose(1000);
        QCOMPARE(chart.ShownSamples(), size_t{1000});
        QCOMPARE(chart.ItemCount(), size_t{0});
        QCOMPARE(chart.Scale1X().RangeLow, fixedX ? 0.0 : 500.0);
        QCOMPARE(chart.Scale1X().RangeHigh, fixedX ? 1000.0 : 1500.0);
        QVERIFY(CountColour(switched->chartNeuron->RenderImage(), kBlue) > 1000);

        Ticks(*switched, 10);
        Ticks(*stayed, 10);
        QCOMPARE(chart.Scale1X().RangeHigh, fixedX ? 1000.0 : 1510.0);
        switched->chartSpan->Choose(rsn::kStandardSpan);
        QCOMPARE(switched->chartNeuron->RenderImage(), stayed->chartNeuron->RenderImage());
        QCOMPARE(switched->Counters().DataCnt, stayed->Counters().DataCnt);
        QCOMPARE(switched->Counters().XArg, stayed->Counters().XArg);
    }

    // The standard span is the chart as it always was: a window never given another span draws
    // the very picture of the tick alone.
    void theStandardSpanDrawsTheTicksPicture() {
        const auto window = RunningWindow(false, 300);
        TDataChart alone;
        rsn::NeuronModel model;
        model.Initialise();
        model.I_ = 70;
        rsn::TraceCounters counters;
        rsn::TraceReset(alone.Contents(), counters);
        for (int i = 0; i < 300; ++i) {
            rsn::SimulationTick(model, counters, alone.Contents(), false);
        }
        QCOMPARE(window->chartNeuron->RenderImage(), alone.RenderImage());
    }

    // The simulator's --span picture is the chart of the same run at that span.
    void simulatorPictureAtASpanIsTheChartsPicture_data() {
        QTest::addColumn<bool>("fixedX");
        QTest::newRow("scrolling") << false;
        QTest::newRow("fixed") << true;
    }
    void simulatorPictureAtASpanIsTheChartsPicture() {
        QFETCH(bool, fixedX);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("burst.png"));
        QStringList arguments{"--current", "70",   "--steps", "3000",
                              "--span",    "1000", "--png",   path};
        if (fixedX) {
            arguments << "--fixed-x";
        }
        QProcess simulator;
        simulator.setProcessEnvironment(rsn::test::OffscreenEnvironment());
        simulator.start(QStringLiteral(RSNEURON_SIM), arguments);
        QVERIFY(simulator.waitForFinished(30000));
        QCOMPARE(simulator.exitCode(), 0);

        TDataChart chart;
        rsn::TracePlotter plotter(chart.Contents(), [fixedX] { return fixedX; });
        plotter.SetSpan(1000);
        rsn::NeuronModel model;
        model.Initialise();
        model.I_ = 70;
        plotter.RunStarted(model.I_, model.LastV, model.LastU);
        for (uint64_t step = 1; step <= 3000; ++step) {
            const rsn::StepOutcome outcome = model.Step();
            plotter.Stepped({step, model.I_, outcome.fromV, outcome.fromU, model.LastV, model.LastU,
                             outcome.reset});
        }
        QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), chart.RenderImage());
    }

    // ---- Kept in the settings

    // Once the window restores its view state, the span chosen is kept, and the next window
    // takes it; before that nothing is written (as for the views).
    void theSpanIsKeptInTheSettings() {
        {
            TfrmRSNeuron window;
            window.chartSpan->Choose(250);
            QVERIFY(!QSettings().contains(QStringLiteral("chart/spanMs")));
            window.RestoreViews();
            QCOMPARE(window.chartSpan->Span(), 250); // nothing kept yet: the span stays
            window.chartSpan->Choose(1000);
            QCOMPARE(QSettings().value(QStringLiteral("chart/spanMs")).toInt(), 1000);
        }
        TfrmRSNeuron next;
        QCOMPARE(next.chartSpan->Span(), rsn::kStandardSpan);
        next.RestoreViews();
        QCOMPARE(next.chartSpan->Span(), 1000);
        QVERIFY(next.chartSpan->Action(1000)->isChecked());

        // A span the menu does not offer is not taken.
        QSettings().setValue(QStringLiteral("chart/spanMs"), 777);
        TfrmRSNeuron odd;
        odd.RestoreViews();
        QCOMPARE(odd.chartSpan->Span(), rsn::kStandardSpan);
    }
};

QTEST_MAIN(ChartSpanTests)
#include "chart_span_tests.moc"
