// The selling window's secondary commands (toolbar, shortcut keys): each checks its guard,
// lays its window over the selling window, wires the window's answers back and places the
// focus.
#include "Sale/Sale.h"
#include "ui_Sale.h"

#include "AppProperty.h"
#include "Common.h"
#include "SaleReturn/AddSaleReturnBySale.h"

#include <QLineEdit>

namespace {

// The cashier may not: the notice, and the keys back to the barcode field.
void refuse(Sale *window, QLineEdit *scan)
{
    Common::banner(2, QStringLiteral("对不起，您无权进行该操作"), window);
    scan->setFocus(Qt::OtherFocusReason);
}

} // namespace

void Sale::on_saleReturn_clicked()
{
    if (!Common::isPermByCode(AppProperty::SaleReturn)) {
        refuse(this, ui->scanBarcode);
        return;
    }
    auto *returnWindow = new AddSaleReturnBySale(QString(), this);
    connect(returnWindow, &AddSaleReturnBySale::signal_returnProInfo, this, &Sale::slot_update_return);
    returnWindow->setFocus(Qt::OtherFocusReason);
    returnWindow->show();
    if (auto *scan = returnWindow->findChild<QLineEdit *>(QStringLiteral("scanBarcodeOrBillNo")))
        scan->setFocus(Qt::OtherFocusReason);
}
