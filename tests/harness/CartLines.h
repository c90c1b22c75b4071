#pragma once

#include "Sale/TableModelFactory.h"

#include <QAbstractItemModel>
#include <QStringList>

// The selling window's cart as a cashier reads it: each line's code, quantity, price and
// subtotal ("code xN @price = subtotal"), up to the first empty row.
inline QStringList cartLinesPriced(const QAbstractItemModel *model)
{
    namespace C = CartModelColumns;
    QStringList out;
    for (int row = 0; !model->index(row, C::ProductId).data().toString().isEmpty(); ++row)
        out << model->index(row, C::BarCode).data().toString() + " x" + model->index(row, C::Count).data().toString()
                   + " @" + model->index(row, C::AfterDiscountPrice).data().toString() + " = "
                   + model->index(row, C::Subtotal).data().toString();
    return out;
}
