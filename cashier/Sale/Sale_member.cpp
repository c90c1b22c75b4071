// The member on the bill: found by card or phone in the member field, from the member list
// or chosen again on the member card; applied with its name, marks, rate, points and
// balance (read again from the back office after a return, a top-up or a ledger round), the
// cart re-priced for it (MemberPricing); leaving by an emptied member field, an
// emptied cart, a hang-up or a saved bill; edits made on the member card; and the member area
// laid out for stores with or without stored value.
#include "Sale/Sale.h"
#include "ui_Sale.h"

#include "AppProperty.h"
#include "Client/AddClient.h"
#include "Client/ChooseClientRank.h"
#include "Client/ClientInfo.h"
#include "Client/MemberRules.h"
#include "Client/SelectClient.h"
#include "Common.h"
#include "Edition.h"
#include "GetClientPointAndPreAmtLogic.h"
#include "AuxiliaryScreen/CustomerDisplayFeed.h"
#include "Sale/MemberPricing.h"
#include "Ledger/MemberAccount.h"
#include "Ledger/PendingBills.h"
#include "Sale/Promotion.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QDebug>
#include <QJsonArray>
#include <QLayout>
#include <QTableView>
#include <QTimer>

namespace {

const char NoMatchText[] = "未找到匹配会员;";
const char LookUpFailed[] = "获取会员信息失败";
const char TopUpOnStyle[] = "border:none;color:#fff;background:#FF9900;";
const char TopUpOffStyle[] = "border:none;background:#EEEEEE;color:#d7d7d7;";

double settingNumber(const char *code)
{
    return Common::getSysConfigValueByCode(QLatin1String(code)).trimmed().toDouble();
}

int settingInt(const char *code)
{
    return static_cast<int>(settingNumber(code));
}

// The till's catalogue copy names members while the office is away, without their
// accounts: each record says so, whichever way it reaches the bill.
QJsonArray membersOf(const QJsonObject &reply)
{
    QJsonArray members = reply.value(QStringLiteral("Data")).toArray();
    if (!reply.value(QStringLiteral("FromTillCopy")).toBool())
        return members;
    for (int i = 0; i < members.size(); ++i) {
        QJsonObject member = members.at(i).toObject();
        member.insert(QStringLiteral("FromTillCopy"), true);
        members.replace(i, member);
    }
    return members;
}

const char OfflineFigure[] = "离线";

} // namespace

// ---- finding the member ----

void Sale::on_scanClient_returnPressed()
{
    // The bill whose save did not get through keeps the member it was settled with.
    if (refuseWhileFixed()) {
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString text = ui->scanClient->text();
    if (text.isEmpty()) {
        on_scanClient_textEdited(QString());
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Blanks only read as the empty key: the whole list, as the member button asks for it.
    const QString key = text.trimmed();
    const QJsonObject reply = SelectClient::queryClientReply(key);
    if (!ServerReply::isSuccess(reply)) {
        Common::banner(3, QString::fromUtf8(LookUpFailed), this);
        qDebug() << LookUpFailed << reply.value(QStringLiteral("Message")).toString();
        showBillMember();
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QJsonArray members = membersOf(reply);
    if (members.isEmpty()) {
        // The member on the bill, if any, stays.
        ui->scanClient->setText(QString::fromUtf8(NoMatchText));
        QTimer::singleShot(500, this, &Sale::noClientTip);
        return;
    }
    if (members.size() == 1) {
        QJsonObject member = members.first().toObject();
        if (member.value(QStringLiteral("ClientState")).toInt() == 0) {
            Common::banner(2, QStringLiteral("会员") + member.value(QStringLiteral("ClientCode")).toString()
                                  + QStringLiteral("已停用"),
                           this);
            // Refused: the bill keeps its member, and the field says which.
            showBillMember();
            return;
        }
        fillClientInfo(&member);
        return;
    }
    openMemberPicker(members, key, true);
}

void Sale::on_clientName_clicked()
{
    qDebug() << "会员信息展示UI";
    if (!clientId.isEmpty()) {
        auto *card = new ClientInfo(clientId, this);
        card->show();
        connect(card, &ClientInfo::signal_rechose, this, &Sale::slot_choseClientFromClientinfo);
        connect(card, &ClientInfo::signal_rechose, card, &QObject::deleteLater);
        connect(card, &ClientInfo::signal_updateClientInfo, this, &Sale::slot_editClient);
        return;
    }
    const QJsonObject reply = SelectClient::queryClientReply(QString());
    if (!ServerReply::isSuccess(reply)) {
        Common::banner(3, QString::fromUtf8(LookUpFailed), this);
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Also an empty list: the picker says there is no member.
    openMemberPicker(membersOf(reply), QString(), true);
}

void Sale::slot_choseClientFromClientinfo()
{
    if (refuseWhileFixed())
        return;
    // The member leaves first: cancelling the picker leaves a guest bill.
    on_scanClient_textEdited(QString());
    ui->scanClient->clear();
    const QJsonObject reply = SelectClient::queryClientReply(ui->scanClient->text().trimmed());
    if (!ServerReply::isSuccess(reply)) {
        Common::banner(3, QString::fromUtf8(LookUpFailed), this);
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    openMemberPicker(membersOf(reply), QString(), false);
}

void Sale::openMemberPicker(QJsonArray members, const QString &key, bool focusTable)
{
    auto *picker = new SelectClient(members, key, this);
    // The picker shows the key; the field behind it shows the bill's member until another
    // one is picked (a disabled one never is).
    showBillMember();
    connect(picker, &SelectClient::sendClientInfo, this, &Sale::fillClientInfo);
    connect(picker, &SelectClient::sendClientInfo, picker, &QObject::deleteLater);
    if (focusTable)
        picker->setFocus(Qt::OtherFocusReason);
    picker->show();
    if (focusTable)
        if (auto *table = picker->findChild<QTableView *>(QStringLiteral("clientTableView")))
            table->setFocus(Qt::OtherFocusReason);
}

void Sale::noClientTip()
{
    // The notice gives way to the bill's member (none: the field empties); the cashier may
    // have typed the next key meanwhile.
    if (ui->scanClient->text() == QString::fromUtf8(NoMatchText))
        showBillMember();
}

void Sale::showBillMember()
{
    ui->scanClient->setText(memberCode);
}

// ---- the member on the bill ----

void Sale::fillClientInfo(QJsonObject *picked)
{
    if (!picked || refuseWhileFixed())
        return;
    // The picker's record lives only while its signal is delivered.
    const QJsonObject member = *picked;
    allowMemberFold = settingInt("IsAllowMemberFold");
    makeInfo(CustomerDisplay::MemberApplied, member);
    ui->clientName->setText(QString());
    ui->clientWarn->hide();
    ui->lbl_weixin->hide();

    ui->clientName->setText(member.value(QStringLiteral("ClientName")).toString());
    memberCode = member.value(QStringLiteral("ClientCode")).toString();
    showBillMember();
    if (MemberRules::isBirthday(member.value(QStringLiteral("ClientBirth")).toString(),
                                member.value(QStringLiteral("BirthType")).toInt(), ClientInfo::today()))
        ui->clientWarn->show();
    if (AppProperty::isOpenMicro && member.value(QStringLiteral("IsOpenMicro")).toInt() == 1)
        ui->lbl_weixin->show();
    clientId = member.value(QStringLiteral("ClientId")).toString();
    memberFromCopy = member.value(QStringLiteral("FromTillCopy")).toBool();
    // Until this member's answer comes, the area shows no points and no balance: the checkout
    // must never take the last member's balance for this one's.
    readMemberAccount();
    memberDiscountRate = MemberRules::rateOf(member, QStringLiteral("DiscountRate"));

    checkMemberStoreLayout();
    showMemberTopUp();
    if (memberFromCopy) {
        // Named from the till's copy: what she holds is the office's to say, not 0; the
        // checkout is handed no balance of hers.
        memberPointsText.clear();
        memberBalanceShown.clear();
        balanceType = 1;
        ui->lblBalanceType->setText(QStringLiteral("1"));
        ui->lbl_balance_title->setText(QStringLiteral("余额"));
        ui->allIntegral->setText(QString::fromUtf8(OfflineFigure));
        ui->lbl_balance->setText(QString::fromUtf8(OfflineFigure));
        // Looks off, and says why when pressed: a top-up needs her account at the office.
        ui->pb_topup->setStyleSheet(QLatin1String(TopUpOffStyle));
    }
    pointRule = settingNumber("PointRule");

    Promotion::Cart cart = promotionCart();
    const bool metGift = MemberPricing::applyMember(cart);
    storePromotionCart(cart);
    recalcActivityPrice();
    if (metGift)
        applyActivities();
    refreshTotal();
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
}

void Sale::readMemberAccount(bool keepShown)
{
    // A member named from the till's copy: her account is read once the office is back and
    // she is named again.
    if (clientId.isEmpty() || memberFromCopy)
        return;
    if (!keepShown) {
        ui->allIntegral->clear();
        memberPointsText.clear();
        ui->lbl_balance->clear();
        memberBalanceShown.clear();
        ui->lbl_balance_title->setText(QStringLiteral("余额"));
        balanceType = 1;
        ui->lblBalanceType->setText(QStringLiteral("1"));
    }
    ++memberReadsUnanswered;
    clientPointLogic->getClientInfo(QJsonObject{{QStringLiteral("ClientId"), clientId}});
}

QJsonObject Sale::readMemberAccountNow()
{
    if (clientId.isEmpty() || memberFromCopy)
        return QJsonObject();
    const QJsonObject reply = GetClientPointAndPreAmtLogic::readNow(clientId);
    showMemberAccount(reply);
    return reply;
}

void Sale::showMemberAccount(QJsonObject reply)
{
    if (MemberRules::isTillCopyAnswerFor(reply, clientId)) {
        // The office went away since she was named: what she holds is not known here now.
        staleMemberAnswers = memberReadsUnanswered;
        memberPointsText.clear();
        memberBalanceShown.clear();
        ui->allIntegral->setText(QString::fromUtf8(OfflineFigure));
        ui->lbl_balance->setText(QString::fromUtf8(OfflineFigure));
        return;
    }
    if (!MemberRules::isPointsAnswerFor(reply, clientId))
        return;
    staleMemberAnswers = memberReadsUnanswered;
    const MemberRules::PointsAndBalance figures =
        MemberRules::pointsAndBalance(reply, MemberAccount::held(pendingBills(), clientId));
    memberPointsText = figures.points;
    ui->allIntegral->setText(figures.points);
    balanceType = figures.balanceType;
    ui->lbl_balance_title->setText(figures.title);
    memberBalanceShown = figures.amount;
    ui->lbl_balance->setText(figures.amount);
    ui->lblBalanceType->setText(QString::number(balanceType));
}

void Sale::slot_ClientInfoResult(QJsonObject reply)
{
    if (memberReadsUnanswered > 0)
        --memberReadsUnanswered;
    if (staleMemberAnswers > 0) {
        --staleMemberAnswers;
        return;
    }
    // The window has asked again since: this answer tells the account as it stood before
    // (a return, a top-up), even when it is the same member's and arrives late.
    if (memberReadsUnanswered > 0)
        return;
    // An answer for a member who has left or been replaced meanwhile is not this bill's.
    if (!MemberRules::isPointsAnswerFor(reply, clientId) && !MemberRules::isTillCopyAnswerFor(reply, clientId))
        return;
    // Stored value and arrears of bills this counter settled and still holds are taken from
    // the account already, whatever the back office says until it books them.
    showMemberAccount(reply);
}

void Sale::setMicroOpenState()
{
    const QJsonObject reply =
        ServerReply::post(wire::request::JudgeTheMicroIsOpen,
                          QJsonObject{{QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId}});
    if (!ServerReply::isSuccess(reply)) {
        qDebug() << "查询微信会员状态失败:" << reply.value(QStringLiteral("Message")).toString();
        return;
    }
    AppProperty::isOpenMicro =
        reply.value(QStringLiteral("Data")).toObject().value(QStringLiteral("IsOpen")).toBool(false);
}

void Sale::showMemberTopUp()
{
    if (!isMemberStore)
        return;
    ui->pb_topup->show();
    ui->pb_topup->setEnabled(true);
    ui->pb_topup->setStyleSheet(QLatin1String(TopUpOnStyle));
}

void Sale::showGuestBalance()
{
    // Read by the checkout by name, also where the layout hides them: never a member's left.
    ui->lbl_balance->clear();
    memberBalanceShown.clear();
    ui->lbl_balance_title->setText(QStringLiteral("余额"));
    balanceType = 1;
    ui->lblBalanceType->setText(QStringLiteral("1"));
    checkMemberStoreLayout();
    if (isMemberStore) {
        ui->pb_topup->show();
        ui->pb_topup->setEnabled(false);
        ui->pb_topup->setStyleSheet(QLatin1String(TopUpOffStyle));
    }
}

void Sale::on_scanClient_textEdited(QString text)
{
    // Typing a new key keeps the member until it is looked up; only an empty field leaves.
    if (!text.trimmed().isEmpty())
        return;
    if (billFixed() && !clientId.isEmpty()) {
        refuseWhileFixed();
        return;
    }
    const double rateWas = memberDiscountRate;
    clientId.clear();
    memberFromCopy = false;
    memberCode.clear();
    ui->clientName->setText(QStringLiteral("来宾"));
    ui->integral->clear();
    billPointsText.clear();
    ui->allIntegral->clear();
    memberPointsText.clear();
    showGuestBalance();
    makeInfo(CustomerDisplay::MemberLeft, QJsonObject());
    // Also at a rate of 100: lines at a member price go back to the list price.
    Promotion::Cart cart = promotionCart();
    MemberPricing::leaveMember(cart, rateWas);
    storePromotionCart(cart);
    memberDiscountRate = 100.0;
    applyActivities();
    ui->clientWarn->hide();
    ui->lbl_weixin->hide();
}

void Sale::confirmEmptyClient()
{
    if (Common::confirm(QStringLiteral("您清空了商品列表，是否退出会员"), QStringLiteral("退出会员"),
                        QStringLiteral("继续消费"))
        == 1) {
        resetClientInfo();
        makeInfo(CustomerDisplay::MemberLeft, QJsonObject());
    } else {
        qDebug() << "继续消费，保留会员";
    }
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
    ui->integral->clear();
    billPointsText.clear();
}

void Sale::resetClientInfo()
{
    clientId.clear();
    memberFromCopy = false;
    memberCode.clear();
    ui->clientName->setText(QStringLiteral("来宾"));
    ui->allIntegral->clear();
    memberPointsText.clear();
    memberDiscountRate = 100.0;
    ui->scanClient->clear();
    ui->clientWarn->hide();
    ui->lbl_weixin->hide();
    showGuestBalance();
}

void Sale::slot_editClient(QJsonObject edited)
{
    ui->clientName->setText(edited.value(QStringLiteral("ClientName")).toString());
    memberCode = edited.value(QStringLiteral("ClientCode")).toString();
    showBillMember();
    // An edit without a readable rate reads as no discount, never as 0 (free lines).
    const double rate = MemberRules::rateOf(edited, QStringLiteral("Rate"));
    if (rate == memberDiscountRate)
        return;
    // The bill whose save did not get through keeps the prices it was settled with.
    if (refuseWhileFixed())
        return;
    memberDiscountRate = rate;
    pointRule = settingNumber("PointRule");
    Promotion::Cart cart = promotionCart();
    MemberPricing::changeMemberRate(cart);
    storePromotionCart(cart);
    refreshTotal();
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
}

// ---- a new member ----

void Sale::on_addClient_clicked()
{
    if (!Common::isPermByCode(AppProperty::AddClient)) {
        Common::banner(2, QStringLiteral("对不起，您无权进行该操作"), this);
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    auto *form = new AddClient(this);
    form->show();
    connect(form, &AddClient::signal_launch, this, &Sale::makeInfo);
}

// ---- the member area ----

void Sale::checkMemberStoreLayout()
{
    const bool memberStore = settingInt("IsMemberStore") == 1 && !Edition::isChain();
    if (memberStore && !isMemberStore)
        setClientAreaLayout(1);
    else if (!memberStore && isMemberStore)
        setClientAreaLayout(2);
}

void Sale::setClientAreaLayout(int mode)
{
    const bool memberStore = mode == 1;
    if (memberStore == isMemberStore)
        return;
    if (memberStore) {
        ui->scanBarcode->setMaximumWidth(325);
        ui->noCodeCash->setMaximumWidth(325);
        ui->discountRateOrAmt->setMaximumWidth(218);
        ui->checkOutBG1->setMaximumWidth(372);
        ui->checkOutBG2->setMinimumWidth(259);
        ui->scanClient->setMinimumWidth(204);
        ui->clientName->setGeometry(159, 10, 71, 21);
        ui->line_2->setGeometry(0, 40, 239, 1);
        ui->line->setGeometry(80, 40, 1, 55);
        ui->line_3->setGeometry(160, 40, 1, 55);
        ui->line_3->show();
        ui->label_2->setGeometry(85, 46, 71, 21);
        ui->allIntegral->setGeometry(85, 67, 71, 21);
        ui->label_27->setGeometry(165, 46, 71, 21);
        ui->integral->setGeometry(166, 67, 71, 21);
    } else {
        for (QWidget *field : {static_cast<QWidget *>(ui->scanBarcode), static_cast<QWidget *>(ui->noCodeCash)}) {
            field->setMinimumWidth(365);
            field->setMaximumWidth(365);
        }
        ui->discountRateOrAmt->setMinimumWidth(250);
        ui->discountRateOrAmt->setMaximumWidth(250);
        ui->checkOutBG1->setMinimumWidth(420);
        ui->checkOutBG1->setMaximumWidth(420);
        // The fields' column fills the wider panel.
        if (!ui->checkOutBG1->layout())
            ui->checkOutBG1->setLayout(ui->verticalLayout_2);
        ui->verticalLayout_2->setSpacing(10);
        ui->verticalLayout_2->setContentsMargins(12, 12, 12, 12);
        ui->checkOutBG2->setMaximumWidth(200);
        ui->scanClient->setMaximumWidth(165);
        ui->clientName->setGeometry(100, 10, 71, 21);
        ui->line_2->setGeometry(0, 40, 181, 1);
        ui->line->setGeometry(90, 40, 1, 55);
        ui->line_3->hide();
        ui->label_2->setGeometry(10, 50, 71, 21);
        ui->allIntegral->setGeometry(10, 70, 71, 21);
        ui->label_27->setGeometry(100, 50, 71, 21);
        ui->integral->setGeometry(100, 70, 71, 21);
    }
    // The birthday mark stands just before the member's name, clear of the "会员姓名" caption.
    ui->clientWarn->move(ui->clientName->x() - ui->clientWarn->width() - 3, ui->clientWarn->y());
    for (QWidget *balance : {static_cast<QWidget *>(ui->lbl_balance_title), static_cast<QWidget *>(ui->pb_topup),
                             static_cast<QWidget *>(ui->lbl_balance)})
        balance->setVisible(memberStore);
    isMemberStore = memberStore;
}
