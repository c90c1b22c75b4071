#include "UpdatePasswordForm.h"
#include "ui_UpdatePasswordForm.h"

#include "AppProperty.h"
#include "Common.h"
#include "HttpClient.h"
#include "PageAncestors.h"
#include "PasswordHash.h"
#include "StringUtil.h"
#include "SysDataDBHelper.h"
#include "UserLoginInfo.h"
#include "ActionURL.h"

#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QJsonDocument>
#include <QKeyEvent>

namespace {

QString revealStyle(const char *picture)
{
    return QStringLiteral("border:none;background:url(:/images/resource/images/%1) no-repeat center center;"
                          "opacity:0.8;")
        .arg(QLatin1String(picture));
}

} // namespace

UpdatePasswordForm::UpdatePasswordForm(QWidget *parent) : QWidget(parent), ui(new Ui::UpdatePasswordForm)
{
    ui->setupUi(this);
    const QSize area = parent ? parent->size() : size();
    resize(area);
    ui->mainForm->resize(area);
    ui->mainForm->setGraphicsEffect(StringUtil::createQGDSE(8, QStringLiteral("#7d7d7d"), 8));
    ui->content_area->move((area.width() - 1 - 440) / 2, (area.height() - 1 - 280) / 2);

    applyReveal(false, ui->lineE_oldpwd, ui->pb_hideoldpwd);
    applyReveal(false, ui->lineE_newpwd, ui->pb_hidenewpwd);

    ui->lineE_oldpwd->installEventFilter(this);
    ui->lineE_newpwd->installEventFilter(this);
    ui->pb_OK->installEventFilter(this);
    ui->pb_Cancel->installEventFilter(this);
}

UpdatePasswordForm::~UpdatePasswordForm()
{
    delete ui;
}

QWidget *UpdatePasswordForm::noticeParent() const
{
    // From the settings window: panel, content area... up to the selling window.
    return ancestorOf(const_cast<UpdatePasswordForm *>(this), 4);
}

UpdatePasswordForm::RuleFailure UpdatePasswordForm::firstBrokenRule(const QString &oldPassword,
                                                                    const QString &newPassword)
{
    const QString oldField = QStringLiteral("lineE_oldpwd");
    const QString newField = QStringLiteral("lineE_newpwd");
    if (oldPassword.isEmpty())
        return {QStringLiteral("请填写原密码"), oldField};
    if (oldPassword.size() < 6 || oldPassword.size() > 20)
        return {QStringLiteral("原密码长度必须为6~20个字符"), oldField};
    if (Common::validatorChinese(oldPassword))
        return {QStringLiteral("原密码不允许包含中文格式字符"), oldField};
    if (newPassword.isEmpty())
        return {QStringLiteral("请填写新密码"), newField};
    if (newPassword.size() < 6 || newPassword.size() > 20)
        return {QStringLiteral("新密码长度必须为6~20个字符"), newField};
    if (newPassword.contains(QLatin1Char(' ')))
        return {QStringLiteral("密码中间不允许有空格"), newField};
    if (Common::validatorChinese(newPassword))
        return {QStringLiteral("新密码不允许包含中文格式字符"), newField};
    return {};
}

bool UpdatePasswordForm::checkPasswords(const QString &oldPassword, const QString &newPassword)
{
    const RuleFailure failure = firstBrokenRule(oldPassword, newPassword);
    if (failure.message.isEmpty())
        return true;
    Common::banner(2, failure.message, noticeParent());
    if (QWidget *field = findChild<QWidget *>(failure.field))
        field->setFocus();
    return false;
}

void UpdatePasswordForm::UpdatePassword(const QString &oldPassword, const QString &newPassword)
{
    try {
        const UserLoginInfo *login = AppProperty::userLoginInfo;
        const QJsonObject bodyObject{{QStringLiteral("UserId"), login->getUserId()},
                                     {QStringLiteral("UserPassword"), oldPassword},
                                     {QStringLiteral("NewUserPassword"), newPassword}};
        const QByteArray body = QJsonDocument(bodyObject).toJson(QJsonDocument::Compact);
        const QString headers = QStringLiteral("Content-Length:") + QString::number(body.size())
                                + QStringLiteral("\r\n") + QStringLiteral("content-type:application/json\r\n")
                                + QString::fromLocal8Bit(login->getTokenHeader().toLocal8Bit()) + QLatin1Char(':')
                                + QString::fromLocal8Bit(login->getToken().toLocal8Bit()) + QStringLiteral("\r\n");
        const QJsonObject result = HttpClient::HttpRequest(ActionURL::EDITPWD_ACTION, headers, body, QString());
        if (!result.value(QStringLiteral("state")).toBool()) {
            Common::alert(QStringLiteral("网络异常！无法执行密码修改操作，请确认联网状态稍后重试！"));
            qDebug() << Q_FUNC_INFO << __FILE__ << __LINE__ << "密码修改中网络异常 原因 " << HttpClient::strErrors;
        }
        const QJsonObject reply = StringUtil::QStringToQJson(result.value(QStringLiteral("message")).toString());
        // The password service answers a JSON boolean.
        if (ServerReply::isBoolSuccess(reply)) {
            AppProperty::Password = PasswordHash::make(newPassword);
            // The offline login of this employee must not take the old password either.
            SysDataDBHelper db;
            db.exeSQL(QStringLiteral("update sys_local_data set pwd_hash=? where login_name=?"),
                      {PasswordHash::make(newPassword), login->UserLoginName});
            Common::banner(1, QStringLiteral("密码更改成功"), noticeParent());
            deleteLater();
        } else {
            Common::banner(3, reply.value(QStringLiteral("Message")).toString(), noticeParent());
        }
    } catch (const QString &error) {
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << error;
    }
}

void UpdatePasswordForm::on_pb_OK_clicked()
{
    const QString oldPassword = ui->lineE_oldpwd->text().trimmed();
    const QString newPassword = ui->lineE_newpwd->text().trimmed();
    if (checkPasswords(oldPassword, newPassword))
        UpdatePassword(oldPassword, newPassword);
}

void UpdatePasswordForm::on_pb_Cancel_clicked()
{
    deleteLater();
}

void UpdatePasswordForm::applyReveal(bool hidden, QLineEdit *field, QPushButton *button)
{
    field->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    button->setStyleSheet(revealStyle(hidden ? "view.png" : "view2.png"));
}

void UpdatePasswordForm::on_pb_hideoldpwd_clicked()
{
    oldPasswordHidden = !oldPasswordHidden;
    applyReveal(oldPasswordHidden, ui->lineE_oldpwd, ui->pb_hideoldpwd);
}

void UpdatePasswordForm::on_pb_hidenewpwd_clicked()
{
    newPasswordHidden = !newPasswordHidden;
    applyReveal(newPasswordHidden, ui->lineE_newpwd, ui->pb_hidenewpwd);
}

void UpdatePasswordForm::on_pbclose_clicked()
{
    if (QWidget *host = parentWidget())
        if (QWidget *button = host->findChild<QPushButton *>(QStringLiteral("pb_updatepwd")))
            button->setFocus();
    deleteLater();
}

void UpdatePasswordForm::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ui->pb_Cancel->hasFocus())
            on_pbclose_clicked();
        else
            on_pb_OK_clicked();
        break;
    case Qt::Key_Escape:
        on_pbclose_clicked();
        break;
    default:
        break;
    }
}

bool UpdatePasswordForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab
        && ui->pb_Cancel->hasFocus())
        ui->pbclose->setFocus();
    return QWidget::eventFilter(watched, event);
}
