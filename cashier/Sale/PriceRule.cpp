#include "PriceRule.h"

#include "AppProperty.h"
#include "Common.h"
#include "ReplyNumber.h"
#include "StringUtil.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPair>
#include <QStringList>
#include <QVector>

namespace PriceRule {

namespace {

// One JSON value as compact text, written by Qt's own writer (so escaping stays Qt's).
QString valueText(const QJsonValue &value)
{
    const QString array = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return array.mid(1, array.size() - 2);
}

// A JSON object text whose keys keep the given order (QJsonObject sorts them).
QString orderedObjectText(const QVector<QPair<QString, QJsonValue>> &members)
{
    QStringList parts;
    for (const auto &member : members)
        parts << valueText(member.first) + QLatin1Char(':') + valueText(member.second);
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// The money text of a rate, read back: the rate keeps the precision the screen shows.
double moneyRate(double price, double salePrice)
{
    if (salePrice == 0.0)
        return 100.0;
    return Common::formatNumber(price / salePrice * 100.0).toDouble();
}

void copyKeys(QJsonObject &product, const QJsonObject &rule, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QString k = QString::fromLatin1(key);
        const QJsonValue v = rule.value(k);
        // Read with the rule's defaults: 0, false or empty.
        if (k == QLatin1String("ActivityId"))
            product.insert(k, v.isString() ? v.toString() : QString());
        else if (k == QLatin1String("isBindCoupon"))
            product.insert(k, v.toBool(false));
        else if (k == QLatin1String("ClientPrice") || k == QLatin1String("FullAmt")
                 || k == QLatin1String("DisAmt") || k == QLatin1String("IsDouble"))
            product.insert(k, v.toDouble(0.0));
        else
            product.insert(k, v.toInt(0));
    }
}

} // namespace

QString requestParams(const QJsonObject &product, const Context &context)
{
    return orderedObjectText({{QStringLiteral("ProductId"), product.value(QStringLiteral("ProductId")).toString()},
                              {QStringLiteral("ClientId"), context.clientId},
                              {QStringLiteral("ContactId"), context.contactId},
                              {QStringLiteral("BarCode"), product.value(QStringLiteral("BarCode")).toString()},
                              {QStringLiteral("UnitId"), product.value(QStringLiteral("UnitId")).toString()}});
}

QJsonObject apply(QJsonObject product, const Context &context, BillFullReduce *bill)
{
    const QJsonValue ownRate = product.value(QStringLiteral("DiscountRate"));
    double rate = ownRate.isUndefined() ? 100.0 : ownRate.toDouble();
    const QJsonObject rule = product.value(QStringLiteral("DiscountObj")).toObject();
    const int favType = rule.value(QStringLiteral("Type")).toInt(0);
    const double salePrice = product.value(QStringLiteral("ProductSalePrice")).toDouble();
    const double rulePrice = rule.value(QStringLiteral("ProductPrice")).toDouble();
    const bool hasMember = !context.clientId.isEmpty();

    if (favType >= 0 && favType <= 7) {
        product.insert(QStringLiteral("FavType"), favType);
        product.insert(QStringLiteral("IsAllowDiscount"), rule.value(QStringLiteral("IsAllowDiscount")).toBool(false));
    }
    switch (favType) {
    case 0:
    case 2:
        rate = 100.0;
        break;
    case 1:
        rate = moneyRate(rulePrice, salePrice);
        product.insert(QStringLiteral("AfterDicountPrice"), rulePrice);
        product.insert(QStringLiteral("ProductRemark"), QStringLiteral("【特价】"));
        break;
    case 3:
        rate = rule.value(QStringLiteral("DiscountRate")).toDouble();
        product.insert(QStringLiteral("ProductRemark"), QStringLiteral("【限时折扣】"));
        copyKeys(product, rule, {"ActivityId", "isBindCoupon", "isHaveClientPrice", "ClientPrice", "ActivityIsEffect"});
        product.insert(QStringLiteral("isMeetActivity"), 1);
        break;
    case 4:
        rate = 100.0;
        copyKeys(product, rule, {"ActivityId", "ClientPrice", "isBindCoupon", "ProductType", "isHaveClientPrice",
                                 "ActivityIsEffect"});
        product.insert(QStringLiteral("isMeetActivity"), 1);
        break;
    case 5: {
        rate = 100.0;
        copyKeys(product, rule, {"ActivityId", "isBindCoupon", "isHaveClientPrice", "ClientPrice", "ActivityIsEffect",
                                 "FullAmt", "DisAmt", "IsDouble"});
        product.insert(QStringLiteral("isMeetActivity"), 0);
        if (bill) {
            bill->type = rule.value(QStringLiteral("DisType")).toInt(0);
            if (bill->type == 2) {
                bill->fullAmt = rule.value(QStringLiteral("FullAmt")).toDouble();
                bill->disAmt = rule.value(QStringLiteral("DisAmt")).toDouble();
                bill->isDouble = rule.value(QStringLiteral("IsDouble")).toDouble() != 0.0 ? 1.0 : 0.0;
            }
        }
        break;
    }
    case 6:
        rate = hasMember ? moneyRate(rulePrice, salePrice) : 100.0;
        if (hasMember) {
            product.insert(QStringLiteral("AfterDicountPrice"), rulePrice);
            product.insert(QStringLiteral("ProductRemark"), QStringLiteral("【会员价】"));
        }
        product.insert(QStringLiteral("isHaveClientPrice"), 1);
        product.insert(QStringLiteral("ClientPrice"), rulePrice);
        break;
    case 7:
        rate = rule.value(QStringLiteral("DiscountRate")).toDouble();
        product.insert(QStringLiteral("ProductRemark"), QStringLiteral("【会员折扣】"));
        break;
    default:
        break;   // an unknown favour: nothing written, the record's own rate stands
    }

    product.insert(QStringLiteral("ActivityDiscountRate"), rate);

    const bool foldable = favType == 3 || favType == 4 || favType == 5;
    if (context.allowMemberFold != 0 && hasMember && foldable
        && product.value(QStringLiteral("IsAllowDiscount")).toBool(false)) {
        rate = rate * context.memberRate / 100.0;
        if (context.memberRate != 100.0) {
            const QString remark = product.value(QStringLiteral("ProductRemark")).toString();
            if (remark.size() > 4)
                product.insert(QStringLiteral("ProductRemark"),
                               QStringLiteral("【会员折扣") + Common::formatNumberByDigit(context.memberRate, 2)
                                   + QStringLiteral("%】【限时折扣")
                                   + Common::formatNumberByDigit(
                                       product.value(QStringLiteral("ActivityDiscountRate")).toDouble(), 2)
                                   + QStringLiteral("%】"));
            else
                product.insert(QStringLiteral("ProductRemark"), QStringLiteral("【会员折扣】"));
        }
    }
    product.insert(QStringLiteral("DiscountRate"), rate);
    return product;
}

bool needsRequest(const QJsonObject &product)
{
    return product.value(QStringLiteral("QueryType")).toInt() == 2;
}

Outcome priced(QJsonObject product, const Context &context, BillFullReduce *bill)
{
    Outcome outcome;
    // The rule's figures price the line: one that does not read refuses the product like a
    // failed rule request; text figures read as the numbers they are.
    if (product.value(QStringLiteral("DiscountObj")).isObject()) {
        QJsonObject rule = product.value(QStringLiteral("DiscountObj")).toObject();
        for (const char *key : {"ProductPrice", "DiscountRate", "ClientPrice", "FullAmt", "DisAmt"}) {
            const QString name = QLatin1String(key);
            if (!rule.contains(name) || rule.value(name).isNull())
                continue;
            const std::optional<double> value = ReplyNumber::read(rule.value(name));
            if (!value) {
                qWarning() << Q_FUNC_INFO << __FILE__ << __LINE__ << "price rule of product"
                           << product.value(QStringLiteral("ProductId")).toString() << ": unreadable" << name
                           << rule.value(name);
                product.insert(QStringLiteral("QueryClientIsSuccess"), 1);
                outcome.product = product;
                outcome.failed = true;
                outcome.message = QStringLiteral("unreadable ") + name;
                return outcome;
            }
            rule.insert(name, *value);
        }
        product.insert(QStringLiteral("DiscountObj"), rule);
    }
    outcome.product = apply(product, context, bill);
    return outcome;
}

Outcome fromReply(QJsonObject product, const Context &context, BillFullReduce *bill, const QJsonObject &reply)
{
    if (!ServerReply::isSuccess(reply)) {
        Outcome outcome;
        product.insert(QStringLiteral("QueryClientIsSuccess"), 1);
        outcome.product = product;
        outcome.failed = true;
        outcome.message = reply.value(QStringLiteral("Message")).toString();
        return outcome;
    }
    product.insert(QStringLiteral("DiscountObj"), reply.value(QStringLiteral("Data")));
    return priced(product, context, bill);
}

} // namespace PriceRule
