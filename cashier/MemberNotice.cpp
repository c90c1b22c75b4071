#include "MemberNotice.h"

#include "CommonSendMsgLogic.h"

CommonSendMsgLogic *sendMsgToServer(const QString &action, const QJsonObject &data)
{
    auto *request = new CommonSendMsgLogic;
    QObject::connect(request, &CommonSendMsgLogic::sendResult, request, &QObject::deleteLater);
    request->sendMsg(action, data);
    return request;
}
