#pragma once

#include <QString>
#include <atomic>

template <typename T>
struct TestSeam;

// Passwords of the back office's accounts are kept only as salted PBKDF2-HMAC-SHA256
// digests: "pbkdf2-sha256$<iterations>$<salt hex>$<digest hex>".
namespace bo::password {

QString hash(const QString &password);
bool matches(const QString &password, const QString &stored);

// The rounds a new digest is made with: the program's are fixed; a test lowers them through
// its TestSeam specialisation (a stored digest names its own rounds, so it is checked either
// way).
class Rounds
{
    static std::atomic<int> &forNewDigests();

    friend QString hash(const QString &password);
    template <typename>
    friend struct ::TestSeam;
};

} // namespace bo::password
