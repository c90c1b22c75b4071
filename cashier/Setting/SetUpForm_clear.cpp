// The settings window's clearing of the local data (the bottom button on the clearing tab).
#include "Setting/SetUpForm.h"

#include "APPConstants.h"
#include "AppProperty.h"
#include "Common.h"
#include "LoadingForm.h"
#include "LoginMark.h"
#include "LogicDataDBHelper.h"
#include "MainControl.h"
#include "ProcessControl.h"
#include "Setting/LocalDataClearing.h"
#include "UserLoginInfo.h"

#include <QTimer>
#include <QtDebug>

void SetUpForm::startClearing()
{
    if (AppProperty::isDemoUser) {
        Common::banner(2, QStringLiteral("当前为演示帐号，不能做此操作。"), parentWidget());
        return;
    }
    // A press while a clearing waits or runs starts nothing more.
    if (clearingStarted)
        return;
    if (Common::confirm(QStringLiteral("清空缓存耗时可能较长，请勿在处理过程中关闭软件。清空缓存后，系统会要求您在联网状态下重新登录以初始化数据。确认清空缓存么？"),
                        QStringLiteral("确定清空"), QStringLiteral("返回")) != 1)
        return;
    clearingStarted = true;
    // From here the selling window starts no synchronisation of its own.
    emit signal_closeSaleTimer();
    if (AppProperty::syschDataProcess) {
        busyBox = Common::loadding(QStringLiteral("正在同步数据"));
        busyBox->show();
        syncPollTimer = new QTimer(this);
        connect(syncPollTimer, &QTimer::timeout, this, &SetUpForm::slot_dataSynchronousOver);
        syncPollTimer->start(500);
        return;
    }
    scheduleClearing();
}

void SetUpForm::scheduleClearing()
{
    busyBox = Common::loadding(QStringLiteral("正在清空缓存"));
    busyBox->show();
    QTimer::singleShot(500, this, &SetUpForm::clearLocalData);
}

void SetUpForm::slot_dataSynchronousOver()
{
    if (AppProperty::syschDataProcess)
        return;
    syncPollTimer->stop();
    if (busyBox)
        busyBox->deleteLater();
    scheduleClearing();
}

void SetUpForm::clearLocalData()
{
    // A synchronisation started in the meantime writes into the database: wait for it again.
    if (AppProperty::syschDataProcess) {
        if (busyBox)
            busyBox->deleteLater();
        busyBox = Common::loadding(QStringLiteral("正在同步数据"));
        busyBox->show();
        if (!syncPollTimer) {
            syncPollTimer = new QTimer(this);
            connect(syncPollTimer, &QTimer::timeout, this, &SetUpForm::slot_dataSynchronousOver);
        }
        syncPollTimer->start(500);
        return;
    }

    const UserLoginInfo *user = AppProperty::userLoginInfo;
    const QString contactId = user ? user->ContactId : QString();
    const QString sobId = user ? user->SOBId : QString();
    const QString databasePath = LogicDataDBHelper::accountSetDbPath();

    clearLastLoginMark();
    emit signal_closeSaleTimer();
    if (AppProperty::MainControlObj)
        AppProperty::MainControlObj->CloseLua();
    const bool released = LogicDataDBHelper::cleanDB();

    const QString backup = LocalDataClearing::backupPath(AppProperty::HomeDir, sobId, APPConstants::DATA_BASE_VER,
                                                         QDateTime::currentDateTime());
    const bool copied = released && LocalDataClearing::backUp(databasePath, backup);
    qDebug() << "copyFlag" << copied;
    // Only a file whose copy is kept is given up for deletion.
    const bool marked = copied && LocalDataClearing::markForDeletion(loginDb, contactId, databasePath);

    if (busyBox)
        busyBox->deleteLater();
    SysDataDBHelper::cleanDB();
    Common::alert(marked ? QStringLiteral("数据已清空，请重新登录以同步数据。")
                         : QStringLiteral("清空缓存失败：本地数据未能备份，未被清空。请重新登录。"));
    ProcessControl::restartApplication();
}
