#include "BoTills.h"


namespace bo::tills {

namespace {
QString t(const Row &row, const char *column)
{
    return row.value(QLatin1String(column)).toString();
}

bool keyed(const QString &key)
{
    return key.startsWith(QLatin1String("sha256:"));
}

void endTokens(Connection &db, const QString &deviceId)
{
    db.exec(QStringLiteral("UPDATE till_session SET ended_at = ? WHERE device_id = ? AND ended_at IS NULL"),
            {nowText(), deviceId});
}
} // namespace

QString storeNamed(Connection &db, const QString &name)
{
    return db.scalar(QStringLiteral("SELECT contact_id FROM store WHERE merchant_login = ? OR contact_id = ?"
                                    " ORDER BY CASE WHEN merchant_login = ? THEN 0 ELSE 1 END LIMIT 1"),
                     {name, name, name})
        .toString();
}

QList<Till> ofStore(Connection &db, const QString &contactId)
{
    QList<Till> tills;
    const Rows devices = db.select(QStringLiteral("SELECT * FROM device WHERE contact_id = ?"
                                                  " ORDER BY COALESCE(first_login_at, ''), device_id"),
                                   {contactId});
    for (const Row &device : devices) {
        Till till;
        till.deviceId = t(device, "device_id");
        const QString key = t(device, "device_key");
        if (!t(device, "retired_at").isEmpty())
            till.state = QStringLiteral("retired ") + t(device, "retired_at");
        else if (key.isEmpty())
            till.state = QStringLiteral("no key");
        else if (keyed(key))
            till.state = QStringLiteral("keyed");
        else
            till.state = QStringLiteral("no key sent");
        till.firstLogin = t(device, "first_login_at");
        till.lastLogin = t(device, "last_login_at");
        const Row open = db.selectOne(QStringLiteral("SELECT s.shift_id, s.start_date, u.login_name FROM user_shift s"
                                                     " LEFT JOIN app_user u ON u.user_id = s.user_id"
                                                     " WHERE s.device_id = ? AND s.contact_id = ? AND s.end_date IS NULL"
                                                     " ORDER BY s.start_date DESC LIMIT 1"),
                                      {till.deviceId, contactId});
        if (!open.isEmpty())
            till.openPeriod = QStringLiteral("%1 (cashier %2, since %3)")
                                  .arg(t(open, "shift_id"), t(open, "login_name"), t(open, "start_date"));
        tills.append(till);
    }
    return tills;
}

QString retire(Connection &db, const QString &deviceId)
{
    const Row device = db.selectOne(QStringLiteral("SELECT * FROM device WHERE device_id = ?"), {deviceId});
    if (device.isEmpty())
        return QStringLiteral("no till is device %1").arg(deviceId);
    if (!t(device, "retired_at").isEmpty())
        return QStringLiteral("the till %1 was retired at %2").arg(deviceId, t(device, "retired_at"));
    db.exec(QStringLiteral("UPDATE device SET retired_at = ? WHERE device_id = ?"), {nowText(), deviceId});
    endTokens(db, deviceId);
    return QString();
}

QString give(Connection &db, const QString &keyless, const QString &till)
{
    const Row old = db.selectOne(QStringLiteral("SELECT * FROM device WHERE device_id = ?"), {keyless});
    const Row now = db.selectOne(QStringLiteral("SELECT * FROM device WHERE device_id = ?"), {till});
    if (old.isEmpty())
        return QStringLiteral("no till is device %1").arg(keyless);
    if (now.isEmpty())
        return QStringLiteral("no till is device %1").arg(till);
    if (t(old, "contact_id") != t(now, "contact_id"))
        return QStringLiteral("the devices %1 and %2 are of different stores").arg(keyless, till);
    if (!t(old, "device_key").isEmpty() || !t(old, "retired_at").isEmpty())
        return QStringLiteral("the device %1 is a till's already (only a device without a key is given)").arg(keyless);
    if (!keyed(t(now, "device_key")) || !t(now, "retired_at").isEmpty())
        return QStringLiteral("the device %1 is no till that logged in with a key").arg(till);
    const QString key = t(now, "device_key");
    // The key is unique within the store: off the till's device first, then onto the other.
    db.exec(QStringLiteral("UPDATE device SET device_key = ?, retired_at = ? WHERE device_id = ?"),
            {QStringLiteral("given:") + keyless, nowText(), till});
    db.exec(QStringLiteral("UPDATE device SET device_key = ?, first_login_at = ?, last_login_at = ? WHERE device_id = ?"),
            {key, t(now, "first_login_at"), t(now, "last_login_at"), keyless});
    // The till logs in again and is then the device it was given.
    endTokens(db, till);
    return QString();
}

} // namespace bo::tills
