// The top-up dialog's saving step: the post, the receipt, the notices and the answer.
#include "Client/ClientPayForm.h"
#include "ui_ClientPayForm.h"

#include "ActionURL.h"
#include "AppProperty.h"
#include "Common.h"
#include "MemberNotice.h"
#include "Print/Print.h"
#include "AuxiliaryScreen/CustomerDisplayFeed.h"
#include "Ledger/PendingBills.h"
#include "Sale/SaleReceipt.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QJsonArray>
#include <QtDebug>

namespace {

TopUpRules::Counter loggedInCounter()
{
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    return TopUpRules::Counter{user->ContactId, user->SOBId, user->getUserId(), user->DeviceId};
}

} // namespace

PendingBills &ClientPayForm::ledger()
{
    if (!bills)
        bills.reset(new PendingBills);
    return *bills;
}

void ClientPayForm::printReceipt(const QJsonObject &request, const QJsonObject &data, int way,
                                 const TopUpRules::TopUp &t)
{
    const bool printing = !printSet.isEmpty() && printAfterTopUp;
    const QJsonObject receipt = TopUpRules::receipt(request, data, ui->lbl_memberno->text(),
                                                    ui->lbl_membername->text(), way, t,
                                                    printing ? printSet : QJsonObject());
    if (printing) {
        printer->setPrintType(1);
        printer->setPrintData(QJsonArray{receipt});
    } else {
        printer->setPrintType(2);
    }
    printStarted = true;
    printer->start();
}

void ClientPayForm::printKept()
{
    // The customer paid and leaves now: the slip goes with her as a kept sale's and a kept
    // return's do, its number and her account the office's to give once it books it. The
    // sending rounds print nothing later.
    if (printStarted)
        return;
    TopUpRules::TopUp t;
    t.balance = balance;
    t.amount = keyAmount;
    t.gift = keyGift;
    QJsonObject request = TopUpRules::request(loggedInCounter(), clientId, t, keyPayType);
    printReceipt(request,
                 QJsonObject{{QStringLiteral("ReceiveNo"), SaleReceipt::notBookedNumber()},
                             {QStringLiteral("CreateDate"), settleTime},
                             {QStringLiteral("AccountPending"), true}},
                 keyPayType, t);
}

void ClientPayForm::SaveData()
{
    TopUpRules::TopUp t = typed();
    int way = payType;
    if (paidUnsaved) {   // the fields are locked: what was paid is what the key was made for
        t.amount = keyAmount;
        t.gift = keyGift;
        way = keyPayType;
    }
    topUpAmount = t.amount;
    giftAmount = t.gift;
    const TopUpRules::Counter counter = loggedInCounter();
    QJsonObject request = TopUpRules::request(counter, clientId, t, way);
    request.insert(QLatin1String(PendingBills::topUpKind().keyName), receiveKey);
    request.insert(PendingBills::settleTimeName(), settleTime);
    // The money is taken once the cashier confirmed: on the disk before it goes out, so
    // neither a failure nor a crash loses it.
    if (!ledger().open(PendingBills::topUpKind(), request))
        qCritical() << "top-up not entered in the kept bills:" << receiveKey;

    PendingBills::Entry entry;
    entry.key = receiveKey;
    entry.kind = QString::fromLatin1(PendingBills::topUpKind().name);
    entry.state = PendingBills::State::Open;
    entry.document = request;
    const ServerReply::Posted posted = PendingBills::post(entry);
    if (posted.reach != ServerReply::Reach::Reached) {
        qWarning() << "top-up not saved:" << receiveKey << posted.message;
        if (posted.reach == ServerReply::Reach::Refused && !paidUnsaved) {
            // Nothing was booked and nothing was paid by phone: the cashier may change it and
            // confirm again, which is another top-up under a key of its own.
            if (!ledger().setState(receiveKey, PendingBills::State::Void, posted.message))
                qCritical() << "refused top-up not written:" << receiveKey;
            receiveKey.clear();
            Common::banner(3, QStringLiteral("充值失败，请重试"), parentWidget());
        } else {
            // It may have arrived: from now on only this top-up, under its key, is sent again
            // (confirming again, or kept for the ledger's rounds when the dialog closes).
            const bool byPhone = way == TopUpRules::Alipay || way == TopUpRules::WeChatPay;
            lockPaid();
            // The cause first, as a sale's and a return's failed save say it.
            const QString cause = posted.message.isEmpty() ? QString() : QStringLiteral("：") + posted.message;
            Common::banner(3,
                           byPhone ? QStringLiteral("已收款，充值暂未保存成功%1，系统将自动补传，请勿重复收款").arg(cause)
                                   : QStringLiteral("充值暂未保存成功%1，请勿重复收款；可再次确认上传，或关闭后保留待传").arg(cause),
                           parentWidget());
        }
        emit SaveOver(TopUpRules::failedResult(balance));
        focusAmount();
        return;
    }
    if (!ledger().remove(receiveKey))
        qCritical() << "booked top-up still in the kept bills:" << receiveKey;
    paidUnsaved = false;

    const QJsonObject reply = posted.reply;
    const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
    // What the slip, the notices, the display and the opener tell: the account as the back
    // office booked the top-up, not as this window last read it.
    t = TopUpRules::asBooked(t, data);
    balance = t.balance;
    const QString amountText = ui->tx_balance->text();
    const QString giftText = ui->tx_giving->text();
    printReceipt(request, data, way, t);

    if (weChatMark == QLatin1String("1"))
        sendMsgToServer(ActionURL::PUSHMESSAGE_ACTION,
                        TopUpRules::weChatNotice(data, clientId, points, amountText, giftText, t));
    sendMsgToServer(ActionURL::SMSPUSHMESSAGE_ACTION,
                    TopUpRules::smsNotice(data, counter, clientId, amountText, giftText, t));

    QWidget *noticeOn = parentWidget();
    if (openedByNewMember && noticeOn)
        noticeOn = noticeOn->parentWidget();
    Common::banner(1, QStringLiteral("充值成功!"), noticeOn);

    const QJsonObject result = TopUpRules::savedResult(clientId, t);
    // Gone before the report: the settlement dialog's follow-up must not take this window
    // for an open one while its deletion is still queued.
    hide();
    if (parentWidget() && parentWidget()->objectName() == QLatin1String("AddClient"))
        emit signal_send(CustomerDisplay::MemberTopUp, result);
    emit SaveOver(result);
    deleteLater();
}
