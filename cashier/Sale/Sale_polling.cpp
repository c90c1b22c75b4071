// Keeping the selling window in step with the back office: the store's data every five
// minutes and whenever newer data waits, the account-set state and version, a reset of the
// account set on the server, and the machine date once at start.
#include "Sale/Sale.h"
#include "ui_Sale.h"

#include "AppProperty.h"
#include "Edition.h"
#include "CheckUpdateData.h"
#include "Common.h"
#include "LogicDataDBHelper.h"
#include "LoginMark.h"
#include "ProcessControl.h"
#include "Sale/SaleRules.h"
#include "Sale/SaleTimers.h"
#include "SobStateAlert.h"
#include "StringUtil.h"
#include "SynchronousData.h"
#include "UserLoginInfo.h"

#include <QDate>
#include <QDebug>
#include <QTimer>
#include <exception>

namespace {

const QString dayFormat = QStringLiteral("yyyy-MM-dd");

QJsonObject postLastDownloadTime()
{
    return ServerReply::postText(QStringLiteral("WSCommon"), QStringLiteral("getLastDownloadTime"), QString(),
                                 QStringLiteral("Sale/getLastDownloadTime"));
}

} // namespace

void Sale::initTimer()
{
    if (!AppProperty::isDemoUser) {
        checkSystemDate();
        synchTimer = new QTimer(this);
        setSynchTimer();
        checkUpdateTimer = new QTimer(this);
        sobStateTimer = new QTimer(this);
        setCheckTimer();
        resetCheckTimer = new QTimer(this);
        connect(resetCheckTimer, &QTimer::timeout, this, &Sale::slot_checkIsReset);
        resetCheckTimer->start(SaleTimers::interval(SaleTimers::ResetCheck));
    }
    // The customer's monitor, in the single-store edition: one plugged in later gets its
    // host, one taken away takes the host with it.
    if (!Edition::isChain()) {
        otherScreenTimer = new QTimer(this);
        connect(otherScreenTimer, &QTimer::timeout, this, &Sale::slot_checkOtherScreec);
        otherScreenTimer->start(SaleTimers::interval(SaleTimers::OtherScreenCheck));
    }
    // The goods-notice poll joins with the goods notices.
    goodsNoticeTimer = new QTimer(this);
}

void Sale::setSynchTimer()
{
    qDebug() << "start synch Timer";
    connect(synchTimer, &QTimer::timeout, this, &Sale::doStartSyncData);
    synchTimer->start(SaleTimers::interval(SaleTimers::DataSync));
}

void Sale::setCheckTimer()
{
    connect(checkUpdateTimer, &QTimer::timeout, this, &Sale::doCheckUpdateDate);
    checkUpdateTimer->start(SaleTimers::interval(SaleTimers::UpdateCheck));
    connect(sobStateTimer, &QTimer::timeout, this, &Sale::slot_checkSobState);
    sobStateTimer->start(SaleTimers::interval(SaleTimers::SobStateCheck));
}

void Sale::doStartSyncData()
{
    LogicDataDBHelper::hasOffLineData = true;
    synchronousData->start(QThread::InheritPriority);
}

void Sale::doCheckUpdateDate()
{
    if (updateCheckBusy)
        return;
    updateCheckBusy = true;
    if (AppProperty::syschDataProcess) {
        updateCheckBusy = false;
        return;
    }
    QString time = QDate::currentDate().toString(dayFormat);
    const QJsonObject reply = postLastDownloadTime();
    if (ServerReply::isSuccess(reply))
        time = reply.value(QStringLiteral("Data")).toString();
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    checkUpdateData->getCheckUpdateData(user->SOBId, time, user->UserId);
    updateCheckBusy = false;
}

void Sale::checkUpdateDataResult1(QJsonObject data)
{
    try {
        // The module library's answer carries a JSON boolean.
        if (!ServerReply::isBoolSuccess(data))
            return;
        if (data.value(QStringLiteral("Message")).toString() == QLatin1String("4")) {
            checkUpdateTimer->stop();
            resetPending = true;
        } else {
            doStartSyncData();
        }
    } catch (const std::exception &error) {
        qCritical() << error.what();
    }
}

void Sale::slot_checkIsReset()
{
    if (!resetPending)
        return;
    resetCheckTimer->stop();
    if (Common::alert(QStringLiteral("当前系统正在重置，请稍后再试")) == 1)
        resetAndRestart();
}

void Sale::resetAndRestart()
{
    clearLastLoginMark();
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    Common::insertLogo(QStringLiteral("1"), QStringLiteral("重置退出"), user->ContactId, user->ContactName,
                       QString());
    ProcessControl::restartApplication();
}

void Sale::slot_checkSobState()
{
    // The version alert is modal and the timer keeps firing under it: one box at a time.
    if (sobVersionAlertOpen)
        return;
    UserLoginInfo *user = AppProperty::userLoginInfo;
    const QJsonObject reply = ServerReply::post(QStringLiteral("WSCommon"), QStringLiteral("getSobStateAndVersion"),
                                                {{QStringLiteral("SOBId"), user->SOBId}},
                                                QStringLiteral("Sale/getSobStateAndVersion"));
    if (!ServerReply::isSuccess(reply))
        return;
    const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
    const int version = data.value(QStringLiteral("Ext1")).toInt(0);
    if (version > AppProperty::sobVersion) {
        sobVersionAlertOpen = true;
        const int answer = Common::alert(QStringLiteral("当前系统已重置，请重新登录"));
        sobVersionAlertOpen = false;
        if (answer == 1)
            resetAndRestart();
        return;
    }

    const int state = data.value(QStringLiteral("SOBState")).toInt(0);
    const QString stateText = QString::number(state);
    if (stateText == user->SOBState)
        return;
    if (state == 3) {
        showSobStateAlert();
    } else if (state == 1) {
        enableSaleControls();
        Common::banner(1,
                       user->SOBState == QLatin1String("3") ? QStringLiteral("盘点已结束,您可以使用前台进行销售。")
                                                            : QStringLiteral("后台已开帐,您可以使用前台进行销售。"),
                       this);
    }
    user->SOBState = stateText;
}

void Sale::showSobStateAlert()
{
    // Stocktaking: the notice lies over the window and its only way out ends the program.
    checkUpdateTimer->stop();
    auto *alert = new SobStateAlert(this);
    sobStateAlert = alert;
    alert->setWindowModality(Qt::WindowModal);
    alert->setWindowFlags(Qt::FramelessWindowHint);
    alert->show();
}

void Sale::checkSystemDate()
{
    const QString localDate = QDate::currentDate().toString(dayFormat);
    QString serverDate = localDate;
    const QJsonObject reply = postLastDownloadTime();
    if (ServerReply::isSuccess(reply))
        serverDate = reply.value(QStringLiteral("Data")).toString().left(10);
    const int days = SaleRules::systemDateOffsetDays(StringUtil::str2Data(serverDate).date(),
                                                     StringUtil::str2Data(localDate).date());
    if (SaleRules::systemDateOutOfRange(days))
        Common::alert(QStringLiteral("系统检测到您的机器日期与北京时间不符，可能会影响系统同步，请调整系统时间。"));
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
}
