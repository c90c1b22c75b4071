#include "Sale/SaleNotices.h"

#include "ActionURL.h"
#include "MoneyRules/JsonNumber.h"

namespace SaleNotices {

namespace {

QJsonObject replyData(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("Data")).toObject();
}

} // namespace

QString busiDate(const QString &replyDate)
{
    QString date = replyDate;
    date.replace(QLatin1Char('T'), QLatin1Char(' '));
    return date;
}

QJsonObject weChatSale(const QJsonObject &savedBill, const QJsonObject &reply, const QJsonObject &payment)
{
    const QJsonObject data = replyData(reply);
    return QJsonObject{
        {QStringLiteral("Type"), 1},
        {QStringLiteral("BusinessId"), data.value(QStringLiteral("SaleId")).toString()},
        {QStringLiteral("BusinessNo"), data.value(QStringLiteral("SaleNo")).toString()},
        {QStringLiteral("ClientId"), savedBill.value(QStringLiteral("ClientId")).toString()},
        {QStringLiteral("TotalPoints"), jsonNumber(savedBill, QStringLiteral("TotalPoints"))},
        {QStringLiteral("Amt"), jsonNumber(payment, QStringLiteral("FAReceAmt"))},
        {QStringLiteral("GivingAmt"), 0},
        {QStringLiteral("RemainAmt"), savedBill.value(QStringLiteral("ClientBalance"))},
        {QStringLiteral("RemainArrears"), savedBill.value(QStringLiteral("ClientArrears"))},
        {QStringLiteral("RemainTotalPoints"), jsonNumber(savedBill, QStringLiteral("AllIntegral"))},
    };
}

QJsonObject smsSale(const QJsonObject &savedBill, const QJsonObject &reply, const QJsonObject &payment)
{
    const QJsonObject data = replyData(reply);
    return QJsonObject{
        {QStringLiteral("Type"), 3},
        {QStringLiteral("BusiDate"), busiDate(data.value(QStringLiteral("CreateDate")).toString())},
        {QStringLiteral("ContactId"), savedBill.value(QStringLiteral("ContactId")).toString()},
        {QStringLiteral("SOBId"), savedBill.value(QStringLiteral("SOBId")).toString()},
        {QStringLiteral("ClientId"), savedBill.value(QStringLiteral("ClientId")).toString()},
        {QStringLiteral("UserId"), savedBill.value(QStringLiteral("UserId")).toString()},
        {QStringLiteral("Points"), jsonNumber(savedBill, QStringLiteral("TotalPoints"))},
        {QStringLiteral("TotalPoints"), jsonNumber(savedBill, QStringLiteral("AllIntegral"))},
        {QStringLiteral("Amt"), jsonNumber(payment, QStringLiteral("FAReceAmt"))},
        {QStringLiteral("GivingAmt"), 0},
        {QStringLiteral("Balance"), savedBill.value(QStringLiteral("ClientBalance"))},
        {QStringLiteral("ReturnCount"), 0},
    };
}

QList<Notice> forSale(const QJsonObject &savedBill, const QJsonObject &reply, const QJsonObject &payment,
                      bool weChatMember)
{
    QList<Notice> notices;
    if (weChatMember)
        notices.append(Notice{ActionURL::PUSHMESSAGE_ACTION, weChatSale(savedBill, reply, payment)});
    notices.append(Notice{ActionURL::SMSPUSHMESSAGE_ACTION, smsSale(savedBill, reply, payment)});
    return notices;
}

} // namespace SaleNotices
