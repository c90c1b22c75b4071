#pragma once

#include "BaseLogic.h"

class GetClientPointAndPreAmtLogic : public BaseLogic
{
    Q_OBJECT
public:
    explicit GetClientPointAndPreAmtLogic(QObject *parent = nullptr);
    void getClientInfo(const QJsonObject &request);   // {"ClientId"}

signals:
    // {"IsSuccess": bool, "Data": {"ClientInfo": {"ClientId" (the member asked for),
    // "totalpoints", "preamt", "receamt"}}}
    void getClientInfoResult(QJsonObject reply);
};
