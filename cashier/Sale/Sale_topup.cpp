// Topping up the member on the bill: the top-up dialog opened from the member area's "充值"
// with the member as the area shows it, and the balance the dialog reports afterwards until
// the back office has said what the account holds.
#include "Sale/Sale.h"
#include "Logger.h"
#include "ui_Sale.h"

#include "Client/ClientPayForm.h"
#include "Common.h"
#include "MainControl.h"
#include "AuxiliaryScreen/CustomerDisplayFeed.h"

#include <QDebug>
#include <QLineEdit>

void Sale::on_pb_topup_clicked()
{
    qDebug() << "Client save";
    // A top-up is booked on her account as the office holds it: none while it is away.
    if (!MainControl::channelReachable()) {
        Common::banner(2, QStringLiteral("无法连接后台，会员充值需要联网：")
                              + MainControl::unreachableMessage(QStringLiteral("网络连接失败，请检查网络")),
                       this);
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Named from the till's copy while the office was away: her account is read when she is
    // named again, now that it answers.
    if (memberFromCopy) {
        Common::banner(2, QStringLiteral("该会员是离线时读取的，请重新输入会员后再充值"), this);
        ui->scanClient->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QJsonObject member{
        {QStringLiteral("ClientCode"), memberCode},
        {QStringLiteral("ClientName"), ui->clientName->text()},
        {QStringLiteral("ClientId"), clientId},
        {QStringLiteral("TotalPoints"), ui->allIntegral->text().toDouble()},
        // The mark on screen, not the member record: a store without WeChat membership
        // sends the member no WeChat notice.
        {QStringLiteral("IsOpenWeChat"), ui->lbl_weixin->isHidden() ? QStringLiteral("0") : QStringLiteral("1")},
        {QStringLiteral("Balance"), memberBalanceText()}};
    auto *topUp = new ClientPayForm(member, this);
    connect(topUp, &ClientPayForm::signal_send, this, &Sale::makeInfo);
    connect(topUp, &ClientPayForm::SaveOver, this, &Sale::slot_PayOver);
    // What the window reads of her account (now, and when its question opens) is the panel's too.
    connect(topUp, &ClientPayForm::accountRead, this, &Sale::showMemberAccount);
    topUp->readAccount();
    // A paid top-up whose save failed is left to the kept-bills ledger when the dialog goes
    // (its destructor hands it over): it is sent at once, not at the next round.
    connect(topUp, &QObject::destroyed, this, &Sale::sendKeptBills);
    makeInfo(CustomerDisplay::MemberTopUp, QJsonObject{{QStringLiteral("save"), 0}, {QStringLiteral("gift"), 0}});
    topUp->show();
    topUp->setFocus();
    if (auto *amount = topUp->findChild<QLineEdit *>(QStringLiteral("tx_balance"))) {
        amount->setFocus();
        amount->selectAll();
    }
}

void Sale::slot_PayOver(QJsonObject result)
{
    qDebug() << "save data" << Logger::forLog(result);
    // A number from the top-up dialog; the settlement dialog may relay it as money text.
    const QJsonValue reported = result.value(QStringLiteral("Balance"));
    const double balance = reported.isString() ? reported.toString().toDouble() : reported.toDouble();
    makeInfo(CustomerDisplay::MemberTopUp, result);
    // memberBalanceShown goes with the label: the next checkout is offered this balance.
    if (balance < 0) {
        memberBalanceShown = Common::formatNumber(-balance);
        ui->lbl_balance->setText(memberBalanceShown);
        ui->lblBalanceType->setText(QStringLiteral("2"));
        balanceType = 2;
    } else {
        ui->lbl_balance_title->setText(QStringLiteral("余额"));
        memberBalanceShown = Common::formatNumber(balance);
        ui->lbl_balance->setText(memberBalanceShown);
        ui->lblBalanceType->setText(QStringLiteral("1"));
        balanceType = 1;
    }
    // The dialog worked its figure out from the balance it was given; the books say what the
    // top-up left, and that stands once they answer.
    readMemberAccount(true);
}
