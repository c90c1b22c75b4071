#include "OnlinePayLogic.h"

#include "AppProperty.h"
#include "HttpClient.h"
#include "ServerRequest.h"
#include "StandInRoutes.h"
#include "UserLoginInfo.h"

#include <QDebug>

namespace {

// What a payment answer must carry to be read as done. An answer that says done without
// it tells nothing of the money: the gateway may have taken it all the same, so it is read
// as lost and the window asks the gateway, never as "not paid".
QJsonObject dataOf(const QJsonObject &reply)
{
    return reply.value(QLatin1String(wire::DataKey)).toObject();
}

bool hasText(const QJsonObject &data, const char *key)
{
    const QJsonValue v = data.value(QLatin1String(key));
    return v.isString() && !v.toString().trimmed().isEmpty();
}

bool hasPayStatus(const QJsonObject &data)
{
    const QString status = data.value(QStringLiteral("paystatus")).toString();
    return status == QLatin1String("0") || status == QLatin1String("1") || status == QLatin1String("2");
}

bool isDone(const QJsonObject &reply)
{
    return ServerReply::isTextOrBoolSuccess(reply) && reply.value(QLatin1String(wire::DataKey)).isObject();
}

// A payment code paid, or waiting for the customer; a status question answered.
bool orderAnswered(const QJsonObject &reply)
{
    const QJsonObject data = dataOf(reply);
    return isDone(reply) && hasText(data, "orderid") && hasPayStatus(data);
}

// A QR order the customer can scan.
bool qrOrderMade(const QJsonObject &reply)
{
    const QJsonObject data = dataOf(reply);
    return isDone(reply) && hasText(data, "orderid") && hasText(data, "pic_url");
}

// A cancel answered with what came of it (taken or not).
bool cancelAnswered(const QJsonObject &reply)
{
    return isDone(reply) && dataOf(reply).value(QStringLiteral("is_refund")).isString();
}

bool (*successTestOf(const QString &tranName))(const QJsonObject &)
{
    if (tranName.endsWith(QLatin1String("Qrcode")))
        return qrOrderMade;
    if (tranName.endsWith(QLatin1String("Barcode")) || tranName.endsWith(QLatin1String("GetOrderDetails")))
        return orderAnswered;
    if (tranName.endsWith(QLatin1String("Cancel")))
        return cancelAnswered;
    return ServerReply::isTextOrBoolSuccess;
}

} // namespace

OnlinePayLogic::OnlinePayLogic(QObject *parent) : BaseLogic(parent) {}

void OnlinePayLogic::getOnlinePay(const QJsonObject &transaction)
{
    // The gateway keeps each store's orders apart: the counter says whose order it is.
    QJsonObject request = transaction;
    if (const UserLoginInfo *login = AppProperty::userLoginInfo) {
        request.insert(QStringLiteral("ContactId"), login->ContactId);
        request.insert(QStringLiteral("SOBId"), login->SOBId);
        request.insert(QStringLiteral("UserId"), login->UserId);
        request.insert(QStringLiteral("DeviceId"), login->DeviceId);
    }
    later(
        [request, transaction] {
            const QString tranName = request.value(QStringLiteral("TranName")).toString();
            const ServerReply::Posted posted = ServerReply::postDocument(
                QLatin1String(StandIn::Service), QLatin1String(StandIn::OnlinePay.method), request,
                QLatin1String(StandIn::OnlinePay.route), successTestOf(tranName));
            const QJsonObject data = dataOf(posted.reply);
            ServerReply::Reach reach = posted.reach;
            // The back office was reached but the payment provider behind it was not: what
            // happened to the order is as unknown as after a network failure.
            if (data.value(QStringLiteral("providerReached")) == QJsonValue(false))
                reach = ServerReply::Reach::NotReached;
            if (reach == ServerReply::Reach::NotReached && HttpClient::getNetIsConnection())
                qWarning() << "OnlinePayLogic:" << tranName << "answer does not read: outcome unknown";
            // The payment window matches replies by the name it sent, whatever came back.
            QJsonObject answer = posted.reply;
            answer.insert(QStringLiteral("TranName"), tranName);
            answer.insert(QLatin1String(wire::SuccessKey), reach == ServerReply::Reach::Reached);
            answer.insert(QStringLiteral("state"), reach != ServerReply::Reach::NotReached);
            answer.insert(QLatin1String(wire::MessageKey),
                          posted.message.isEmpty() && posted.reply.isEmpty() ? offlineMessage() : posted.message);
            answer.insert(QLatin1String(wire::DataKey), data);
            answer.insert(QStringLiteral("Request"), transaction);
            return answer;
        },
        [this](const QJsonObject &answer) { emit getOnlinePayResult(answer); });
}
