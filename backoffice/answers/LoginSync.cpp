// Logins, client versions, data-update checks, the synchronisation snapshot and the logs
// the counters upload.
#include "BoAccounts.h"
#include "BoBooking.h"
#include "BoPassword.h"
#include "BoQrPicture.h"
#include "BoRoutes.h"
#include "BoServedMark.h"
#include "BoSessions.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QtDebug>
#include <QUrl>
#include <QUuid>

#include <QJsonArray>
#include <QJsonDocument>

namespace bo {

namespace {

// The store's own payment QR picture. A store without an address of its own gets one the
// gateway draws, so that "AlipayType" 3 works on the demo stores too.
QString payPictureUrl(Context &c, const Row &store)
{
    const QString own = store.value(QStringLiteral("pay_pic_url")).toString();
    if (!own.isEmpty() || c.dataDir.isEmpty())
        return own;
    const QString contactId = store.value(QStringLiteral("contact_id")).toString();
    const QString name = isPlainName(contactId)
        ? contactId
        : QString::fromLatin1(QCryptographicHash::hash(contactId.toUtf8(), QCryptographicHash::Sha1).toHex());
    const QString path = QDir(qrPictureDir(c.dataDir)).filePath(QStringLiteral("store-%1.png").arg(name));
    if (!QFileInfo::exists(path)
        && !drawQrPicture(QStringLiteral("https://pay.kolvarine.example/store/%1").arg(name), path))
        return QString();
    return QUrl::fromLocalFile(path).toString();
}

QString t(const Row &row, const char *column)
{
    return row.value(QLatin1String(column)).toString();
}

QJsonArray permsOf(const Row &user)
{
    return QJsonDocument::fromJson(t(user, "perms").toUtf8()).array();
}

// The key a known account's wrong passwords are counted under, however it was reached.
QString triesKey(const Row &user)
{
    return QStringLiteral("user|") + t(user, "user_id");
}

// The store and account a login names, as the office finds them: a merchant's login by its
// account alone (the "ContactId" and "BossLoginName" it also sends mean nothing to it), an
// employee's by the work number inside the store it names.
struct LoginAccount
{
    Row store;
    Row user;
    QString key;   // the account the wrong passwords are counted for
};

LoginAccount findAccount(Context &c)
{
    const QString userName = c.text("UserName");
    const QString loginType = c.text("LoginType");
    LoginAccount found;
    if (loginType == QLatin1String("1")) {
        found.store = c.db.selectOne(QStringLiteral("SELECT * FROM store WHERE merchant_login = ?"), {userName});
        if (!found.store.isEmpty())
            found.user = c.db.selectOne(QStringLiteral("SELECT * FROM app_user WHERE contact_id = ? AND kind = 1"
                                                       " AND login_name = ?"),
                                        {t(found.store, "contact_id"), userName});
        found.key = QStringLiteral("1|") + userName;
    } else {
        found.store = storeRow(c.db, c.store());
        // The work number only means something inside the merchant's own store.
        const QString boss = c.text("BossLoginName");
        if (!found.store.isEmpty() && (boss.isEmpty() || boss == t(found.store, "merchant_login")))
            found.user = c.db.selectOne(QStringLiteral("SELECT * FROM app_user WHERE contact_id = ? AND kind = 2"
                                                       " AND login_name = ?"),
                                        {t(found.store, "contact_id"), userName});
        found.key = QStringLiteral("2|") + t(found.store, "contact_id") + QLatin1Char('|') + userName;
    }
    // A known account is counted as itself however it was reached.
    if (!userName.isEmpty() && !found.user.isEmpty())
        found.key = triesKey(found.user);
    return found;
}

// Run on a password no account has, so that an unknown account takes as long to refuse as a
// wrong password: the answer's time tells nothing of which names exist.
const QString &dummyHash()
{
    static const QString made = password::hash(QStringLiteral("no account has this password"));
    return made;
}

// The most numbers of a till's report a login takes: a till reports its highest of each kind
// and day it keeps (a fortnight's), well below this.
constexpr int PrintedReportSize = 64;

// A till reports the highest number of each kind and day it printed. Books put back from a
// copy have their running numbers behind what the tills printed since: they go past them at
// once, before the tills send those documents back, so that no number is given to a second
// document. Under the store's lock, as its writers move them; only where one is behind, and
// only as far as the till could have printed (printedBeyondReach): a number beyond is refused,
// said in the log with its cause.
void movePastPrintedNumbers(Context &c, const QString &contactId, bool lastHeld, const QString &restoreId)
{
    QList<PrintedNumber> reported;
    QString firstDay;
    // No till printed a number of a day after the office's tomorrow (its documents are refused
    // with a settle time that late): a day beyond is a clock gone wrong, not a receipt.
    const QString lastDay = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyyMMdd"));
    for (const QJsonValue &v : c.params.value(QLatin1String(PrintedReportKey)).toArray()) {
        PrintedNumber printed;
        if (reported.size() < PrintedReportSize && parsePrintedNumber(v.toString(), &printed) && printed.day <= lastDay) {
            reported << printed;
            if (firstDay.isEmpty() || printed.day < firstDay)
                firstDay = printed.day;
        }
    }
    if (reported.isEmpty())
        return;
    QHash<QString, int> counters;
    for (const Row &row : c.db.select(QStringLiteral("SELECT kind, day, last_no FROM bill_counter"
                                                     " WHERE contact_id = ? AND day >= ?"),
                                      {contactId, firstDay}))
        counters.insert(t(row, "kind") + QLatin1Char('/') + t(row, "day"), row.value(QStringLiteral("last_no")).toInt());
    const BooksRestore restore = restoreId.isEmpty() ? BooksRestore() : lastRestore(c.db);
    // The highest of each kind and day once: one write a counter's row (PostgreSQL writes each
    // row once a statement), however the report repeats itself.
    QHash<QString, PrintedNumber> highest;
    QStringList refused;
    for (const PrintedNumber &p : qAsConst(reported)) {
        const QString series = p.kind + QLatin1Char('/') + p.day;
        const int counter = counters.value(series);
        if (counter >= p.number || highest.value(series).number >= p.number)
            continue;
        const QString beyond = printedBeyondReach(p, counter, lastHeld, restore);
        if (!beyond.isEmpty()) {
            refused << p.kind + QLatin1Char(' ') + p.day + QLatin1Char(' ') + QString::number(p.number)
                    + QStringLiteral(" (") + beyond + QLatin1Char(')');
            continue;
        }
        highest.insert(series, p);
    }
    if (!refused.isEmpty())
        qWarning().noquote() << "a till of store" << contactId << "reported numbers it cannot have printed, refused:"
                             << refused.join(QStringLiteral("; "));
    const QList<PrintedNumber> behind = highest.values();
    if (behind.isEmpty())
        return;
    qWarning() << "the running numbers of store" << contactId << "were behind what a till printed:" << behind.size()
               << "moved past";
    c.db.lockStore(contactId);
    Writes writes(c.db);
    movePastPrinted(writes, contactId, behind);
    writes.send();
}

// Whether the books hold the document the till last saw acknowledged, under its key in the
// login's store: books put back from a copy older than that acknowledgement do not, and the
// till sends back what they lack. Nothing when the till names none.
QJsonValue lastKeyHeld(Context &c, const QString &contactId)
{
    const QJsonObject last = c.params.value(QLatin1String(LastAcknowledgedKey)).toObject();
    const QString key = last.value(QStringLiteral("Key")).toString().trimmed();
    const QString kind = last.value(QStringLiteral("Kind")).toString();
    const char *table = kind == QLatin1String("sale")         ? "sale_client_key"
                        : kind == QLatin1String("salereturn") ? "return_client_key"
                        : kind == QLatin1String("topup")      ? "receive_client_key"
                                                              : nullptr;
    if (key.isEmpty() || !table)
        return QJsonValue(QJsonValue::Undefined);
    // The till of the program the office runs in names no store: its own books are all its stores'.
    return c.db
        .scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 AND client_key = ?")
                    .arg(QLatin1String(table), ofStore("contact_id")),
                {contactId, contactId, key})
        .isValid();
}

// The latest restore the books recorded (bo::ServedMark), empty where they never came back
// from a copy.
QString latestRestoreId(Connection &db)
{
    return db.scalar(QStringLiteral("SELECT restore_id FROM books_restore ORDER BY restored_at DESC, restore_id LIMIT 1"))
        .toString();
}

// The device a till the books came back without reports its documents were booked at, taken
// back where it may be (bo::reclaimDevice).
QString reclaimedDevice(Context &c, const QString &contactId, const QString &deviceId, const QString &restoredAt)
{
    const QUuid named(c.text(ReportedDeviceKey).trimmed());
    if (named.isNull())
        return deviceId;
    return reclaimDevice(c.db, contactId, deviceId, named.toString(QUuid::WithoutBraces), restoredAt);
}

// Before the login's transaction, outside the writers' lock: the password's hash is the
// slow part of a login (tens of milliseconds), and a flood of logins must not hold up every
// till's saves behind it. An unknown account and a wrong password are one answer.
Answer checkLogin(Context &c)
{
    const QString loginType = c.text("LoginType");
    if (loginType != QLatin1String("1") && loginType != QLatin1String("2"))
        return Answer::fail(QStringLiteral("登录类型错误"));
    // Before any look-up: a flood from one address costs the books nothing.
    if (const int wait = loginTries::tooOften(c.peer))
        return Answer::fail(QStringLiteral("登录过于频繁，请%1秒后再试").arg(wait));
    const LoginAccount account = findAccount(c);
    if (const int wait = loginTries::heldBackFor(account.key, c.peer))
        return Answer::fail(QStringLiteral("密码错误次数过多，请%1秒后再试").arg(wait));
    const bool known = !c.text("UserName").isEmpty() && !account.user.isEmpty();
    const QString stored = known ? t(account.user, "pwd_hash") : dummyHash();
    bool right = false;
    {
        HashTurn turn(c.peer);
        right = password::matches(c.text("Password"), stored);
    }
    if (!known || !right) {
        loginTries::failed(account.key, c.peer);
        return Answer::fail(QStringLiteral("用户名或密码错误"));
    }
    loginTries::succeeded(account.key, c.peer);
    c.vouched = t(account.user, "user_id") + QLatin1Char('|') + stored;
    return Answer::ok();
}

// The answer to a retired till's login that delivers what it kept: who it is and the token to
// deliver with, nothing of the store's data.
QJsonObject deliveryLogin(Context &c, const Row &store, const Row &sob, const Row &user, const QString &deviceId,
                          const QString &retiredAt, const QStringList &declared)
{
    const QString contactId = t(store, "contact_id");
    const bool employee = user.value(QStringLiteral("kind")).toInt() == 2;
    const QString userName = c.text("UserName");
    qWarning() << "the retired till" << deviceId << "of store" << contactId << "logged in to deliver"
               << declared.size() << "kept documents";
    const QString token = openSession(c.db, contactId, deviceId, t(user, "user_id"), retiredAt);
    // What it declared is all it may deliver with this token.
    for (const QString &key : declared)
        c.db.exec(QStringLiteral("INSERT INTO delivery_key(token_hash, client_key) VALUES (?, ?)"), {tokenDigest(token), key});
    return QJsonObject{{QStringLiteral("ContactId"), contactId},
                       {QStringLiteral("ContactName"), t(store, "contact_name")},
                       {QStringLiteral("SOBId"), t(sob, "sob_id")},
                       {QStringLiteral("UserId"), t(user, "user_id")},
                       {QStringLiteral("DeviceId"), deviceId},
                       {QStringLiteral("UserName"), t(user, "user_name")},
                       {QStringLiteral("UserLoginName"),
                        employee ? t(store, "merchant_login") + QLatin1Char(':') + userName : userName},
                       {QLatin1String(wire::TokenKey), token},
                       {QLatin1String(wire::TokenHeaderKey), QLatin1String(TokenHeader)},
                       {QLatin1String(DeviceRetiredKey), true}};
}

Answer userLogin(Context &c)
{
    // The account checkLogin found the password right for, as it stands now: a password
    // changed in between is a wrong one.
    const int bar = c.vouched.indexOf(QLatin1Char('|'));
    const Row user = bar > 0 ? c.db.selectOne(QStringLiteral("SELECT * FROM app_user WHERE user_id = ?"),
                                              {c.vouched.left(bar)})
                             : Row();
    if (user.isEmpty() || t(user, "pwd_hash") != c.vouched.mid(bar + 1))
        return Answer::fail(QStringLiteral("用户名或密码错误"));
    const Row store = storeRow(c.db, t(user, "contact_id"));
    if (store.isEmpty())
        return Answer::fail(QStringLiteral("用户名或密码错误"));
    const QString userName = c.text("UserName");

    const QString contactId = t(store, "contact_id");
    // The store this counter now works for: requests that name no store (the class tree)
    // are answered from its data, as a counter's own synchronised copy would answer them. A
    // till over the network is answered from its token's store instead, and its login writes
    // no row every other login writes too.
    if (!c.overNetwork)
        c.db.exec(QStringLiteral("INSERT INTO meta(key, value) VALUES ('counter_store', ?)"
                                 " ON CONFLICT(key) DO UPDATE SET value = excluded.value"), {contactId});
    const Row sob = c.db.selectOne(QStringLiteral("SELECT * FROM account_set WHERE contact_id = ?"
                                                  " ORDER BY sob_id LIMIT 1"),
                                   {contactId});
    // What the till reports of the documents it printed is about these books only where they
    // knew the till before this login: books put back from a copy do; other books (a store
    // moved to a new office, a test's fresh books) are none of its business.
    bool knownTill = false;
    bool retired = false;
    QString retiredAt;
    QString deviceId = tillDevice(c.db, contactId, c.text(wire::DeviceKeyKey),
                                        c.overNetwork ? TillOrigin::Network : TillOrigin::OwnTill, &retired, &knownTill,
                                        &retiredAt);
    if (retired) {
        // A retired till that still holds documents it settled while it worked may deliver
        // them, and nothing else: its token says so (only a token can; the program the office
        // runs in asks with none).
        if (!c.overNetwork)
            return Answer::fail(QString::fromUtf8(RetiredMessage));
        QStringList declared;
        const QString undeclared = declaredKeys(c.params, &declared);
        if (!undeclared.isEmpty())
            return Answer::fail(undeclared);
        return Answer::ok(deliveryLogin(c, store, sob, user, deviceId, retiredAt, declared),
                          QString::fromUtf8(RetiredMessage));
    }
    const QString restoreId = latestRestoreId(c.db);
    const bool restoreSeen = restoreId.isEmpty() || c.text(RestoreSeenKey) == restoreId;
    if (!restoreSeen)
        deviceId = reclaimedDevice(c, contactId, deviceId, lastRestore(c.db).restoredAt);
    const QVariant keyboardId = c.db.scalar(
        QStringLiteral("SELECT id FROM sys_config WHERE contact_id = ? AND code = ?"),
        {contactId, QLatin1String(wire::OpenKeyboardSetting)});

    const bool employee = user.value(QStringLiteral("kind")).toInt() == 2;
    const bool firstLogin = employee && user.value(QStringLiteral("first_login")).toInt() == 1;
    if (firstLogin)
        c.db.exec(QStringLiteral("UPDATE app_user SET first_login = 0 WHERE user_id = ?"),
                  {t(user, "user_id")});

    QJsonObject record;
    record.insert(QStringLiteral("ContactId"), contactId);
    record.insert(QStringLiteral("ContactName"), t(store, "contact_name"));
    record.insert(QStringLiteral("SOBId"), t(sob, "sob_id"));
    record.insert(QStringLiteral("SOBState"), t(sob, "sob_state"));
    record.insert(QStringLiteral("UserId"), t(user, "user_id"));
    record.insert(QStringLiteral("DeviceId"), deviceId);
    record.insert(QStringLiteral("UserName"), t(user, "user_name"));
    record.insert(QStringLiteral("UserLoginName"),
                  employee ? t(store, "merchant_login") + QLatin1Char(':') + userName : userName);
    record.insert(QStringLiteral("SobVersion"), t(sob, "sob_version"));
    record.insert(QStringLiteral("ContactLogo"), t(store, "contact_logo"));
    record.insert(QStringLiteral("PayPicUrl"), payPictureUrl(c, store));
    // The till's token for every request after this one, bound to the store, the till and
    // the user; the books keep only its digest.
    record.insert(QLatin1String(wire::TokenKey), openSession(c.db, contactId, deviceId, t(user, "user_id")));
    record.insert(QLatin1String(wire::TokenHeaderKey), QLatin1String(TokenHeader));
    record.insert(QStringLiteral("ConsultantName"), t(store, "consultant_name"));
    record.insert(QStringLiteral("ConsultantTel"), t(store, "consultant_tel"));
    record.insert(QStringLiteral("IsAdmin"), user.value(QStringLiteral("is_admin")).toInt() == 1);
    record.insert(QStringLiteral("UserPerm"), permsOf(user));
    record.insert(QStringLiteral("IsManyStores"), t(store, "is_many_stores"));
    record.insert(QStringLiteral("IsFirstLogin"), firstLogin);
    record.insert(QStringLiteral("OpenKeyboardId"), keyboardId.toString());
    // Books that came back from a copy ask every till that has not given back what it printed
    // since, whether they knew it before or not (one set up after the copy).
    if (!restoreId.isEmpty())
        record.insert(QLatin1String(BooksRestoreKey), restoreId);
    if (knownTill || !restoreSeen) {
        QJsonValue held = lastKeyHeld(c, contactId);
        if (!held.isUndefined() && !restoreSeen)
            held = false;
        if (!held.isUndefined())
            record.insert(QLatin1String(LastAcknowledgedHeldKey), held);
        movePastPrintedNumbers(c, contactId, held.isBool() && held.toBool(), restoreId);
    }
    return Answer::ok(record);
}

QString officeSetting(Connection &db, const char *key)
{
    return db.scalar(QStringLiteral("SELECT value FROM office_setting WHERE key = ?"),
                     {QString::fromLatin1(key)})
        .toString();
}

Answer getVersion(Context &c)
{
    return Answer::ok(QJsonObject{{QStringLiteral("AppState"), officeSetting(c.db, "AppState").toInt()},
                                  {QStringLiteral("AppDes"), officeSetting(c.db, "AppDes")},
                                  {QStringLiteral("AppVers"), officeSetting(c.db, "AppVers")},
                                  {QStringLiteral("AppUrl"), officeSetting(c.db, "AppUrl")},
                                  {QStringLiteral("AppSha256"), officeSetting(c.db, "AppSha256")}});
}

// A user's password change, sent on the user's behalf with the token of the user's login
// (in "Headers" under the name the login handed out): the user it is for and the login it
// came with, or a refusal.
struct PasswordChange
{
    Row user;
    Caller session;
};

Answer findPasswordChange(Context &c, PasswordChange *change)
{
    const QString userId = c.text("UserId");
    QString token;
    const QJsonObject headers = c.params.value(QStringLiteral("Headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        if (it.key().compare(QLatin1String(TokenHeader), Qt::CaseInsensitive) == 0)
            token = it.value().toString();

    const bool live = findSession(c.db, token, &change->session, nullptr) == SessionState::Live;
    // The user is looked for in the store of the login the change is sent with, never in
    // another; without a live login nothing is changed whatever is found.
    const QString store = c.caller ? c.caller->contactId : (live ? change->session.contactId : QString());
    change->user = store.isEmpty()
        ? c.db.selectOne(QStringLiteral("SELECT * FROM app_user WHERE user_id = ?"), {userId})
        : c.db.selectOne(QStringLiteral("SELECT * FROM app_user WHERE user_id = ? AND contact_id = ?"), {userId, store});
    if (userId.isEmpty() || change->user.isEmpty())
        return Answer::fail(QStringLiteral("账户不存在"));
    if (!live || change->session.userId != userId || (c.caller && c.caller->userId != userId))
        return Answer::fail(QStringLiteral("登录已失效，请重新登录"));
    return Answer::ok();
}

// Before the change's transaction, outside the writers' lock: the old password's check and
// the new one's hash are the slow part. The new password is held to the rules the operator's
// --set-password keeps too.
Answer checkPasswordChange(Context &c)
{
    PasswordChange change;
    if (Answer found = findPasswordChange(c, &change); !found.success)
        return found;
    const QString newPassword = c.text("NewUserPassword");
    const QString stored = t(change.user, "pwd_hash");
    // A wrong old password is a wrong login's guess (a stolen token guessing its cashier's
    // password, which outlives the token): counted and held back with them, as the account.
    const QString account = triesKey(change.user);
    if (const int wait = loginTries::heldBackFor(account, c.peer))
        return Answer::fail(QStringLiteral("密码错误次数过多，请%1秒后再试").arg(wait));
    bool right = false;
    {
        HashTurn turn(c.peer);
        right = password::matches(c.text("UserPassword"), stored);
    }
    if (!right) {
        loginTries::failed(account, c.peer);
        return Answer::fail(QStringLiteral("原密码错误"));
    }
    loginTries::succeeded(account, c.peer);
    if (newPassword.size() < 6 || newPassword.size() > 20 || newPassword.contains(QLatin1Char(' ')))
        return Answer::fail(QStringLiteral("新密码长度必须为6~20个字符，且不含空格"));
    if (isGuessablePassword(newPassword))
        return Answer::fail(QStringLiteral("新密码过于简单（演示密码或常见密码），请换一个"));
    QString digest;
    {
        HashTurn turn(c.peer);
        digest = password::hash(newPassword);
    }
    c.vouched = stored + QLatin1Char('|') + digest;
    return Answer::ok();
}

Answer editPassword(Context &c)
{
    // The user and the login as they stand now; a password changed in between leaves the
    // old one checked against a digest that is gone.
    PasswordChange change;
    if (Answer found = findPasswordChange(c, &change); !found.success)
        return found;
    const int bar = c.vouched.lastIndexOf(QLatin1Char('|'));
    if (bar <= 0 || t(change.user, "pwd_hash") != c.vouched.left(bar))
        return Answer::fail(QStringLiteral("原密码错误"));
    c.db.exec(QStringLiteral("UPDATE app_user SET pwd_hash = ? WHERE user_id = ? AND contact_id = ?"),
              {c.vouched.mid(bar + 1), t(change.user, "user_id"), change.session.contactId});
    // Whoever logged in with the old password is out: every other login of the user ends; the
    // one that made the change goes on.
    endUsersOtherSessions(c.db, t(change.user, "user_id"), change.session.tokenHash);
    c.endedLogins = true;
    return Answer::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("密码修改成功"));
}

// The account set a request names, of its store: a till's from what the office keeps of its
// store's account sets (its polls ask every few seconds, and it changes seldom).
Row accountSetNamed(const Context &c, const QString &sobId)
{
    if (!c.caller)
        return c.db.selectOne(QStringLiteral("SELECT * FROM account_set WHERE sob_id = ? AND ") + ofStore("contact_id"),
                              {sobId, c.store(), c.store()});
    return accountSetIn(accountSetsOf(c.db, c.notices, c.caller->contactId), sobId);
}

// Download times travel as "yyyy-MM-dd HH:mm:ss" or, before the first download, as a bare
// date; change stamps carry milliseconds, so a change in the very second of a download
// counts as newer (one synchronisation too many rather than one missed).
Answer updateSince(const Row &sob, const QJsonObject &params)
{
    if (sob.isEmpty())
        return Answer::fail(QStringLiteral("账套不存在"));
    QString since = paramText(params, "LastDownloadTime").trimmed();
    since.replace(QLatin1Char('T'), QLatin1Char(' '));
    const QString resetAt = t(sob, "reset_at");
    if (!resetAt.isEmpty() && resetAt > since)
        return Answer::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("4"));
    if (t(sob, "data_changed_at") > since)
        return Answer::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("1"));
    return Answer{false, QJsonValue(QJsonValue::Undefined), QStringLiteral("0")};
}

Answer checkUpdateOf(const Rows &accountSets, const QJsonObject &params)
{
    return updateSince(accountSetIn(accountSets, paramText(params, "SOBId")), params);
}

Answer checkUpdateData(Context &c)
{
    return updateSince(accountSetNamed(c, c.text("SOBId")), c.params);
}

Answer syncData(Context &c)
{
    const QString contactId = c.store();
    const QString sobId = c.text("SOBId");
    const QString userId = c.text("UserId");
    const Row sob = c.db.selectOne(
        QStringLiteral("SELECT * FROM account_set WHERE sob_id = ? AND contact_id = ?"), {sobId, contactId});
    if (sob.isEmpty())
        return Answer::fail(QStringLiteral("账套不存在"));
    if (!c.db.scalar(QStringLiteral("SELECT 1 FROM app_user WHERE user_id = ? AND contact_id = ?"),
                     {userId, contactId})
             .isValid())
        return Answer::fail(QStringLiteral("账户不存在"));

    const QString downloadTime = nowText();
    c.db.exec(QStringLiteral("UPDATE account_set SET last_download_time = ? WHERE sob_id = ? AND contact_id = ?"),
              {downloadTime, sobId, contactId});
    QJsonObject snapshot;
    snapshot.insert(QStringLiteral("ContactId"), contactId);
    snapshot.insert(QStringLiteral("SOBId"), sobId);
    snapshot.insert(QStringLiteral("DownloadTime"), downloadTime);
    snapshot.insert(QStringLiteral("Settings"), settingValues(c.db, contactId));
    snapshot.insert(QStringLiteral("SettingIds"), settingIds(c.db, contactId));
    snapshot.insert(QStringLiteral("NoCodeProduct"), noCodeProduct(c.db, contactId));
    snapshot.insert(QStringLiteral("ScaleConfig"), scaleConfig(c.db, contactId));
    snapshot.insert(QStringLiteral("PrintSetting"), printSetting(c.db, contactId, userId, 1));
    snapshot.insert(QStringLiteral("ProductCount"),
                    c.db.scalar(QStringLiteral("SELECT count(*) FROM product WHERE contact_id = ?"
                                               " AND is_no_code = 0"),
                                {contactId})
                        .toInt());
    snapshot.insert(QStringLiteral("MemberCount"),
                    c.db.scalar(QStringLiteral("SELECT count(*) FROM client WHERE contact_id = ?"),
                                {contactId})
                        .toInt());
    return Answer::ok(snapshot);
}

// A till's usage rows: a few a day, sent in batches. Bounded so that one request books
// little under the writers' lock whatever a till sends (a row is a handful of fields), and
// so that a till's rows of a day keep little in the books for good.
constexpr int UsageRowsPerRequest = 200;
constexpr int UsageRowBytes = 4096;
constexpr int UsageRowsPerTillADay = 1000;
constexpr qint64 UsageBytesPerTillADay = 1024 * 1024;

// Before the transaction: the rows read and checked, each as the text it is kept as.
Answer checkUsageRows(Context &c)
{
    const QJsonValue rows = c.params.value(QStringLiteral("Rows"));
    if (!rows.isArray())
        return Answer::fail(QStringLiteral("参数格式错误"));
    const QJsonArray array = rows.toArray();
    if (array.size() > UsageRowsPerRequest)
        return Answer::fail(QStringLiteral("每次最多上传%1条记录").arg(UsageRowsPerRequest));
    QJsonArray kept;
    for (const QJsonValue &v : array) {
        QJsonObject row = v.toObject();
        if (QJsonDocument(row).toJson(QJsonDocument::Compact).size() > UsageRowBytes)
            return Answer::fail(QStringLiteral("记录过大（每条上限%1字节）").arg(UsageRowBytes));
        // A till's rows are its own store's and its own, whatever store or till a row names.
        if (c.caller) {
            row.insert(QStringLiteral("ContactId"), c.caller->contactId);
            row.insert(QStringLiteral("DeviceId"), c.caller->deviceId);
        }
        kept.append(row);
    }
    c.vouched = QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact));
    return Answer::ok();
}

Answer uploadDataStatisLog(Context &c)
{
    const QString received = nowText();
    const QJsonArray rows = QJsonDocument::fromJson(c.vouched.toUtf8()).array();
    if (c.caller) {
        // What the till uploaded today, found among its store's rows of the day by the
        // device each row was kept with.
        QString device = c.caller->deviceId;
        device.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('%'), QLatin1String("\\%"))
            .replace(QLatin1Char('_'), QLatin1String("\\_"));
        const Row today = c.db.selectOne(
            QStringLiteral("SELECT count(*) AS n, COALESCE(sum(length(row_json)), 0) AS bytes FROM usage_log"
                           " WHERE contact_id = ? AND received_at >= ? AND row_json LIKE ? ESCAPE '\\'"),
            {c.caller->contactId, received.left(10) + QStringLiteral(" 00:00:00"),
             QStringLiteral("%\"DeviceId\":\"") + device + QStringLiteral("\"%")});
        if (today.value(QStringLiteral("n")).toLongLong() + rows.size() > UsageRowsPerTillADay
            || today.value(QStringLiteral("bytes")).toLongLong() + c.vouched.toUtf8().size() > UsageBytesPerTillADay)
            return Answer::fail(QStringLiteral("今天上传的使用记录已达上限（每台收银机每天%1条、%2 KiB）")
                                    .arg(UsageRowsPerTillADay)
                                    .arg(UsageBytesPerTillADay / 1024));
    }
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        c.db.exec(QStringLiteral("INSERT INTO usage_log(log_id, row_id, contact_id, row_json, received_at)"
                                 " VALUES (?, ?, ?, ?, ?)"),
                  {newId(), row.value(QStringLiteral("ID")).toString(),
                   row.value(QStringLiteral("ContactId")).toString(),
                   QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact)), received});
    }
    return Answer::ok();
}

Answer insertLogo(Context &c)
{
    c.db.exec(QStringLiteral("INSERT INTO operation_log(log_id, type, action, contact_id, contact_name,"
                             " user_id, extra, create_date, received_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {newId(), c.text("Type"), c.text("Action"), c.store(), c.text("ContactName"),
               c.text("UserId"), c.text("Extra"), c.text("CreateDate"), nowText()});
    return Answer::ok();
}

// Asked without an account set: the counter talks to one store at a time, so the latest
// download of any account set is this counter's.
Answer lastDownloadOf(const QString &last)
{
    if (last.isEmpty())
        return Answer::fail(QStringLiteral("尚未同步数据"));
    return Answer::ok(last);
}

Answer lastDownloadIn(const Rows &accountSets, const QJsonObject &)
{
    QString last;
    for (const Row &set : accountSets)
        last = qMax(last, t(set, "last_download_time"));
    return lastDownloadOf(last);
}

Answer getLastDownloadTime(Context &c)
{
    if (c.caller)
        return lastDownloadIn(accountSetsOf(c.db, c.notices, c.caller->contactId), c.params);
    return lastDownloadOf(c.db.scalar(QStringLiteral("SELECT max(last_download_time) FROM account_set")).toString());
}

Answer getSobStateAndVersion(Context &c)
{
    const Row sob = accountSetNamed(c, c.text("SOBId"));
    if (sob.isEmpty())
        return Answer::fail(QStringLiteral("账套不存在"));
    QJsonObject state{{QStringLiteral("SOBState"), sob.value(QStringLiteral("sob_state")).toInt()},
                      {QStringLiteral("Ext1"), sob.value(QStringLiteral("sob_version")).toInt()}};
    // The till's update check asks too whether the books still hold what it last saw
    // acknowledged (books put back from a copy while it sold on). As at the login, only books
    // that knew the till before its present login answer: to books that first met it at this
    // login (other books, a new office) what it printed elsewhere is none of their business.
    // Knew it before: it logged in to them before this login's token was given. Asked only of
    // a check that names a document (most name none until the till's first bill).
    QJsonValue held = lastKeyHeld(c, c.store());
    // Books that came back from a copy: a till that has not given back what it printed since
    // is told they lack it, whatever they hold of its last document.
    const QString restoreId = latestRestoreId(c.db);
    if (!restoreId.isEmpty()) {
        state.insert(QLatin1String(BooksRestoreKey), restoreId);
        if (!held.isUndefined() && c.text(RestoreSeenKey) != restoreId) {
            state.insert(QLatin1String(LastAcknowledgedHeldKey), false);
            return Answer::ok(state);
        }
    }
    const auto knewTill = [&c] {
        return !c.caller
            || c.db.scalar(QStringLiteral("SELECT 1 FROM till_session WHERE device_id = ? AND contact_id = ?"
                                          " AND token_hash <> ? LIMIT 1"),
                           {c.caller->deviceId, c.caller->contactId, c.caller->tokenHash})
                   .isValid();
    };
    if (!held.isUndefined() && knewTill())
        state.insert(QLatin1String(LastAcknowledgedHeldKey), held);
    return Answer::ok(state);
}

// The till's logout: its token is no longer taken, nor any other login of the same user on
// the same till. A till of the program the office runs in has no token to end.
Answer userLogout(Context &c)
{
    if (c.caller)
        endTillSessions(c.db, *c.caller);
    c.endedLogins = true;
    return Answer::ok();
}

// The counter's "clear your local business data". This back office holds the store's own
// data, which must survive a stocktaking exit; what the counter loses is its downloaded
// copy, so the download bookkeeping is dropped and the next update check asks for a full
// synchronisation (of the caller's store alone, when a till asks over the network).
Answer clearDB(Context &c)
{
    if (c.caller)
        c.db.exec(QStringLiteral("UPDATE account_set SET last_download_time = NULL, data_changed_at = ?"
                                 " WHERE contact_id = ?"),
                  {nowStampText(), c.caller->contactId});
    else
        c.db.exec(QStringLiteral("UPDATE account_set SET last_download_time = NULL, data_changed_at = ?"),
                  {nowStampText()});
    return Answer::ok();
}

} // namespace

void addLoginAndSyncRoutes(std::vector<Route> &table)
{
    table.insert(table.end(), {
        answer(StandIn::Login, userLogin, true, SuccessForm::Text, checkLogin),
        answer(StandIn::GetVersion, getVersion, false, SuccessForm::Text),
        answer(StandIn::CheckUpdate, checkUpdateData, checkUpdateOf, SuccessForm::Text),
        answer(StandIn::SyncData, syncData, true, SuccessForm::Text),
        answer(StandIn::UploadLog, uploadDataStatisLog, true, SuccessForm::Text, checkUsageRows),
        answer(StandIn::InsertLogo, insertLogo, true, SuccessForm::Text),
        answer(StandIn::EditPassword, editPassword, true, SuccessForm::Boolean, checkPasswordChange),
        answer(StandIn::Logout, userLogout, true, SuccessForm::Text),
        answer(wire::request::GetLastDownloadTime, getLastDownloadTime, lastDownloadIn, SuccessForm::Text),
        answer(wire::request::GetSobStateAndVersion, getSobStateAndVersion, false, SuccessForm::Text),
        answer(wire::request::ClearDB, clearDB, true, SuccessForm::Text)});
}

} // namespace bo
