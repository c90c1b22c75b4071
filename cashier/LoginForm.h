#pragma once

#include "SysDataDBHelper.h"
#include "TestSeam.h"

#include <QJsonObject>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace Ui {
class LoginForm;
}
class GetVersionLogic;
class QLineEdit;

// The first window of every run: the merchant-account login (type 1) or, once the
// store's data is on the counter, the employee login (type 2). The constructor also keeps
// the local login database up to date and does the start-up housekeeping.
//
// The code is split by concern: LoginForm.cpp (form, modes, input checks, keys),
// LoginForm_localdb.cpp (the local login database), LoginForm_flow.cpp (the login
// request and the next window) and LoginForm_housekeeping.cpp (pruning, version check,
// usage rows).
class LoginForm : public QWidget
{
    Q_OBJECT

public:
    // Whether the file lies inside HomeDir/assets (links resolved): the only folder whose
    // files the program deletes or records for deletion.
    static bool liesInsideAssets(const QString &path);
    // showSyncFailure 1: account login showing the synchronisation failure message;
    // 0: the mode follows the local login database.
    explicit LoginForm(int showSyncFailure, QWidget *parent = nullptr);
    ~LoginForm() override;

    using QWidget::closeEvent;

    // ---- the window (LoginForm.cpp) ----
    bool checkInput();
    void writeBossNameToFile(const QString &name);
    QString readBossNameFromFile();
    void showContactLogo(const QString &contactId);
    void downloadContactLogo();

    // ---- the local login database (LoginForm_localdb.cpp) ----
    bool judgeUserDbIsExist();
    void updateDatabaseVertion();
    int loadLastLoginUser();
    void checkIsDeleteDataBase();
    void loadSobVersion();
    void updateSobVersion();
    bool CheckDB();

    // ---- the login flow (LoginForm_flow.cpp) ----
    void goMainWin(QJsonObject data);

    // ---- start-up housekeeping (LoginForm_housekeeping.cpp) ----
    void cleanOldFiles();
    void initHostInfo();
    void uploadDataStatisLog();


public slots:
    void login_handler1(QJsonObject *login_data);

private slots:
    void userNameTextChanged(const QString &txt);
    void passwordTextChanged(const QString &txt);
    void login();
    void openGetPwd();
    void closeEvent();
    void on_showKeyBoard_clicked();
    void on_btnLoginOut_clicked();
    void checkVersionResult1(QJsonObject data);
    void resetHeadImage(QString path);
    void on_pbFirstLogin_clicked();
    void slot_ipResult();
    void slot_uploadDataStatisLog(QJsonObject data);
    void loadVersion();
    void loadLoginMsg();


protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    template <typename>
    friend struct TestSeam;

    void initUi(int type);
    void setFieldStyle(QLineEdit *field, bool error);
    void restoreLoginButton();
    // The office let this retired till in to deliver what it kept: sent once, in order, then
    // the cashier is told why the till goes no further.
    void deliverKeptAndStop(const QString &message);

    Ui::LoginForm *ui = nullptr;
    bool loginBusy = false;
    // The store whose acknowledged documents the login reported: the office's answer of
    // whether its books hold them is about that store alone.
    QString reportedStore;
    bool dragging = false;
    QPoint dragOffset;
    int showSyncFailure = 0;
    int loginType = 1;
    QString idleLoginText;
    QString lastContactId;
    QString lastLoginName;
    QString lastContactName;
    SysDataDBHelper localDb;
    GetVersionLogic *versionLogic = nullptr;
};
