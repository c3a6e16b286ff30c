#pragma once
// The phase plane as a widget: draws through DrawPhasePlane at its own size. The wheel zooms
// about the pointer, a drag pans, a click (a press and release without moving) asks to place the
// neuron at that point, a double-click returns to the default view.

#include "draw/phase_plane_view.h"

#include <QImage>
#include <QWidget>

class PhasePlaneWidget : public QWidget {
    Q_OBJECT
public:
    explicit PhasePlaneWidget(QWidget* parent = nullptr);

    // What is drawn: the model (its parameters, I_ and live state) and the trail are read at each
    // paint and must outlive the widget's use of them.
    void SetSources(const rsn::NeuronModel* model, const rsn::dynamics::Trail* trail);
    void SetDefaultRange(const rsn::dynamics::PlaneRange& range);
    // The neuron's parameters or form changed: the backdrop is drawn anew.
    void NeuronChanged();
    void ResetView();
    const rsn::dynamics::PlaneRange& Range() const { return range_; }
    ChartMapping Mapping() const;
    // The (v, u) under a widget pixel.
    QPointF StateAt(QPointF pixel) const;

signals:
    void PlaceRequested(double v, double u);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Keeps the view within reach of the default one: spans from 1/1000 to 100 times its own,
    // centre within 100 default spans.
    void Bound();

    // The backdrop as last drawn, and what it was drawn for.
    QImage backdrop_;
    QSize backdropSize_;
    rsn::dynamics::PlaneRange backdropRange_{};
    float backdropCurrent_ = 0;
    qreal backdropRatio_ = 0;

    const rsn::NeuronModel* model_ = nullptr;
    const rsn::dynamics::Trail* trail_ = nullptr;
    rsn::dynamics::PlaneRange default_{-80, 45, -60, 200};
    rsn::dynamics::PlaneRange range_ = default_;
    QPointF pressAt_;
    rsn::dynamics::PlaneRange pressRange_ = default_;
    bool pressed_ = false;
    bool dragged_ = false;
};
