#include "Sale/Sale.h"
#include "ui_Sale.h"

#include "AppProperty.h"
#include "CheckUpdateData.h"
#include "Common.h"
#include "Edition.h"
#include "GetClientPointAndPreAmtLogic.h"
#include "LogicDataDBHelper.h"
#include "RealTimeUpdateSocket.h"
#include "SynchronousData.h"
#include "UserLoginInfo.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

Sale::Sale(QWidget *parent)
    : QWidget(parent), ui(new Ui::Sale), restorePos(-1, -1)
{
    ui->setupUi(this);
    otherScreenShown = false;
    resetPending = false;
    hasSecondScreen = QGuiApplication::screens().size() > 1;

    qDebug() << "版本: " << AppProperty::IsManyStores;

    AppProperty::staticLogicDataDB = new LogicDataDBHelper(nullptr, true, QString());
    shortCutsFormOpen = false;

    synchronousData = new SynchronousData;
    realTimeUpdateSocket = new RealTimeUpdateSocket;
    updateCheckBusy = false;
    noticeCheckBusy = false;
    checkUpdateData = new CheckUpdateData(nullptr);
    isMemberStore = true;

    setWindowTitle(AppProperty::AppTitle);
    if (Edition::isChain())
        ui->vertionName->setText(AppProperty::AppTitle);

    const UserLoginInfo *user = AppProperty::userLoginInfo;
    ui->pbCompanyName->setText(user->ContactName);
    Common::insertLogo(QStringLiteral("1"), QStringLiteral("登录"), user->ContactId,
                       user->ContactName, QString());

    ui->scanBarcode->setFocus(Qt::OtherFocusReason);

    clientPointLogic = new GetClientPointAndPreAmtLogic(nullptr);
}

Sale::~Sale()
{
    delete ui;
}
