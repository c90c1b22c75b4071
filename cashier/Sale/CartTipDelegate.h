#pragma once

#include <QStyledItemDelegate>

// A cart column whose text may be longer than its cell (the product name, the remark with
// its favour tags): resting the pointer on a cell shows the whole text.
class CartTipDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The tip of a cell: its whole text; empty for an empty cell (no tip).
    static QString tipText(const QModelIndex &index);

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};
