// The selling window's secondary commands (toolbar, shortcut keys): each checks its guard,
// lays its window over the selling window, wires the window's answers back and places the
// focus.
#include "Sale/Sale.h"
#include "ui_Sale.h"

#include "AppProperty.h"
#include "Common.h"
#include "GoodsNotice/GoodsNotices.h"
#include "Report/SaleReportForm.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "Shift/UserShift.h"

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

void Sale::on_querySale_clicked()
{
    if (!Common::isPermByCode(AppProperty::QuerySale)) {
        refuse(this, ui->scanBarcode);
        return;
    }
    auto *query = new SaleReportForm(this);
    query->setFocus(Qt::OtherFocusReason);
    query->show();
}

void Sale::on_goodsNotice_clicked()
{
    if (!Common::isPermByCode(AppProperty::GoodsConfirm)) {
        refuse(this, ui->scanBarcode);
        return;
    }
    auto *notices = new GoodsNotices(this);
    AppProperty::GoodsNotice = notices;
    connect(notices, &GoodsNotices::overBuyNotice, this, &Sale::hidNoticeCountMark);
    connect(this, &Sale::sig_SendGoodsNotice, notices, &GoodsNotices::updataNoticeList);
    notices->setFocus(Qt::OtherFocusReason);
    notices->show();
    hidNoticeCountMark();
}

void Sale::on_userShift_clicked()
{
    // The cart comes first, also for a cashier who may not sell.
    if (rowCount > 0) {
        Common::banner(2, QStringLiteral("还有商品未结算，不能交班！"), this);
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!Common::isPermByCode(AppProperty::Sale)) {
        refuse(this, ui->scanBarcode);
        return;
    }
    auto *shift = new UserShift(QStringLiteral("0"), this);
    connect(shift, &UserShift::shiftSuccess, this, &Sale::slot_ShiftSuccess);
    shift->show();
    shift->setFocus(Qt::OtherFocusReason);
}
