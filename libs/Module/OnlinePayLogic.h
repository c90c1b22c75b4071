#pragma once

#include "BaseLogic.h"

class OnlinePayLogic : public BaseLogic
{
    Q_OBJECT
public:
    explicit OnlinePayLogic(QObject *parent = nullptr);
    void getOnlinePay(const QJsonObject &request);   // {"TranName", ...}

signals:
    // {"TranName", "IsSuccess": bool, "state": bool, "Message", "Data": {...}}
    void getOnlinePayResult(QJsonObject reply);
};
