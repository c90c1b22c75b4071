// A cart line after it was written: the clicks on the cart that open the line editor, the
// editor's answer written into the line with its change mark, and removing a line. Both
// keep the promotions, the totals and the coupon cards of lapsed activities in step.
#include "Sale/Sale.h"
#include "ui_Sale.h"

#include "APPConstants.h"
#include "AppProperty.h"
#include "Common.h"
#include "MoneyRules/CartMath.h"
#include "AuxiliaryScreen/CustomerDisplayFeed.h"
#include "Sale/RecalcGuard.h"
#include "Sale/SaleEditProduct.h"
#include "Sale/SaleRules.h"
#include "Sale/TableModelFactory.h"

#include <QJsonArray>
#include <QStandardItemModel>

namespace C = CartModelColumns;

namespace {

const char ChangedMark[] = "【有改动】";

// The activity lists are comma lists of ids, each followed by ",".
bool listHolds(const QString &list, const QString &id)
{
    return list.split(QLatin1Char(',')).contains(id);
}

QString listWithout(const QString &list, const QString &id)
{
    QStringList ids = list.split(QLatin1Char(','));
    for (QString &entry : ids)
        if (entry == id)
            entry.clear();
    return ids.join(QLatin1Char(','));
}

} // namespace

void Sale::tableClick(QModelIndex index)
{
    setDeleteBtnEnabled(true);
    const int row = index.row();
    if (previousClickedRow == -1) {
        previousClickedRow = row;
    } else {
        if (lastClickedRow != -1)
            previousClickedRow = lastClickedRow;
        lastClickedRow = row;
    }

    const bool pricesEditable = Common::isPermByCode(AppProperty::ModProductPrice)
                                && cellText(row, C::IsAllowDiscount) == QLatin1String("1");
    if (!pricesEditable)
        defaultProductEditSelect = 1;
    else if (index.column() == C::Discount)
        defaultProductEditSelect = 2;
    else if (index.column() == C::AfterDiscountPrice)
        defaultProductEditSelect = 3;
    else
        defaultProductEditSelect = 1;

    if (lastClickedRow == -1 || lastClickedRow != previousClickedRow)
        return;
    if (row < rowCount) {
        tableDoubleClick(index);
    } else {
        on_ScanProduct_Key_clicked();
        setDeleteBtnEnabled(false);
    }
}

void Sale::tableDoubleClick(QModelIndex index)
{
    const int row = index.row();
    if (row < 0 || cellText(row, C::ProductId).isEmpty())
        return;
    if (refuseWhileFixed())
        return;
    const double ratio = cellText(row, C::UnitRatio).toDouble();
    const QString productId = cellText(row, C::ProductId);
    QJsonObject line;
    line.insert(QStringLiteral("Unit"), cellText(row, C::Unit));
    line.insert(QStringLiteral("UnitRatio"), ratio);
    line.insert(QStringLiteral("MainUnitName"), cellText(row, C::MainUnitName));
    line.insert(QStringLiteral("UnitName"), cellText(row, C::UnitName));
    line.insert(QStringLiteral("ProductName"), cellText(row, C::ProductName));
    line.insert(QStringLiteral("Count"), cellText(row, C::Count));
    line.insert(QStringLiteral("ProductSalePrice"), cellText(row, C::Price).toDouble());
    line.insert(QStringLiteral("Discount"), cellText(row, C::Discount));
    line.insert(QStringLiteral("AfterDiscountAmt"), cellText(row, C::AfterDiscountPrice));
    line.insert(QStringLiteral("TotalAmt"), cellText(row, C::Subtotal));
    line.insert(QStringLiteral("CurStoreCount"), cellText(row, C::CurStoreCount).toDouble());
    line.insert(QStringLiteral("IsAllowNegativeInventory"),
                Common::getSysConfigValueByCode(QStringLiteral("IsAllowNegativeInventory")).trimmed().toInt());
    line.insert(QStringLiteral("SelectRow"), QString::number(row));
    line.insert(QStringLiteral("IsAllowDiscount"), cellText(row, C::IsAllowDiscount) == QLatin1String("1"));
    line.insert(QStringLiteral("BillType"), 1);
    line.insert(QStringLiteral("UnitCount"),
                ratio > 0.0 ? getUnitCount().value(productId) : cellText(row, C::Count).toDouble());
    line.insert(QStringLiteral("NoCodeProductId"), noCodeProductId);
    line.insert(QStringLiteral("DefaultProductEditSelect"), defaultProductEditSelect);
    line.insert(QStringLiteral("ProductId"), productId);
    defaultProductEditSelect = 0;

    auto *editor = new SaleEditProduct(line, this);
    connect(editor, &SaleEditProduct::sendEditProductInfo, this, &Sale::confirmEditProductSaleInfo);
    connect(editor, &SaleEditProduct::removeProductRow, this, &Sale::removeSelectedRow);
    editor->show();
}

void Sale::confirmEditProductSaleInfo(QJsonObject result)
{
    makeInfo(CustomerDisplay::LineEdited, result);
    const int row = result.value(QStringLiteral("SelectRow")).toString().toInt();
    if (row < 0 || row >= rowCount)
        return;
    QString activityId;
    int favType = 0;
    QString meets;
    {
        // The editor has checked and computed the figures: they go in as they are.
        const RecalcGuard guard(saleModel, this, &Sale::tableDataChanged);
        const double oldCount = cellText(row, C::Count).toDouble();
        const double oldDiscount = cellText(row, C::Discount).toDouble();
        const double count = result.value(QStringLiteral("Count")).toString().toDouble();
        setCellText(row, C::Count, Common::formatNumberByDigit(count, AppProperty::CountPlace));
        setCellText(row, C::Price, result.value(QStringLiteral("ProductSalePrice")).toString());
        setCellText(row, C::Discount,
                    Common::formatNumber(result.value(QStringLiteral("Discount")).toString().toDouble()));
        setCellText(row, C::AfterDiscountPrice,
                    Common::formatNumber(result.value(QStringLiteral("AfterDiscountAmt")).toString().toDouble()));
        setCellText(row, C::Subtotal,
                    Common::formatNumber(result.value(QStringLiteral("TotalAmt")).toString().toDouble()));
        refreshTotal();

        // The mark says the cashier changed the line's discount in this edit.
        const QString remark = cellText(row, C::Remark);
        const QString mark = QString::fromUtf8(ChangedMark);
        if (cellText(row, C::Discount).toDouble() == oldDiscount) {
            if (remark.contains(mark))
                setCellText(row, C::Remark, QString(remark).remove(mark));
        } else if (!remark.contains(mark)) {
            setCellText(row, C::Remark, remark + mark);
        }
        if (cellText(row, C::FavType).toInt() == 5)
            setCellText(row, C::IsMeetActivity, QStringLiteral("0"));

        recalcActivityPrice();
        activityId = cellText(row, C::RelateActivityId);
        favType = cellText(row, C::FavType).toInt();
        meets = cellText(row, C::IsMeetActivity);
        if (count != oldCount && favType == 4)
            applyActivities();
    }

    if (!activityId.isEmpty()) {
        if (favType == 4) {
            if (!listHolds(metGiftActivityIds, activityId)) {
                couponGiftActivityIds = listWithout(couponGiftActivityIds, activityId);
                updateCouponRelation(activityId);
            }
        } else if (meets.toInt() == 0) {
            updateCouponRelation(activityId);
        }
    }
    // The edited line stays the current one, whatever the re-pricing rewrote.
    ui->selectedProduct->setCurrentIndex(saleModel->index(row, 0));
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
}

void Sale::removeSelectedRow(QString rowText)
{
    const int row = rowText.toInt();
    if (row < 0 || row >= rowCount)
        return;
    if (refuseWhileFixed())
        return;
    const int favType = cellText(row, C::FavType).toInt();
    const QString activityId = cellText(row, C::RelateActivityId);
    if (rowCount > 1)
        ui->selectedProduct->setCurrentIndex(saleModel->index(row == rowCount - 1 ? row - 1 : row + 1, 0));

    QStandardItemModel *model = cartModel();
    model->removeRow(row);
    --rowCount;
    // The table keeps its blank rows, and no more than fit in it.
    model->insertRow(model->rowCount());
    ui->selectedProduct->setRowHeight(model->rowCount() - 1, SaleRules::CartRowHeight);
    fitCartRows();

    const bool emptied = rowCount == 0;
    if (emptied) {
        ui->discountRateOrAmt->clear();
        ui->checkoutButton->setStyleSheet(QStringLiteral("background-color:transparent;border:none;"));
        ui->lblfcrshow->hide();
        billFullReduceType = 0;
        billFullAmt = 0.0;
        billDisAmt = 0.0;
        billIsDouble = 0.0;
        APPConstants::isOrdering = false;
    }
    if (favType == 4)
        applyActivities();
    if (!activityId.isEmpty()) {
        if (favType != 4) {
            updateCouponRelation(activityId);
        } else if (!listHolds(metGiftActivityIds, activityId)) {
            couponGiftActivityIds = listWithout(couponGiftActivityIds, activityId);
            updateCouponRelation(activityId);
        }
    }
    refreshTotal();
    resetRowNumber();
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
    if (emptied)
        setDeleteBtnEnabled(false);
    recalcActivityPrice();
    makeInfo(CustomerDisplay::LineRemoved, QJsonObject{{QStringLiteral("Row"), row}});
    if (emptied && !clientId.isEmpty())
        confirmEmptyClient();
}

void Sale::on_deleteSelectBtn_clicked()
{
    if (refuseWhileFixed())
        return;
    const int row = ui->selectedProduct->currentIndex().row();
    if (row >= 0 && !cellText(row, C::ProductId).isEmpty())
        removeSelectedRow(QString::number(row));
    if (billFigures(ui->discountRateOrAmt->text()).count() == 0.0)
        AppProperty::TICKETLIST.clear();
}

void Sale::updateCouponRelation(QString activityId)
{
    QJsonArray withdrawals;
    QVector<QJsonObject> kept;
    for (const QJsonObject &card : qAsConst(AppProperty::TICKETLIST)) {
        if (card.value(QStringLiteral("ActivityId")).toString() != activityId) {
            kept.append(card);
            continue;
        }
        if (card.value(QStringLiteral("chose")).toBool())
            withdrawals.append(QJsonObject{{QStringLiteral("activityId"), activityId}, {QStringLiteral("type"), 2}});
    }
    AppProperty::TICKETLIST = kept;
    slot_bindCoupon(withdrawals);
    for (int i = 0; i < AppProperty::TICKETLIST.size(); ++i)
        AppProperty::TICKETLIST[i].insert(QStringLiteral("NO"), i);
    for (int row = 0; row < rowCount; ++row)
        if (cellText(row, C::CouponId) == activityId)
            setCellText(row, C::ActivityIsEffect, QStringLiteral("0"));
}
