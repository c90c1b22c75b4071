#pragma once

#include <QItemDelegate>
#include <QPixmap>

// The bill picker's delegate: a bill already returned in part ("BillState" "1", column 6)
// or in full ("2") shows an icon in place of its row number in column 0.
class BillStateIconDelegate : public QItemDelegate
{
public:
    explicit BillStateIconDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // Where an icon of the given size sits in a cell (whole-pixel halves).
    static QPoint iconPosition(const QRect &cell, const QSize &icon);

    QPixmap returnAllIcon;
    QPixmap returnPartIcon;
};
