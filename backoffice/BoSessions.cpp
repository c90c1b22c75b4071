#include "BoSessions.h"

#include "BoDatabase.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>

#include <mutex>

namespace bo {

QString tokenDigest(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString tillDevice(Connection &db, const QString &contactId, const QString &deviceKey)
{
    const QString key = deviceKey.trimmed();
    if (!key.isEmpty()) {
        const QVariant known = db.scalar(
            QStringLiteral("SELECT device_id FROM device WHERE contact_id = ? AND device_key = ?"), {contactId, key});
        if (known.isValid())
            return known.toString();
        const QVariant unclaimed = db.scalar(QStringLiteral("SELECT device_id FROM device WHERE contact_id = ?"
                                                            " AND device_key IS NULL ORDER BY device_id LIMIT 1"),
                                             {contactId});
        if (unclaimed.isValid()) {
            db.exec(QStringLiteral("UPDATE device SET device_key = ? WHERE device_id = ?"), {key, unclaimed});
            return unclaimed.toString();
        }
    }
    // A till that names no key cannot be told from another: a device of its own, which no
    // keyed till can claim.
    const QString deviceId = newId();
    db.exec(QStringLiteral("INSERT INTO device(device_id, contact_id, device_key) VALUES (?, ?, ?)"),
            {deviceId, contactId, key.isEmpty() ? QStringLiteral("unnamed:") + deviceId : key});
    return deviceId;
}

QString openSession(Connection &db, const QString &contactId, const QString &deviceId, const QString &userId)
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    const QString token = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
    db.exec(QStringLiteral("INSERT INTO till_session(token_hash, contact_id, device_id, user_id, issued_at,"
                           " last_used_ms) VALUES (?, ?, ?, ?, ?, ?)"),
            {tokenDigest(token), contactId, deviceId, userId, nowText(), QDateTime::currentMSecsSinceEpoch()});
    return token;
}

SessionState findSession(Connection &db, const QString &token, Caller *caller, qint64 *lastUsedMs)
{
    if (token.trimmed().isEmpty())
        return SessionState::Unknown;
    const QString hash = tokenDigest(token.trimmed());
    const Row row = db.selectOne(QStringLiteral("SELECT * FROM till_session WHERE token_hash = ?"), {hash});
    if (row.isEmpty())
        return SessionState::Unknown;
    if (!row.value(QStringLiteral("ended_at")).toString().isEmpty())
        return SessionState::Ended;
    const qint64 lastUsed = row.value(QStringLiteral("last_used_ms")).toLongLong();
    if (QDateTime::currentMSecsSinceEpoch() - lastUsed > SessionIdleMs)
        return SessionState::Idle;
    caller->contactId = row.value(QStringLiteral("contact_id")).toString();
    caller->deviceId = row.value(QStringLiteral("device_id")).toString();
    caller->userId = row.value(QStringLiteral("user_id")).toString();
    caller->tokenHash = hash;
    if (lastUsedMs)
        *lastUsedMs = lastUsed;
    return SessionState::Live;
}

void touchSession(Connection &db, const QString &tokenHash)
{
    db.exec(QStringLiteral("UPDATE till_session SET last_used_ms = ? WHERE token_hash = ?"),
            {QDateTime::currentMSecsSinceEpoch(), tokenHash});
}

void endSession(Connection &db, const QString &tokenHash)
{
    db.exec(QStringLiteral("UPDATE till_session SET ended_at = ? WHERE token_hash = ? AND ended_at IS NULL"),
            {nowText(), tokenHash});
}

void endTillSessions(Connection &db, const Caller &caller)
{
    db.exec(QStringLiteral("UPDATE till_session SET ended_at = ? WHERE ended_at IS NULL AND (token_hash = ?"
                           " OR (contact_id = ? AND device_id = ? AND user_id = ?))"),
            {nowText(), caller.tokenHash, caller.contactId, caller.deviceId, caller.userId});
}

void endUsersOtherSessions(Connection &db, const QString &userId, const QString &keptTokenHash)
{
    db.exec(QStringLiteral("UPDATE till_session SET ended_at = ? WHERE ended_at IS NULL AND user_id = ?"
                           " AND token_hash <> ?"),
            {nowText(), userId, keptTokenHash});
}

namespace {
QString named(const QJsonObject &params, const char *key)
{
    const QJsonValue v = params.value(QLatin1String(key));
    return (v.isDouble() ? QString::number(v.toDouble(), 'g', 15) : v.toString()).trimmed();
}
} // namespace

QString notCallersOwn(Connection &db, const Caller &caller, const QJsonObject &params)
{
    const QString contactId = named(params, "ContactId");
    if (!contactId.isEmpty() && contactId != caller.contactId)
        return QStringLiteral("store %1").arg(contactId);
    const QString deviceId = named(params, "DeviceId");
    if (!deviceId.isEmpty() && deviceId != caller.deviceId)
        return QStringLiteral("device %1").arg(deviceId);
    const QString sobId = named(params, "SOBId");
    if (!sobId.isEmpty()
        && !db.scalar(QStringLiteral("SELECT 1 FROM account_set WHERE sob_id = ? AND contact_id = ?"),
                      {sobId, caller.contactId})
                .isValid())
        return QStringLiteral("account set %1").arg(sobId);
    for (const char *key : {"UserId", "CreateUserId"}) {
        const QString userId = named(params, key);
        if (!userId.isEmpty() && userId != caller.userId)
            return QStringLiteral("user %1").arg(userId);
    }
    return QString();
}

namespace loginTries {
namespace {
struct Tries
{
    int failures = 0;
    qint64 heldUntilMs = 0;
    qint64 lastMs = 0;
};
std::mutex triesMutex;
QHash<QString, Tries> tries;
// Free tries before each wrong password holds the account back, doubling up to the most.
constexpr int FreeTries = 5;
constexpr qint64 MostHeldMs = 5 * 60 * 1000;
constexpr int MostAccounts = 10000;
} // namespace

int heldBackFor(const QString &account)
{
    std::lock_guard<std::mutex> lock(triesMutex);
    const auto it = tries.constFind(account);
    if (it == tries.constEnd())
        return 0;
    const qint64 left = it->heldUntilMs - QDateTime::currentMSecsSinceEpoch();
    return left > 0 ? int((left + 999) / 1000) : 0;
}

void failed(const QString &account)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard<std::mutex> lock(triesMutex);
    if (tries.size() >= MostAccounts && !tries.contains(account)) {
        // Names tried once and never again must not grow the table for ever.
        for (auto it = tries.begin(); it != tries.end();)
            it = now - it->lastMs > MostHeldMs ? tries.erase(it) : std::next(it);
        if (tries.size() >= MostAccounts)
            tries.clear();
    }
    Tries &t = tries[account];
    ++t.failures;
    t.lastMs = now;
    if (t.failures >= FreeTries)
        t.heldUntilMs = now + qMin<qint64>(MostHeldMs, 1000LL << qMin(t.failures - FreeTries, 20));
}

void succeeded(const QString &account)
{
    std::lock_guard<std::mutex> lock(triesMutex);
    tries.remove(account);
}

void forgetAll()
{
    std::lock_guard<std::mutex> lock(triesMutex);
    tries.clear();
}
} // namespace loginTries

} // namespace bo
