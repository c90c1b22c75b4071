#include "GetClientPointAndPreAmtLogic.h"

#include "StandInRoutes.h"

GetClientPointAndPreAmtLogic::GetClientPointAndPreAmtLogic(QObject *parent) : BaseLogic(parent) {}

void GetClientPointAndPreAmtLogic::getClientInfo(const QJsonObject &request)
{
    const QJsonObject params{{QStringLiteral("ClientId"), request.value(QStringLiteral("ClientId"))}};
    later([params] { return send(StandIn::ClientPoint, params); },
          [this](const QJsonObject &answer) { emit getClientInfoResult(answer); });
}
