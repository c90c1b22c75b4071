#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// The member notices of a saved sale, as data: the WeChat push (only for a member who
// follows the shop's WeChat account) and the text message (always, also for a guest), in the
// order they are sent. SaleRequests::sendNotices hands them to the one notice sender.
namespace SaleNotices {

struct Notice
{
    QString action;       // ActionURL::PUSHMESSAGE_ACTION or ActionURL::SMSPUSHMESSAGE_ACTION
    QJsonObject data;
};

// A back-office date-time as the notices carry it: the "T" between date and time becomes a
// blank.
QString busiDate(const QString &replyDate);

// savedBill: the bill completed with the save reply (its "ClientId", "TotalPoints",
// "AllIntegral", "ClientBalance", "ClientArrears", login ids); reply: the "Sale/AddSale"
// answer; payment: the checkout's payment record.
QJsonObject weChatSale(const QJsonObject &savedBill, const QJsonObject &reply, const QJsonObject &payment);
QJsonObject smsSale(const QJsonObject &savedBill, const QJsonObject &reply, const QJsonObject &payment);
QList<Notice> forSale(const QJsonObject &savedBill, const QJsonObject &reply, const QJsonObject &payment,
                      bool weChatMember);


} // namespace SaleNotices
