#include "AboutUsForm.h"
#include "ui_AboutUsForm.h"

#include "APPConstants.h"
#include "AppProperty.h"
#include "CheckVersionForm.h"
#include "Common.h"
#include "GetVersionLogic.h"
#include "PageAncestors.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QDebug>

AboutUsForm::AboutUsForm(QWidget *parent) : QWidget(parent), ui(new Ui::AboutUsForm)
{
    ui->setupUi(this);
    // The request object answers into this page, so it goes with it.
    versionLogic = new GetVersionLogic(this);
    ui->lblversion->setText(QStringLiteral("V") + APPConstants::Version);
    connect(versionLogic, &GetVersionLogic::checkVersionResult, this, &AboutUsForm::checkVersionResult);
    ui->lblTitle->setText(AppProperty::AppTitle);

    const UserLoginInfo *login = AppProperty::userLoginInfo;
    if (login->ConsultantName.isEmpty()) {
        ui->widService->hide();
    } else {
        ui->lblservicename->setText(login->ConsultantName);
        ui->lblservicetel->setText(login->ConsultantTel);
    }
}

AboutUsForm::~AboutUsForm()
{
    delete ui;
}

void AboutUsForm::on_pbVersionUpdate_clicked()
{
    ui->pbVersionUpdate->setEnabled(false);
    versionLogic->getVersion();
}

void AboutUsForm::checkVersionResult(QJsonObject data)
{
    QWidget *backdrop = ancestorOf(this, 3);
    try {
        if (!data.contains(QStringLiteral("IsSuccess"))) {
            Common::alert(QStringLiteral("连接服务器出现问题,暂时无法获取版本信息,请稍候再试。"));
        } else if (!ServerReply::isBoolSuccess(data)) {
            Common::banner(2, QStringLiteral("版本更新异常"), backdrop);
        } else {
            const QJsonObject offer = data.value(QStringLiteral("Data")).toObject();
            qDebug() << "appstate:" << offer.value(QStringLiteral("AppState")).toInt();
            if (!offerVersionUpdate(this, offer))
                Common::banner(1, QStringLiteral("当前已是最新版本"), backdrop);
        }
        if (QWidget *area = ancestorOf(this, 1))
            area->setFocus();
        ui->pbVersionUpdate->setEnabled(true);
    } catch (const QString &error) {
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << error;
        Common::banner(2, QStringLiteral("版本更新异常"), backdrop);
        ui->pbVersionUpdate->setEnabled(true);
    }
}
