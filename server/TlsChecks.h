#pragma once

// What the server asks of its certificate, its key and its TLS before it serves a till.
#include <QString>

typedef struct ssl_ctx_st SSL_CTX;

namespace tls {

// Why the certificate and key files may not be served with (empty: they may): a certificate
// out of its dates, a key file that other users of the machine can read.
QString refusal(const QString &certFile, const QString &keyFile);

// TLS 1.2 at least, and on 1.2 only suites that keep past traffic secret when the key is
// stolen later (ECDHE or DHE) and authenticate what they encrypt (GCM, ChaCha20-Poly1305).
// False when the library takes none of them.
bool harden(SSL_CTX *context);

} // namespace tls
