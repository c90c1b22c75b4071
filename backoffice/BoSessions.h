#pragma once

#include "BoRoutes.h"

#include <QJsonObject>
#include <QString>

// Tills' logins at the office: the device each till is, the token each login hands out (kept
// only as a digest), and the checks that a request from a till is of its login's store.
namespace bo {

// A login unused this long ends: a till left overnight logs in again in the morning.
inline constexpr qint64 SessionIdleMs = 16LL * 60 * 60 * 1000;

// The device a till is at this store. A key the office has not seen claims a device of the
// store that no till named yet (the one a store of one till has always used, so its open
// periods stay its own), or registers a new one; no key at all registers a new device.
QString tillDevice(Connection &db, const QString &contactId, const QString &deviceKey);

// A new login of that user at that till: the token to hand out.
QString openSession(Connection &db, const QString &contactId, const QString &deviceId, const QString &userId);

QString tokenDigest(const QString &token);

enum class SessionState { Live, Unknown, Ended, Idle };
// The login a token names, as it stands now.
SessionState findSession(Connection &db, const QString &token, Caller *caller, qint64 *lastUsedMs);
void touchSession(Connection &db, const QString &tokenHash);
void endSession(Connection &db, const QString &tokenHash);
// A till's logout: the caller's token and every other of the same user on the same device.
void endTillSessions(Connection &db, const Caller &caller);
// A password changed: every login of the user but the one that changed it.
void endUsersOtherSessions(Connection &db, const QString &userId, const QString &keptTokenHash);

// Empty when every store, account set, device and user the request names is the caller's
// (a token is one user on one till: no request names another user, of its store or not);
// otherwise what is not.
QString notCallersOwn(Connection &db, const Caller &caller, const QJsonObject &params);

// Repeated wrong passwords for one account slow further tries. heldBackFor: the seconds
// before the account may be tried again (0: now).
namespace loginTries {
int heldBackFor(const QString &account);
void failed(const QString &account);
void succeeded(const QString &account);
void forgetAll();   // for tests
} // namespace loginTries

} // namespace bo
