#pragma once
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The logged-in user. Exists, empty, from program start; the login fills it.
class UserLoginInfo
{
public:
    QString ContactId;
    QString ContactName;
    QString SOBId;
    QString SOBState;       // "0" not opened, "1" open, "3" stocktaking
    QString UserId;
    QString DeviceId;
    QString UserName;
    QString UserLoginName;  // "account:workno"
    QString SobVersion;     // account-set version, an integer as text
    QString ContactLogo;
    QString PayPicUrl;
    QString Token;
    QString TokenHeader;
    QString ConsultantName;
    QString ConsultantTel;
    bool loginStatus = false;

    QString getUserName() const { return UserName; }
    QString getUserId() const { return UserId; }
    QString getContactId() const { return ContactId; }
    QString getSobId() const { return SOBId; }
    QString getContactLogo() const { return ContactLogo; }
    QString getToken() const { return Token; }
    QString getTokenHeader() const { return TokenHeader; }
    QString getPayPicUrl() const { return PayPicUrl; }
    QString getSobVersion() const { return SobVersion; }
    QString getAllDbName() const;
    void setLoginStatus(bool loggedIn) { loginStatus = loggedIn; }
    bool getLoginStatus() const { return loginStatus; }

    // Fills the record from a login reply's "Data" object (keys as the back office sends).
    void fillFromLoginData(const QJsonObject &data);
    void clear();

    // The ids of a login record that become file names (the account-set database
    // "ALL_DB_<SOBId>...", the store logo "<ContactId>_logo.png"): required, and only
    // letters, digits and "-" as in a GUID, so that no record can name a file elsewhere.
    static bool isFileNameId(const QString &id);
    // The keys of data whose ids fail isFileNameId; empty when the record is usable.
    static QStringList badFileNameIds(const QJsonObject &data);
};
