#include "UserInfoForm.h"

#include "StandInRoutes.h"
#include "ui_UserInfoForm.h"

#include "AppProperty.h"
#include "Common.h"
#include "Edition.h"
#include "PageAncestors.h"
#include "ProcessControl.h"
#include "Shift/UserShift.h"
#include "UpdatePasswordForm.h"
#include "UserLoginInfo.h"

#include <QDebug>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

namespace {

const char AccentButtonStyle[] = "font:12px \"微软雅黑\";\nbackground-color:#FFFFFF;\nborder:0px;\n"
                                 "border-radius:6px;\ncolor:#5bd5f2;";
const char GreyedButtonStyle[] = "background-color:#FFFFFF;                border:0px;                "
                                 "border-radius:6px;                color:#d7d7d7;                "
                                 "font-size:12px;                vertical-align:middle;                 "
                                 "text-align:center;";

} // namespace

UserInfoForm::UserInfoForm(QWidget *parent) : QWidget(parent), ui(new Ui::UserInfoForm)
{
    ui->setupUi(this);
    const UserLoginInfo *login = AppProperty::userLoginInfo;

    const QString logo = AppProperty::HomeDir + QStringLiteral("/assets/") + login->ContactId + QStringLiteral("_logo.png");
    if (!login->ContactId.isEmpty() && QFile::exists(logo))
        ui->lblLogo->setStyleSheet(QStringLiteral("border-image:url(") + logo + QStringLiteral(");border-radius:42px;"));

    if (AppProperty::isDemoUser) {
        ui->lblUserLoginName->setText(QStringLiteral("演示帐号"));
        ui->lblUserLoginName->adjustSize();
        ui->lblgonghao->setText(QStringLiteral("1001"));
    } else {
        const auto rows = loginDb.query(QStringLiteral("select * from  sys_local_user where isroot=1 and is_last_login=1"));
        if (!rows.isEmpty())
            ui->lblUserLoginName->setText(rows.first().value(QStringLiteral("login_name")));
        const QString workNumber = workNumberOf(login->UserLoginName);
        if (!workNumber.isEmpty())
            ui->lblgonghao->setText(workNumber);
    }
    ui->lblContactName->setText(login->ContactName);

    if (Edition::isChain()) {
        for (QPushButton *button : {ui->pbLoginOut, ui->pbjiaoban, ui->pb_updatepwd})
            button->setStyleSheet(QString::fromUtf8(AccentButtonStyle));
    }
    if (login->SOBState.toInt() != 1) {
        ui->pbjiaoban->setEnabled(false);
        ui->pbjiaoban->setStyleSheet(QString::fromUtf8(GreyedButtonStyle));
    }
    if (AppProperty::isDemoUser)
        ui->pb_updatepwd->hide();
}

UserInfoForm::~UserInfoForm()
{
    delete ui;
}

QString UserInfoForm::workNumberOf(const QString &userLoginName)
{
    const QStringList parts = userLoginName.split(QLatin1Char(':'));
    return parts.size() >= 2 ? parts.at(1) : QString();
}

void UserInfoForm::on_pbjiaoban_clicked()
{
    QWidget *backdrop = ancestorOf(this, 3);
    if (!Common::isPermByCode(AppProperty::Sale)) {
        Common::banner(2, QStringLiteral("对不起，您无权进行该操作"), backdrop);
        return;
    }
    // Outside the settings window the screen covers the page itself.
    auto *shift = new UserShift(QStringLiteral("1"), backdrop ? backdrop : this);
    connect(shift, &UserShift::sign_closeEvent, this, &UserInfoForm::shiftClose);
    shift->show();
    shift->setFocus();
}

void UserInfoForm::shiftClose()
{
    qDebug() << "\n交班页面关闭\n";
    setFocus();
}

void UserInfoForm::on_pb_updatepwd_clicked()
{
    QWidget *panel = ancestorOf(this, 2);
    auto *dialog = new UpdatePasswordForm(panel ? panel : this);
    dialog->show();
    dialog->setFocus();
    if (QLineEdit *oldField = dialog->findChild<QLineEdit *>(QStringLiteral("lineE_oldpwd")))
        oldField->setFocus();
}

void UserInfoForm::on_pbLoginOut_clicked()
{
    if (Common::confirm(QStringLiteral("您确认要注销当前账户吗?")) != 1) {
        AppProperty::maxMinValue = 0;
        if (QWidget *area = ancestorOf(this, 1))
            area->setFocus();
        return;
    }
    loginDb.exeSQL(QStringLiteral("update sys_local_user set is_last_login=0"));
    const UserLoginInfo *login = AppProperty::userLoginInfo;
    Common::insertLogo(QStringLiteral("1"), QStringLiteral("注销退出"), login->ContactId, login->ContactName, QString());
    // The office ends this login's token: it is taken from no one after the logout.
    StandIn::post(StandIn::Logout, {{QStringLiteral("UserId"), login->UserId}});
    if (AppProperty::syschDataProcess) {
        // The running synchronisation writes the local data; the restart waits for it.
        if (!logoutTimer) {
            logoutTimer = new QTimer(this);
            connect(logoutTimer, &QTimer::timeout, this, &UserInfoForm::slot_dataSynchronousOver);
        }
        logoutTimer->start(500);
        return;
    }
    ProcessControl::restartApplication();
    qDebug() << "注销成功";
}

void UserInfoForm::slot_dataSynchronousOver()
{
    if (AppProperty::syschDataProcess)
        return;
    logoutTimer->stop();
    ProcessControl::restartApplication();
}
