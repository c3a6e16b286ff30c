#pragma once
// The bifurcation diagram as a widget: draws its contents through DrawBifurcation at its own size.

#include "draw/bifurcation_view.h"

#include <QWidget>

class BifurcationWidget : public QWidget {
    Q_OBJECT
public:
    explicit BifurcationWidget(QWidget* parent = nullptr);
    BifurcationContents& Contents() { return contents_; }
    const BifurcationContents& Contents() const { return contents_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BifurcationContents contents_;
};
