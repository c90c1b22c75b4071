#pragma once

// The till asked to end by the system (SIGTERM at a shutdown or a service stop, SIGINT, SIGHUP
// when its session goes) ends as if the cashier had closed it: the event loops end, the
// background work stops and the embedded office closes its books, so the day it booked is in
// backoffice.db itself and nothing is left only in "backoffice.db-wal".
#include <functional>

namespace StopSignals {

// Call once, on the main thread, after the application object exists. closeBooks closes
// the embedded office's books (nothing when the till works against a server).
void install(std::function<void()> closeBooks);

} // namespace StopSignals
