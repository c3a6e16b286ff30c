#include "fi_widget.h"

#include <QPainter>

FiWidget::FiWidget(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("f-I curve"));
    // Its legend and status line whole.
    setMinimumSize(FiMinimumSize(fontMetrics()).expandedTo(QSize(320, 240)));
}

void FiWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    DrawFi(painter, contents_, size());
}
