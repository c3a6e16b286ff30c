// The chart widget: where data lands, what the scales label, what a paint shows, the cursor,
// and the simulator's picture of the same run.
#include "draw/chart_drawing.h"
#include "draw/chart_mapping.h"
#include "model/neuron.h"
#include "tests/support/offscreen.h"
#include "tests/support/paint_counter.h"
#include "trace/tick.h"
#include "widgets/data_chart.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Used as a range end and as a pixel coordinate; the tests expect no ticks, a NaN pixel and no
// line from it rather than a huge number.
constexpr double kInf = std::numeric_limits<double>::infinity();
// QRect ends are inclusive: the last column is 50 + 445 - 1 = 494 and the last row 20 + 218 - 1 =
// 237. A range therefore spans 444 pixel steps across and 217 down, one fewer than the width and
// height.
const QRect kArea(50, 20, 445, 218); // the data area at the default size
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// The Y range is fixed at -60 to 70, 130 units over 217 pixel steps, so expected rows in the tests
// are 237 - (y + 60) * 217 / 130.
ChartMapping DefaultSizeMapping(double xLo, double xHi) {
    return {kArea, {xLo, xHi}, {-60, 70}};
}

// A label extent that does not depend on the installed fonts: 7 pixels per character.
int SevenPerCharacter(const QString& text) {
    // With a fixed width the choice of label step can be worked out by hand: "100" takes 21 pixels
    // and "99920" takes 35.
    return 7 * static_cast<int>(text.size());
}

// Drops the minor ticks, which carry an empty label, and keeps the order of the rest.
QStringList Labels(const std::vector<ScaleTick>& ticks) {
    QStringList labels;
    for (const ScaleTick& tick : ticks) {
        if (!tick.label.isEmpty()) {
            labels << tick.label;
        }
    }
    return labels;
}

// Expected labels go through TickLabel, so negative ones get the same minus sign as the scale's.
// The step of 1 gives them no decimals. TickLabel itself is checked against literal strings in
// tickLabelsReadWell.
QStringList Numbers(std::initializer_list<int> values) {
    QStringList labels;
    for (const int value : values) {
        labels << TickLabel(value, 1);
    }
    return labels;
}

// Pixels of the colour, or within `tolerance` of it in every channel (for smoothed text).
int CountColour(const QImage& image, const QRect& region, const QColor& colour, int tolerance = 0) {
    // Both loops include the last row and column, as QRect::bottom() and right() are inclusive. A
    // pixel counts only if red, green and blue are all within the tolerance, so 0 demands the
    // exact colour.
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += std::abs(pixel.red() - colour.red()) <= tolerance &&
                             std::abs(pixel.green() - colour.green()) <= tolerance &&
                             std::abs(pixel.blue() - colour.blue()) <= tolerance
                         ? 1
                         : 0;
        }
    }
    return count;
}

using rsn::test::PaintCounter;

} // namespace

// The class has no data members: a test builds the charts, models and counters it needs, so tests
// can run alone or in another order. A slot ending in _data supplies the rows for the slot of the
// same name without the ending, which reads them with QFETCH and runs once a row.
class ChartWidgetTests : public QObject {
    Q_OBJECT
public:
    // QtTest calls initMain before the application object is made, which is the last moment a
    // platform can be chosen.
    static void initMain() { rsn::test::UseOffscreenPlatform(); }

private:
    // A window-like run: the trace reset, then ticks at a current.
    static void Run(TDataChart& chart, rsn::NeuronModel& model, float current, int ticks,
                    bool fixedX) {
        // The counters live only for this call, so a second Run starts a new trace and cannot
        // continue the first. The model belongs to the caller, who can read its last values
        // afterwards.
        model.Initialise();
        model.I_ = current;
        rsn::TraceCounters counters;
        rsn::TraceReset(chart.Contents(), counters);
        for (int i = 0; i < ticks; ++i) {
            rsn::SimulationTick(model, counters, chart.Contents(), fixedX);
        }
    }

    // A shown chart and a run at a current, ticked as the window ticks it: each tick's repaint
    // is handled before the next.
    struct ShownRun {
        // Kept as members so that Ticks can be called again and go on from where it stopped, as
        // onlyWhatChangedIsRepainted does with 400 ticks and then 50.
        TDataChart chart;
        rsn::NeuronModel model;
        rsn::TraceCounters counters;

        // Showing the chart does not mean it is exposed yet: a test must wait for exposure before
        // it counts paints or grabs the screen.
        explicit ShownRun(float current) {
            chart.show();
            model.Initialise();
            model.I_ = current;
            rsn::TraceReset(chart.Contents(), counters);
        }
        void Ticks(int ticks, bool fixedX) {
            for (int i = 0; i < ticks; ++i) {
                rsn::SimulationTick(model, counters, chart.Contents(), fixedX);
                // Qt merges update requests that wait in the queue. Without handling events here,
                // many ticks would end in one paint, and the tests that count a paint for a tick
                // would fail.
                QCoreApplication::processEvents();
            }
        }
    };

private slots:
    void mappingPutsRangeEndsOnTheEdgePixels_data() {
        QTest::addColumn<double>("xLo");
        QTest::addColumn<double>("xHi");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<QPointF>("pixel");
        QTest::newRow("top left") << 0.0 << 100.0 << 0.0 << 70.0 << QPointF(50, 20);
        QTest::newRow("bottom right") << 0.0 << 100.0 << 100.0 << -60.0 << QPointF(494, 237);
        // X 50 is half the range, 50 + 0.5 * 444 = 272; Y 5 is 65 above the low end, 237 - 65 *
        // 217 / 130 = 128.5. Pixel positions stay fractional.
        QTest::newRow("middle") << 0.0 << 100.0 << 50.0 << 5.0 << QPointF(272, 128.5);
        QTest::newRow("moved axis") << 1.0 << 101.0 << 1.0 << -60.0 << QPointF(50, 237);
        // Points outside the range are mapped on the same line, not clamped: one unit left of the
        // axis is 444 / 100 = 4.44 pixels left of column 50.
        QTest::newRow("left of the axis") << 1.0 << 101.0 << 0.0 << 70.0 << QPointF(45.56, 20);
        // Beside 1e30 the 60 of the range's low end vanishes in a double, so the expected value
        // leaves it out.
        QTest::newRow("far above")
            << 0.0 << 100.0 << 100.0 << 1e30 << QPointF(494, 237 - 1e30 * 217 / 130);
    }
    void mappingPutsRangeEndsOnTheEdgePixels() {
        QFETCH(double, xLo);
        QFETCH(double, xHi);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(QPointF, pixel);
        const QPointF mapped = DefaultSizeMapping(xLo, xHi).Map(x, y);
        QVERIFY2(std::abs(mapped.x() - pixel.x()) < 0.01, qPrintable(QString::number(mapped.x())));
        // The Y tolerance grows with the value, since at 1e30 rounding errors alone are far more
        // than a pixel. The max keeps it from falling below 0.001 for positions near zero.
        QVERIFY2(std::abs(mapped.y() - pixel.y()) < 0.001 * std::max(1.0, std::abs(pixel.y())),
                 qPrintable(QString::number(mapped.y())));
    }

    void mappingOfAnEmptyRangeIsNoPoint() {
        // A range of no width would mean dividing by zero. The mapping answers NaN, and Clip must
        // turn a NaN point into no line, so that such points never reach the painter.
        const ChartMapping empty{kArea, {5, 5}, {-60, 70}};
        QVERIFY(std::isnan(empty.PixelX(5)));
        QVERIFY(!empty.Clip(empty.Map(5, 0), QPointF(100, 100)));
        const ChartMapping infinite{kArea, {0, kInf}, {-60, 70}};
        QVERIFY(std::isnan(infinite.PixelX(5)));
    }

    // Points a and b are pixel positions, already mapped, so the axis ranges play no part in the
    // expected results.
    void clipKeepsThePartInsideTheDataArea_data() {
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QLineF>("clipped");
        const QPointF nowhere(std::nan(""), std::nan(""));
        QTest::newRow("inside") << QPointF(60, 30) << QPointF(100, 100) << true
                                << QLineF(60, 30, 100, 100);
        QTest::newRow("on the edges")
            << QPointF(50, 20) << QPointF(494, 237) << true << QLineF(50, 20, 494, 237);
        QTest::newRow("across the left edge")
            << QPointF(40, 100) << QPointF(60, 100) << true << QLineF(50, 100, 60, 100);
        // The line falls half a pixel a column: it enters at column 50 on row 25 and leaves at row
        // 237 in column 474, before the right edge.
        QTest::newRow("through two edges")
            << QPointF(0, 0) << QPointF(600, 300) << true << QLineF(50, 25, 474, 237);
        // A spike's far end must not cost precision at the near one: the column stays 272 and the
        // line starts at the top row, 20.
        QTest::newRow("from far above")
            << QPointF(272, -1e34) << QPointF(272, 128) << true << QLineF(272, 20, 272, 128);
        QTest::newRow("all outside") << QPointF(0, 0) << QPointF(40, 10) << false << QLineF();
        // Neither end lies beyond one common edge, yet the line misses: at row 20 it is in column
        // 20, left of the area, and at column 50 it is on row 5, above it.
        QTest::newRow("past a corner") << QPointF(0, 30) << QPointF(60, 0) << false << QLineF();
        QTest::newRow("from nowhere") << nowhere << QPointF(100, 100) << false << QLineF();
        // An infinite end is refused outright, even though the other end is inside, and not cut at
        // the edge.
        QTest::newRow("to infinity")
            << QPointF(100, 100) << QPointF(kInf, 100) << false << QLineF();
    }
    void clipKeepsThePartInsideTheDataArea() {
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(bool, visible);
        QFETCH(QLineF, clipped);
        const auto line = DefaultSizeMapping(0, 100).Clip(a, b);
        // QCOMPARE leaves the test when it fails, so the line is read below only when there is
        // one.
        QCOMPARE(line.has_value(), visible);
        if (visible) {
            // Ends are compared first with first and second with second, so Clip must also keep
            // the line's direction.
            QVERIFY2(QLineF(line->p1(), clipped.p1()).length() < 1e-9 &&
                         QLineF(line->p2(), clipped.p2()).length() < 1e-9,
                     qPrintable(QStringLiteral("(%1, %2) - (%3, %4)")
                                    .arg(line->x1())
                                    .arg(line->y1())
                                    .arg(line->x2())
                                    .arg(line->y2())));
        }
    }

    void scaleTicksFallOnRoundValues_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("run starts") << 0.0 << 100.0 << 445 << false
                                    << Numbers({0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
        QTest::newRow("axis moved on")
            << 1.0 << 101.0 << 445 << false << Numbers({10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
        QTest::newRow("later") << 219.0 << 319.0 << 445 << false
                               << Numbers({220, 230, 240, 250, 260, 270, 280, 290, 300, 310});
        // Steps of 10 are 44.4 pixels apart, and a five-digit label of 35 leaves only 9.4 between
        // neighbours, less than the 20 the test passes to ScaleTicks. Steps of 20 are 88.8 apart
        // and fit, so the same width of range gets half as many labels as at the start of a run.
        QTest::newRow("long run") << 99919.0 << 100019.0 << 445 << false
                                  << Numbers({99920, 99940, 99960, 99980, 100000});
        QTest::newRow("before the first run")
            << 0.0 << 30.0 << 445 << false << Numbers({0, 5, 10, 15, 20, 25, 30});
        QTest::newRow("potential")
            << -60.0 << 70.0 << 218 << true << Numbers({-60, -40, -20, 0, 20, 40, 60});
        // Labels still come in rising order when the range runs from high to low.
        QTest::newRow("reversed") << 70.0 << -60.0 << 218 << true
                                  << Numbers({-60, -40, -20, 0, 20, 40, 60});
        QTest::newRow("fractions")
            << 0.0 << 1.0 << 445 << false << QStringList{"0.0", "0.1", "0.2", "0.3", "0.4", "0.5",
                                                         "0.6", "0.7", "0.8", "0.9", "1.0"};
        // At 200 pixels steps of 0.2 are 39.8 apart, too few for a 21 pixel label and 20 between,
        // so the step goes to 0.5.
        QTest::newRow("narrow") << 0.0 << 1.0 << 200 << false << QStringList{"0.0", "0.5", "1.0"};
        QTest::newRow("empty range") << 5.0 << 5.0 << 445 << false << QStringList();
        QTest::newRow("infinite") << 0.0 << kInf << 445 << false << QStringList();
    }
    void scaleTicksFallOnRoundValues() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(int, pixels);
        QFETCH(bool, vertical);
        QFETCH(QStringList, labels);
        // The two branches have different types, a lambda and a function, so both are wrapped to
        // give the conditional one type. Labels of a vertical scale are stacked, so what counts is
        // a line's height, 13 whatever the text.
        const auto extent =
            vertical ? std::function<int(const QString&)>([](const QString&) { return 13; })
                     : std::function<int(const QString&)>(SevenPerCharacter);
        const auto ticks = ScaleTicks({lo, hi}, pixels, extent, vertical ? 8 : 20);
        QCOMPARE(Labels(ticks), labels);
        // Ordered, inside the range, and with a minor tick between two labelled ones.
        for (size_t i = 1; i < ticks.size(); ++i) {
            // Starting at 1 lets an empty list of ticks pass without reading anything. The strict
            // comparison also rules out two ticks at one value.
            QVERIFY(ticks[i - 1].value < ticks[i].value);
            // Labelled and unlabelled ticks must alternate: two labels in a row or two minor ticks
            // in a row both fail.
            QVERIFY(ticks[i - 1].label.isEmpty() != ticks[i].label.isEmpty());
        }
        for (const ScaleTick& tick : ticks) {
            QVERIFY(tick.value >= std::min(lo, hi) && tick.value <= std::max(lo, hi));
        }
    }

    void tickLabelsReadWell_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("label");
        QTest::newRow("whole") << 100.0 << 10.0 << "100";
        // The label has the true minus sign, U+2212, not a hyphen. The escape takes exactly four
        // hex digits, so the 40 after it is text.
        QTest::newRow("negative") << -40.0 << 20.0 << QStringLiteral("\u221240");
        QTest::newRow("half") << 2.5 << 0.5 << "2.5";
        // The number of decimals comes from the step, not the value: a step of 0.1 allows one,
        // which hides the noise.
        QTest::newRow("rounding noise") << 0.30000000000000004 << 0.1 << "0.3";
        // The value rounds to zero at one decimal, and the sign must go with it.
        QTest::newRow("no minus zero") << -1e-12 << 0.2 << "0.0";
        // Small values are written out in full, not with an exponent.
        QTest::newRow("small step") << 0.00002 << 0.00002 << "0.00002";
    }
    void tickLabelsReadWell() {
        QFETCH(double, value);
        QFETCH(double, step);
        QFETCH(QString, label);
        QCOMPARE(TickLabel(value, step), label);
    }

    void defaultSizeAndDataArea() {
        TDataChart chart;
        QCOMPARE(chart.sizeHint(), QSize(545, 278));
        QCOMPARE(chart.size(), QSize(545, 278));
        QCOMPARE(chart.Mapping().area, kArea);
        // The X range before any run is 0 to 30, which the scale tests cover as "before the first
        // run".
        QCOMPARE(chart.Contents().Scale1X().RangeHigh, 30.0);
        QCOMPARE(rsn::ChartScaleFont().pixelSize(), 13);
        QCOMPARE(chart.RenderImage().size(), QSize(545, 278));
    }

    // An empty chart: margins in the button colour, a black frame, a white data area, no grid.
    void emptyChartIsFrameAndMargins() {
        TDataChart chart;
        const QImage image = chart.RenderImage();
        const QColor button = chart.palette().color(QPalette::Button);
        QCOMPARE(image.pixelColor(2, 2), button);
        QCOMPARE(image.pixelColor(520, 100), button);
        QCOMPARE(image.pixelColor(300, 275), button);
        // One pixel less on each side leaves out the frame, so what remains must be white to the
        // last pixel; a grid line would lower the count.
        const QRect inside = kArea.adjusted(1, 1, -1, -1);
        QCOMPARE(CountColour(image, inside, Qt::white), inside.width() * inside.height());
        // Two widths and two heights count each corner twice, hence the 4 taken off: 2 * (445 +
        // 218) - 4 = 1322.
        const int ring = 2 * (kArea.width() + kArea.height()) - 4;
        QCOMPARE(CountColour(image, kArea, Qt::black), ring);
        QCOMPARE(image.pixelColor(kArea.topLeft()), QColor(Qt::black));
        QCOMPARE(image.pixelColor(kArea.bottomRight()), QColor(Qt::black));
    }

    // The Y labels bold and navy at the left, the X labels below in the window-text colour, and
    // the caption above the Y scale.
    void labelsAndCaptionAreWhereTheyBelong() {
        TDataChart chart;
        rsn::TraceCounters counters;
        rsn::TraceReset(chart.Contents(), counters);
        const QImage image = chart.RenderImage();
        const QColor navy(0, 0, 128);
        const QColor text = chart.palette().color(QPalette::WindowText);
        // Wide enough to count the softened edges of smoothed text, yet narrow enough to keep
        // navy, with a blue of 128, apart from black.
        const int near = 40;
        // Counts of text pixels are lower bounds, as the shapes of the letters depend on the
        // installed fonts. The region ends at column 44, short of the black tick marks that touch
        // the data area.
        QVERIFY(CountColour(image, QRect(0, 20, 45, 224), navy, near) > 50);
        QCOMPARE(CountColour(image, QRect(0, 245, 545, 33), navy, near), 0);
        QVERIFY(CountColour(image, QRect(40, 245, 465, 20), text, near) > 30);
        QVERIFY(CountColour(image, QRect(38, 0, 200, 18), text, near) > 30);
        QCOMPARE(CountColour(image, QRect(0, 0, 38, 18), text, near), 0); // left-justified at 38
        QCOMPARE(CountColour(image, QRect(0, 20, 45, 224), text, near), 0);
    }

    // At two device pixels a chart pixel the margins come out as at one: every pixel of the
    // Y scale's tick marks, left of the data area, and of the X scale's, below it, is a block of
    // 2 x 2 black device pixels at twice its place, and the margins keep their colour.
    void marginsAtTwoDevicePixelsAPixel() {
        TDataChart chart;
        rsn::TraceCounters counters;
        rsn::TraceReset(chart.Contents(), counters);
        const QImage single = chart.RenderImage();
        QImage doubled(single.size() * 2, QImage::Format_RGB32);
        // With the ratio set, the painter's coordinates stay in chart pixels and each covers 2 x 2
        // device pixels. That is why Paint below is given the single image's size and not the
        // doubled one's.
        doubled.setDevicePixelRatio(2);
        {
            // The block ends the painter before the image's pixels are read.
            QPainter painter(&doubled);
            rsn::ChartDrawing().Paint(painter, chart.Contents(), single.size(), chart.palette());
        }
        // Takes a chart pixel. All four device pixels must be pure black, so a tick drawn one
        // device pixel thin or half a pixel off is not a block.
        const auto blockIsBlack = [&](int x, int y) {
            for (const QPoint& device : {QPoint(2 * x, 2 * y), QPoint(2 * x + 1, 2 * y),
                                         QPoint(2 * x, 2 * y + 1), QPoint(2 * x + 1, 2 * y + 1)}) {
                if (doubled.pixelColor(device) != QColor(Qt::black)) {
                    return false;
                }
            }
            return true;
        };
        int ticks = 0;
        for (int y = kArea.top() + 1; y < kArea.bottom(); ++y) { // the Y ticks' column
            const int x = kArea.left() - 1;
            const bool black = single.pixelColor(x, y) == QColor(Qt::black);
            ticks += black ? 1 : 0;
            // The comparison works both ways: a tick must become a full block, and a pixel that is
            // not black at one must not become one at two.
            QVERIFY2(black == blockIsBlack(x, y), qPrintable(QStringLiteral("y = %1").arg(y)));
        }
        for (int x = kArea.left() + 1; x < kArea.right(); ++x) { // the X ticks' row
            const int y = kArea.bottom() + 1;
            const bool black = single.pixelColor(x, y) == QColor(Qt::black);
            ticks += black ? 1 : 0;
            QVERIFY2(black == blockIsBlack(x, y), qPrintable(QStringLiteral("x = %1").arg(x)));
        }
        // Without ticks the loops above would agree on nothing but blank margin; this makes sure
        // they compared something.
        QVERIFY(ticks > 10);
        const QColor button = chart.palette().color(QPalette::Button);
        for (const QPoint& corner : {QPoint(2, 2), QPoint(540, 100), QPoint(2, 275)}) {
            QCOMPARE(doubled.pixelColor(corner * 2), button);
        }
    }

    // The newest point in blue where the mapping puts it, the current in red, the empty space
    // to the right of the newest point white, and the frame still black there.
    void paintShowsTheTraceWhereTheMappingPutsIt_data() {
        QTest::addColumn<bool>("fixedX");
        QTest::addColumn<double>("newestX");
        QTest::newRow("scrolling") << false << 149.0;
        QTest::newRow("fixed") << true << 95.0;
    }
    void paintShowsTheTraceWhereTheMappingPutsIt() {
        QFETCH(bool, fixedX);
        QFETCH(double, newestX);
        TDataChart chart;
        rsn::NeuronModel model;
        Run(chart, model, 55, 150, fixedX);
        const QImage image = chart.RenderImage();
        const ChartMapping map = chart.Mapping();
        const QPointF newest = map.Map(newestX, model.LastV);
        QCOMPARE(image.pixelColor(newest.toPoint()), kBlue);
        // Half a unit back from the newest point lies in the middle of the last step, away from
        // the line's end pixel.
        const QPointF current = map.Map(newestX - 0.5, 55);
        QCOMPARE(image.pixelColor(current.toPoint()), kRed);
        // The trace's last pixel and one more for rounding are left out of the region that must be
        // white.
        const int right = static_cast<int>(std::ceil(newest.x())) + 1;
        // The width stops at column 493 and the height at row 236, so the black frame is not
        // counted.
        const QRect empty(right, kArea.top() + 1, kArea.right() - right, kArea.height() - 2);
        QCOMPARE(CountColour(image, empty, Qt::white), empty.width() * empty.height());
        QCOMPARE(image.pixelColor(kArea.right(), 100), QColor(Qt::black));
        QCOMPARE(image.pixelColor(300, kArea.top()), QColor(Qt::black));
    }

    // Lines from far outside the ranges change nothing outside the data area.
    void nothingIsDrawnOutsideTheDataArea() {
        TDataChart empty;
        TDataChart drawn;
        for (TDataChart* chart : {&empty, &drawn}) {
            // Both charts get the same range, so their scales and labels match and any difference
            // comes from the lines alone.
            chart->Contents().SetRange(1, 0, -60, 100, 70);
        }
        drawn.Contents().DataColor = rsn::kBlue;
        drawn.Contents().MoveTo(-1e6, -1e6);
        drawn.Contents().DrawTo(1e6, 1e6);
        // The line is y = 250 - 5x, with both ends far outside, yet it crosses the Y range between
        // X 36 and X 62.
        drawn.Contents().MoveTo(-50, 500);
        drawn.Contents().DrawTo(150, -500);
        drawn.Contents().DataColor = rsn::kRed;
        drawn.Contents().MoveTo(-1, 20);
        drawn.Contents().DrawTo(1e30, 20);
        drawn.Contents().MoveTo(50, -1e300);
        drawn.Contents().DrawTo(50, 1e300);
        const QImage before = empty.RenderImage();
        const QImage after = drawn.RenderImage();
        int changedInside = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                if (kArea.contains(x, y)) {
                    changedInside += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
                } else if (before.pixel(x, y) != after.pixel(x, y)) {
                    QFAIL(qPrintable(QStringLiteral("pixel %1, %2 changed").arg(x).arg(y)));
                }
            }
        }
        // Four lines, each crossing more than 200 rows or columns of the area. Without this a
        // chart that drew nothing would pass.
        QVERIFY(changedInside > 4 * 200);
        // X 50 is column 272. The upright red line was drawn last, so no other line can cover it.
        const int redX = static_cast<int>(std::lround(drawn.Mapping().PixelX(50)));
        QCOMPARE(after.pixelColor(redX, 100), kRed);
    }

    // A line runs from the pen position the item before it left, whatever that item was; a
    // line with no pen position before it draws nothing.
    void linesStartAtThePenOfTheItemBefore() {
        TDataChart chart;
        chart.Contents().SetRange(1, 0, 0, 100, 100);
        // It draws nothing but still leaves the pen at (10, 10), which is where the next line
        // starts.
        chart.Contents().DrawTo(10, 10); // no pen yet
        chart.Contents().DrawTo(40, 10);
        chart.Contents().DrawTo(40, 60);
        const QImage image = chart.RenderImage();
        const ChartMapping map = chart.Mapping();
        QCOMPARE(image.pixelColor(map.Map(25, 10).toPoint()), kBlue);
        QCOMPARE(image.pixelColor(map.Map(40, 35).toPoint()), kBlue);
        // A line from the origin or the left edge to (10, 10) would colour this pixel.
        QCOMPARE(image.pixelColor(map.Map(5, 10).toPoint()), QColor(Qt::white));
        // Both lines, each with both its end pixels, sharing the corner.
        const long left = std::lround(map.PixelX(10));
        const long corner = std::lround(map.PixelX(40));
        const long low = std::lround(map.PixelY(10));
        const long high = std::lround(map.PixelY(60));
        // Columns 94 to 228 make 135 pixels and rows 107 to 215 make 109; the corner is in both,
        // so 243 in all. Rows grow downwards, so the lower value has the greater row. An exact
        // count over the whole image also rules out stray blue elsewhere.
        QCOMPARE(CountColour(image, QRect(0, 0, 545, 278), kBlue),
                 static_cast<int>((corner - left + 1) + (low - high + 1) - 1));
    }

    void showGrafRepaintsTheChart() {
        TDataChart chart;
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        PaintCounter counter;
        chart.installEventFilter(&counter);
        // Paints still waiting from showing the window are handled first, so they do not count as
        // caused by the items below.
        QCoreApplication::processEvents();
        const int before = counter.paints;
        chart.Contents().MoveTo(0, 0);
        chart.Contents().DrawTo(10, 10);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, before); // item operations do not repaint
        chart.Contents().ShowGraf();
        QTRY_VERIFY(counter.paints > before);
    }

    // A running chart repaints only what a tick changed; what the screen then shows is the
    // whole picture, under a fixed axis and a scrolling one, resting and firing.
    void repaintsOfPartsAddUpToTheWholePicture_data() {
        QTest::addColumn<bool>("fixedX");
        QTest::addColumn<float>("current");
        QTest::newRow("scrolling, resting") << false << 10.0F;
        QTest::newRow("scrolling, firing") << false << 70.0F;
        QTest::newRow("fixed, firing") << true << 70.0F;
    }
    void repaintsOfPartsAddUpToTheWholePicture() {
        QFETCH(bool, fixedX);
        QFETCH(float, current);
        ShownRun run(current);
        QVERIFY(QTest::qWaitForWindowExposed(&run.chart));
        PaintCounter counter(&run.chart);
        run.Ticks(300, fixedX); // well past the 97 ticks that fill either mode
        // At least, not exactly: showing the window may add paints of its own.
        QVERIFY(counter.paints >= 300);
        const TDataChart& chart = run.chart;
        // The grab holds what the partial repaints left on the screen, while RenderImage draws the
        // chart afresh. A region that a tick changed but did not repaint shows up as a difference.
        // The formats are made equal because QImage counts images of different formats as
        // different.
        const QImage screen = chart.screen()
                                  ->grabWindow(chart.winId())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(screen, chart.RenderImage());
    }

    // Only what changed is repainted: under a scrolling axis the X scale at every tick, and the
    // data area only while its pixels change. A resting neuron's level traces come to the same
    // pixels tick after tick; a firing one's do not.
    void onlyWhatChangedIsRepainted_data() {
        QTest::addColumn<float>("current");
        QTest::addColumn<bool>("areaRepainted");
        QTest::newRow("resting") << 10.0F << false;
        QTest::newRow("firing") << 70.0F << true;
    }
    void onlyWhatChangedIsRepainted() {
        QFETCH(float, current);
        QFETCH(bool, areaRepainted);
        ShownRun run(current);
        QVERIFY(QTest::qWaitForWindowExposed(&run.chart));
        run.Ticks(400, false); // past the start's swing
        // The counter starts only after the first 400 ticks, so their repaints of the data area
        // are not held against the resting neuron.
        PaintCounter counter(&run.chart);
        run.Ticks(50, false);
        // Exactly one paint a tick: repainting the scale and the data area in separate paints
        // would give more.
        QCOMPARE(counter.paints, 50);
        const QRect strip = rsn::ChartScaleXStrip(run.chart.size());
        QVERIFY(counter.painted.contains(strip));
        // Checked in both directions: resting, no paint may touch the data area in 50 ticks;
        // firing, at least one must.
        QCOMPARE(counter.painted.intersects(run.chart.Mapping().area), areaRepainted);
    }

    // Cross over the data area, the normal cursor over the margins, always the chart's own.
    void cursorIsACrossOverTheDataAreaOnly_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("cross");
        QTest::newRow("middle") << QPoint(272, 128) << true;
        // The edge rows are a pixel apart: columns 50 and 494 and row 237 are still inside,
        // columns 49 and 495 and row 238 already margin.
        QTest::newRow("top-left pixel") << QPoint(50, 20) << true;
        QTest::newRow("bottom-right pixel") << QPoint(494, 237) << true;
        QTest::newRow("left margin") << QPoint(49, 100) << false;
        QTest::newRow("bottom margin") << QPoint(300, 238) << false;
        QTest::newRow("right margin") << QPoint(495, 100) << false;
        QTest::newRow("caption") << QPoint(60, 5) << false;
    }
    void cursorIsACrossOverTheDataAreaOnly() {
        QFETCH(QPoint, at);
        QFETCH(bool, cross);
        QWidget window; // as in the program: the chart is one control of a window
        // The window is the parent and deletes the chart when it goes out of scope.
        auto* chartInWindow = new TDataChart(&window);
        TDataChart& chart = *chartInWindow;
        // Away from the window's corner, so that chart and window coordinates differ and a mix-up
        // of the two would show.
        chart.move(20, 10);
        window.resize(600, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // From the other kind of place, so that the move changes the cursor.
        QTest::mouseMove(&chart, cross ? QPoint(10, 10) : QPoint(272, 128));
        // Waiting here makes sure the first move was handled, so the check after the second cannot
        // pass on an old cursor.
        QTRY_COMPARE(chart.cursor().shape(), cross ? Qt::ArrowCursor : Qt::CrossCursor);
        QTest::mouseMove(&chart, at);
        QTRY_COMPARE(chart.cursor().shape(), cross ? Qt::CrossCursor : Qt::ArrowCursor);
        // Over the margins the chart must have no cursor of its own set, rather than an arrow set
        // explicitly; it then shows the cursor of its window.
        QCOMPARE(chart.testAttribute(Qt::WA_SetCursor), cross);
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    // The simulator's picture is the chart of the same run, pixel for pixel.
    void simulatorPictureIsTheWidgetsChart_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("fixedX");
        QTest::newRow("scrolling") << QStringList{"--current", "70", "--steps", "300"} << false;
        QTest::newRow("fixed") << QStringList{"--current", "70", "--steps", "300", "--fixed-x"}
                               << true;
    }
    void simulatorPictureIsTheWidgetsChart() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, fixedX);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("chart.png"));
        QProcess simulator;
        // RSNEURON_SIM is a string literal given by the build, the program to start. The picture's
        // path is appended to this row's own copy of the arguments.
        simulator.start(QStringLiteral(RSNEURON_SIM), arguments << "--png" << path);
        // False if the program did not start or took more than 30 seconds.
        QVERIFY(simulator.waitForFinished(30000));
        QCOMPARE(simulator.exitCode(), 0);
        const QImage picture(path);
        // A picture that was not written or cannot be read loads as a null image of size 0 x 0 and
        // is caught here.
        QCOMPARE(picture.size(), QSize(545, 278));

        TDataChart chart;
        rsn::NeuronModel model;
        // The current and the number of ticks repeat the arguments in the data rows; change one
        // and the other must follow.
        Run(chart, model, 70, 300, fixedX);
        QCOMPARE(picture.convertToFormat(QImage::Format_RGB32), chart.RenderImage());
    }
};

// Supplies main, which calls initMain, makes the application and runs the slots. The .moc file
// below is needed because a class with Q_OBJECT is defined in a source file, not a header.
QTEST_MAIN(ChartWidgetTests)
#include "chart_widget_tests.moc"
