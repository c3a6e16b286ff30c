/*
 * Holds the diagram's contents by value and redraws them on each paint event; changing them
 * through Contents() does not itself schedule a repaint.
 */
#include "bifurcation_widget.h"

#include <QPainter>

// The minimum takes the larger figure per dimension: 400x200 becomes 400x240.
BifurcationWidget::BifurcationWidget(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Bifurcation diagram"));
    setAccessibleDescription(
        QStringLiteral("The equilibria's potential against the current, and u at each reset"));
    // Its legend and status line whole.
    setMinimumSize(BifurcationMinimumSize(fontMetrics()).expandedTo(QSize(320, 240)));
}

void BifurcationWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    DrawBifurcation(painter, contents_, size());
}
