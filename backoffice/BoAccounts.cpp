#include "BoAccounts.h"

#include "BoDatabase.h"
#include "BoPassword.h"
#include "BoSessions.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace bo {

namespace {

// Each demo account's user id with the password the demo publishes for it.
QHash<QString, QString> publishedPasswords()
{
    QHash<QString, QString> byUser;
    QFile file(QStringLiteral(":/backoffice/demo_store.json"));
    if (!file.open(QIODevice::ReadOnly))
        return byUser;
    const QJsonObject seed = QJsonDocument::fromJson(file.readAll()).object();
    for (const QJsonValue &m : seed.value(QLatin1String("Merchants")).toArray()) {
        const QJsonObject merchant = m.toObject();
        byUser.insert(merchant.value(QLatin1String("UserId")).toString(),
                      merchant.value(QLatin1String("Password")).toString());
        for (const QJsonValue &e : merchant.value(QLatin1String("Employees")).toArray())
            byUser.insert(e.toObject().value(QLatin1String("UserId")).toString(),
                          e.toObject().value(QLatin1String("Password")).toString());
    }
    return byUser;
}

} // namespace

bool isGuessablePassword(const QString &password)
{
    static const QStringList firstGuesses{
        QStringLiteral("123456"),   QStringLiteral("1234567"),  QStringLiteral("12345678"), QStringLiteral("123456789"),
        QStringLiteral("654321"),   QStringLiteral("123123"),   QStringLiteral("112233"),   QStringLiteral("121212"),
        QStringLiteral("520520"),   QStringLiteral("5201314"),  QStringLiteral("password")};
    if (firstGuesses.contains(password, Qt::CaseInsensitive))
        return true;
    // One character over and over: "000000", "888888".
    if (!password.isEmpty() && password.count(password.at(0)) == password.size())
        return true;
    for (const QString &published : publishedPasswords())
        if (password == published)
            return true;
    return false;
}

QList<DemoAccount> accountsOnDemoPasswords(Connection &db)
{
    QList<DemoAccount> found;
    const QHash<QString, QString> published = publishedPasswords();
    const Rows users = db.select(QStringLiteral("SELECT u.user_id, u.kind, u.login_name, u.pwd_hash, s.merchant_login,"
                                                " s.contact_name FROM app_user u"
                                                " JOIN store s ON s.contact_id = u.contact_id"
                                                " ORDER BY s.merchant_login, u.kind, u.login_name"));
    for (const Row &user : users) {
        const auto it = published.constFind(user.value(QStringLiteral("user_id")).toString());
        if (it == published.constEnd()
            || !password::matches(*it, user.value(QStringLiteral("pwd_hash")).toString()))
            continue;
        DemoAccount account;
        account.merchantLogin = user.value(QStringLiteral("merchant_login")).toString();
        account.storeName = user.value(QStringLiteral("contact_name")).toString();
        account.loginName = user.value(QStringLiteral("login_name")).toString();
        account.merchant = user.value(QStringLiteral("kind")).toInt() == 1;
        found << account;
    }
    return found;
}

QString setAccountPassword(Connection &db, const QString &account, const QString &newPassword)
{
    const int slash = account.indexOf(QLatin1Char('/'));
    const QString merchantLogin = slash < 0 ? account : account.left(slash);
    const QString employee = slash < 0 ? QString() : account.mid(slash + 1);
    if (merchantLogin.isEmpty() || (slash >= 0 && employee.isEmpty()))
        return QStringLiteral("name the account as MERCHANT or MERCHANT/EMPLOYEE-NUMBER, not \"%1\"").arg(account);
    if (newPassword.size() < 6)
        return QStringLiteral("a password has at least 6 characters");
    if (isGuessablePassword(newPassword))
        return QStringLiteral("that is a published demo password or one every guesser tries first: choose another");
    try {
        db.begin();
        const QVariant contact =
            db.scalar(QStringLiteral("SELECT contact_id FROM store WHERE merchant_login = ?"), {merchantLogin});
        if (!contact.isValid()) {
            db.rollback();
            return QStringLiteral("no store has the merchant account %1").arg(merchantLogin);
        }
        const int changed =
            slash < 0 ? db.exec(QStringLiteral("UPDATE app_user SET pwd_hash = ? WHERE contact_id = ? AND kind = 1"),
                                {password::hash(newPassword), contact})
                      : db.exec(QStringLiteral("UPDATE app_user SET pwd_hash = ? WHERE contact_id = ? AND kind = 2"
                                               " AND login_name = ?"),
                                {password::hash(newPassword), contact, employee});
        if (changed != 1) {
            db.rollback();
            return QStringLiteral("the store %1 has no employee %2").arg(merchantLogin, employee);
        }
        // Whoever logged in with the old password is out, on every till.
        const QVariant user = slash < 0
            ? db.scalar(QStringLiteral("SELECT user_id FROM app_user WHERE contact_id = ? AND kind = 1"), {contact})
            : db.scalar(QStringLiteral("SELECT user_id FROM app_user WHERE contact_id = ? AND kind = 2"
                                       " AND login_name = ?"),
                        {contact, employee});
        endUsersSessions(db, user.toString());
        db.commit();
    } catch (const DbFault &fault) {
        db.rollback();
        return QStringLiteral("the password was not set: %1").arg(fault.what);
    }
    return QString();
}

} // namespace bo
