#pragma once

#include "BaseLogic.h"

class OnlinePayLogic : public BaseLogic
{
    Q_OBJECT
public:
    explicit OnlinePayLogic(QObject *parent = nullptr);
    // {"TranName", ...}; virtual so that a test can stand in for the payment service.
    virtual void getOnlinePay(const QJsonObject &request);

signals:
    // {"TranName", "IsSuccess": bool, "state": bool, "Message", "Data": {...}}
    void getOnlinePayResult(QJsonObject reply);
};
