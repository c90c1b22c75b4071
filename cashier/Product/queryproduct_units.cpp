// A two-unit product's row shown in the unit the cashier chose, and the per-row stock
// refresh (its pieces are here; nothing in the window starts it).
#include "Product/queryproduct.h"
#include "ui_queryproduct.h"

#include "AppProperty.h"
#include "ActionURL.h"
#include "Common.h"
#include "CommonSendMsgLogic.h"
#include "MainControl.h"
#include "HttpClient.h"
#include "Product/NumberText.h"
#include "Product/ProductQueryRules.h"
#include "ReplyNumber.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QComboBox>
#include <QDebug>
#include <QPushButton>
#include <QTableWidgetItem>
#include <cmath>

namespace {

const QColor GreyText(178, 178, 178);
const QColor FlagGreen(90, 202, 164);

QTableWidgetItem *centred(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QString cellText(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

QString contactId()
{
    return AppProperty::userLoginInfo ? AppProperty::userLoginInfo->ContactId : QString();
}

} // namespace

void queryproduct::slot_mapChage(QString text)
{
    QTableWidget *table = ui->twproductList;
    const int row = text.split(QLatin1Char('-')).value(0).toInt();
    auto *chooser = qobject_cast<QComboBox *>(table->cellWidget(row, 3));
    if (!chooser)
        return;
    const int ratio = static_cast<int>(std::lround(chooser->currentData(Qt::UserRole).toDouble()));
    const double stock = cellText(table, row, 8).toDouble();
    const QString stockText =
        ProductQueryRules::unitStockText(stock, ratio, chooser->itemText(0), chooser->currentText());
    table->setItem(row, 4, centred(stockText));

    const QString unitId = cellText(table, row, ratio > 0 ? 11 : 10);
    const QJsonObject flags = getProductIsAllowDiscountAndPoint(cellText(table, row, 9), unitId);
    const int state = flags.value(QStringLiteral("ProductState")).toInt(0);

    auto *barCode = centred(flags.value(QStringLiteral("BarCode")).toString());
    auto *price = centred(Common::formatNumber(
        ReplyNumber::optionalField(flags, QStringLiteral("ProductSalePrice"), 0.0).value_or(0.0)));
    if (state == 0) {
        barCode->setForeground(GreyText);
        price->setForeground(GreyText);
    }
    table->setItem(row, 1, barCode);
    table->setItem(row, 5, price);
    const struct {
        int column;
        const char *key;
    } flagColumns[] = {{6, "IsAllowDiscount"}, {7, "IsAllowPoint"}};
    for (const auto &flag : flagColumns) {
        if (flags.value(QLatin1String(flag.key)).toBool()) {
            auto *tick = centred(QStringLiteral("√"));
            tick->setForeground(state == 1 ? FlagGreen : GreyText);
            table->setItem(row, flag.column, tick);
        } else {
            table->setItem(row, flag.column, new QTableWidgetItem(QString()));
        }
    }
}

QJsonObject queryproduct::getProductIsAllowDiscountAndPoint(QString productId, QString unitId)
{
    QJsonObject params;
    params.insert(QStringLiteral("ContactId"), contactId());
    params.insert(QStringLiteral("ProductId"), productId);
    params.insert(QStringLiteral("UnitId"), unitId);
    const QJsonObject reply = StringUtil::QStringToQJson(AppProperty::MainControlObj->Post(
        wire::request::QueryProductCanPointAndDiscount,
        StringUtil::QJsonToQString(params)));
    if (!ServerReply::isSuccess(reply)) {
        qDebug() << Q_FUNC_INFO << __FILE__ << __LINE__
                 << QStringLiteral("获取商品是否允许打折积分信息失败:") + reply.value(QStringLiteral("Message")).toString();
        return QJsonObject();
    }
    const QJsonObject flags = reply.value(QStringLiteral("Data")).toObject();
    // A price that is there but does not read is no price: the unit shows as one whose
    // flags could not be had.
    if (!ReplyNumber::optionalField(flags, QStringLiteral("ProductSalePrice"), 0.0, ReplyNumber::NotNegative)) {
        qWarning() << Q_FUNC_INFO << __FILE__ << __LINE__ << "queryProductCanPointAndDiscount: unreadable"
                   << "ProductSalePrice" << flags.value(QStringLiteral("ProductSalePrice"));
        Common::banner(3, ProductQueryRules::unreadableNotice(), this);
        return QJsonObject();
    }
    return flags;
}

void queryproduct::slot_chooseTableRow(int row, int)
{
    QTableWidget *table = ui->twproductList;
    if (chosenRow >= 0) {
        table->removeCellWidget(chosenRow, 0);
        table->setItem(chosenRow, 0, centred(QString::number(chosenRow + 1)));
    }
    if (cellText(table, row, 1).trimmed().isEmpty())
        return;
    auto *update = new QPushButton(QStringLiteral("更新"));
    update->setToolTip(QStringLiteral("更新库存"));
    connect(update, &QPushButton::clicked, this, &queryproduct::slot_updateBtn);
    table->setCellWidget(row, 0, update);
    chosenRow = row;
}

void queryproduct::slot_updateBtn()
{
    if (!HttpClient::getNetIsConnection()) {
        Common::banner(2, QStringLiteral("当前为离线状态，无法链接服务器更新库存！"), this);
        return;
    }
    QJsonObject body;
    body.insert(QStringLiteral("ProductId"), cellText(ui->twproductList, chosenRow, 9));
    body.insert(QStringLiteral("ContactId"), contactId());
    body.insert(QStringLiteral("SOBId"), AppProperty::userLoginInfo ? AppProperty::userLoginInfo->SOBId : QString());
    sendMsgLogic->sendMsg(ActionURL::UPDATESTOCK_ACTION, body);
}

void queryproduct::slot_updateStock(QJsonObject reply)
{
    const QJsonObject info =
        reply.value(QStringLiteral("Data")).toObject().value(QStringLiteral("ProductInfo")).toObject();
    const QString productId = info.value(QStringLiteral("ProductId")).toString().trimmed().toLower();
    if (productId.isEmpty())
        return;
    const std::optional<double> read =
        ReplyNumber::field(info, QStringLiteral("CurStockCount"), ReplyNumber::AnySign);
    if (!read) {
        qWarning() << Q_FUNC_INFO << __FILE__ << __LINE__ << "stock refresh: unreadable CurStockCount"
                   << info.value(QStringLiteral("CurStockCount"));
        Common::banner(3, ProductQueryRules::unreadableNotice(), this);
        return;
    }
    const double stock = *read;
    QJsonObject params;
    params.insert(QStringLiteral("ProductId"), productId);
    params.insert(QStringLiteral("CurStock"), stock);
    const QJsonObject answer = StringUtil::QStringToQJson(AppProperty::MainControlObj->Post(
        wire::request::SingleRowUpdateProductStock, StringUtil::QJsonToQString(params)));
    if (!ServerReply::isSuccess(answer)) {
        Common::banner(3, QStringLiteral("更新本地库存失败,请重试"), this);
        return;
    }
    QTableWidget *table = ui->twproductList;
    const QString stockText = trimNumberText(Common::formatNumberByDigit(stock, 2));
    for (int row = 0; row < table->rowCount(); ++row) {
        if (cellText(table, row, 9).trimmed().toLower() != productId)
            continue;
        table->setItem(row, 4, centred(stockText));
        table->setItem(row, 8, new QTableWidgetItem(stockText));
        if (auto *chooser = qobject_cast<QComboBox *>(table->cellWidget(row, 3)))
            chooser->setCurrentIndex(0);
    }
}
