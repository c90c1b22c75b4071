#include "CommonSendMsgLogic.h"

#include "StandInRoutes.h"

CommonSendMsgLogic::CommonSendMsgLogic(QObject *parent) : BaseLogic(parent) {}

void CommonSendMsgLogic::sendMsg(const QString &action, const QJsonObject &data)
{
    const QJsonObject params{{QStringLiteral("Action"), action}, {QStringLiteral("Data"), data}};
    later([params] { return send(StandIn::SendMsg, params); },
          [this](const QJsonObject &answer) { emit sendResult(answer); });
}
