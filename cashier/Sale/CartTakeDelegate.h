#pragma once

#include <QStyledItemDelegate>

// The cart's 小计 column as the bill will book it: a line's cell shows what the line takes
// of the bill (TakeRole, written by the selling window after every change of the cart or of
// the whole-bill discount) when the window has put it there, and its own subtotal otherwise.
// The cell's text stays the subtotal, which the totals and every recalculation read.
class CartTakeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum { TakeRole = Qt::UserRole + 33 };

    using QStyledItemDelegate::QStyledItemDelegate;

    // What the cell shows.
    static QString shownText(const QModelIndex &index);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
