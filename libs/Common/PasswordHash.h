#pragma once

#include <QString>
#include <atomic>

template <typename T>
struct TestSeam;

// Salted, slow hashes for passwords the counter must check again without keeping them:
// "pbkdf2$<iterations>$<salt hex>$<hash hex>" (PBKDF2 with HMAC-SHA-256).
class PasswordHash
{
public:
    static QString make(const QString &password);
    // True when password gives the stored hash; false for anything malformed.
    static bool matches(const QString &password, const QString &stored);

private:
    // The rounds a new hash is made with: the program's are fixed; a test lowers them through
    // its TestSeam specialisation (a stored hash names its own rounds, so it is checked
    // either way).
    static std::atomic<int> &rounds();

    template <typename>
    friend struct TestSeam;
};
