#pragma once
// The baseline of the window's repaint: a widget of the chart's size that paints a white area
// and one 80-point line that moves on by a point at every repaint. What Qt and the display cost
// for a plain chart's repaint, against which the program's own repaint is set.

#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QWidget>

#include <array>
#include <cmath>
#include <cstddef>

namespace rsn::bench {

class LineArea : public QWidget {
public:
    explicit LineArea(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

    void Advance() {
        ++shift_;
        update();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        std::array<QPointF, 80> line;
        for (size_t i = 0; i < line.size(); ++i) {
            const double t = static_cast<double>(i + shift_);
            line[i] = QPointF(5.0 + 6.0 * static_cast<double>(i),
                              height() / 2.0 - 80.0 * std::sin(t / 7.0));
        }
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(QPen(Qt::blue, 1));
        painter.drawPolyline(line.data(), static_cast<int>(line.size()));
    }

private:
    size_t shift_ = 0;
};

} // namespace rsn::bench
