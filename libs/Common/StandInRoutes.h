#pragma once

#include <QJsonObject>

#include "WireRequests.h"

// Posting one of the companion libraries' own requests (listed in WireRequests.h).
namespace StandIn {

// Posts the request through AppProperty::MainControlObj and parses the reply.
QJsonObject post(const Request &request, const QJsonObject &params);

} // namespace StandIn
