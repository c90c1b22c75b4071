#pragma once

#include <QtGlobal>

// Bytes a TCP connection has received from its peer over its life (its closing, a FIN, counted as
// one); -1 where the kernel does not say. What tells, over plain http, an office that closed a
// connection before a byte of its answer (one that does not answer) from one that broke off in
// the middle of it.
qint64 receivedBytes(int socket);
