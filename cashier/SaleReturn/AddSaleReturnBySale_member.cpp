// The member on the return: the member box, the member name button with the detail panel
// and the chooser, the member of a loaded bill, and taking the member off.
#include "SaleReturn/AddSaleReturnBySale.h"
#include "ui_AddSaleReturnBySale.h"

#include "AppProperty.h"
#include "Client/ClientInfo.h"
#include "Client/MemberRules.h"
#include "Client/SelectClient.h"
#include "Common.h"
#include "HttpClient.h"
#include "Ledger/MemberAccount.h"
#include "Ledger/PendingBills.h"
#include "SolarToLunar.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QDate>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QtDebug>

namespace {

enum Col { BarCode = 1, Name = 2, Price = 5, Discount = 6, ProductId = 10, UnitId = 11 };

QJsonObject lookUp(const QString &key)
{
    return ServerReply::post(wire::request::GetClientInfoByPhoneOrCode,
                             QJsonObject{{QStringLiteral("ClientKey"), key},
                                         {QStringLiteral("ContactId"), AppProperty::userLoginInfo->getContactId()}});
}

QJsonObject byId(const QString &clientId)
{
    return ServerReply::post(wire::request::GetClientInfoByClientId,
                             QJsonObject{{QStringLiteral("ClientId"), clientId},
                                         {QStringLiteral("ContactId"), AppProperty::userLoginInfo->getContactId()}});
}

// Today as a member's birthday is written: "M-d", or the lunar month and day.
QString todayAsBirthday(int birthType, QObject *parent)
{
    if (birthType == 0)
        return QDate::currentDate().toString(QStringLiteral("M-d"));
    return (new SolarToLunar(parent))->todayLunarText();
}

// The member as the back office has it now. A member handed over by a chooser that lists no
// points or balance is read again by id: its balance decides a short refund and the receipt.
QJsonObject completed(const QJsonObject &member)
{
    if (member.contains(QStringLiteral("PreAmt")) && member.contains(QStringLiteral("TotalPoints")))
        return member;
    const QJsonObject reply = byId(member.value(QStringLiteral("ClientId")).toVariant().toString());
    const QJsonObject fresh = reply.value(QStringLiteral("Data")).toArray().first().toObject();
    if (!ServerReply::isSuccess(reply) || fresh.isEmpty())
        return member;
    QJsonObject merged = member;
    for (auto it = fresh.begin(); it != fresh.end(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}

} // namespace

double AddSaleReturnBySale::accountOf(double backOfficeAccount, const QString &memberId)
{
    // Sales this counter settled and has not got booked yet still take from the account:
    // shown, refunded onto and checked as the account holds it, like every window that reads
    // a member's stored value.
    return MemberAccount::counterAccount(backOfficeAccount, MemberAccount::held(ledger(), memberId));
}

void AddSaleReturnBySale::showBalance(double preAmt)
{
    const bool owes = preAmt < 0;
    ui->lbl_balance_title->setText(owes ? QStringLiteral("欠款") : QStringLiteral("余额"));
    ui->lbl_balance->setText(Common::formatNumber(owes ? -preAmt : preAmt));
    ui->lblBalanceType->setText(owes ? QStringLiteral("2") : QStringLiteral("1"));
}

void AddSaleReturnBySale::showMemberPoints(const QJsonObject &member)
{
    ui->allIntegral->setText(Common::formatNumberByDigit(member.value(QStringLiteral("TotalPoints")).toDouble(), 0));
    // What she holds caps what the return takes back, where the counter read it.
    memberPoints = member.contains(QStringLiteral("TotalPoints")) ? member.value(QStringLiteral("TotalPoints")).toDouble() : -1;
}

void AddSaleReturnBySale::showMemberHeader(const QJsonObject &given)
{
    const QJsonObject member = completed(given);
    ui->clientName->setText(QString());
    ui->clientName->setText(member.value(QStringLiteral("ClientName")).toString());
    showMemberPoints(member);
    ui->scanClient->setText(member.value(QStringLiteral("ClientCode")).toString());
    refreshMemberLayout();
    showBalance(accountOf(member.value(QStringLiteral("PreAmt")).toDouble(),
                          member.value(QStringLiteral("ClientId")).toVariant().toString()));
}

void AddSaleReturnBySale::on_scanClient_returnPressed()
{
    const QString typed = ui->scanClient->text();
    if (!isRelate && typed.isEmpty()) {
        on_scanClient_textEdited(QString());
        ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QJsonObject reply = lookUp(isRelate ? typed.trimmed() : typed);
    if (!ServerReply::isSuccess(reply)) {
        const QString failed = isRelate ? QStringLiteral("获取会员信息失败") : QStringLiteral("获取客户信息失败");
        const QString cause = MemberRules::lookUpFailureCause(reply, HttpClient::getNetIsConnection());
        qDebug() << failed << cause;
        Common::banner(3, failed + QStringLiteral("：") + cause, this);
        // The number stays as typed, the field keeps the keys: the cashier tries it again or
        // corrects it, without typing it anew.
        ui->scanClient->setText(typed);
        ui->scanClient->setFocus(Qt::OtherFocusReason);
        ui->scanClient->selectAll();
        return;
    }
    QJsonArray members = reply.value(QStringLiteral("Data")).toArray();
    if (members.isEmpty()) {
        ui->scanClient->setText(QStringLiteral("未找到匹配会员;"));
        QTimer::singleShot(500, this, &AddSaleReturnBySale::noClientTip);
        return;
    }
    if (members.size() == 1) {
        QJsonObject member = members.first().toObject();
        if (member.value(QStringLiteral("ClientState")).toInt() == 0) {
            Common::banner(2, QStringLiteral("会员") + member.value(QStringLiteral("ClientCode")).toString()
                                  + QStringLiteral("已停用"),
                           this);
            if (!isRelate)
                ui->scanClient->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (isRelate)
            getClientKeyQuerySale(&member);
        else
            fillClientInfo(&member);
        return;
    }
    openMemberChooser(&members, typed.trimmed());
}

void AddSaleReturnBySale::on_clientName_clicked()
{
    if (!clientId.isEmpty()) {
        auto *panel = new ClientInfo(clientId, parentWidget() ? parentWidget() : this);
        connect(panel, &ClientInfo::confirmClientInfo, this, &AddSaleReturnBySale::clientInfo_solt);
        connect(panel, &ClientInfo::signal_rechose, this, &AddSaleReturnBySale::slot_rechoseclient);
        panel->show();
        panel->raise();
        return;
    }
    chooseAmongAllMembers();
}

void AddSaleReturnBySale::slot_rechoseclient()
{
    chooseAmongAllMembers();
}

void AddSaleReturnBySale::chooseAmongAllMembers()
{
    const QJsonObject reply = lookUp(QString());
    if (!ServerReply::isSuccess(reply)) {
        Common::banner(3, QStringLiteral("获取会员信息失败：") + MemberRules::lookUpFailureCause(reply, HttpClient::getNetIsConnection()), this);
        if (isRelate)
            ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
        qDebug() << (isRelate ? "获取会员信息失败" : "获取客户信息失败") << reply.value(QStringLiteral("Message")).toString();
        return;
    }
    QJsonArray members = reply.value(QStringLiteral("Data")).toArray();
    if (members.isEmpty()) {
        ui->scanClient->setText(QStringLiteral("未找到会员;"));
        QTimer::singleShot(500, this, &AddSaleReturnBySale::noClientTip);
        return;
    }
    openMemberChooser(&members, QString());
}

void AddSaleReturnBySale::openMemberChooser(QJsonArray *members, const QString &key)
{
    auto *chooser = new SelectClient(*members, key, this);
    if (isRelate) {
        connect(chooser, &SelectClient::sendClientInfo, this, &AddSaleReturnBySale::getClientKeyQuerySale);
        chooser->setFocus(Qt::OtherFocusReason);
        chooser->show();
        if (auto *table = chooser->findChild<QTableView *>(QStringLiteral("clientTableView")))
            table->setFocus(Qt::OtherFocusReason);
    } else {
        connect(chooser, &SelectClient::sendClientInfo, this, &AddSaleReturnBySale::fillClientInfo);
        chooser->show();
    }
}

void AddSaleReturnBySale::clientInfo_solt()
{
    ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
}

void AddSaleReturnBySale::fillClientInfo(QJsonObject *given)
{
    fillMember(given, false);
}

void AddSaleReturnBySale::fillMember(const QJsonObject *given, bool counted)
{
    if (!given)
        return;
    const QJsonObject member = completed(*given);
    ui->clientWarn->hide();
    if (member.value(QStringLiteral("ClientBirth")).toString()
        == todayAsBirthday(member.value(QStringLiteral("BirthType")).toInt(), this))
        ui->clientWarn->show();
    ui->clientName->setText(member.value(QStringLiteral("ClientName")).toString());
    showMemberPoints(member);
    ui->scanClient->setText(member.value(QStringLiteral("ClientCode")).toString());
    clientId = member.value(QStringLiteral("ClientId")).toVariant().toString();
    isOpenMicro = member.value(QStringLiteral("IsOpenMicro")).toInt();
    refreshMemberLayout();
    // The refund dialog's chooser hands on the account as the counter has it already.
    const double account = member.value(QStringLiteral("PreAmt")).toDouble();
    showBalance(counted ? account : accountOf(account, clientId));
    clientDiscountRate = member.value(QStringLiteral("DiscountRate")).toDouble();
    qDebug() << "clientDiscountRate" << clientDiscountRate;
    pointRule = Common::getSysConfigValueByCode(QStringLiteral("PointRule")).toDouble();
    for (int r = 0; r < lineCount; ++r) {
        const QString name = cell(r, Name);
        if (name == QLatin1String("无码退货") || name == QLatin1String("无码商品")) {
            setCell(r, Discount, Common::formatNumberByDigit(member.value(QStringLiteral("DiscountRate")).toDouble(), 2));
            continue;
        }
        const QJsonObject price = queryDicountObj(QJsonObject{{QStringLiteral("ProductId"), cell(r, ProductId)},
                                                              {QStringLiteral("ProductRemark"), QString()},
                                                              {QStringLiteral("QueryType"), 2},
                                                              {QStringLiteral("ProductSalePrice"), cellNumber(r, Price)},
                                                              {QStringLiteral("BarCode"), cell(r, BarCode)},
                                                              {QStringLiteral("UnitId"), cell(r, UnitId)}});
        const QJsonObject discountObj = price.value(QStringLiteral("DiscountObj")).toObject();
        qDebug() << price << discountObj;
        const double salePrice = price.value(QStringLiteral("ProductSalePrice")).toDouble();
        const int type = discountObj.value(QStringLiteral("Type")).toInt();
        if (type == 6 && salePrice != 0)
            setCell(r, Discount,
                    Common::formatNumberByDigit(discountObj.value(QStringLiteral("ProductPrice")).toDouble() / salePrice
                                                    * 100,
                                                AppProperty::PriceDecimalDigits));
        else if (!discountObj.value(QStringLiteral("IsAllowDiscount")).toBool() || type == 6)
            setCell(r, Discount, Common::formatNumberByDigit(100, 2));
        else
            setCell(r, Discount, Common::formatNumberByDigit(clientDiscountRate, 2));
    }
    calTotalAmt();
    ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
}

void AddSaleReturnBySale::queryClientInfo()
{
    const QJsonObject reply = byId(clientId);
    if (!ServerReply::isSuccess(reply)) {
        qDebug() << "查询客户信息失败，原因：" << reply.value(QStringLiteral("Message")).toString();
        Common::banner(3, QStringLiteral("查询客户信息失败"), this);
        return;
    }
    const QJsonObject member = reply.value(QStringLiteral("Data")).toArray().first().toObject();
    ui->clientName->setText(member.value(QStringLiteral("ClientName")).toString());
    showMemberPoints(member);
    ui->scanClient->setText(member.value(QStringLiteral("ClientCode")).toString());
    isOpenMicro = member.value(QStringLiteral("IsOpenMicro")).toInt();
    refreshMemberLayout();
    showBalance(accountOf(member.value(QStringLiteral("PreAmt")).toDouble(), clientId));
    if (member.value(QStringLiteral("ClientBirth")).toString()
        == todayAsBirthday(member.value(QStringLiteral("BirthType")).toInt(), this))
        ui->clientWarn->show();
}

void AddSaleReturnBySale::on_scanClient_textEdited(QString text)
{
    if (!text.trimmed().isEmpty())
        return;
    ui->scanBarcodeOrBillNo->clear();
    ui->checkoutButton->setStyleSheet(QStringLiteral("background-color:transparent;border:none;"));
    ui->lblfcrshow->hide();
    fullReduAmt = 0;
    restartBillDiscount();
    if (isRelate)
        clearTable();
    clientId.clear();
    isOpenMicro = 0;
    ui->clientName->setText(QStringLiteral("来宾"));
    ui->integral->clear();
    ui->allIntegral->clear();
    memberPoints = -1;
    ui->clientWarn->hide();
    ui->lbl_balance->clear();
    ui->lbl_balance_title->setText(QStringLiteral("余额"));
    ui->lblBalanceType->setText(QStringLiteral("1"));
    refreshMemberLayout();
    if (clientDiscountRate != 100)
        for (int r = 0; r < model->rowCount(); ++r)
            if (!cell(r, ProductId).isEmpty())
                setCell(r, Discount, Common::formatNumber(100));
    clientDiscountRate = 100;
}

void AddSaleReturnBySale::noClientTip()
{
    ui->scanClient->clear();
    on_scanClient_textEdited(QString());
}

void AddSaleReturnBySale::resetClientInfo()
{
    ui->clientName->setText(QStringLiteral("来宾"));
    clientDiscountRate = 100;
    ui->integral->clear();
    ui->allIntegral->clear();
    memberPoints = -1;
    clientId.clear();
    isOpenMicro = 0;
    ui->scanClient->clear();
    ui->clientWarn->hide();
    ui->lblBalanceType->setText(QStringLiteral("1"));
    ui->lbl_balance->clear();
    ui->lbl_balance_title->setText(QStringLiteral("余额"));
}

void AddSaleReturnBySale::confirmSelectClient(QJsonObject)
{
}
