#include "CouponOnline.h"

#include "StandInRoutes.h"

CouponOnline::CouponOnline(QObject *parent) : BaseLogic(parent) {}

void CouponOnline::ticketQuery(QJsonObject request)
{
    later([request] { return send(StandIn::TicketQuery, request); },
          [this](const QJsonObject &answer) { emit ticketResult(answer); });
}

void CouponOnline::ticketMate(QJsonObject request)
{
    later([request] { return send(StandIn::TicketMate, request); },
          [this](const QJsonObject &answer) { emit ticketResult(answer); });
}

void CouponOnline::ticketUsed(QJsonObject request)
{
    later([request] { return send(StandIn::TicketUsed, request); },
          [this](const QJsonObject &answer) { emit ticketResult(answer); });
}

void CouponOnline::ticketPrint(QJsonObject request)
{
    later([request] { return send(StandIn::TicketPrint, request); },
          [this](const QJsonObject &answer) { emit ticketResult(answer); });
}
