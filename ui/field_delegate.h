#pragma once
// The go-between of a QDataWidgetMapper and its FieldBoxes: a box shows its item's text, and a
// text entered in it (FieldBox::Entered) is handed to the model, that box alone. Leaving a box
// hands nothing over by itself: a box whose text did not change has nothing to enter.

#include <QStyledItemDelegate>

class FieldDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FieldDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

    // The text in `box` (a FieldBox the mapper maps) to its item.
    void Enter(QWidget* box) { emit commitData(box); }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

protected:
    // The boxes enter their text themselves; Tab, Return and Escape keep their plain meaning.
    bool eventFilter(QObject* /*object*/, QEvent* /*event*/) override { return false; }
};
