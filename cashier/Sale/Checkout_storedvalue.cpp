// The settlement dialog and the member's stored value: the default tender proposed from the
// balance, the stored-value button (also F3), the questions that offer a top-up when the
// balance is missing or short, the top-up window and what follows its report, and taking a
// member onto a guest bill from the member picker.
#include "Sale/Checkout.h"
#include "ui_Checkout.h"

#include "AppProperty.h"
#include "Client/ClientPayForm.h"
#include "Client/MemberRules.h"
#include "Client/SelectClientCheckOut.h"
#include "GetClientPointAndPreAmtLogic.h"
#include "HttpClient.h"
#include "MainControl.h"
#include "Common.h"
#include "KolvarineConfirm.h"
#include "Ledger/MemberAccount.h"
#include "MoneyRules/CheckoutMath.h"
#include "AuxiliaryScreen/CustomerDisplayFeed.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtDebug>

using namespace CheckoutMath;

namespace {

const QString NoBalance = QStringLiteral("当前会员没有余额");

QJsonObject topUpPrompt()
{
    return QJsonObject{{QStringLiteral("type"), 5}, {QStringLiteral("save"), 0}, {QStringLiteral("gift"), 0}};
}

double numberOf(const QJsonValue &value)
{
    return value.isString() ? readNumber(value.toString()) : value.toDouble(0);
}

} // namespace

// ---- the default tender ----

void Checkout::cashAlone()
{
    setRow(ui->txPayType1, amountDue());
    ui->txPayType1Title->setText(tenderTitle(Cash));
    showPayRow1();
    hidePayRow2();
    chooseTender(Cash, true);
    keepTender(Cash);
    // A top-up window just opened over the dialog has the keys until it closes.
    if (!topUpOpen())
        ui->txPayType1->setFocus(Qt::OtherFocusReason);
    ui->txPayType1->selectAll();
    updateAmountArea();
    calTotalAndChangeAmt(ui->txPayType1->text());
}

bool Checkout::storedValueKnown() const
{
    return accountKnown && HttpClient::getNetIsConnection();
}

void Checkout::sayStoredValueNeedsTheOffice()
{
    Common::alert(QStringLiteral("为保证储值卡内余额的准确性，使用储值卡结算必须在联网环境下操作。"));
}

void Checkout::initDefaultPayType()
{
    // What she holds is not known while the office is away: cash, and no word of a balance.
    if (!hasMember || !storedValueOffered() || !storedValueKnown()) {
        cashAlone();
        return;
    }
    if (usableBalance == 0) {
        // Asked only once the dialog stands: not while it is built or rebuilt for coupons.
        if (initialised && Common::confirm(NoBalance, QStringLiteral("储值"), QStringLiteral("取消")) == 1) {
            slot_recieve(CustomerDisplay::MemberTopUp, topUpPrompt());
            openTopUp();
        }
        cashAlone();
        return;
    }
    if (receivable <= usableBalance) {
        setRow(ui->txPayType1, amountDue());
        ui->txPayType1Title->setText(tenderTitle(ValueCard));
        showPayRow1();
        hidePayRow2();
        chooseTender(ValueCard, true);
        keepTender(ValueCard);
        ui->txPayType1->setFocus(Qt::OtherFocusReason);
        ui->txPayType1->selectAll();
        updateAmountArea();
        calTotalAndChangeAmt(ui->txPayType1->text());
        return;
    }
    // Short: the card pays what it holds, cash the rest.
    setRow(ui->txPayType1, usableBalance);
    ui->txPayType1->setFocus(Qt::OtherFocusReason);
    ui->txPayType1->selectAll();
    ui->txPayType1Title->setText(tenderTitle(ValueCard));
    ui->txPayType2Title->setText(tenderTitle(Cash));
    setRow(ui->txPayType2, receivable - usableBalance);
    showPayRow1();
    showPayRow2();
    ui->openGroupPay->setStyleSheet(groupPayStyleOn);
    groupPay = true;
    setTenderLook(Cash, true);
    setTenderLook(ValueCard, true);
    keepTender(Cash);
    if (shortBalanceAnswered == 0) {
        askShortBalance(false);
        return;
    }
    cashSelected = true;
    valueCardSelected = true;
    updateAmountArea();
    calTotalAndChangeAmt(ui->txPayType1->text());
}

// ---- the short-balance question ----

void Checkout::askShortBalance(bool fromButton)
{
    KolvarineConfirm *question =
        Common::confirm4class(QStringLiteral("当前会员余额不足"), QStringLiteral("储值"), QStringLiteral("组合支付"));
    if (!question)
        return;
    connect(question, &KolvarineConfirm::ok_sig, this, &Checkout::slot_chooseOk);
    connect(question, &KolvarineConfirm::cancel_sig, this,
            fromButton ? &Checkout::slot_chooseCancel2 : &Checkout::slot_chooseCancel);
    connect(question, &KolvarineConfirm::close_sig, this, &Checkout::slot_chooseClose);
    question->show();
    if (auto *button = question->findChild<QPushButton *>(QStringLiteral("confirm_btn")))
        button->setFocus(Qt::OtherFocusReason);
}

void Checkout::slot_chooseOk()
{
    slot_recieve(topUpPrompt());
    openTopUp();
}

void Checkout::slot_chooseCancel()
{
    shortBalanceAnswered = 1;
    initDefaultPayType();
    shortBalanceAnswered = 0;
}

void Checkout::slot_chooseCancel2()
{
    shortBalanceAnswered = 1;
    on_pb_ValueCard_clicked();
    shortBalanceAnswered = 0;
}

// Closed without an answer: rows that show no tender chosen fall back to cash alone, so a
// confirmation never goes out without a tender.
void Checkout::slot_chooseClose()
{
    const bool noTender = !cashSelected && !bankSelected && !valueCardSelected && !alipaySelected && !weChatSelected;
    if (ui->ReceAmt->text().isEmpty() || ui->GivechangeAmt->text().isEmpty() || noTender) {
        cutRowRules();
        setRow(ui->txPayType1, receivable);
        setRow(ui->txPayType2, 0);
        ui->txPayType1Title->setText(tenderTitle(Cash));
        clearPayTypes();
        chooseTender(ValueCard, false);
        chooseTender(Cash, true);
        keptTenderKind = Cash;
        showPayRow1();
        hidePayRow2();
        ui->openGroupPay->setStyleSheet(groupPayStyleOff);
        groupPay = false;
        makeRowRules();
        focusPayInput(QString());
    }
    updateAmountArea();
    calTotalAndChangeAmt(ui->txPayType1->text());
}

void Checkout::slot_chooseClose2()
{
}

// ---- the top-up window ----

bool Checkout::topUpOpen() const
{
    for (ClientPayForm *w : findChildren<ClientPayForm *>(QString(), Qt::FindDirectChildrenOnly))
        if (!w->isHidden())
            return true;
    return false;
}

void Checkout::openTopUp()
{
    // A top-up is booked on her account as the office holds it.
    if (!HttpClient::getNetIsConnection()) {
        Common::banner(2, QStringLiteral("无法连接后台，会员充值需要联网：")
                              + MainControl::unreachableMessage(QStringLiteral("网络连接失败，请检查网络")),
                       this);
        return;
    }
    // One top-up window: an open one keeps the front and the focus.
    for (ClientPayForm *open : findChildren<ClientPayForm *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (open->isHidden())
            continue;
        open->raise();
        open->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The balance in the money format: cents are kept at any size, a debt stays negative.
    const QJsonObject member{{QStringLiteral("ClientId"), clientId},
                             {QStringLiteral("ClientCode"), clientCode},
                             {QStringLiteral("ClientName"), clientName},
                             {QStringLiteral("Balance"), Common::formatNumber(memberBalance)},
                             {QStringLiteral("IsOpenWeChat"), isOpenWeChat}};
    auto *topUp = new ClientPayForm(member, this);
    connect(topUp, &ClientPayForm::signal_send, this, QOverload<int, QJsonObject>::of(&Checkout::slot_recieve));
    connect(topUp, &ClientPayForm::SaveOver, this, &Checkout::slot_PayOver);
    connect(topUp, &ClientPayForm::accountRead, this, &Checkout::takeAccount);
    topUp->readAccount();
    topUp->show();
    topUp->setFocus(Qt::OtherFocusReason);
    if (auto *amount = topUp->findChild<QLineEdit *>(QStringLiteral("tx_balance"))) {
        amount->setFocus(Qt::OtherFocusReason);
        amount->selectAll();
    }
}

void Checkout::slot_PayOver(QJsonObject result)
{
    emit topUpSig(result);
    memberBalance = numberOf(result.value(QStringLiteral("Balance")));
    usableBalance = MemberAccount::spendable(memberBalance);
    // A booked top-up reports the office's figure, before what this counter's kept bills still
    // take from it: the dialog offers what the account holds as this counter stands with it.
    if (result.value(QStringLiteral("state")).toBool())
        readAccount();
    // A failed save leaves the top-up window open for another try: it keeps the focus, and
    // no second window is stacked over it.
    const bool windowStays = result.contains(QStringLiteral("state"))
        && !result.value(QStringLiteral("state")).toBool() && !result.contains(QStringLiteral("ps"));
    if (windowStays)
        return;
    setFocus(Qt::OtherFocusReason);
    ui->txPayType1->setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(100, this, [this] {
        if (!topUpOpen())
            on_pb_ValueCard_clicked();
    });
}

// ---- her account as the back office holds it ----

void Checkout::takeAccount(const QJsonObject &reply)
{
    if (clientId.isEmpty() || !MemberRules::isPointsAnswerFor(reply, clientId))
        return;
    memberBalance = MemberAccount::counterAccount(MemberRules::counterAccountOf(reply), clientId);
    usableBalance = MemberAccount::spendable(memberBalance);
    emit memberAccountRead(reply);
}

void Checkout::readAccount()
{
    if (!clientId.isEmpty())
        takeAccount(GetClientPointAndPreAmtLogic::readNow(clientId));
}

// ---- the stored-value button ----

void Checkout::chooseValueCard()
{
    chooseTender(ValueCard, true);
    ui->txPayType1Title->setText(tenderTitle(ValueCard));
    keepTender(ValueCard);
    focusPayInput(tenderTitle(ValueCard));
}

void Checkout::on_pb_ValueCard_clicked()
{
    if (tendersLocked || settling || isChain())
        return;   // a paid or kept bill's tenders stay; the chain till takes no stored value
    if (isMemberStore == 0) {
        Common::alert(QStringLiteral("您可至后台系统设置-业务设置菜单下开启会员储值功能"));
        QLineEdit *field = row2Hidden() ? ui->txPayType1 : ui->txPayType2;
        field->selectAll();
        field->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!hasMember) {
        auto *picker = new SelectClientCheckOut(this);
        connect(picker, &SelectClientCheckOut::sendClientInfo, this, &Checkout::chooseClientSlot);
        connect(picker, &SelectClientCheckOut::cancelSelectClient, this, &Checkout::chooseClientCancelSlot);
        picker->setFocus(Qt::OtherFocusReason);
        picker->show();
        if (auto *search = picker->findChild<QLineEdit *>(QStringLiteral("tx_search")))
            search->setFocus(Qt::OtherFocusReason);
        return;
    }

    if (!valueCardSelected && !storedValueKnown()) {
        // Never "no balance": what she holds is the office's to say.
        sayStoredValueNeedsTheOffice();
        focusPayInput(QString());
        return;
    }
    cutRowRules();
    if (valueCardSelected) {
        if (!row2Hidden()) {
            removeTender(ValueCard);
        } else if (groupPay) {
            Common::banner(2, QStringLiteral("【提醒内容】必须选择一种支付方式！"), this);
            ui->txPayType1->setFocus(Qt::OtherFocusReason);
        }
    } else if (usableBalance == 0) {
        if (Common::confirm(NoBalance, QStringLiteral("储值"), QStringLiteral("取消")) == 1)
            openTopUp();
        if (!topUpOpen())
            ui->txPayType1->setFocus(Qt::OtherFocusReason);
    } else if (receivable <= usableBalance) {
        hidePayRow2();
        showPayRow1();
        clearPayTypes();
        setRow(ui->txPayType1, receivable);
        setRow(ui->txPayType2, 0);
        ui->txPayType1Title->setText(tenderTitle(ValueCard));
        chooseValueCard();
    } else if (shortBalanceAnswered == 0) {
        askShortBalance(true);
        makeRowRules();
        return;
    } else {
        showPayRow1();
        showPayRow2();
        clearPayTypes();
        chooseTender(ValueCard, true);
        replaceSecondTender(ValueCard);
        ui->txPayType1->setFocus(Qt::OtherFocusReason);
        ui->openGroupPay->setStyleSheet(groupPayStyleOn);
        groupPay = true;
        chooseValueCard();
    }
    makeRowRules();
    updateAmountArea();
    calTotalAndChangeAmt(ui->txPayType1->text());
    keepFocusInRows();
}

// ---- a member picked in the dialog ----

void Checkout::chooseClientSlot(QJsonObject *member)
{
    emit chooseClientSig(member);   // the selling window takes the member and re-prices the bill
    const QJsonObject picked = *member;
    QWidget *sale = parentWidget();
    const QWidget *due = sale ? sale->findChild<QWidget *>(QStringLiteral("fareceAmt")) : nullptr;
    const auto text = [&picked](const char *key) {
        const QJsonValue v = picked.value(QLatin1String(key));
        return v.isString() ? v.toString() : (v.isDouble() ? QString::number(v.toDouble(), 'g', 15) : QString());
    };
    // The picked member's own balance: the selling window's labels may still show the bill
    // before the pick while its member look-up is on its way.
    const QJsonObject request{{QStringLiteral("BillType"), 1},
                              {QStringLiteral("FAReceAmt"), due ? due->property("text").toString() : QString()},
                              {QStringLiteral("ClientId"), text("ClientId")},
                              {QStringLiteral("ClientCode"), text("ClientCode")},
                              {QStringLiteral("ClientName"), text("ClientName")},
                              {QStringLiteral("IsOpenWeChat"), text("IsOpenMicro")},
                              {QStringLiteral("Balance"),
                               Common::formatNumber(picked.value(QStringLiteral("PreAmt")).toDouble())},
                              {QStringLiteral("AccountKnown"), !picked.value(QStringLiteral("FromTillCopy")).toBool()}};
    isOpenWeChat = request.value(QStringLiteral("IsOpenWeChat")).toString();
    // Every tender goes: the new default tender is the only one.
    cutRowRules();
    for (int kind = Cash; kind <= WeChatPay; ++kind)
        chooseTender(kind, false);
    groupPay = false;
    ui->openGroupPay->setStyleSheet(groupPayStyleOff);
    showPayRow1();
    showPayRow2();
    makeRowRules();
    initFromSaleData(request);
    Common::banner(1, QStringLiteral("选中会员") + picked.value(QStringLiteral("ClientName")).toString()
                          + QStringLiteral("，已按会员折扣调整"),
                   this);
}

void Checkout::chooseClientCancelSlot()
{
    ui->txPayType1->setFocus(Qt::OtherFocusReason);
}
