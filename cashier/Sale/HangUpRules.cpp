#include "Sale/HangUpRules.h"

#include "ReplyNumber.h"
#include "StringUtil.h"

#include <QJsonArray>
#include <QJsonValue>

namespace HangUpRules {

QString parkedBillId(const QJsonObject &reply)
{
    if (!ServerReply::isSuccess(reply))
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
    line.insert(QStringLiteral("FromParkedBill"), true);
    return line;
}

QJsonObject freshProduct(const QJsonObject &detailLine)
{
    QJsonObject product;
    for (const char *key : {"ProductId", "UnitId", "BarCode", "ProductName", "UnitName", "MainUnitName", "UnitRatio",
                            "CurStoreCount", "CanPoint", "IsAllowDiscount"})
        if (detailLine.contains(QLatin1String(key)))
            product.insert(QLatin1String(key), detailLine.value(QLatin1String(key)));
    const QJsonValue listPrice = detailLine.value(QStringLiteral("ProductSalePrice"));
    product.insert(QStringLiteral("ProductSalePrice"),
                   listPrice.isDouble() ? listPrice.toDouble()
                                        : detailLine.value(QStringLiteral("SalePrice")).toDouble());
    product.insert(QStringLiteral("ProductRemark"), QString());
    product.insert(QStringLiteral("QueryType"), 2);
    return product;
}

BillDiscount billDiscount(const QJsonObject &data)
{
    const double amount = data.value(QStringLiteral("FavAmt")).toDouble();
    if (amount > 0.0)
        return {1, QString::number(amount, 'g', 6)};
    return {0, QString::number(data.value(QStringLiteral("DiscountRate")).toDouble(), 'g', 6)};
}

QString failedNotice()
{
    return QStringLiteral("取单失败");
}

QString unreadableNotice()
{
    return QStringLiteral("单据数据异常");
}

namespace {

Detail refused(Detail::Outcome outcome, const QString &problem)
{
    Detail detail;
    detail.outcome = outcome;
    detail.notice = outcome == Detail::Failed ? failedNotice() : unreadableNotice();
    detail.problem = problem;
    return detail;
}

} // namespace

Detail readDetail(const QJsonObject &reply)
{
    if (!ServerReply::isSuccess(reply))
        return refused(Detail::Failed, QStringLiteral("not a success: ")
                                           + reply.value(QStringLiteral("Message")).toString());
    const QJsonValue dataValue = reply.value(QStringLiteral("Data"));
    if (!dataValue.isObject())
        return refused(Detail::Failed, QStringLiteral("no bill in Data"));
    QJsonObject data = dataValue.toObject();
    const QJsonValue linesValue = data.value(QStringLiteral("SaleDetails"));
    if (!linesValue.isArray() || linesValue.toArray().isEmpty())
        return refused(Detail::Failed, QStringLiteral("no lines in SaleDetails"));
    const QJsonArray lines = linesValue.toArray();
    // Before any line is looked at: a reply too long for the cart costs no more than this.
    if (lines.size() > MaxDetailLines)
        return refused(Detail::TooLarge, QStringLiteral("%1 lines").arg(lines.size()));

    const QString badHeader =
        ReplyNumber::readFigures(data,
                                 {{"FavAmt", false, ReplyNumber::NotNegative},
                                  {"DiscountRate", false, ReplyNumber::NotNegative},
                                  {"TotalPoints", false, ReplyNumber::AnySign}},
                                 &data, ReplyNumber::LeaveMissing);
    if (!badHeader.isEmpty())
        return refused(Detail::Unreadable, QStringLiteral("bill ") + badHeader);

    Detail detail;
    detail.lines.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).isObject())
            return refused(Detail::Unreadable, QStringLiteral("line %1 is no record").arg(i + 1));
        QJsonObject line = lines.at(i).toObject();
        if (line.value(QStringLiteral("ProductId")).toString().isEmpty())
            return refused(Detail::Unreadable, QStringLiteral("line %1 ProductId").arg(i + 1));
        // A line without its rate sells at the price it was parked at, never at nothing.
        const QString bad = ReplyNumber::readFigures(
            line,
            {{"SaleCount", true, ReplyNumber::NotNegative},
             {"SalePrice", true, ReplyNumber::NotNegative},
             {"DiscountRate", false, ReplyNumber::NotNegative, 100.0},
             {"AfterDicountPrice", false, ReplyNumber::NotNegative},
             {"ClientPrice", false, ReplyNumber::NotNegative},
             {"ActivityDiscountRate", false, ReplyNumber::NotNegative},
             {"FullAmt", false, ReplyNumber::NotNegative},
             {"DisAmt", false, ReplyNumber::NotNegative},
             {"UnitRatio", false, ReplyNumber::NotNegative},
             {"CurStoreCount", false, ReplyNumber::AnySign}},
            &line, ReplyNumber::LeaveMissing);
        if (!bad.isEmpty())
            return refused(Detail::Unreadable, QStringLiteral("line %1 %2").arg(i + 1).arg(bad));
        if (!line.contains(QStringLiteral("DiscountRate")) || line.value(QStringLiteral("DiscountRate")).isNull())
            line.insert(QStringLiteral("DiscountRate"), 100.0);
        detail.lines.append(line);
    }
    detail.outcome = Detail::Usable;
    detail.discount = billDiscount(data);
    detail.points = data.value(QStringLiteral("TotalPoints")).toDouble();
    detail.clientId = data.value(QStringLiteral("ClientId")).toString();
    return detail;
}

QVector<QJsonObject> cartLines(const Detail &detail, const std::function<LineFlags(const QJsonObject &)> &flags)
{
    QVector<QJsonObject> records;
    if (!detail.usable())
        return records;
    records.reserve(detail.lines.size());
    for (const QJsonObject &line : detail.lines) {
        const LineFlags f = flags ? flags(line) : LineFlags();
        records.append(cartLine(line, f.canPoint, f.allowDiscount, f.noCodeLine));
    }
    return records;
}

QJsonObject detailOfPosted(const QJsonObject &hungBill)
{
    QJsonArray details;
    for (const QJsonValue &value : hungBill.value(QStringLiteral("ProductList")).toArray()) {
        const QJsonObject posted = value.toObject();
        QJsonObject line;
        for (const char *key : {"ProductId", "UnitId", "BarCode", "ProductName", "SaleCount", "SalePrice",
                                "SaleRemark", "DiscountRate", "SaleAmt", "FavType"})
            if (posted.contains(QLatin1String(key)))
                line.insert(QLatin1String(key), posted.value(QLatin1String(key)));
        if (posted.contains(QStringLiteral("DiscountPrice")))
            line.insert(QStringLiteral("AfterDicountPrice"), posted.value(QStringLiteral("DiscountPrice")));
        line.insert(QStringLiteral("UnitName"), posted.value(QStringLiteral("UnitName1")).toString());
        details.append(line);
    }
    QJsonObject data;
    for (const char *key : {"ClientId", "ClientName", "FavAmt", "DiscountRate", "TotalPoints"})
        if (hungBill.contains(QLatin1String(key)))
            data.insert(QLatin1String(key), hungBill.value(QLatin1String(key)));
    data.insert(QStringLiteral("SaleDetails"), details);
    return data;
}

} // namespace HangUpRules
