/*
 * Keeps a number and its unit as plain text. Show records the text it sets, and finishing an edit
 * emits Entered only when the text differs from that record. Arrow steps read the number through
 * Typed and emit Entered themselves.
 */
#include "field_box.h"

#include "record/float_text.h"

#include <QLineEdit>

#include <algorithm>

FieldBox::FieldBox(bool wholeNumber, const QString& fieldUnit, double arrowStep, QWidget* parent)
    : QAbstractSpinBox(parent), whole(wholeNumber), unit(fieldUnit), step(arrowStep) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setKeyboardTracking(false);
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-0000000.000 pA")) + 32);
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        if (lineEdit()->text() != shown) {
            emit Entered();
        }
    });
}

void FieldBox::Show(const QString& number) {
    shown = unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
    lineEdit()->setText(shown);
}

QString FieldBox::Typed() const {
    QString text = lineEdit()->text().trimmed();
    // The unit may be missing or in another case: with the unit pA, "12 PA" gives 12.
    if (!unit.isEmpty() && text.endsWith(unit, Qt::CaseInsensitive)) {
        text.chop(unit.size());
    }
    return text.trimmed();
}

void FieldBox::stepBy(int steps) {
    const QString text = Typed();
    if (whole) {
        bool ok = false;
        const qulonglong value = text.toULongLong(&ok);
        if (!ok) {
            return;
        }
        // Computed as double, since an unsigned value would wrap below zero: 3 less a step of 10
        // gives 0.
        const double next = std::max(0.0, double(value) + steps * step);
        lineEdit()->setText(QString::number(qulonglong(next)));
    } else {
        const rsn::FloatReading reading = rsn::ReadFloat(text.toStdString());
        if (!reading.value) {
            return;
        }
        lineEdit()->setText(
            QString::fromStdString(rsn::FloatText(float(double(*reading.value) + steps * step))));
    }
    emit Entered();
}
