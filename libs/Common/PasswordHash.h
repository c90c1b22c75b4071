#pragma once

#include <QString>

// Salted, slow hashes for passwords the counter must check again without keeping them:
// "pbkdf2$<iterations>$<salt hex>$<hash hex>" (PBKDF2 with HMAC-SHA-256).
class PasswordHash
{
public:
    static QString make(const QString &password);
    // True when password gives the stored hash; false for anything malformed.
    static bool matches(const QString &password, const QString &stored);
};
