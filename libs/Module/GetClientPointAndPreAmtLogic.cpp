#include "GetClientPointAndPreAmtLogic.h"

#include "StandInRoutes.h"

GetClientPointAndPreAmtLogic::GetClientPointAndPreAmtLogic(QObject *parent) : BaseLogic(parent) {}

void GetClientPointAndPreAmtLogic::getClientInfo(const QJsonObject &request)
{
    const QJsonObject params{{QStringLiteral("ClientId"), request.value(QStringLiteral("ClientId"))}};
    // The answer names the member it was asked for: the window applies it only while that
    // member is still on the bill (an answer may come after the member left or changed).
    const QJsonValue asked = params.value(QStringLiteral("ClientId"));
    later([params] { return send(StandIn::ClientPoint, params); },
          [this, asked](const QJsonObject &answer) {
              QJsonObject tagged = answer;
              QJsonObject data = tagged.value(QStringLiteral("Data")).toObject();
              QJsonObject info = data.value(QStringLiteral("ClientInfo")).toObject();
              info.insert(QStringLiteral("ClientId"), asked);
              data.insert(QStringLiteral("ClientInfo"), info);
              tagged.insert(QStringLiteral("Data"), data);
              emit getClientInfoResult(tagged);
          });
}
