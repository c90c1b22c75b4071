#include "BillStateIconDelegate.h"

#include <QPainter>

BillStateIconDelegate::BillStateIconDelegate(QObject *parent)
    : QItemDelegate(parent),
      returnAllIcon(QStringLiteral(":/images/resource/images/returnAllIcon.png")),
      returnPartIcon(QStringLiteral(":/images/resource/images/returnPartIcon.png"))
{
}

QPoint BillStateIconDelegate::iconPosition(const QRect &cell, const QSize &icon)
{
    return QPoint(cell.left() + (cell.width() / 2 - icon.width() / 2),
                  cell.top() + (cell.height() / 2 - icon.height() / 2));
}

void BillStateIconDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    if (index.column() != 0) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    const QString state = index.sibling(index.row(), 6).data(Qt::DisplayRole).toString();
    const QPixmap *icon = nullptr;
    if (state == QLatin1String("1"))
        icon = &returnPartIcon;
    else if (state == QLatin1String("2"))
        icon = &returnAllIcon;
    if (!icon) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    painter->drawPixmap(iconPosition(option.rect, icon->size()), *icon);
}
