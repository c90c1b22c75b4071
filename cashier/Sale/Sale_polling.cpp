// Keeping the selling window in step with the back office: the store's data every five
// minutes and whenever newer data waits, the account-set state and version, a reset of the
// account set on the server, the machine date once at start, and the goods notices waiting
// for the store (the badge and the reminder).
#include "Sale/Sale.h"
#include "ui_Sale.h"

#include "AppProperty.h"
#include "Edition.h"
#include "CheckUpdateData.h"
#include "Common.h"
#include "GoodsNotice/GoodsNoticeTip.h"
#include "LogicDataDBHelper.h"
#include "LoginMark.h"
#include "MainControl.h"
#include "ProcessControl.h"
#include "Report/ReportRules.h"
#include "Sale/SaleRules.h"
#include "Sale/SaleTimers.h"
#include "SobStateAlert.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "SynchronousData.h"
#include "UserLoginInfo.h"
#include "WindowChecks.h"

#include "Ledger/PendingBills.h"

#include <QDate>
#include <QDebug>
#include <QTimer>
#include <exception>

namespace {

const QString dayFormat = QStringLiteral("yyyy-MM-dd");

QJsonObject postLastDownloadTime()
{
    return ServerReply::postText(wire::request::GetLastDownloadTime, QString());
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
    // At a first login the shortcut help comes up with the wizard over it, once.
    SaleTimers::singleShot(SaleTimers::FirstLoginHelp, this, [this] { timerShowKeyForm(); });
    // The goods-notice poll, for a cashier who may confirm goods: once now, then every 5 s.
    goodsNoticeTimer = new QTimer(this);
    if (Common::isPermByCode(AppProperty::GoodsConfirm) && AppProperty::isAlreadySys) {
        queryGoodsNoticeTip();
        connect(goodsNoticeTimer, &QTimer::timeout, this, &Sale::timerDown);
        goodsNoticeTimer->start(SaleTimers::interval(SaleTimers::GoodsNoticeCheck));
    }
}

void Sale::timerDown()
{
    if (noticeCheckBusy)
        return;
    noticeCheckBusy = true;
    if (Common::isPermByCode(AppProperty::GoodsConfirm)) {
        queryGoodsNoticeTip();
        AppProperty::isAlreadySys = false;
    }
    // A setting that is missing or does not read as a number keeps the decimals the store
    // has: prices without decimals would follow from a lost reply.
    bool known = false;
    const int digits =
        Common::getSysConfigValueByCode(QStringLiteral("PriceDecimalDigits")).trimmed().toInt(&known);
    if (known && digits != AppProperty::PriceDecimalDigits) {
        AppProperty::PriceDecimalDigits = digits;
        Common::setLineEditInputNumber(ui->noCodeCash, 9);
        maskDiscountField();
    }
    noticeCheckBusy = false;
}

void Sale::queryGoodsNoticeTip()
{
    const QJsonObject params{{QStringLiteral("LastDateTime"), lastNoticeQueryTime},
                             {QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId}};
    windowChecks->ask(
        QStringLiteral("goods notices"),
        [params] {
            return ServerReply::post(wire::request::GetGoodsNoticeForTip, params);
        },
        [this](const QJsonObject &reply) { showGoodsNoticeCount(reply); });
}

void Sale::showGoodsNoticeCount(const QJsonObject &reply)
{
    if (!ServerReply::isSuccess(reply))
        return;   // badge, reminder and stamp stay as they are
    const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
    const int tip = data.value(QStringLiteral("TipCount")).toVariant().toInt();
    const int total = data.value(QStringLiteral("TotalNoticeCount")).toVariant().toInt();
    // Without new notices the next poll asks again from the same point.
    if (tip > 0)
        lastNoticeQueryTime = data.value(QStringLiteral("LastQueryDateTime")).toVariant().toString();
    if (total < 1) {
        ui->lblnoticecount->hide();
    } else {
        ui->lblnoticecount->setText(ReportRules::badgeText(total));
        ui->lblnoticecount->show();
    }
    const int busiType = data.value(QStringLiteral("BusiType")).toVariant().toInt();
    if (tip > 1)
        showGoodsNoticeTip(tip, QString(), QString(), busiType);
    else if (tip == 1)
        showGoodsNoticeTip(1, data.value(QStringLiteral("BusiNo")).toString(),
                           data.value(QStringLiteral("AuditDate")).toString(), busiType);
    if (tip >= 1)
        emit sig_SendGoodsNotice();
}

void Sale::showGoodsNoticeTip(int count, QString billNo, QString time, int busiType)
{
    // One reminder at a time: the new one replaces the one on screen.
    if (noticeTip && AppProperty::HasGoodsNoticeTip) {
        noticeTip->deleteLater();
        AppProperty::HasGoodsNoticeTip = false;
    }
    noticeTip = new GoodsNoticeTip(count, billNo, time, busiType, this);
    connect(noticeTip.data(), &GoodsNoticeTip::createGoodsNoticesWig, this, &Sale::on_goodsNotice_clicked);
    noticeTip->show();
    noticeTip->move(width() - noticeTip->width() - 10, height() - noticeTip->height() - 10);
}

void Sale::hidNoticeCountMark()
{
    ui->lblnoticecount->setText(QString());
    ui->lblnoticecount->hide();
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
    if (AppProperty::syschDataProcess)
        return;
    updateCheckBusy = true;
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    const QString sob = user->SOBId;
    const QString userId = user->UserId;
    windowChecks->ask(
        QStringLiteral("update check"), [] { return postLastDownloadTime(); },
        [this, sob, userId](const QJsonObject &reply) {
            QString time = QDate::currentDate().toString(dayFormat);
            if (ServerReply::isSuccess(reply))
                time = reply.value(QStringLiteral("Data")).toString();
            checkUpdateData->getCheckUpdateData(sob, time, userId);
            updateCheckBusy = false;
        });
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
    // With the last document the office acknowledged: books put back from a copy say they lack
    // it, and what the till printed since goes back to them. One row of the ledger by its
    // index, read by the thread that asks: off the window's thread, on a connection that
    // thread keeps, when the office is far; with the office inside the till (which answers on
    // the window's thread) on the window's own ledger.
    const QString path = PendingBills::defaultPath();
    const QString store = AppProperty::userLoginInfo->ContactId;
    const QString sob = AppProperty::userLoginInfo->SOBId;
    const bool far = MainControl::channelIsFar();
    const QJsonObject near = far ? QJsonObject() : pendingBills().lastKeyReport(store);
    windowChecks->ask(
        QStringLiteral("account-set state"),
        [path, store, sob, far, near] {
            QJsonObject params = far ? PendingBills::keptForThread(path).lastKeyReport(store) : near;
            params.insert(QStringLiteral("SOBId"), sob);
            return ServerReply::post(wire::request::GetSobStateAndVersion, params);
        },
        [this](const QJsonObject &reply) { takeSobState(reply); });
}

void Sale::takeSobState(const QJsonObject &reply)
{
    if (!ServerReply::isSuccess(reply) || sobVersionAlertOpen)
        return;
    UserLoginInfo *user = AppProperty::userLoginInfo;
    const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
    const bool keptWaited = keptAwaitsCheck.isValid();
    keptAwaitsCheck.invalidate();
    if (PendingBills::booksLackLast(data)) {
        keptSendBack = user->ContactId;
        keptSendBackRestore = data.value(QLatin1String(wire::BooksRestoreKey)).toString();
        sendKeptBills();
    } else if (keptWaited) {
        sendKeptBills();
    }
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
    windowChecks->ask(
        QStringLiteral("machine date"), [] { return postLastDownloadTime(); },
        [this](const QJsonObject &reply) {
            const QString localDate = QDate::currentDate().toString(dayFormat);
            QString serverDate = localDate;
            if (ServerReply::isSuccess(reply))
                serverDate = reply.value(QStringLiteral("Data")).toString().left(10);
            const int days = SaleRules::systemDateOffsetDays(StringUtil::str2Data(serverDate).date(),
                                                             StringUtil::str2Data(localDate).date());
            if (SaleRules::systemDateOutOfRange(days))
                Common::alert(
                    QStringLiteral("系统检测到您的机器日期与北京时间不符，可能会影响系统同步，请调整系统时间。"));
        });
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
}
