#pragma once

#include "Sale/Sale.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "TestSeam.h"
#include "WidgetDriver.h"

#include <QJsonObject>

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

// The tests' view of the return window (see TestSeam.h): the keys it hands the refund dialog
// about the loaded bill and the member.
template <>
struct TestSeam<AddSaleReturnBySale>
{
    static QJsonObject billKeys(const AddSaleReturnBySale &w)
    {
        QJsonObject request;
        w.addBillKeys(&request);
        return request;
    }
};

namespace ReturnWindow {

// F7 in the selling window's barcode field: the return window laid over the selling window,
// or nullptr when none opened.
inline AddSaleReturnBySale *open(Sale *sale)
{
    auto *barcode = WidgetDriver::findIn<QLineEdit>(sale, QStringLiteral("scanBarcode"));
    barcode->setFocus();
    QTest::keyClick(barcode, Qt::Key_F7);
    return sale->findChild<AddSaleReturnBySale *>();
}

// "code xcount" of each line of a cart or return table, down to the first empty row (a row
// is a line while it has a product id).
inline QStringList codesAndCounts(const QAbstractItemModel *lines)
{
    QStringList out;
    for (int row = 0; !lines->index(row, 10).data().toString().isEmpty(); ++row)
        out << lines->index(row, 1).data().toString() + QStringLiteral(" x") + lines->index(row, 4).data().toString();
    return out;
}

} // namespace ReturnWindow
