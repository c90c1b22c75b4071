#pragma once

#include "BaseLogic.h"

// Merchant-account (loginType 1) and employee (loginType 2) login. Before it answers it
// fills AppProperty::userLoginInfo, AppProperty::isLoginType and isFirstLogin, and writes
// sys_local_user / sys_local_data (a merchant login marks its account as the last one).
class LoginLogic : public BaseLogic
{
    Q_OBJECT
public:
    explicit LoginLogic(QObject *parent = nullptr);
    // `report`: what the till tells the office besides (the numbers it printed, the last
    // document it saw acknowledged), merged into the request.
    void userLogin(const QString &user, const QString &password, int loginType,
                   const QString &contactId, const QString &bossLoginName,
                   const QJsonObject &report = QJsonObject());

signals:
    // {"IsSuccess": bool, "Message", "RequstState"?, "Data": login record}
    void loginHandler(QJsonObject *reply);

private:
    QJsonObject m_reply;
};
