#include "SaleStatisticForm.h"
#include "ui_SaleStatisticForm.h"

#include "AppProperty.h"
#include "Common.h"
#include "MainControl.h"
#include "ProportionRing.h"
#include "Report/ReportRules.h"
#include "Shift/ShiftFigures.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QDateTime>
#include <QDebug>

using namespace ShiftFigures;

SaleStatisticForm::SaleStatisticForm(int type, QWidget *parent) : QWidget(parent), ui(new Ui::SaleStatisticForm)
{
    ui->setupUi(this);
    // A widget of its own paints the background its style sheet gives it.
    setAttribute(Qt::WA_StyledBackground, true);
    setWindowsSize(parent);
    if (AppProperty::MainControlObj)
        AppProperty::MainControlObj->initTask();
    loadData(type);
    AppProperty::isOpenAlipay = Common::getSysConfigValueByCode(QStringLiteral("IsAlipay")).toInt();
    AppProperty::isOpenWeChatPay = Common::getSysConfigValueByCode(QStringLiteral("IsWXpay")).toInt();
    AppProperty::contactAlipayType = Common::getSysConfigValueByCode(QStringLiteral("AlipayType")).toInt();
    if (Common::getSysConfigValueByCode(QStringLiteral("IsMemberStore")).toInt() != 1)
        ui->constWidget08->hide();
}

SaleStatisticForm::~SaleStatisticForm()
{
    delete ui;
}

void SaleStatisticForm::setWindowsSize(QWidget *parent)
{
    if (AppProperty::maxMinValue == 1 && parent) {
        setFixedSize(parent->size());
        setLayout(ui->bglayout);
    }
    qDebug() << "销售统计界面大小" << size();
}

void SaleStatisticForm::loadData(int type)
{
    const QJsonObject params{{QStringLiteral("UserId"), AppProperty::userLoginInfo->getUserId()},
                             {QStringLiteral("Type"), type},
                             {QStringLiteral("DeviceId"), AppProperty::userLoginInfo->DeviceId}};
    const QJsonObject reply = ServerReply::post(wire::request::QueryTotalSaleDetail, params);
    qDebug() << "销售统计界面数据加载" << reply;
    const Summary s = ServerReply::isSuccess(reply) ? readSummary(reply.value(QStringLiteral("Data"))) : Summary();
    if (!s.loaded) {
        qDebug() << "销售统计数据未加载:" << reply.value(QStringLiteral("Message")).toString() << s.unreadable;
        // Figures that did not come are not known: never shown as nothing sold.
        for (QLabel *label : {ui->lblsaleamt, ui->lblsalecount, ui->lblcaseamt, ui->lblcardamt, ui->lblvalueamt,
                              ui->lblalipayamt, ui->lblwechatamt, ui->lbltotalamt})
            label->setText(ReportRules::unknownFigure());
        return;
    }
    const auto money = [](qint64 cents) { return QStringLiteral("￥") + moneyText(cents); };
    ui->lblsaleamt->setText(money(s.saleAmt));
    ui->lblsalecount->setText(QString::number(double(s.saleCount), 'g', 6));
    const struct {
        QLabel *label;
        qint64 cents;
    } channels[] = {{ui->lblcaseamt, s.cash}, {ui->lblcardamt, s.bank}, {ui->lblvalueamt, s.value},
                    {ui->lblalipayamt, s.alipay}, {ui->lblwechatamt, s.wechat}};
    for (const auto &c : channels) {
        c.label->setText(money(c.cents));
        if (c.label->text().length() > 9)
            c.label->setStyleSheet(c.label->styleSheet().replace(QStringLiteral("26px"), QStringLiteral("16px")));
    }
    if (s.total > 0) {
        ui->lbltotalamt->setText(money(s.total));
    } else {
        ui->constLabel10->setText(QStringLiteral("统计值为0或负数"));
        ui->constLabel10->setAlignment(Qt::AlignCenter);
        ui->lbltotalamt->setText(QStringLiteral("无法绘制图形"));
        ui->lbltotalamt->setStyleSheet(
            QStringLiteral("#lbltotalamt{font-size:20px;font-family:\"微软雅黑\",\"宋体\";color:rgba(0,0,0,0.6);}"));
    }
    ui->lbltotalamt->setAlignment(Qt::AlignCenter);
    if (ui->lbltotalamt->text().length() > 9)
        ui->lbltotalamt->setStyleSheet(ui->lbltotalamt->styleSheet().replace(QStringLiteral("30px"), QStringLiteral("26px")));
    const PayTiles tiles = payTiles(s, AppProperty::isOpenAlipay == 1, AppProperty::isOpenWeChatPay == 1);
    ui->constWidget09->setVisible(tiles.alipay);
    ui->constWidget10->setVisible(tiles.wechat);
    ui->time->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")));

    ui->ring->adjustSize();
    qDebug() << "比例环托盘控件大小" << ui->ring->size();
    auto *ring = new ProportionRing(ui->ring, 1, s.cash / 100.0, s.bank / 100.0, s.value / 100.0,
                                    AppProperty::isOpenAlipay == 1 ? s.alipay / 100.0 : 0.0,
                                    AppProperty::isOpenWeChatPay == 1 ? s.wechat / 100.0 : 0.0);
    ring->show();
    ui->totalWidget->setParent(ring);
    ui->totalWidget->move((ui->ring->width() - ui->totalWidget->width()) / 2,
                          (ui->ring->height() - ui->totalWidget->height()) / 2);
    ui->totalWidget->show();
}
