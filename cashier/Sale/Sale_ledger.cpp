// The bills the selling window hands to the counter's ledger: the bill whose save did not
// get through (fixed until it is saved, kept for sending or voided, and asked about before
// the cart is cleared, parked or left), the kept bills sent in the background, and the
// coupons a saved bill used and earned, asked for only once the back office has the bill.
#include "Sale/Sale.h"
#include "ui_Sale.h"

#include "AppProperty.h"
#include "Common.h"
#include "CouponOnline.h"
#include "Print/Print.h"
#include "Sale/Checkout.h"
#include "MoneyRules/CheckoutMath.h"
#include "Ledger/FixedBillQuestion.h"
#include "Ledger/PendingBills.h"
#include "Sale/SaleReceipt.h"
#include "Sale/SaleRules.h"
#include "KeyBoard/ShortCutKeyTable.h"
#include "OnlinePay/PayOrderFollowUp.h"
#include "UserLoginInfo.h"

#include <QCloseEvent>
#include <QDebug>
#include <QJsonArray>

bool Sale::refuseWhileFixed()
{
    if (!billFixed())
        return false;
    Common::banner(2, QStringLiteral("本单保存未成功，不能修改"), this);
    return true;
}

void Sale::fixBill(const QJsonObject &posted, const QJsonObject &payment)
{
    fixedBill = posted;
    fixedPayment = payment;
    lockDiscountField();
    // The member stays the one the bill was settled with.
    ui->scanClient->setReadOnly(true);
    // Once the settlement dialog is gone the cart looks like any unpaid bill: the window says
    // that this one is paid, so nobody asks the customer to pay again.
    ui->fixedBillMark->setText(SaleRules::fixedBillMarkText(
        SaleRules::paidByPhone(payment), AppProperty::mykey.value(ShortCutKeyTable::CheckoutEntry).name));
    ui->fixedBillMark->show();
}

void Sale::unfixBill()
{
    fixedBill = QJsonObject();
    fixedPayment = QJsonObject();
    billClientKey.clear();
    lockDiscountField();
    ui->scanClient->setReadOnly(false);
    ui->fixedBillMark->hide();
}

Sale::FixedBill Sale::letGoOfFixedBill()
{
    if (!billFixed())
        return FixedBill::None;
    // The customer's phone paid: the bill is voided only once that money is back with the
    // customer, and only an order the gateway can refund can be given back from here.
    const bool phonePaid = SaleRules::paidByPhone(fixedPayment);
    const QJsonObject order = fixedPayment.value(QStringLiteral("MobileOrder")).toObject();
    const QString orderId = order.value(QStringLiteral("orderid")).toString();
    if (phonePaid && orderId.isEmpty()) {
        Common::alert(QStringLiteral("本单保存未成功，顾客已用手机支付，不能作废，将保留待传并自动上传。"));
        return keepFixedBill(QStringLiteral("本单已保留，将自动上传"));
    }
    const FixedBillQuestion::Answer answer = FixedBillQuestion::ask(FixedBillQuestion::saleTexts(phonePaid));
    if (answer == FixedBillQuestion::Answer::Keep)
        return keepFixedBill(QStringLiteral("本单已保留，将自动上传"));
    if (answer == FixedBillQuestion::Answer::Back) {
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return FixedBill::Cancelled;
    }
    if (phonePaid && !PayOrderFollowUp::cancelNow(order.value(QStringLiteral("payType")).toInt(), orderId)) {
        // The money is still taken: the bill stands and is sent.
        Common::alert(QStringLiteral("退款未成功，本单不能作废，已保留待传，将自动上传。"));
        return keepFixedBill(QStringLiteral("本单已保留，将自动上传"));
    }
    const QString key = billClientKey;
    if (!pendingBills().setState(key, PendingBills::State::Void,
                                 phonePaid ? QStringLiteral("收银员作废，已退款") : QStringLiteral("收银员作废")))
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "voided bill not written" << key;
    qDebug() << "未保存的销售单已作废" << key << (phonePaid ? "已退款" : "");
    if (checkoutForm)
        checkoutForm->deleteLater();
    checkoutForm = nullptr;
    unfixBill();
    Common::banner(2, phonePaid ? QStringLiteral("已退款给顾客，本单已作废")
                                : QStringLiteral("本单已作废，不会上传；如后台已收到此单，请以退货冲回"),
                   this);
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
    return FixedBill::Voided;
}

Sale::FixedBill Sale::keepFixedBill(const QString &notice, int noticeKind)
{
    const QString key = billClientKey;
    // The sale stands: the ledger sends it with the next round, the cart moves on. Only once
    // the ledger holds it: a bill it could neither mark nor store (local storage full or
    // read-only) would leave with the cart and be gone. Then it stays fixed on the screen, to
    // be kept or sent again.
    if (!pendingBills().setState(key, PendingBills::State::Waiting) && !pendingBills().keep(fixedBill)) {
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "kept bill not written, the bill stays" << key;
        // The next attempt opens the ledger's file anew: the storage may be back by then.
        keptBills.reset();
        Common::alert(SaleRules::notKeptText(AppProperty::mykey.value(ShortCutKeyTable::CheckoutEntry).name));
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return FixedBill::Cancelled;
    }
    qDebug() << "未保存的销售单保留待传" << key;
    printKeptBill();
    if (checkoutForm)
        checkoutForm->deleteLater();
    checkoutForm = nullptr;
    unfixBill();
    clearSaleData();
    endOfBill();
    Common::banner(noticeKind, notice, this);
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
    return FixedBill::Kept;
}

void Sale::printKeptBill()
{
    // The sale stands and the customer leaves now, with the receipt of what was paid; the
    // back office's number comes with a reprint once the ledger has booked the bill, which
    // prints nothing more. The coupons a sale earns are asked for only once the back office
    // has it: a kept bill's are never handed out.
    QJsonObject payment = fixedPayment;
    payment.remove(QStringLiteral("AskCoupons"));
    QJsonObject receipt = billForReceipt(fixedBill, SaleReceipt::keptBillReply(fixedBill), payment);
    // Her balance and points after the bill are the office's figures, not known until it lands.
    receipt.insert(QStringLiteral("AccountPending"), true);
    printSavedBill(receipt, payment);
}

void Sale::closeEvent(QCloseEvent *event)
{
    if (letGoOfFixedBill() == FixedBill::Cancelled) {
        event->ignore();
        return;
    }
    // With the account set open the window never closes by itself: the close box refuses
    // or hands the shift over.
    if (accountSetOpen())
        event->ignore();
    else
        event->accept();
    on_close_clicked();
}

void Sale::endOfBill()
{
    ui->checkoutButton->setStyleSheet(QStringLiteral("background-color:transparent;border:none;"));
    ui->lblfcrshow->hide();
    fullReduceAmt = 0.0;
    billFullAmt = 0.0;
    billDisAmt = 0.0;
    billFullReduceType = 0;
    // The member leaves with the bill.
    on_scanClient_textEdited(QString());
    ui->scanClient->clear();
}

void Sale::sendKeptBills()
{
    if (keptSending) {
        keptAgain = true;
        return;
    }
    keptSending = true;
    const QString sendBack = keptSendBack;
    const QString restore = keptSendBackRestore;
    keptSendBack.clear();
    keptSender->send(PendingBills::defaultPath(), [this](const PendingBills::Outcome &outcome) {
        keptSending = false;
        // After the start's first round: a bill it booked is offered with the office's number.
        if (!unprintedOffered) {
            unprintedOffered = true;
            offerUnprintedReceipts();
        }
        for (const PendingBills::Entry &refused : outcome.refused)
            Common::banner(3, PendingBills::refusedText(refused), this);
        // What got through is good news; what still waits is said once, and again only when
        // its count changes (a round runs every few seconds while the office is away).
        const QString notice = PendingBills::outcomeText(outcome);
        if (outcome.sent > 0)
            Common::banner(1, notice, this);
        else if (outcome.waiting > 0 && outcome.waiting != keptWaitingSaid)
            Common::banner(2, notice, this);
        keptWaitingSaid = outcome.waiting;
        // What the round booked or set aside may be the bill member's: her account as the
        // back office now has it, less what the ledger still holds. The figure shown stays
        // until then, as it already counted what the ledger held.
        if (outcome.sent > 0 || !outcome.refused.isEmpty())
            readMemberAccount(true);
        keptLeftWaiting = outcome.waiting;
        keptRoundEnded.start();
        if (keptAgain) {
            keptAgain = false;
            sendKeptBills();
            return;
        }
        if (officeBackRound) {
            officeBackRound = false;
            watchOffice();
        }
    }, false, sendBack, restore);
}

void Sale::printSavedBill(const QJsonObject &savedBill, const QJsonObject &payment)
{
    QJsonObject printed = payment;
    if (payment.value(QStringLiteral("AskCoupons")).toBool()) {
        // Once per bill, after the back office has it; the key lets a repeat be answered
        // with what the first did.
        const QString key = savedBill.value(PendingBills::keyName()).toString();
        const UserLoginInfo *user = AppProperty::userLoginInfo;
        const QJsonValue due = payment.value(QStringLiteral("FAReceAmt"));
        receiptsAwaitingCoupons.append(qMakePair(savedBill, payment));
        couponUseRequest->ticketUsed(
            QJsonObject{{QStringLiteral("CouponIdList"), payment.value(QStringLiteral("CouponIdList")).toArray()},
                        {PendingBills::keyName(), key}});
        couponPrintRequest->ticketPrint(QJsonObject{
            {QStringLiteral("ContactId"), user->getContactId()},
            {QStringLiteral("SOBId"), user->getSobId()},
            {QStringLiteral("UserId"), user->getUserId()},
            {QStringLiteral("ClientId"), savedBill.value(QStringLiteral("ClientId")).toString()},
            {QStringLiteral("SaleAmt"), due.isString() ? due.toString().toDouble() : due.toDouble()},
            {PendingBills::keyName(), key}});
        // The sale's receipt goes now, as booked; the coupons it earned print when their
        // answer comes, after it.
        printed.remove(QStringLiteral("AskCoupons"));
    }
    const SaleReceipt::Job job = SaleReceipt::saleJob(savedBill, printed, SaleReceipt::memberStoreFlag());
    print->setPrintType(job.type);
    print->setPrintData(job.bills);
    print->start();
    // The receipt went as the checkout asked: a till that ends from here on has nothing of
    // this bill to offer again at its next start.
    pendingBills().markPrinted(savedBill.value(PendingBills::keyName()).toString());
    lastReceipt = savedBill;
    lastReceiptPayment = printed;
}

void Sale::offerUnprintedReceipts()
{
    const QList<PendingBills::Unprinted> unprinted =
        pendingBills().unprintedSales(AppProperty::userLoginInfo->ContactId);
    for (const PendingBills::Unprinted &bill : unprinted) {
        const QString number = bill.number.isEmpty() ? SaleReceipt::notBookedNumber() : bill.number;
        const QJsonValue due = bill.document.value(QStringLiteral("FAReceAmt"));
        const QString question = SaleRules::unprintedReceiptText(
            number, due.isString() ? due.toString().toDouble() : due.toDouble(),
            bill.document.value(PendingBills::settleTimeName()).toString());
        // Once: whatever the answer, it is not asked again.
        pendingBills().markOffered(bill.key);
        if (Common::confirm(question, QStringLiteral("打印"), QStringLiteral("不打印")) != 1)
            continue;
        const QJsonObject payment{{QStringLiteral("PrintSet"), Common::getPrintSet()},
                                  {QStringLiteral("IsPrint"), true}};
        QJsonObject receipt;
        if (bill.number.isEmpty()) {
            receipt = billForReceipt(bill.document, SaleReceipt::keptBillReply(bill.document), payment);
            receipt.insert(QStringLiteral("AccountPending"), true);
        } else {
            receipt = billForReceipt(bill.document, QJsonObject{{QStringLiteral("Data"), bill.reply}}, payment);
        }
        printSavedBill(receipt, payment);
        qDebug() << "a receipt never printed, printed at the next start:" << number << bill.key;
    }
    // The keys back to the scan field only after a question: a window opened meanwhile keeps them.
    if (!unprinted.isEmpty())
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
}

void Sale::couponReceiptsArrived(const QJsonObject &reply)
{
    if (receiptsAwaitingCoupons.isEmpty())
        return;
    const QPair<QJsonObject, QJsonObject> waiting = receiptsAwaitingCoupons.takeFirst();
    // A failed or unreadable answer prints nothing more: the sale's receipt is out.
    const QJsonArray coupons =
        CheckoutMath::couponPrintRecords(reply, waiting.second.value(QStringLiteral("PrintSet")).toObject());
    if (coupons.isEmpty())
        return;
    print->setPrintType(Print::PrintFollowing);
    print->setPrintData(coupons);
    print->start();
}
