#pragma once

#include "BaseLogic.h"

class GetClientPointAndPreAmtLogic : public BaseLogic
{
    Q_OBJECT
public:
    explicit GetClientPointAndPreAmtLogic(QObject *parent = nullptr);
    void getClientInfo(const QJsonObject &request);   // {"ClientId"}
    // The same request, answered on the calling thread: for the moments the cashier must
    // see the account as the back office holds it before going on (a settlement, a top-up or
    // a debt question opening). Same answer as getClientInfoResult's.
    static QJsonObject readNow(const QString &clientId);

signals:
    // {"IsSuccess": bool, "Data": {"ClientInfo": {"ClientId" (the member asked for),
    // "totalpoints", "preamt", "receamt"}}}
    void getClientInfoResult(QJsonObject reply);
};
