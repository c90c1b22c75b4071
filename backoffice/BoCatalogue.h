#pragma once

#include "WireCatalogue.h"

// The request catalogue is the wire's (WireCatalogue.h): the office refuses what it does not list.
namespace bo {
using wire::KnownRequest;
using wire::catalogue;
using wire::checkRequest;
}
