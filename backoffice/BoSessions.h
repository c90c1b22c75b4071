#pragma once

#include "BoRoutes.h"

#include <QJsonObject>
#include <QString>

#include <functional>

// Tills' logins at the office: the device each till is, the token each login hands out (kept
// only as a digest), and the checks that a request from a till is of its login's store.
namespace bo {

// A login unused this long ends: a till left overnight logs in again in the morning.
inline constexpr qint64 SessionIdleMs = 16LL * 60 * 60 * 1000;

// How the books keep a till's key: its SHA-256 ("sha256:<hex>"), never the key itself, so
// that reading the books does not let anyone log in as a till.
QString keyDigest(const QString &deviceKey);

// Who the office answers a login for. The till the office runs in is the store's own till:
// a key it has not seen yet claims the store's device that no till named (the one its books
// have always used). Over the network a key claims only the device it was given; one the
// office has not seen is a new device, never an existing one.
enum class TillOrigin { OwnTill, Network };

// The device a till is at this store (no key at all: a new device of its own, which no key
// can claim). When the key is of a retired till, *retired is set and the device is answered
// as it stands, untouched, with its retirement in *retiredAt when given. *knownBefore: the
// books knew the till by its key before this login.
QString tillDevice(Connection &db, const QString &contactId, const QString &deviceKey, TillOrigin origin,
                   bool *retired, bool *knownBefore = nullptr, QString *retiredAt = nullptr);

// A till the books came back without (set up after the copy they were put back from) names the
// device its documents were booked at (`wanted`): the device the books gave its key since they
// came back at restoredAt (nothing booked at it yet) takes that id, where no till of any store
// holds it, so that what the till gives back is booked at its own device, as printed. Answers
// the device the till is at now (deviceId where nothing was taken back).
QString reclaimDevice(Connection &db, const QString &contactId, const QString &deviceId, const QString &wanted,
                      const QString &restoredAt);

// A new login of that user at that till: the token to hand out. deliversUntil, for a retired
// till's login, makes it a login that delivers the documents the till kept up to then and
// asks nothing else (Caller::deliversUntil).
QString openSession(Connection &db, const QString &contactId, const QString &deviceId, const QString &userId,
                    const QString &deliversUntil = QString());

QString tokenDigest(const QString &token);

enum class SessionState { Live, Unknown, Ended, Idle };
// The login a token names, as it stands now; lastAddress, when given, where its last request
// marked came from.
SessionState findSession(Connection &db, const QString &token, Caller *caller, qint64 *lastUsedMs,
                         QString *lastAddress = nullptr);
// Marks the login used at atMs (0: now), from address when given (what the operator's list of
// tills shows); a later use already marked (another server's) stays.
void touchSession(Connection &db, const QString &tokenHash, const QString &address = QString(), qint64 atMs = 0);
void endSession(Connection &db, const QString &tokenHash);
// A till's logout: the caller's token and every other of the same user on the same device.
void endTillSessions(Connection &db, const Caller &caller);
// A password changed: every login of the user but the one that changed it.
void endUsersOtherSessions(Connection &db, const QString &userId, const QString &keptTokenHash);
// A password set by the operator: every login of the user.
void endUsersSessions(Connection &db, const QString &userId);

// Empty when every store, account set, device and user the request names is the caller's
// (a token is one user on one till: no request names another user, of its store or not);
// otherwise what is not.
// isStoresAccountSet says whether an account set is the caller's store's.
QString notCallersOwn(const Caller &caller, const QJsonObject &params,
                      const std::function<bool(const QString &sobId)> &isStoresAccountSet);

// Wrong passwords slow the one who sends them: counted per account (as the office found it)
// from one address, and per address over every account, so that guesses from elsewhere
// never hold back the real till at its own address. heldBackFor: the seconds before that
// address may try that account again (0: now).
namespace loginTries {
int heldBackFor(const QString &account, const QString &address);
void failed(const QString &account, const QString &address);
void succeeded(const QString &account, const QString &address);
// Logins from one address beyond a burst come at most a few a second, right or wrong: the
// seconds before the next may come (0: now, and this one counted). The machine's own
// programs (loopback, and the till the office runs in) are not held to it.
int tooOften(const QString &address);
void forgetAll();   // for tests
} // namespace loginTries

// A password's hash takes tens of milliseconds of a core: one address hashes one password at
// a time and the office no more than half its cores at once, so that a flood of logins
// leaves the other tills' requests their share. Held for the hash, never under the writers'
// lock.
class HashTurn
{
public:
    explicit HashTurn(const QString &address);
    ~HashTurn();
    HashTurn(const HashTurn &) = delete;
    HashTurn &operator=(const HashTurn &) = delete;

private:
    QString m_address;
};

} // namespace bo
