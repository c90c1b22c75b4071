#include "Sale/HangUpRules.h"

#include <QJsonValue>

namespace HangUpRules {

QString parkedBillId(const QJsonObject &reply)
{
    if (reply.value(QStringLiteral("IsSuccess")) != QJsonValue(QStringLiteral("true")))
        return QString();
    const QJsonValue data = reply.value(QStringLiteral("Data"));
    if (data.isString())
        return data.toString().trimmed();
    if (data.isDouble())
        return QString::number(data.toDouble(), 'f', 0);
    return QString();
}

QJsonObject cartLine(const QJsonObject &detailLine, bool canPoint, bool allowDiscount, bool noCodeLine)
{
    QJsonObject line = detailLine;
    if (noCodeLine) {
        line.insert(QStringLiteral("UnitName"), QString());
        line.insert(QStringLiteral("MainUnitName"), QString());
        line.insert(QStringLiteral("UnitRatio"), 0);
    }
    line.insert(QStringLiteral("Count"), detailLine.value(QStringLiteral("SaleCount")).toDouble());
    line.insert(QStringLiteral("ProductSalePrice"), detailLine.value(QStringLiteral("SalePrice")).toDouble());
    line.insert(QStringLiteral("ProductRemark"), detailLine.value(QStringLiteral("SaleRemark")).toString());
    line.insert(QStringLiteral("CanPoint"), canPoint);
    line.insert(QStringLiteral("IsAllowDiscount"), allowDiscount);
    return line;
}

BillDiscount billDiscount(const QJsonObject &data)
{
    const double amount = data.value(QStringLiteral("FavAmt")).toDouble();
    if (amount > 0.0)
        return {1, QString::number(amount, 'g', 6)};
    return {0, QString::number(data.value(QStringLiteral("DiscountRate")).toDouble(), 'g', 6)};
}

} // namespace HangUpRules
