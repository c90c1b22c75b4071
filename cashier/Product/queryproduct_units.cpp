// A two-unit product's row shown in the unit the cashier chose.
#include "Product/queryproduct.h"
#include "ui_queryproduct.h"

#include "AppProperty.h"
#include "Common.h"
#include "MainControl.h"
#include "Product/ProductQueryRules.h"
#include "ReplyNumber.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QComboBox>
#include <QDebug>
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
