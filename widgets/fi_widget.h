#pragma once
// The f-I curve as a widget: draws its contents through DrawFi at its own size.

#include "draw/fi_view.h"

#include <QWidget>

class FiWidget : public QWidget {
    Q_OBJECT
public:
    explicit FiWidget(QWidget* parent = nullptr);
    FiContents& Contents() { return contents_; }
    const FiContents& Contents() const { return contents_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FiContents contents_;
};
