#pragma once

#include "WireRequests.h"

#include <QString>
#include <vector>

// The request catalogue: every request the program and its companion libraries send through the broker, as the
// three texts they are sent with. Routes are used exactly as they stand, irregular
// spellings included; one route may carry several methods ("Sale/QuerySaleDetail") and
// one method may come on two routes ("getClientInfoByClientId").
//
// Both stand-ins (the embedded back office and the tests' scripted one) refuse a request
// that is not in this list, so a misspelt service, method or route fails at once instead
// of being answered.
namespace wire {

const std::vector<KnownRequest> &catalogue();

// Empty when (service, method, route) is a known request; otherwise the failure message
// naming what is wrong (an unknown method, the wrong service or the wrong route).
QString checkRequest(const QString &service, const QString &method, const QString &route);

} // namespace wire
