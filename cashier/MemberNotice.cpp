#include "MemberNotice.h"

#include "CommonSendMsgLogic.h"

void sendMsgToServer(const QString &action, const QJsonObject &data)
{
    auto *request = new CommonSendMsgLogic;
    QObject::connect(request, &CommonSendMsgLogic::sendResult, request, &QObject::deleteLater);
    request->sendMsg(action, data);
}
