#pragma once

#include <QList>
#include <QString>

namespace bo {

class Connection;

// An account of the demo stores that still opens with the password the demo publishes.
struct DemoAccount
{
    QString merchantLogin;   // the store's merchant account ("store001")
    QString storeName;
    QString loginName;       // the account itself: the merchant account, or an employee's number
    bool merchant = false;
    // How to name it to setAccountPassword: "store001", or "store001/1000" for an employee.
    QString name() const { return merchant ? merchantLogin : merchantLogin + QLatin1Char('/') + loginName; }
};

// The demo stores' accounts whose password is still the published one.
QList<DemoAccount> accountsOnDemoPasswords(Connection &db);

// A password anyone would try first at any store's till: one the demo publishes, or one of
// the few every list of guesses begins with. Neither the operator nor a till may set one.
bool isGuessablePassword(const QString &password);

// Sets the password of one account, named "MERCHANT" (the store's merchant account) or
// "MERCHANT/NUMBER" (an employee of that store), and ends every login of it (the operator's
// answer to a password that leaked). Empty when done, else why not.
QString setAccountPassword(Connection &db, const QString &account, const QString &password);

} // namespace bo
