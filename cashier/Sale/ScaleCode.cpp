#include "ScaleCode.h"

#include "AppProperty.h"
#include "Common.h"
#include "StringUtil.h"

#include <QJsonArray>
#include <cmath>

namespace ScaleCode {

namespace {

QJsonObject notScale()
{
    return QJsonObject{{QStringLiteral("isScaleProduct"), false},
                       {QStringLiteral("ProductCode"), QString()},
                       {QStringLiteral("ProductAmt"), 0},
                       {QStringLiteral("ProductWeight"), 0}};
}

// The digits under the first run of letter in the rule code, read with places decimals.
// More decimals than digits is a pure fraction (098 with 5 decimals is 0.00098); anything
// that is not plain digits reads 0.
double readRun(const QString &value, const QString &ruleCode, QChar letter, int places)
{
    const int start = ruleCode.indexOf(letter);
    if (start < 0)
        return 0.0;
    QString digits;
    for (int i = start; i < ruleCode.size() && ruleCode.at(i) == letter; ++i)
        digits.append(value.at(i));
    for (const QChar ch : digits)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return 0.0;
    bool ok = false;
    const double whole = digits.toDouble(&ok);
    if (!ok)
        return 0.0;
    return whole / std::pow(10.0, qMax(0, places));
}

} // namespace

Layout currentLayout()
{
    return Layout{AppProperty::ScaleNO, AppProperty::RuleCode, AppProperty::AmtPlace,
                  AppProperty::CountPlace};
}

QJsonObject decode(const QString &code, const Layout &layout)
{
    // A store without a prefix or without a value layout prints no scale codes: every
    // code would otherwise pass the prefix test.
    if (layout.prefix.isEmpty() || layout.ruleCode.isEmpty())
        return notScale();
    if (code.size() != layout.prefix.size() + layout.ruleCode.size() + 6)
        return notScale();
    if (!code.startsWith(layout.prefix))
        return notScale();
    const QString rest = code.mid(layout.prefix.size());
    const QString productCode = rest.left(5);
    const QString value = rest.mid(5);   // one character per rule letter, then the check digit
    return QJsonObject{
        {QStringLiteral("isScaleProduct"), true},
        {QStringLiteral("ProductCode"), productCode},
        {QStringLiteral("ProductAmt"), readRun(value, layout.ruleCode, QLatin1Char('E'), layout.amountPlaces)},
        {QStringLiteral("ProductWeight"), readRun(value, layout.ruleCode, QLatin1Char('N'), layout.weightPlaces)}};
}

QString filterReply(const QString &replyText, const QJsonObject &decoded, int weightPlaces)
{
    QJsonObject reply = StringUtil::QStringToQJson(replyText);
    const QString productCode = decoded.value(QStringLiteral("ProductCode")).toString();
    const double weight = decoded.value(QStringLiteral("ProductWeight")).toDouble();
    const double amount = decoded.value(QStringLiteral("ProductAmt")).toDouble();
    QJsonArray kept;
    for (const QJsonValue &value : reply.value(QStringLiteral("Data")).toArray()) {
        QJsonObject row = value.toObject();
        if (row.value(QStringLiteral("BarCode")).toString() != productCode)
            continue;
        double quantity = weight;
        const double price = row.value(QStringLiteral("ProductSalePrice")).toDouble();
        if (quantity == 0.0 && amount > 0.0 && price > 0.0)
            quantity = Common::formatNumberByDigit(amount / price, weightPlaces).toDouble();
        row.insert(QStringLiteral("isScaleProduct"), decoded.value(QStringLiteral("isScaleProduct")).toBool());
        row.insert(QStringLiteral("ProductWeight"), quantity);
        row.insert(QStringLiteral("ProductPrice"), amount);
        kept.append(row);
    }
    reply.insert(QStringLiteral("Data"), kept);
    return StringUtil::QJsonToQString(reply);
}

} // namespace ScaleCode
