#include "Sale/CartTakeDelegate.h"

QString CartTakeDelegate::shownText(const QModelIndex &index)
{
    const QVariant take = index.data(TakeRole);
    return take.isValid() ? take.toString() : index.data(Qt::DisplayRole).toString();
}

void CartTakeDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = shownText(index);
}
