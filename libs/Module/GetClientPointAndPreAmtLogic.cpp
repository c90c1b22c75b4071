#include "GetClientPointAndPreAmtLogic.h"

#include "StandInRoutes.h"
#include "WireEnvelope.h"

namespace {

// The answer names the member it was asked for: the window applies it only while that
// member is still on the bill (an answer may come after the member left or changed).
QJsonObject tagged(QJsonObject answer, const QJsonValue &asked)
{
    QJsonObject data = answer.value(QLatin1String(wire::DataKey)).toObject();
    QJsonObject info = data.value(QStringLiteral("ClientInfo")).toObject();
    info.insert(QStringLiteral("ClientId"), asked);
    data.insert(QStringLiteral("ClientInfo"), info);
    answer.insert(QLatin1String(wire::DataKey), data);
    return answer;
}

} // namespace

GetClientPointAndPreAmtLogic::GetClientPointAndPreAmtLogic(QObject *parent) : BaseLogic(parent) {}

QJsonObject GetClientPointAndPreAmtLogic::readNow(const QString &clientId)
{
    const QJsonObject params{{QStringLiteral("ClientId"), clientId}};
    return tagged(send(StandIn::ClientPoint, params), params.value(QStringLiteral("ClientId")));
}

void GetClientPointAndPreAmtLogic::getClientInfo(const QJsonObject &request)
{
    const QJsonObject params{{QStringLiteral("ClientId"), request.value(QStringLiteral("ClientId"))}};
    const QJsonValue asked = params.value(QStringLiteral("ClientId"));
    later([params] { return send(StandIn::ClientPoint, params); },
          [this, asked](const QJsonObject &answer) { emit getClientInfoResult(tagged(answer, asked)); });
}
