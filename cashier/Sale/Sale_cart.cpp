// The cart: writing a line, quantity sums in main units, the recalculation of an edited
// line and its checks, the bill's totals, whole-bill discount and points, and clearing.
// The arithmetic is CartLine's and CartMath's; these members read and write the cells.
#include "Sale/Sale.h"
#include "ui_Sale.h"

#include "APPConstants.h"
#include "AppProperty.h"
#include "BillDiscountRight.h"
#include "Common.h"
#include "Edition.h"
#include "Sale/CartLine.h"
#include "Sale/CartTakeDelegate.h"
#include "MoneyRules/CartMath.h"
#include "AuxiliaryScreen/CustomerDisplayFeed.h"
#include "KeyBoard/ShortCutKeyTable.h"
#include "Sale/RecalcGuard.h"
#include "Sale/SaleRules.h"

#include <QDebug>
#include <QKeyEvent>
#include <QJsonArray>
#include <QLocale>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace C = CartModelColumns;

namespace {

const char DeleteDisabledStyle[] =
    "background: #ccc;color:#fff;border-radius: 3px;padding-left: 10px;padding-right: 10px;font-size:14px;";

QString deleteEnabledStyle()
{
    const bool chain = Edition::isChain();
    return QStringLiteral("QPushButton {background: %1;border-radius: 3px;padding-left: 10px;padding-right: 10px;"
                          "padding-bottom:3px;color:#FFFFFF;font-size:14px;}QPushButton:hover  { background-color: "
                          "%2;color: #EEE;color: #EEE; }")
        .arg(chain ? QStringLiteral("#23c499") : QStringLiteral("#4fa4ea"),
             chain ? QStringLiteral("#239499") : QStringLiteral("#327cc9"));
}

// Cells written centred (the others keep the default alignment).
bool centred(int column)
{
    return column == C::RowNumber || column == C::BarCode || (column >= C::Unit && column <= C::Subtotal);
}

} // namespace

QStandardItemModel *Sale::cartModel() const
{
    return qobject_cast<QStandardItemModel *>(saleModel);
}

QString Sale::cellText(int row, int column) const
{
    return CartMath::cellText(*saleModel, row, column);
}

void Sale::setCellText(int row, int column, const QString &text)
{
    QStandardItemModel *model = cartModel();
    if (QStandardItem *item = model->item(row, column)) {
        item->setText(text);
        return;
    }
    auto *item = new QStandardItem(text);
    if (centred(column))
        item->setTextAlignment(Qt::AlignCenter);
    model->setItem(row, column, item);
}

void Sale::organizeData(QJsonObject line)
{
    qDebug() << "销售界面，表格插入数据：" << line;
    QStandardItemModel *model = cartModel();
    const int row =
        line.contains(QStringLiteral("InsertRow")) ? line.value(QStringLiteral("InsertRow")).toInt() : rowCount;
    while (model->rowCount() <= row)
        model->insertRow(model->rowCount());
    const CartLine::Written written = CartLine::cells(line, row, clientId, memberDiscountRate, AppProperty::CountPlace);

    // Fresh items throughout. The amount (column 8) is emptied first and written after the
    // figures it follows from: the recalculation skips a row without an amount, so it never
    // runs on a half-written line.
    const auto put = [&](int column) {
        auto *item = new QStandardItem(written.cells.at(column));
        if (centred(column))
            item->setTextAlignment(Qt::AlignCenter);
        model->setItem(row, column, item);
    };
    {
        // Every item put into the model tells the view the whole table's layout changed:
        // forty of those per scan laid the table out forty times. The row is filled quietly
        // and announced once; no cell of it is a figure the recalculation reacts to alone.
        const QSignalBlocker quiet(model);
        model->setItem(row, C::Subtotal, new QStandardItem);
        for (int column : {int(C::MainUnitName), int(C::UnitName), int(C::UnitRatio)})
            put(column);
        for (int column = C::RowNumber; column <= C::AfterDiscountPrice; ++column)
            put(column);
        put(C::Subtotal);
        put(C::Remark);
        for (int column = C::ProductId; column <= C::FullProporAmt; ++column)
            put(column);
    }
    emit model->dataChanged(model->index(row, 0), model->index(row, C::ColumnCount - 1));
    // The new last line joins the lines the promotions hold, as they would read it.
    if (promotionLinesHeld && row == rowCount && promotionLines.size() == rowCount) {
        QVector<QString> cells(C::ColumnCount);
        for (int column = 0; column < C::ColumnCount; ++column)
            cells[column] = cellText(row, column);
        promotionLines.append(cells);
    } else {
        promotionLinesHeld = false;
    }

    afterPriceByBarCode.insert(line.value(QStringLiteral("BarCode")).toString(), written.afterPrice);
    ui->selectedProduct->setCurrentIndex(model->index(rowCount, 0));
    setDeleteBtnEnabled(true);
    ++rowCount;
    fitCartRows();
    refreshTotal();
}

QMap<QString, double> Sale::getUnitCount()
{
    qDebug() << "Sale::getUnitCount=" << rowCount;
    const QMap<QString, double> sums = CartMath::unitCountInCart(*saleModel, rowCount);
    qDebug() << sums;
    return sums;
}

double Sale::getProductCountInCart(QString productId)
{
    return CartMath::productCountInCart(*saleModel, rowCount, productId);
}

void Sale::resetRowNumber()
{
    for (int row = 0; row < rowCount; ++row)
        setCellText(row, C::RowNumber, QString::number(row + 1));
}

void Sale::selectTableRow(int removedRow, int current, int step)
{
    if (current >= removedRow)
        ui->selectedProduct->setCurrentIndex(saleModel->index(current + step, 0));
}

void Sale::setDeleteBtnEnabled(bool enabled)
{
    ui->deleteSelectBtn->setEnabled(enabled);
    // Every line written asks for this; a sheet set again re-polishes the button each time.
    const QString sheet = enabled ? deleteEnabledStyle() : QString::fromLatin1(DeleteDisabledStyle);
    if (ui->deleteSelectBtn->styleSheet() != sheet)
        ui->deleteSelectBtn->setStyleSheet(sheet);
}

void Sale::tableDataChanged(QModelIndex topLeft, QModelIndex)
{
    const int r = topLeft.row();
    const int c = topLeft.column();
    if (cellText(r, C::Subtotal).isEmpty() || r > rowCount
        || (c != C::Count && c != C::Discount && c != C::AfterDiscountPrice))
        return;
    // Its own writes must not come back here.
    const RecalcGuard guard(saleModel, this, &Sale::tableDataChanged);
    const double q = cellText(r, C::Count).toDouble();
    const double p = cellText(r, C::Price).toDouble();
    const double a = cellText(r, C::AfterDiscountPrice).toDouble();
    const double d = cellText(r, C::Discount).toDouble();
    if (!checkRowData(r))
        return;

    const CartLine::Recalculated changed = CartLine::recalculate(c, q, p, a, d);
    if (changed.discountChanged)
        setCellText(r, C::Discount, changed.discount);
    if (changed.afterPriceChanged && r < rowCount)
        setCellText(r, C::AfterDiscountPrice, changed.afterPrice);
    setCellText(r, C::Subtotal, changed.amount);
    refreshTotal();

    if (r != rowCount) {
        const QString remark = cellText(r, C::Remark);
        const QString marked = CartLine::markedRemark(remark, cellText(r, C::Price).toDouble(),
                                                      cellText(r, C::AfterDiscountPrice).toDouble(),
                                                      cellText(r, C::Discount).toDouble(), memberDiscountRate);
        if (marked != remark)
            setCellText(r, C::Remark, marked);
    }
    if (c == C::Count && r != rowCount) {
        const double stock = cellText(r, C::CurStoreCount).toDouble();
        if (stock < q && stock != -1.0) {
            allowNegativeInventory =
                Common::getSysConfigValueByCode(QStringLiteral("IsAllowNegativeInventory")).trimmed().toInt();
            if (allowNegativeInventory == 0)
                Common::banner(2, QStringLiteral("库存不足，您可至后台开启负库存销售"), this);
            threeButtonCancel();
        }
    }
}

bool Sale::checkRowData(int row)
{
    const QString problem =
        CartLine::problem(cellText(row, C::Count), cellText(row, C::Discount), cellText(row, C::AfterDiscountPrice));
    if (problem.isEmpty())
        return true;
    Common::banner(2, problem, this);
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
    return false;
}

CartMath::BillFigures Sale::billFigures(const QString &discountText) const
{
    return CartMath::billFigures(*saleModel, rowCount, fullReduceAmt, billDiscountMode, discountText,
                                 AppProperty::PriceDecimalDigits, AppProperty::CountPlace);
}

SaleBill::Inputs Sale::billInputs() const
{
    SaleBill::Inputs in;
    in.cart = saleModel;
    in.lineCount = rowCount;
    in.discountText = ui->discountRateOrAmt->text();
    const CartMath::BillFigures figures = billFigures(in.discountText);
    in.totalText = figures.totalText;
    in.discountMode = billDiscountMode;
    in.pointsText = billPointsText;
    in.amountDueText = figures.amountDueText;
    in.clientId = clientId;
    in.clientName = ui->clientName->text();
    in.fullReduceTotal = fullReduceAmt;
    in.pointRule = pointRule;
    return in;
}

void Sale::showLineTakes()
{
    // The same figures the bill books: one function decides both.
    const SaleBill::LineTakes takes = SaleBill::lineTakes(billInputs());
    for (int row = 0; row < saleModel->rowCount(); ++row) {
        const QModelIndex cellIndex = saleModel->index(row, C::Subtotal);
        const QVariant take = row < takes.amounts.size() ? QVariant(Common::formatNumber(takes.amounts.at(row)))
                                                         : QVariant();
        if (cellIndex.data(CartTakeDelegate::TakeRole) != take)
            saleModel->setData(cellIndex, take, CartTakeDelegate::TakeRole);
    }
}

void Sale::refreshTotal()
{
    // The full reduction first: the amount due is taken after it.
    showFullReduceInfo();
    discountChange(ui->discountRateOrAmt->text());
}

void Sale::discountChange(QString text)
{
    // A rate above 100 would charge more than the total. It never stands, typed or written
    // by the keypad: the field goes back to the rate it held.
    if (billDiscountMode == 0 && text.toDouble() > 100.0) {
        const QSignalBlocker quiet(ui->discountRateOrAmt);
        ui->discountRateOrAmt->setText(lastDiscountText);
        text = lastDiscountText;
    }
    lastDiscountText = text;

    const CartMath::BillFigures figures = billFigures(text);
    ui->totalAmt->setText(figures.totalText);
    ui->totalCount->setText(figures.countText);
    const double base = figures.total() - fullReduceAmt;
    if (CartMath::discountExceedsTotal(base, billDiscountMode, text)) {
        Common::banner(2, QStringLiteral("优惠金额不能大于总计金额"), this);
        ui->discountRateOrAmt->setFocus(Qt::OtherFocusReason);
    }
    makeInfo(CustomerDisplay::AmountsChanged,
             QJsonObject{{QStringLiteral("distype"), billDiscountMode}, {QStringLiteral("num"), text.toDouble()}});
    ui->fareceAmt->setText(figures.amountDueText);
    showLineTakes();
    if (rowCount > 0)
        calcIntegral();
}

void Sale::calcIntegral()
{
    if (clientId.isEmpty())
        return;
    const QString discount = ui->discountRateOrAmt->text();
    billPointsText = CartMath::pointsText(*saleModel, rowCount, billDiscountMode, discount,
                                          billFigures(discount).total(), pointRule);
    ui->integral->setText(billPointsText);
}

bool Sale::refuseBillDiscount()
{
    return BillDiscountRight::refuse({ui->discountRateOrAmt, ui->Discount_Key, ui->scanBarcode, this});
}

void Sale::lockDiscountField()
{
    // Typing, pasting or dropping into a read-only field changes nothing; the window's own
    // writes (a bill taken back, the field emptied) still do.
    ui->discountRateOrAmt->setReadOnly(billFixed() || !BillDiscountRight::held());
}

bool Sale::billDiscountEdit(const QKeyEvent *key) const
{
    // A key that is one of the store's shortcuts is the shortcut's (Space settles the bill).
    return ShortCutKeyTable::firedEntries(key->key(), key->modifiers()).isEmpty() && BillDiscountRight::isEdit(key);
}

void Sale::on_billDiscount_clicked()
{
    if (refuseWhileFixed() || refuseBillDiscount())
        return;
    switchBillDiscountMode();
}

void Sale::switchBillDiscountMode()
{
    const bool chain = Edition::isChain();
    const QString sheet =
        chain ? QStringLiteral("border: 1px solid #dbdbdb;border-right:0px;border-top-left-radius: 5px; "
                               "border-bottom-left-radius: 5px; background: url(:/images/resource/images/chain/%1) "
                               "center no-repeat #FFF;")
              : QStringLiteral("border: 1px solid #d7d7d7;border-right:0px;border-top-left-radius: 5px; "
                               "border-bottom-left-radius: 5px; background: url(:/images/resource/images/%1) center "
                               "no-repeat #FFF;");
    if (billDiscountMode == 1) {
        billDiscountMode = 0;
        ui->billDiscount->setStyleSheet(
            sheet.arg(chain ? QStringLiteral("CdiscountRATE.png") : QStringLiteral("billDiscount.png")));
        maskDiscountField();
        ui->discountChar->clear();
        // A rate has no unit: no empty box beside the field.
        ui->discountChar->hide();
        ui->discountRateOrAmt->setPlaceholderText(QStringLiteral("100"));
    } else {
        billDiscountMode = 1;
        ui->billDiscount->setStyleSheet(
            sheet.arg(chain ? QStringLiteral("CdiscountAMT.png") : QStringLiteral("billDiscountAmt.png")));
        maskDiscountField();
        ui->discountChar->setText(QStringLiteral("元"));
        ui->discountChar->show();
        ui->discountRateOrAmt->setPlaceholderText(QStringLiteral("输入整单优惠"));
    }
    ui->discountRateOrAmt->clear();
    ui->discountRateOrAmt->setFocus(Qt::OtherFocusReason);
}

void Sale::maskDiscountField()
{
    // The field takes what its mode takes, however the mode was reached: a rate of up to four
    // digits, or an amount of money.
    if (billDiscountMode == 0)
        Common::setCountLineEditNumber(ui->discountRateOrAmt, 4);
    else
        Common::setLineEditInputNumber(ui->discountRateOrAmt, 9);
}

void Sale::clearSaleData()
{
    makeInfo(CustomerDisplay::CartCleared, QJsonObject());
    AppProperty::TICKETLIST.clear();
    ui->discountRateOrAmt->clear();
    QStandardItemModel *model = cartModel();
    const int lines = rowCount;
    model->removeRows(0, lines);
    model->insertRows(0, lines);
    for (int row = 0; row < lines; ++row)
        ui->selectedProduct->setRowHeight(row, SaleRules::CartRowHeight);
    // The highlight would otherwise stay on a blank row of the next, empty bill.
    ui->selectedProduct->selectionModel()->clear();
    rowCount = 0;
    fitCartRows();
    // The next bill inherits none of this one's promotions, the whole-bill rule included.
    clearPromotions();
    refreshTotal();
    setDeleteBtnEnabled(false);
    // A new bill in the cart is a new bill to the back office.
    unfixBill();
    APPConstants::isOrdering = false;
}

void Sale::slot_update_return(QJsonArray returned)
{
    // The stock the cart shows for a product the return window took back grows by the count
    // returned, on every line of it whatever the unit; nothing is recalculated.
    for (const QJsonValue &value : returned) {
        const QJsonObject line = value.toObject();
        const QString productId = line.value(QStringLiteral("ProductId")).toString();
        if (productId.isEmpty())
            continue;
        const double count = line.value(QStringLiteral("ReturnCount")).toDouble();
        for (int row = 0; row < rowCount; ++row)
            if (cellText(row, C::ProductId) == productId)
                setCellText(row, C::CurStoreCount,
                            QString::number(cellText(row, C::CurStoreCount).toDouble() + count, 'f',
                                            QLocale::FloatingPointShortest));
    }
}
