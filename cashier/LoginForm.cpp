// The login window itself: construction, the two modes and editions, input checks, the
// remembered account name, the store logo, the on-screen keyboard, keys, dragging, closing.
#include "LoginForm.h"
#include "ui_LoginForm.h"

#include "ActionURL.h"
#include "AppProperty.h"
#include "Common.h"
#include "Edition.h"
#include "FirstLoginTipForm.h"
#include "FileDownlader.h"
#include "GetVersionLogic.h"
#include "HttpClient.h"
#include "Popup.h"
#include "UserLoginInfo.h"
#include "Validator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QRegExp>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

namespace {

const QString fieldFamily = QStringLiteral("'微软雅黑','宋体'");
const QString formFamily = QStringLiteral("\"微软雅黑\",\"宋体\"");

QString normalFieldStyle()
{
    return QStringLiteral("font-size:14px;border:0px;height:21px;line-height:21px;padding-left:5px;"
                          "background:none;background-color:transparent;border-bottom:1px solid #d7d7d7;"
                          "font-family:") + fieldFamily + QLatin1Char(';');
}

QString errorFieldStyle()
{
    return QStringLiteral("font-size:14px;border:0px;height:21px;line-height:21px;background:none;"
                          "background-color:transparent;font-family:") + fieldFamily
        + QStringLiteral(";border-bottom:1px solid #F00;color:#F00;");
}

} // namespace

// The window's pictures and sheets live in an object library; when that is linked through
// a static archive nothing else would pull them in. (Outside any namespace, as the macro
// declares the resource function.)
static void initLoginResources()
{
    Q_INIT_RESOURCE(resources_login);
}

LoginForm::LoginForm(int showSyncFailure, QWidget *parent)
    : QWidget(parent), ui((initLoginResources(), new Ui::LoginForm))
{
    try {
        ui->setupUi(this);
        idleLoginText = ui->login_btn->text();
        loginBusy = false;
        loginType = 1;
        lastContactId.clear();
        lastLoginName.clear();
        lastContactName.clear();
        AppProperty::isDemoUser = false;
        this->showSyncFailure = showSyncFailure;

        cleanOldFiles();
        versionLogic = new GetVersionLogic(this);
        loginType = loadLastLoginUser();
        initUi(loginType);

        connect(ui->login_btn, SIGNAL(clicked()), this, SLOT(login()));
        connect(ui->resetPwd, SIGNAL(clicked()), this, SLOT(openGetPwd()));
        connect(ui->userName, SIGNAL(textChanged(const QString &)), this,
                SLOT(userNameTextChanged(const QString &)));
        connect(ui->password, SIGNAL(textChanged(const QString &)), this,
                SLOT(passwordTextChanged(const QString &)));
        connect(ui->closebtn, SIGNAL(clicked()), this, SLOT(closeEvent()));
        ui->userName->installEventFilter(this);
        ui->password->installEventFilter(this);
        connect(versionLogic, SIGNAL(checkVersionResult(QJsonObject)), this,
                SLOT(checkVersionResult1(QJsonObject)));

        initHostInfo();

        QTimer::singleShot(300, this, SLOT(loadVersion()));
        QTimer::singleShot(300, this, SLOT(loadLoginMsg()));
        qDebug() << "登录界面加载成功";
    } catch (const QString &error) {
        qCritical() << "登录界面载入异常!原因:" + error;
    }
}

LoginForm::~LoginForm()
{
    // The version request belongs to this window; a late answer must not reach a dead one.
    delete versionLogic;
    delete ui;
}

void LoginForm::initUi(int type)
{
    const bool chain = Edition::isChain();
    if (chain) {
        ui->topwidget->setStyleSheet(QStringLiteral("#topwidget{background:#3e4852}"));
        ui->titlelabel->setStyleSheet(
            QStringLiteral("background: url(:/images/resource/images/chain/chainLOGO.png) no-repeat center;"));
        ui->switch_list->setStyleSheet(
            QStringLiteral("background:url(:/images/resource/images/chain/loginAccount.jpg);"));
        ui->pwdicon->setStyleSheet(
            QStringLiteral("background:url(:/images/resource/images/chain/Cpwdico.png) no-repeat center"));
        ui->usericon->setStyleSheet(
            QStringLiteral("background:url(:/images/resource/images/chain/Cuserico.png)no-repeat center"));
        ui->pbFirstLogin->setStyleSheet(
            QStringLiteral("color:#5bd5f2;border:0px;background:none;font:12px ") + formFamily);
        ui->resetPwd->setStyleSheet(
            QStringLiteral("background:none;color:#5bd5f2;font-size:14px;font-family:") + formFamily);
        ui->btnLoginOut->setStyleSheet(
            QStringLiteral("QPushButton{border:1px solid #5bd5f2;border-radius:6px;background:none;"
                           "font-size:12px;font-family:") + formFamily
            + QStringLiteral(";color:#5bd5f2;}\nQPushButton:hover{border:1px solid #54bcd5;color:#54bcd5;}"));
    }

    setWindowTitle(AppProperty::AppTitle);
    setWindowIcon(QIcon(AppProperty::AppIcon));
    dragging = false;

    auto *fadeIn = new QPropertyAnimation(this, "windowOpacity", this);
    fadeIn->setDuration(500);
    fadeIn->setStartValue(0);
    fadeIn->setEndValue(1);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);

    QDesktopWidget *desktop = QApplication::desktop();
    if (QGuiApplication::screens().size() > 1) {
        const QRect screen0 = QGuiApplication::screens().value(0)->geometry();
        move((screen0.width() - width()) / 2, (screen0.height() - height()) / 2);
    } else {
        move((desktop->width() - width()) / 2, (desktop->height() - height()) / 2);
    }

    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);

    if (type == 2) {
        ui->pbFirstLogin->show();
        ui->lbllogintitle->setText(QStringLiteral("员工登录"));
        if (chain) {
            ui->usericon->setStyleSheet(
                QStringLiteral("background:url(:/images/resource/images/chain/Cworkerico.png)no-repeat center"));
        } else {
            ui->switch_list->setStyleSheet(
                QStringLiteral("border-image:url(:/images/resource/images/loginbg.jpg) no-repeat top right;"));
            ui->usericon->setStyleSheet(
                QStringLiteral("background-image: url(:/images/resource/images/loginusericon.png);"));
        }
        ui->loginbgwidget->setStyleSheet(
            QStringLiteral("background: url(:/images/resource/images/userloginareabg.png) no-repeat right bottom;"));
        ui->login_btn->setGeometry(340, 350, 361, 41);
        ui->resetPwd->hide();
        ui->lblcontactname->setText(lastContactName);
        ui->userName->setPlaceholderText(QStringLiteral("填写工号"));
        ui->userName->setMaxLength(4);
        showContactLogo(lastContactId);
    } else {
        ui->pbFirstLogin->hide();
        ui->userName->setPlaceholderText(QStringLiteral("填写帐号"));
        ui->lblicon->hide();
        ui->lblcontactname->hide();
        ui->btnLoginOut->hide();
    }

    setStyleSheet(Popup::editionStyleSheet(QStringLiteral("login"),
                                           QStringLiteral("登录界面样式表载入失败，软件关闭")));

    if (ui->userName->text().isEmpty())
        ui->userName->setFocus(Qt::OtherFocusReason);
    else
        ui->password->setFocus(Qt::OtherFocusReason);

    ui->showKeyBoard->hide();
}

void LoginForm::setFieldStyle(QLineEdit *field, bool error)
{
    field->setStyleSheet(error ? errorFieldStyle() : normalFieldStyle());
}

bool LoginForm::checkInput()
{
    const QString label = loginType == 2 ? QStringLiteral("员工工号") : QStringLiteral("帐号");
    const QString user = ui->userName->text().trimmed();
    const QString password = ui->password->text().trimmed();

    auto refuse = [this](QLineEdit *field, const QString &tip) {
        Validator::ShowTips(field, tip);
        setFieldStyle(field, true);
        return false;
    };

    if (user.isEmpty())
        return refuse(ui->userName, label + QStringLiteral("不允许为空"));
    if (user.contains(QLatin1Char(':')) || user.contains(QStringLiteral("：")))
        return refuse(ui->userName, label + QStringLiteral("格式不正确"));
    if (password.isEmpty())
        return refuse(ui->password, QStringLiteral("密码不允许为空！"));
    if (!Validator::Validating(password, QRegExp(QStringLiteral("^.{6,20}$"))))
        return refuse(ui->password, QStringLiteral("密码必须为6-20位字符！"));
    return true;
}

void LoginForm::userNameTextChanged(const QString &txt)
{
    if (!txt.isEmpty())
        setFieldStyle(ui->userName, false);
    ui->password->clear();
}

void LoginForm::passwordTextChanged(const QString &)
{
    setFieldStyle(ui->password, false);
}

void LoginForm::writeBossNameToFile(const QString &name)
{
    QFile file(AppProperty::HomeDir + QStringLiteral("/rememberlastname.ruv"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qDebug() << "file faild";
        return;
    }
    // The stream's default codec is the locale codec (GBK, set once in main).
    QTextStream out(&file);
    out << name << "\n";
    out.flush();
    file.close();
}

QString LoginForm::readBossNameFromFile()
{
    QFile file(AppProperty::HomeDir + QStringLiteral("/rememberlastname.ruv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "can not find file!" << file.fileName();
        return QString();
    }
    const QString content = QString::fromLocal8Bit(file.readAll());
    file.close();
    return content.trimmed();
}

void LoginForm::showContactLogo(const QString &contactId)
{
    // The id comes from the local login database; it names a file only when it is an id.
    if (!UserLoginInfo::isFileNameId(contactId))
        return;
    const QString path = AppProperty::HomeDir + QStringLiteral("/assets/") + contactId
        + QStringLiteral("_logo.png");
    if (QFile::exists(path))
        ui->lblicon->setStyleSheet(QStringLiteral("border-image:url(") + path
                                   + QStringLiteral(");border-radius:12px;"));
}

void LoginForm::downloadContactLogo()
{
    const QString url = AppProperty::userLoginInfo->getContactLogo();
    if (!HttpClient::getNetIsConnection() || url.isEmpty())
        return;
    auto *downloader = new FileDownlader();
    downloader->setUrl(url);
    downloader->setLocalPath(AppProperty::HomeDir + QStringLiteral("/assets/")
                             + AppProperty::userLoginInfo->getContactId() + QStringLiteral("_logo"));
    // Owned by no window (deleting one must not wait for a download); it goes when it
    // has ended, whichever way.
    connect(downloader, &QThread::finished, downloader, &QObject::deleteLater);
    connect(downloader, SIGNAL(Completed(QString)), this, SLOT(resetHeadImage(QString)));
    downloader->start();
}

void LoginForm::resetHeadImage(QString path)
{
    try {
        QImage picture(path);
        if (picture.save(path + QStringLiteral(".png"), "PNG"))
            QFile::remove(path);
        else
            qDebug() << "图片保存为png格式时异常";
        path = path + QStringLiteral(".png");
        if (!QFile::exists(path))
            path = AppProperty::HomeDir + QStringLiteral("/assets/default_logo.png");
        // A plain absolute path: a "file:///" prefix before a path that starts with "/"
        // makes a URL the style sheet cannot load, and the logo would never be drawn.
        ui->lblicon->setStyleSheet(QStringLiteral("background:url('") + path + QStringLiteral("')"));
    } catch (const QString &error) {
        qCritical() << "LOGO加载异常!原因：" + error;
    }
}

void LoginForm::on_showKeyBoard_clicked()
{
    Popup::borrowKeyBoard(this);
    ui->showKeyBoard->hide();
}

bool LoginForm::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == ui->userName || watched == ui->password)
        && event->type() == QEvent::MouseButtonPress) {
        Popup::borrowKeyBoard(this);
        ui->showKeyBoard->hide();
    }
    return QWidget::eventFilter(watched, event);
}

void LoginForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return;
    if (ui->btnLoginOut->hasFocus())
        on_btnLoginOut_clicked();
    else if (ui->resetPwd->hasFocus())
        openGetPwd();
    else
        login();
}

void LoginForm::openGetPwd()
{
    Common::OpenWeb(QUrl(ActionURL::BS_URL + QStringLiteral("/VAdidir-webapp/userbehavior/forgotPassword.htm")));
}

void LoginForm::on_pbFirstLogin_clicked()
{
    auto *hint = new FirstLoginTipForm(this);
    hint->show();
    hint->raise();
}

void LoginForm::loadLoginMsg()
{
    if (showSyncFailure == 1)
        Common::alert(QStringLiteral("网络异常，数据同步失败，请于联网状态下重新登录同步数据。"));
}

void LoginForm::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && event->globalPos().y() - pos().y() < 100)
        dragging = true;
    dragOffset = event->globalPos() - pos();
}

void LoginForm::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging)
        move(event->globalPos() - dragOffset);
}

void LoginForm::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}

void LoginForm::closeEvent()
{
    if (Common::confirm(QStringLiteral("确定要退出系统吗？")) == 1) {
        qDebug() << "程序退出";
        QCoreApplication::quit();
    }
}
