#pragma once
// A field of a form, typed as text with its unit after it. The text is entered (Return, leaving
// the field with the text changed, or an arrow step), so that a value reaches what the field
// edits as typed, or is refused with a reason; the box itself accepts any text.

#include <QAbstractSpinBox>
#include <QString>

class FieldBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    FieldBox(bool whole, const QString& unit, double step, QWidget* parent);

    // Shows a value (no signal).
    void Show(const QString& number);
    // The text as typed, without the unit.
    QString Typed() const;
    bool Whole() const { return whole; }
    // Where the text is typed.
    QLineEdit* Editor() const { return lineEdit(); }

    void stepBy(int steps) override;

signals:
    void Entered();

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
    QValidator::State validate(QString& /*input*/, int& /*pos*/) const override {
        return QValidator::Acceptable;
    }

private:
    bool whole;
    QString unit;
    double step;
    QString shown; // the text last shown
};
