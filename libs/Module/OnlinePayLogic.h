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
    // {"TranName", "IsSuccess": bool, "state": bool, "Message", "Data": {...}}. "IsSuccess" true
    // only with the data the transaction answers with (an order id and its pay status, a QR
    // picture, a cancel's outcome); "state" true and "IsSuccess" false: refused, with its
    // reason; "state" false: the outcome is unknown (no network, the provider silent, or an
    // answer that does not read), as ServerReply::reachOf draws the line. "Request" is the
    // transaction as it was handed in, so that an answer is matched to the order or the code
    // it is about, never by its name alone.
    void getOnlinePayResult(QJsonObject reply);
};
