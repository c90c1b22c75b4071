#include "BoSessions.h"

#include "BoDatabase.h"
#include "WireDocuments.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QRandomGenerator>

#include <QSet>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace bo {

QString tokenDigest(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString keyDigest(const QString &deviceKey)
{
    return QStringLiteral("sha256:")
        + QString::fromLatin1(QCryptographicHash::hash(deviceKey.trimmed().toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString tillDevice(Connection &db, const QString &contactId, const QString &deviceKey, TillOrigin origin,
                   bool *retired, bool *knownBefore, QString *retiredAt)
{
    *retired = false;
    if (knownBefore)
        *knownBefore = false;
    const QString key = deviceKey.trimmed();
    const QString now = nowText();
    if (!key.isEmpty()) {
        const QString digest = keyDigest(key);
        const Row known = db.selectOne(QStringLiteral("SELECT device_id, retired_at FROM device"
                                                      " WHERE contact_id = ? AND device_key = ?"),
                                       {contactId, digest});
        if (!known.isEmpty()) {
            if (!known.value(QStringLiteral("retired_at")).toString().isEmpty()) {
                *retired = true;
                if (retiredAt)
                    *retiredAt = known.value(QStringLiteral("retired_at")).toString();
                return known.value(QStringLiteral("device_id")).toString();
            }
            const QString deviceId = known.value(QStringLiteral("device_id")).toString();
            if (knownBefore)
                *knownBefore = true;
            db.exec(QStringLiteral("UPDATE device SET last_login_at = ?, first_login_at = COALESCE(first_login_at, ?)"
                                   " WHERE device_id = ?"),
                    {now, now, deviceId});
            return deviceId;
        }
        // Only the till the office runs in may be the store's device of an earlier release:
        // it is the one till those books were ever kept for. A server's operator gives such a
        // device to a till by hand (backoffice-server --give).
        if (origin == TillOrigin::OwnTill) {
            const QVariant unclaimed = db.scalar(QStringLiteral("SELECT device_id FROM device WHERE contact_id = ?"
                                                                " AND device_key IS NULL AND retired_at IS NULL"
                                                                " ORDER BY device_id LIMIT 1"),
                                                 {contactId});
            if (unclaimed.isValid()) {
                db.exec(QStringLiteral("UPDATE device SET device_key = ?, last_login_at = ?,"
                                       " first_login_at = COALESCE(first_login_at, ?) WHERE device_id = ?"),
                        {digest, now, now, unclaimed});
                return unclaimed.toString();
            }
        }
    }
    // A till that names no key cannot be told from another: a device of its own, which no
    // key can claim (no digest reads "unnamed:").
    const QString deviceId = newId();
    db.exec(QStringLiteral("INSERT INTO device(device_id, contact_id, device_key, first_login_at, last_login_at)"
                           " VALUES (?, ?, ?, ?, ?)"),
            {deviceId, contactId, key.isEmpty() ? QStringLiteral("unnamed:") + deviceId : keyDigest(key), now, now});
    return deviceId;
}

QString reclaimDevice(Connection &db, const QString &contactId, const QString &deviceId, const QString &wanted,
                      const QString &restoredAt)
{
    if (wanted.isEmpty() || wanted == deviceId
        || db.scalar(QStringLiteral("SELECT 1 FROM device WHERE device_id = ?"), {wanted}).isValid())
        return deviceId;
    const Row made = db.selectOne(QStringLiteral("SELECT first_login_at FROM device WHERE device_id = ? AND contact_id = ?"
                                                 " AND NOT EXISTS (SELECT 1 FROM sale_bill WHERE device_id = ?)"
                                                 " AND NOT EXISTS (SELECT 1 FROM sale_return WHERE device_id = ?)"),
                                  {deviceId, contactId, deviceId, deviceId});
    if (made.isEmpty() || made.value(QStringLiteral("first_login_at")).toString().left(19) < restoredAt.left(19))
        return deviceId;
    for (const char *table : {"device", "till_session", "user_shift"})
        db.exec(QStringLiteral("UPDATE %1 SET device_id = ? WHERE device_id = ?").arg(QLatin1String(table)),
                {wanted, deviceId});
    qWarning() << "a till of store" << contactId << "the books came back without took its device" << wanted << "back";
    return wanted;
}

QString openSession(Connection &db, const QString &contactId, const QString &deviceId, const QString &userId,
                    const QString &deliversUntil)
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    const QString token = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
    db.exec(QStringLiteral("INSERT INTO till_session(token_hash, contact_id, device_id, user_id, issued_at,"
                           " last_used_ms, delivers_until) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {tokenDigest(token), contactId, deviceId, userId, nowText(), QDateTime::currentMSecsSinceEpoch(),
             deliversUntil.isEmpty() ? QVariant() : QVariant(deliversUntil)});
    return token;
}

SessionState findSession(Connection &db, const QString &token, Caller *caller, qint64 *lastUsedMs,
                         QString *lastAddress)
{
    if (token.trimmed().isEmpty())
        return SessionState::Unknown;
    const QString hash = tokenDigest(token.trimmed());
    const Row row = db.selectOne(QStringLiteral("SELECT * FROM till_session WHERE token_hash = ?"), {hash});
    if (row.isEmpty())
        return SessionState::Unknown;
    if (!row.value(QStringLiteral("ended_at")).toString().isEmpty()) {
        // Whose login it was: an ended login of a till retired since says so.
        caller->contactId = row.value(QStringLiteral("contact_id")).toString();
        caller->deviceId = row.value(QStringLiteral("device_id")).toString();
        return SessionState::Ended;
    }
    const qint64 lastUsed = row.value(QStringLiteral("last_used_ms")).toLongLong();
    if (QDateTime::currentMSecsSinceEpoch() - lastUsed > SessionIdleMs)
        return SessionState::Idle;
    caller->contactId = row.value(QStringLiteral("contact_id")).toString();
    caller->deviceId = row.value(QStringLiteral("device_id")).toString();
    caller->userId = row.value(QStringLiteral("user_id")).toString();
    caller->tokenHash = hash;
    caller->deliversUntil = row.value(QStringLiteral("delivers_until")).toString();
    if (lastUsedMs)
        *lastUsedMs = lastUsed;
    if (lastAddress)
        *lastAddress = row.value(QStringLiteral("last_address")).toString();
    return SessionState::Live;
}

void touchSession(Connection &db, const QString &tokenHash, const QString &address, qint64 atMs)
{
    const qint64 at = atMs > 0 ? atMs : QDateTime::currentMSecsSinceEpoch();
    db.exec(QStringLiteral("UPDATE till_session SET last_used_ms = ?, last_address = COALESCE(NULLIF(?, ''), last_address)"
                           " WHERE token_hash = ? AND last_used_ms <= ?"),
            {at, address, tokenHash, at});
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

void endUsersSessions(Connection &db, const QString &userId)
{
    db.exec(QStringLiteral("UPDATE till_session SET ended_at = ? WHERE ended_at IS NULL AND user_id = ?"),
            {nowText(), userId});
}

bool deliveryRoute(const QString &service, const QString &method)
{
    static const QSet<QString> routes = [] {
        QSet<QString> named;
        for (const wire::KnownRequest &r : {wire::requestOf(wire::SaleDocument), wire::requestOf(wire::ReturnDocument),
                                            wire::requestOf(wire::TopUpDocument), wire::requestOf(StandIn::TicketUsed),
                                            wire::requestOf(StandIn::Logout)})
            named << QLatin1String(r.service) + QLatin1Char('/') + QLatin1String(r.method);
        return named;
    }();
    return routes.contains(service + QLatin1Char('/') + method);
}

namespace {
QString named(const QJsonObject &params, const char *key)
{
    const QJsonValue v = params.value(QLatin1String(key));
    return (v.isDouble() ? QString::number(v.toDouble(), 'g', 15) : v.toString()).trimmed();
}
} // namespace

QString declaredKeys(const QJsonObject &params, QStringList *keys)
{
    qint64 count = 0;
    if (!wholeNumber(params.value(QLatin1String(KeptCountKey)), &count) || count <= 0)
        return QString::fromUtf8(RetiredMessage);
    const QJsonValue listed = params.value(QLatin1String(KeptKeysKey));
    if (!listed.isArray() || count > DeclaredKeysMax || listed.toArray().size() != count)
        return QStringLiteral("本机已停用：申报的单据（%1 张）须逐一列出单据键，至多 %2 张").arg(count).arg(DeclaredKeysMax);
    QSet<QString> seen;
    for (const QJsonValue &value : listed.toArray()) {
        const QString key = value.toString().trimmed();
        if (!value.isString() || key.isEmpty() || key.size() > DeclaredKeyLength || seen.contains(key))
            return QStringLiteral("本机已停用：申报的单据键不正确");
        seen.insert(key);
        keys->append(key);
    }
    return QString();
}

QString deliveryRefusal(const Context &c, const QDateTime &settled, bool settleGiven, const QString &firstPeriod)
{
    if (!c.caller || !c.caller->deliveryOnly())
        return QString();
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QString until = c.caller->deliversUntil.left(19);
    // Only what the till settled while it still worked, and kept: nothing is settled at a
    // retired till.
    if (!postedKept(c.params) || !settleGiven)
        return QStringLiteral("本机已于%1停用，只能上传停用前保存的单据").arg(until);
    const QDateTime retiredAt = QDateTime::fromString(until, format);
    if (!retiredAt.isValid() || settled > retiredAt)
        return QStringLiteral("单据结算时间 %1 晚于本机停用时间 %2，不予入账").arg(settled.toString(format), until);
    const QDateTime first = QDateTime::fromString(firstPeriod.left(19), format);
    if (!first.isValid() || first > retiredAt)
        return QStringLiteral("该收银员在本机停用（%1）前没有登录期间，单据不予入账").arg(until);
    // Only what it declared, by key, at the login it delivers with.
    const QString key = named(c.params, c.params.contains(QLatin1String(wire::ReceiveKey)) ? wire::ReceiveKey : wire::BillKey);
    if (key.isEmpty()
        || !c.db.scalar(QStringLiteral("SELECT 1 FROM delivery_key WHERE token_hash = ? AND client_key = ?"),
                        {c.caller->tokenHash, key})
                .isValid())
        return QStringLiteral("本机已于%1停用，单据 %2 未在本次登录时申报，不予入账").arg(until, key);
    return QString();
}

QString notCallersOwn(const Caller &caller, const QJsonObject &params,
                      const std::function<bool(const QString &sobId)> &isStoresAccountSet)
{
    const QString contactId = named(params, "ContactId");
    if (!contactId.isEmpty() && contactId != caller.contactId)
        return QStringLiteral("store %1").arg(contactId);
    const QString deviceId = named(params, "DeviceId");
    if (!deviceId.isEmpty() && deviceId != caller.deviceId)
        return QStringLiteral("device %1").arg(deviceId);
    const QString sobId = named(params, "SOBId");
    if (!sobId.isEmpty() && !isStoresAccountSet(sobId))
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
// Free tries before each wrong password holds the account back at that address, doubling up
// to the most; an address that guesses at many accounts is held back after more.
constexpr int FreeTries = 5;
constexpr int FreeTriesOfAnAddress = 20;
constexpr qint64 MostHeldMs = 5 * 60 * 1000;
constexpr int MostKeys = 100000;   // some 15 MB at most

QString pairKey(const QString &account, const QString &address)
{
    return QStringLiteral("a|") + address + QLatin1Char('|') + account;
}

QString addressKey(const QString &address)
{
    return QStringLiteral("@|") + address;
}

qint64 leftMs(const QString &key, qint64 now)
{
    const auto it = tries.constFind(key);
    return it == tries.constEnd() ? 0 : qMax<qint64>(0, it->heldUntilMs - now);
}

// Names tried once and never again must not grow the table for ever; a count that holds an
// account back now is never forgotten to make room (refilled from many addresses, it would
// give a held account its free tries again). Makes room for a tenth of the table at a time.
bool makeRoom(qint64 now)
{
    for (auto it = tries.begin(); it != tries.end();)
        it = now - it->lastMs > MostHeldMs && it->heldUntilMs <= now ? tries.erase(it) : std::next(it);
    if (tries.size() < MostKeys)
        return true;
    std::vector<std::pair<qint64, QString>> free;
    for (auto it = tries.cbegin(); it != tries.cend(); ++it)
        if (it->heldUntilMs <= now)
            free.emplace_back(it->lastMs, it.key());
    const size_t room = std::min(free.size(), size_t(MostKeys / 10));
    std::partial_sort(free.begin(), free.begin() + qint64(room), free.end());
    for (size_t i = 0; i < room; ++i)
        tries.remove(free[i].second);
    return tries.size() < MostKeys;
}

void count(const QString &key, int freeTries, qint64 now)
{
    // With every count holding someone back, one more is not counted (the address's own count
    // and its pace of logins still hold it); keeping out whoever the table does not know
    // would hand the logins of every till to whoever filled it.
    if (tries.size() >= MostKeys && !tries.contains(key) && !makeRoom(now))
        return;
    Tries &t = tries[key];
    ++t.failures;
    t.lastMs = now;
    if (t.failures >= freeTries)
        t.heldUntilMs = now + qMin<qint64>(MostHeldMs, 1000LL << qMin(t.failures - freeTries, 20));
}
} // namespace

int heldBackFor(const QString &account, const QString &address)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard<std::mutex> lock(triesMutex);
    const qint64 left = qMax(leftMs(pairKey(account, address), now), leftMs(addressKey(address), now));
    return left > 0 ? int((left + 999) / 1000) : 0;
}

void failed(const QString &account, const QString &address)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard<std::mutex> lock(triesMutex);
    count(pairKey(account, address), FreeTries, now);
    count(addressKey(address), FreeTriesOfAnAddress, now);
}

void succeeded(const QString &account, const QString &address)
{
    std::lock_guard<std::mutex> lock(triesMutex);
    // The address's count over other accounts stays: a right guess at one account says
    // nothing of its guesses at the others.
    tries.remove(pairKey(account, address));
}

namespace {
struct Bucket
{
    double tokens = 0;
    qint64 atMs = 0;
};
QHash<QString, Bucket> buckets;
constexpr double Burst = 10;
constexpr double PerSecond = 2;

bool ownMachine(const QString &address)
{
    return address.isEmpty() || address.startsWith(QLatin1String("127.")) || address == QLatin1String("::1")
        || address.startsWith(QLatin1String("::ffff:127."));
}
} // namespace

int tooOften(const QString &address)
{
    if (ownMachine(address))
        return 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard<std::mutex> lock(triesMutex);
    if (buckets.size() >= MostKeys && !buckets.contains(address)) {
        // A full bucket is no different from none: those go first.
        for (auto it = buckets.begin(); it != buckets.end();)
            it = now - it->atMs > qint64(1000 * Burst / PerSecond) ? buckets.erase(it) : std::next(it);
        if (buckets.size() >= MostKeys)
            buckets.clear();
    }
    const auto found = buckets.find(address);
    Bucket &b = found != buckets.end() ? *found : *buckets.insert(address, Bucket{Burst, now});
    b.tokens = qMin(Burst, b.tokens + double(now - b.atMs) * PerSecond / 1000.0);
    b.atMs = now;
    if (b.tokens < 1)
        return qMax(1, int((1 - b.tokens) / PerSecond + 0.999));
    b.tokens -= 1;
    return 0;
}

void forgetAll()
{
    std::lock_guard<std::mutex> lock(triesMutex);
    tries.clear();
    buckets.clear();
}
} // namespace loginTries

namespace {
std::mutex turnsMutex;
std::condition_variable turnFree;
QSet<QString> hashingAddresses;
int hashing = 0;

int mostHashing()
{
    return qMax(1, QThread::idealThreadCount() / 2);
}
} // namespace

HashTurn::HashTurn(const QString &address) : m_address(address)
{
    std::unique_lock<std::mutex> lock(turnsMutex);
    turnFree.wait(lock, [this] { return hashing < mostHashing() && !hashingAddresses.contains(m_address); });
    ++hashing;
    hashingAddresses.insert(m_address);
}

HashTurn::~HashTurn()
{
    {
        std::lock_guard<std::mutex> lock(turnsMutex);
        --hashing;
        hashingAddresses.remove(m_address);
    }
    turnFree.notify_all();
}

} // namespace bo
