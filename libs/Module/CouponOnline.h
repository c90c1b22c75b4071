#pragma once

#include "BaseLogic.h"

class CouponOnline : public BaseLogic
{
    Q_OBJECT
public:
    explicit CouponOnline(QObject *parent = nullptr);
    void ticketQuery(QJsonObject request);
    void ticketMate(QJsonObject request);
    void ticketUsed(QJsonObject request);
    void ticketPrint(QJsonObject request);

signals:
    void ticketResult(QJsonObject reply);
};
