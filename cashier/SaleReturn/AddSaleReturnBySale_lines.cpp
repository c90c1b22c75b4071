// The return lines: building a line, the price object of a product, the points taken back,
// editing a line in the line editor, marking and removing lines, the totals and the bill
// discount, and the notices about an earlier bill's discount that a partial return drops.
#include "SaleReturn/AddSaleReturnBySale.h"
#include "ui_AddSaleReturnBySale.h"

#include "APPConstants.h"
#include "AppProperty.h"
#include "Common.h"
#include "Sale/SaleEditProduct.h"
#include "SaleReturn/SaleReturnRules.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QStandardItemModel>
#include <QtDebug>

using SaleReturnRules::countText;
using SaleReturnRules::moneyText;
using SaleReturnRules::readNumber;

namespace {

// Columns of the return-line model (its header labels are in TableModelFactory).
enum Col {
    RowMark = 0, BarCode = 1, Name = 2, Unit = 3, Count = 4, Price = 5, Discount = 6, AfterPrice = 7,
    Subtotal = 8, ProductId = 10, UnitId = 11, SaleDetailId = 12, PointRuleCol = 13, OriginalPrice = 14,
    IsSelect = 15, NoReturnCount = 16, IsAllowDiscount = 17, CanPoint = 18, SoldPrice = 19, DiscountAmt = 20,
    SaleCount = 21, FavType = 23, UnitRatio = 24, MainUnitName = 25, UnitName = 26,
};

const QString Unmarked = QStringLiteral(":/images/resource/images/checkBoxNormal.png");
const QString Marked = QStringLiteral(":/images/resource/images/duigou.png");
const QString BlueButton = QStringLiteral(
    "QPushButton{background:#4fa4ea;color:#fff;border-radius:4px;padding-left:10px;padding-right:10px;font-size:14px;}"
    "QPushButton:hover{background:#327cc9;color:#EEE;}");
// The chain edition's line buttons and selected rows take its colours, as in its selling window.
const QString ChainButton = QStringLiteral(
    "QPushButton{background:#23c499;color:#fff;border-radius:4px;padding-left:10px;padding-right:10px;font-size:14px;}"
    "QPushButton:hover{background:#239499;color:#EEE;}");
const QString GreyButton =
    QStringLiteral("background: #ccc;color:#fff;border-radius: 4px;padding-left: 10px;padding-right: 10px;font-size:14px;");

double number(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

QString text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? QString::number(v.toDouble(), 'g', 15) : v.toString();
}

} // namespace

QString AddSaleReturnBySale::cell(int row, int column) const
{
    return model->index(row, column).data().toString();
}

double AddSaleReturnBySale::cellNumber(int row, int column) const
{
    return readNumber(cell(row, column));
}

void AddSaleReturnBySale::setCell(int row, int column, const QString &value)
{
    if (QStandardItem *item = model->item(row, column)) {
        item->setText(value);
        return;
    }
    model->setItem(row, column, new QStandardItem(value));
}

void AddSaleReturnBySale::setLineButton(QWidget *button, bool enabled)
{
    button->setEnabled(enabled);
    button->setStyleSheet(enabled ? (isChain() ? ChainButton : BlueButton) : GreyButton);
}

QJsonObject AddSaleReturnBySale::queryDicountObj(QJsonObject line)
{
    if (line.value(QStringLiteral("QueryType")).toInt() == 2) {
        const QJsonObject reply = ServerReply::post(
            wire::request::QueryProductDiscountNew,
            QJsonObject{{QStringLiteral("ProductId"), text(line, "ProductId")},
                        {QStringLiteral("ClientId"), clientId},
                        {QStringLiteral("ContactId"), AppProperty::userLoginInfo->getContactId()},
                        {QStringLiteral("BarCode"), text(line, "BarCode")},
                        {QStringLiteral("UnitId"), text(line, "UnitId")}});
        if (!ServerReply::isSuccess(reply)) {
            Common::banner(3, QStringLiteral("查询商品是否允许打折失败"), this);
            ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
            qDebug() << "查询商品是否允许打折失败，原因：" << reply.value(QStringLiteral("Message")).toString();
            line.insert(QStringLiteral("QueryClientIsSuccess"), 1);
            return line;
        }
        line.insert(QStringLiteral("DiscountObj"), reply.value(QStringLiteral("Data")).toObject());
    }
    line.insert(QStringLiteral("IsAllowDiscount"),
                line.value(QStringLiteral("DiscountObj")).toObject().value(QStringLiteral("IsAllowDiscount")).toBool());
    return line;
}

void AddSaleReturnBySale::organizeSaleReturnData(QJsonObject line)
{
    const int r = lineCount;
    APPConstants::isOrdering = true;
    if (isRelate) {
        // The tick box with the row's number, as every later renumbering shows it.
        auto *mark = new QStandardItem(QIcon(Unmarked), QString::number(r + 1));
        model->setItem(r, RowMark, mark);
        const double noReturn = number(line, "NoReturnCount");
        setCell(r, Count, countText(noReturn));
        setCell(r, Price, moneyText(number(line, "SalePrice")));
        setCell(r, Discount, Common::formatNumberByDigit(number(line, "DiscountRate"), 2));
        setCell(r, AfterPrice, moneyText(number(line, "DiscountPrice")));
        const auto sold = billLines.constFind(text(line, "Id"));
        setCell(r, Subtotal,
                moneyText(sold == billLines.constEnd()
                              ? noReturn * number(line, "DiscountPrice")
                              : SaleReturnRules::returnedPartSubtotal(*sold, noReturn, number(line, "DiscountPrice"))));
        setCell(r, PointRuleCol, QString::number(number(line, "PointRule"), 'g', 6));
        setCell(r, OriginalPrice, moneyText(number(line, "DiscountPrice")));
        setCell(r, NoReturnCount, countText(noReturn));
        setCell(r, SoldPrice, moneyText(number(line, "SalePrice")));
        setCell(r, DiscountAmt, moneyText(number(line, "DiscountAmt")));
        setCell(r, SaleCount, countText(number(line, "SaleCount")));
        setCell(r, FavType, QString::number(line.value(QStringLiteral("FavType")).toInt()));
        setCell(r, Unit, text(line, "UnitName"));
        setCell(r, UnitRatio, QString::number(number(line, "UnitRatio"), 'g', 6));
        setCell(r, MainUnitName, text(line, "MainName"));
        setCell(r, UnitName, text(line, "UnitName"));
        setLineButton(ui->allSelect, true);
    } else {
        if (number(line, "UnitRatio") > 0) {
            setCell(r, UnitRatio, QString::number(number(line, "UnitRatio"), 'g', 6));
            setCell(r, MainUnitName, text(line, "UnitMainName"));
            setCell(r, UnitName, text(line, "UnitName"));
        } else {
            setCell(r, UnitRatio, QString());
        }
        setCell(r, Unit, text(line, "UnitName"));
        const bool member = ui->clientName->text() != QLatin1String("来宾");
        const QJsonObject price = line.value(QStringLiteral("DiscountObj")).toObject();
        const double salePrice = number(line, "ProductSalePrice");
        double p = salePrice * number(line, "DiscountRate") / 100;
        if (member && price.value(QStringLiteral("Type")).toInt() == 6)
            p = number(price, "ProductPrice");
        if (line.contains(QStringLiteral("AfterDicountPrice")) && !line.value(QStringLiteral("AfterDicountPrice")).isNull())
            p = number(line, "AfterDicountPrice");
        if (member && price.value(QStringLiteral("Type")).toInt() == 7
            && price.value(QStringLiteral("IsAllowDiscount")).toBool())
            p = number(price, "DiscountRate") * salePrice / 100;
        p = readNumber(moneyText(p));
        auto *numberItem = new QStandardItem(QString::number(r + 1));
        model->setItem(r, RowMark, numberItem);
        const double count = number(line, "Count");
        setCell(r, Count, countText(count));
        setCell(r, Price, moneyText(salePrice));
        setCell(r, Subtotal, moneyText(count * p));
        const bool canPoint = line.value(QStringLiteral("CanPoint")).toBool();
        if (canPoint) {
            pointRule = Common::getSysConfigValueByCode(QStringLiteral("PointRule")).toDouble();
            setCell(r, PointRuleCol, QString::number(pointRule, 'g', 6));
        } else {
            setCell(r, PointRuleCol, QStringLiteral("0"));
        }
        setCell(r, OriginalPrice, moneyText(salePrice));
        setCell(r, NoReturnCount, countText(-1));
        setCell(r, CanPoint, canPoint ? QStringLiteral("1") : QStringLiteral("0"));
        setCell(r, DiscountAmt, QStringLiteral("0"));
        setCell(r, SaleCount, countText(count));
        setCell(r, Discount, SaleReturnRules::freeLineDiscount(p, salePrice));
        setCell(r, AfterPrice, moneyText(p));
        setLineButton(ui->deleteSelectBtn, true);
    }
    model->item(r, RowMark)->setTextAlignment(Qt::AlignCenter);
    setCell(r, BarCode, text(line, "BarCode"));
    setCell(r, Name, text(line, "ProductName"));
    // Numbers right, texts left, in both modes.
    for (const int c : {BarCode, Name, Unit})
        model->item(r, c)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (const int c : {Count, Price, Discount, AfterPrice, Subtotal})
        model->item(r, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setCell(r, ProductId, text(line, "ProductId"));
    setCell(r, UnitId, text(line, "UnitId"));
    setCell(r, SaleDetailId, text(line, "Id"));
    setCell(r, IsSelect, QStringLiteral("0"));
    setCell(r, IsAllowDiscount, line.value(QStringLiteral("IsAllowDiscount")).toBool() ? QStringLiteral("1")
                                                                                         : QStringLiteral("0"));
    ui->selectedProduct->setCurrentIndex(model->index(r, 0));
    lineCount = r + 1;
    calTotalAmt();
}

void AddSaleReturnBySale::calReturnPoints()
{
    if (clientId.isEmpty())
        return;
    double s = 0;
    double rule = 0;
    if (isRelate && !billLines.isEmpty() && loadedBill.points >= 0) {
        // The parts of a bill take back exactly the points it gave, share by share.
        QHash<QString, double> counts;
        for (int r = 0; r < lineCount; ++r)
            counts[cell(r, SaleDetailId)] += cellNumber(r, Count);
        ui->integral->setText(Common::formatNumberByDigit(
            SaleReturnRules::pointsTakenBack(SaleReturnRules::partPoints(billLines, loadedBill.points, counts), memberPoints),
            0));
        return;
    }
    if (isRelate) {
        for (int r = 0; r < lineCount; ++r)
            if (cellNumber(r, PointRuleCol) > 0) {
                s += cellNumber(r, AfterPrice) * cellNumber(r, Count);
                rule = cellNumber(r, PointRuleCol);
            }
        if (fullReduAmt > 0)
            s -= fullReduAmt;
    } else {
        for (int r = 0; r < lineCount; ++r)
            if (cell(r, CanPoint) == QLatin1String("1"))
                s += cellNumber(r, Subtotal);
        pointRule = Common::getSysConfigValueByCode(QStringLiteral("PointRule")).toDouble();
        rule = pointRule;
    }
    const double total = readNumber(ui->totalAmt->text());
    const int points = SaleReturnRules::returnPoints(
        s, rule, SaleReturnRules::billDiscount(billDiscountType, discountBox, total), total);
    ui->integral->setText(Common::formatNumberByDigit(SaleReturnRules::pointsTakenBack(points, memberPoints), 0));
}

void AddSaleReturnBySale::renumberRows()
{
    for (int i = 0; i < lineCount; ++i)
        setCell(i, RowMark, QString::number(i + 1));
}

void AddSaleReturnBySale::tableClick(QModelIndex index)
{
    const int r = index.row();
    const int c = index.column();
    QTableView *table = ui->selectedProduct;
    if (isSelectStyleChanged) {
        table->setStyleSheet(table->styleSheet()
                             + QStringLiteral(" QTableView::item:selected:active {background-color:%1; border:none;}")
                                   .arg(isChain() ? QStringLiteral("#5bd5f2") : QStringLiteral("#0086EF")));
        isSelectStyleChanged = false;
    }
    if (isRelate) {
        if (r < lineCount && c == RowMark) {
            table->setCurrentIndex(model->index(r, IsSelect));
            const bool wasMarked = cell(r, IsSelect) == QLatin1String("1");
            model->item(r, RowMark)->setIcon(QIcon(wasMarked ? Unmarked : Marked));
            setCell(r, IsSelect, wasMarked ? QStringLiteral("0") : QStringLiteral("1"));
            table->setStyleSheet(table->styleSheet()
                                 + QStringLiteral(" QTableView::item:selected:active {background-color:%1; border:none;"
                                                  "color:#000}")
                                       .arg(r % 2 == 0 ? QStringLiteral("#fff") : QStringLiteral("#eee")));
            isSelectStyleChanged = true;
            bool anyMarked = false;
            for (int i = 0; i < lineCount && !anyMarked; ++i)
                anyMarked = cell(i, IsSelect) == QLatin1String("1");
            setLineButton(ui->batchRemove, anyMarked);
        }
    } else {
        setLineButton(ui->deleteSelectBtn, r < lineCount);
    }
    // The first click on the table only remembers its row; from the second on, the previous
    // and the present click are kept.
    if (prevClickRow == -1) {
        prevClickRow = r;
    } else {
        if (lastClickRow != -1)
            prevClickRow = lastClickRow;
        lastClickRow = r;
    }
    if (Common::isPermByCode(AppProperty::ModProductPrice) && cell(r, IsAllowDiscount) == QLatin1String("1")) {
        if (c == RowMark && isRelate)
            return;
        if (c == RowMark)
            defaultProductEditSelect = 1;
        else if (c == Discount)
            defaultProductEditSelect = 2;
        else if (c == AfterPrice)
            defaultProductEditSelect = 3;
        else
            defaultProductEditSelect = 1;
    } else {
        defaultProductEditSelect = 1;
    }
    if (r < lineCount && lastClickRow != -1 && prevClickRow == lastClickRow)
        tableDoubleClick(index);
}

void AddSaleReturnBySale::on_allSelect_clicked()
{
    bool anyUnmarked = false;
    for (int r = 0; r < lineCount; ++r)
        anyUnmarked = anyUnmarked || cell(r, IsSelect) == QLatin1String("0");
    setLineButton(ui->batchRemove, anyUnmarked);
    for (int r = 0; r < lineCount; ++r) {
        model->item(r, RowMark)->setIcon(QIcon(anyUnmarked ? Marked : Unmarked));
        setCell(r, IsSelect, anyUnmarked ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

void AddSaleReturnBySale::tableDoubleClick(QModelIndex index)
{
    const int r = index.row();
    if (r < 0 || cell(r, ProductId).isEmpty())
        return;
    QJsonObject line{{QStringLiteral("ProductName"), cell(r, Name)},
                     {QStringLiteral("Count"), cell(r, Count)},
                     {QStringLiteral("ProductSalePrice"), cellNumber(r, Price)},
                     {QStringLiteral("Discount"), cell(r, Discount)},
                     {QStringLiteral("AfterDiscountAmt"), cell(r, AfterPrice)},
                     {QStringLiteral("TotalAmt"), cell(r, Subtotal)},
                     {QStringLiteral("SelectRow"), QString::number(r)},
                     {QStringLiteral("NoReturnCount"), cellNumber(r, NoReturnCount)},
                     {QStringLiteral("IsAllowDiscount"), cell(r, IsAllowDiscount) == QLatin1String("1")},
                     {QStringLiteral("BillType"), 2},
                     {QStringLiteral("OriginalSalePrice"), cellNumber(r, OriginalPrice)},
                     {QStringLiteral("isRelate"), isRelate},
                     {QStringLiteral("DefaultProductEditSelect"), defaultProductEditSelect},
                     {QStringLiteral("UnitRatio"), cellNumber(r, UnitRatio)},
                     {QStringLiteral("UnitMainName"), cell(r, MainUnitName)},
                     // The editor keeps a second unit's quantity whole, as in a sale.
                     {QStringLiteral("MainUnitName"), cell(r, MainUnitName)},
                     {QStringLiteral("UnitName"), cell(r, UnitName)}};
    if (cellNumber(r, UnitRatio) > 0)
        line.insert(QStringLiteral("Unit"), cell(r, Unit));
    auto *editor = new SaleEditProduct(line, this);
    connect(editor, &SaleEditProduct::sendEditProductInfo, this, &AddSaleReturnBySale::confirmEditProductSaleInfo);
    connect(editor, &SaleEditProduct::removeProductRow, this, &AddSaleReturnBySale::removeSelectedRow);
    editor->show();
}

void AddSaleReturnBySale::confirmEditProductSaleInfo(QJsonObject info)
{
    const int r = info.value(QStringLiteral("SelectRow")).toString().toInt();
    setCell(r, Count, countText(readNumber(info.value(QStringLiteral("Count")).toString())));
    setCell(r, Price, info.value(QStringLiteral("ProductSalePrice")).toString());
    setCell(r, Discount, Common::formatNumberByDigit(readNumber(info.value(QStringLiteral("Discount")).toString()), 2));
    setCell(r, AfterPrice, moneyText(readNumber(info.value(QStringLiteral("AfterDiscountAmt")).toString())));
    setCell(r, Subtotal, moneyText(readNumber(info.value(QStringLiteral("TotalAmt")).toString())));
    if (isRelate)
        setCell(r, Subtotal, moneyText(shownSubtotal(r)));
    if (isWholeBill) {
        const int kind = cell(r, SaleCount) != cell(r, Count) ? 1 : cell(r, AfterPrice) != cell(r, SoldPrice) ? 2 : 0;
        if (kind != 0) {
            showAllBillUpdateTip(kind);
            if (cell(r, FavType).toInt() == 5) {
                showFullReduTip(kind);
                calTotalAmt();
            }
        }
    }
    ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
}

void AddSaleReturnBySale::tableDataChanged(QModelIndex topLeft, QModelIndex)
{
    const int r = topLeft.row();
    const int c = topLeft.column();
    if (cell(r, ProductId).isEmpty() || r > lineCount || c < Count || c > Subtotal)
        return;
    disconnect(model, &QStandardItemModel::dataChanged, this, &AddSaleReturnBySale::tableDataChanged);
    const double q = cellNumber(r, Count);
    const double p = cellNumber(r, Price);
    const double d = cellNumber(r, Discount);
    double a = cellNumber(r, AfterPrice);
    if (validateNumber(r)) {
        if (c == AfterPrice) {
            if (p != 0)
                setCell(r, Discount, moneyText(a / p * 100));
        } else if (c == Discount) {
            a = d * p / 100;
            setCell(r, AfterPrice, moneyText(a));
        }
        setCell(r, Subtotal, moneyText(isRelate ? shownSubtotal(r) : a * q));
        calTotalAmt();
    }
    connect(model, &QStandardItemModel::dataChanged, this, &AddSaleReturnBySale::tableDataChanged);
}

bool AddSaleReturnBySale::validateNumber(int row)
{
    const QString problem = SaleReturnRules::lineProblem(
        {cell(row, Count), cell(row, Subtotal), cell(row, Price), cell(row, NoReturnCount)});
    if (problem.isEmpty())
        return true;
    Common::banner(2, problem, this);
    return false;
}

void AddSaleReturnBySale::dropFullReduction()
{
    fullReduAmt = 0;
    ui->checkoutButton->setStyleSheet(QStringLiteral("background-color:transparent;border:none;"));
    ui->lblfcrshow->hide();
}

void AddSaleReturnBySale::removeSelectedRow(QString rowText)
{
    const int r = rowText.toInt();
    if (r < 0 || r >= lineCount)
        return;
    isWholeBill = false;
    if (lineCount > 1 && cell(r, FavType).toInt() == 5)
        showFullReduTip(1);
    showAllBillUpdateTip(1);
    if (lineCount == 1) {
        dropFullReduction();
        ui->scanBarcodeOrBillNo->clear();
        restartBillDiscount();
    }
    if (lineCount > 1)
        ui->selectedProduct->setCurrentIndex(model->index(r == lineCount - 1 ? lineCount - 2 : r + 1, 0));
    model->removeRow(r);
    --lineCount;
    model->appendRow(QList<QStandardItem *>());
    calTotalAmt();
    renumberRows();
    if (lineCount == 0) {
        for (QWidget *b : {static_cast<QWidget *>(ui->deleteSelectBtn), static_cast<QWidget *>(ui->allSelect),
                           static_cast<QWidget *>(ui->batchRemove)})
            setLineButton(b, false);
        APPConstants::isOrdering = false;
        if (!clientId.isEmpty()) {
            if (isRelate) {
                resetClientInfo();
            } else {
                if (Common::confirm(QStringLiteral("您清空了商品列表，是否退出会员？"), QStringLiteral("继续退货"),
                                    QStringLiteral("退出会员"))
                    != 1)
                    resetClientInfo();
                ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
            }
        }
    }
}

void AddSaleReturnBySale::on_deleteSelectBtn_clicked()
{
    const QModelIndex current = ui->selectedProduct->currentIndex();
    if (current.isValid() && !cell(current.row(), ProductId).isEmpty())
        removeSelectedRow(QString::number(current.row()));
}

void AddSaleReturnBySale::on_batchRemove_clicked()
{
    int n = 0;
    for (int r = 0; r < lineCount;) {
        if (cell(r, IsSelect) == QLatin1String("1")) {
            isWholeBill = false;
            if (lineCount > 1 && cell(r, FavType).toInt() == 5)
                showFullReduTip(1);
            model->removeRow(r);
            --lineCount;
            ++n;
        } else {
            ++r;
        }
    }
    if (!isWholeBill)
        showAllBillUpdateTip(1);
    if (n == 0) {
        Common::banner(2, QStringLiteral("请至少选择一个商品"), this);
        ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
    }
    if (lineCount == 0) {
        dropFullReduction();
        resetClientInfo();
        ui->scanBarcodeOrBillNo->clear();
        restartBillDiscount();
    }
    for (int i = 0; i < n; ++i)
        model->appendRow(QList<QStandardItem *>());
    calTotalAmt();
}

void AddSaleReturnBySale::clearTable()
{
    if (lineCount > 0) {
        model->removeRows(0, lineCount);
        model->insertRows(0, lineCount);
    }
    lineCount = 0;
    calTotalAmt();
    for (QWidget *b : {static_cast<QWidget *>(ui->deleteSelectBtn), static_cast<QWidget *>(ui->allSelect),
                       static_cast<QWidget *>(ui->batchRemove)})
        setLineButton(b, false);
    ui->selectedProduct->setCurrentIndex(model->index(0, 0));
    APPConstants::isOrdering = false;
}

void AddSaleReturnBySale::calTotalAmt()
{
    if (!allowCalTotal)
        return;
    double total = 0;
    double quantity = 0;
    for (int r = 0; r < lineCount; ++r) {
        total += cellNumber(r, Subtotal);
        quantity += cellNumber(r, Count);
    }
    ui->totalAmt->setText(moneyText(total));
    ui->totalCount->setText(countText(quantity));
    if (!ui->totalAmt->text().isEmpty())
        calReturnPoints();
    followTook();
    discountChange(ui->discountRateOrAmt->text());
}

QVector<double> AddSaleReturnBySale::tookPerLine() const
{
    QVector<double> took;
    for (int r = 0; r < lineCount; ++r) {
        const auto sold = billLines.constFind(cell(r, SaleDetailId));
        took.append(sold == billLines.constEnd()
                        ? cellNumber(r, Subtotal)
                        : SaleReturnRules::returnedPartTook(*sold, cellNumber(r, Count), cellNumber(r, Subtotal)));
    }
    return took;
}

double AddSaleReturnBySale::billLeftAmt() const
{
    return SaleReturnRules::billLeft(loadedBill, billLines);
}

// A bill line at its sold price shows its share of what the bill showed for the line, so
// that the parts of a line, and the lines of a whole bill, add up to what the bill showed.
double AddSaleReturnBySale::shownSubtotal(int row) const
{
    const double count = cellNumber(row, Count);
    const double afterPrice = cellNumber(row, AfterPrice);
    const auto sold = billLines.constFind(cell(row, SaleDetailId));
    if (sold == billLines.constEnd())
        return count * afterPrice;
    return SaleReturnRules::returnedPartSubtotal(*sold, count, afterPrice);
}

void AddSaleReturnBySale::followTook()
{
    if (!billFigureFollowsLines || !isRelate || discountBox.billType != 1)
        return;
    double took = 0;
    for (const double t : tookPerLine())
        took += t;
    const double amount = CheckoutMath::money(
        SaleReturnRules::discountLeavingLinesTook(readNumber(ui->totalAmt->text()), took, billLeftAmt(), fullReduAmt));
    // The bill's amount for the lines on the return follows them, in whichever mode the box
    // is; the box shows it while it is the window's.
    discountBox.billFigure = amount;
    if (!discountFollowsLines || billDiscountType != 1)
        return;
    discountBox.own.reset();
    if (ui->discountRateOrAmt->text() != moneyText(amount))
        showBillDiscount(moneyText(amount), amount);
}

void AddSaleReturnBySale::discountChange(QString boxText)
{
    if (billDiscountType == 0 && SaleReturnRules::cappedRate(boxText) != boxText) {
        // No rate above 100: the box says what is applied.
        ui->discountRateOrAmt->setText(SaleReturnRules::cappedRate(boxText));
        return;
    }
    const double total = readNumber(ui->totalAmt->text());
    if (billDiscountType == 1 && total < SaleReturnRules::boxValue(billDiscountType, discountBox)) {
        Common::banner(2, QStringLiteral("折扣金额不能大于总计金额"), this);
        ui->discountRateOrAmt->setFocus(Qt::OtherFocusReason);
    }
    if (isRelate && billDiscountType == 1 && boxText != loadedBillDiscountText)
        isShowAllBillDiscountTip = false;
    double x = 0;
    if (isRelate && !billLines.isEmpty() && lineCount > 0) {
        // Goods taken back against a bill give back what they took of it, as the sale shared
        // it: the bill's own discount, full reduction and rounding are in those shares, and
        // are not worked out again. A rate or an amount of the cashier's own comes off what
        // the goods took (a rate against the rate the bill was sold at), not off their prices
        // less the bill's full reduction once more; it may lower the refund, never raise it,
        // and nothing refunds more than is left of the bill after its earlier returns.
        double took = 0;
        for (const double t : tookPerLine())
            took += t;
        x = SaleReturnRules::refundUnderBox(billDiscountType, discountBox, took, billLeftAmt());
    } else {
        x = SaleReturnRules::refundDue(billDiscountType, discountBox, total, fullReduAmt);
    }
    // Money in cents, whatever the digits of prices: a refund of 1.50 is no "2".
    refundAmt = CheckoutMath::money(x);
    ui->fareceAmt->setText(moneyText(refundAmt));
    if (lineCount > 0)
        calReturnPoints();
}

void AddSaleReturnBySale::on_billDiscount_clicked()
{
    if (refuseBillDiscount())
        return;
    discountFollowsLines = false;
    if (billDiscountType == 1)
        setRateEntry();
    else
        setAmountEntry();
    ui->discountRateOrAmt->clear();
    ui->discountRateOrAmt->setFocus(Qt::OtherFocusReason);
}

void AddSaleReturnBySale::checkAllBillReturn()
{
    if (!isRelate) {
        isWholeBill = false;
        return;
    }
    for (int r = 0; r < lineCount && isWholeBill; ++r)
        if (cell(r, SaleCount) != cell(r, Count) || cell(r, Price) != cell(r, SoldPrice))
            isWholeBill = false;
    if (!isWholeBill)
        showAllBillUpdateTip(1);
}

void AddSaleReturnBySale::showAllBillUpdateTip(int kind)
{
    // The return is no longer the bill as loaded: the bill's own amount is now the one for
    // the lines on the return, whatever the box shows or whichever mode it is in.
    const bool figureNowFollows = isRelate && lineCount > 0 && discountBox.billType == 1 && !billFigureFollowsLines;
    if (figureNowFollows)
        billFigureFollowsLines = true;
    if (!isRelate || !isShowAllBillDiscountTip || ui->discountRateOrAmt->text().isEmpty() || billDiscountType != 1
        || lineCount == 0) {
        if (figureNowFollows)
            calTotalAmt();
        return;
    }
    // The bill's discount amount cannot be taken over as it stands, nor dropped: the goods
    // would be refunded more than they took, which the back office refuses. Each returned
    // line gives back what it took, so the cashier can settle without typing a discount
    // (which needs a right a cashier may not have).
    Common::alert4class(QStringLiteral("原单存在整单优惠 ") + ui->discountRateOrAmt->text()
                        + (kind == 1 ? QStringLiteral(" 元，部分退货时按所退商品的实收金额退款，整单减退已自动计算。")
                                     : QStringLiteral(" 元，更改退货价格后按所退商品的实收金额退款，整单减退已自动计算。")));
    discountFollowsLines = true;
    followTook();
    isShowAllBillDiscountTip = false;
    ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
}

void AddSaleReturnBySale::showFullReduTip(int kind)
{
    if (!isRelate || !isShowFullReduTip || !(fullReduAmt > 0))
        return;
    const QString amount = moneyText(fullReduAmt);
    dropFullReduction();
    Common::alert4class(QStringLiteral("原单销售时触发满额减活动，并减免了 ") + amount
                        + (kind == 1 ? QStringLiteral(" 元，部分退货时按所退商品的实收金额退款，满额减已按比例扣除。")
                                     : QStringLiteral(" 元，更改退货价格后按所退商品的实收金额退款，满额减已按比例扣除。")));
    isShowFullReduTip = false;
    ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
}
