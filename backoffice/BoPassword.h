#pragma once

#include <QString>

// Passwords of the back office's accounts are kept only as salted PBKDF2-HMAC-SHA256
// digests: "pbkdf2-sha256$<iterations>$<salt hex>$<digest hex>".
namespace bo::password {

QString hash(const QString &password);
bool matches(const QString &password, const QString &stored);

} // namespace bo::password
