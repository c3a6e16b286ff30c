/*
 * Moves text between model items and FieldBoxes through the edit role, handing the model the typed
 * text without its unit; other editors are left alone.
 */
#include "field_delegate.h"

#include "field_box.h"

void FieldDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* box = qobject_cast<FieldBox*>(editor)) {
        box->Show(index.data(Qt::EditRole).toString());
    }
}

void FieldDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                 const QModelIndex& index) const {
    if (auto* box = qobject_cast<FieldBox*>(editor)) {
        model->setData(index, box->Typed(), Qt::EditRole);
    }
}
