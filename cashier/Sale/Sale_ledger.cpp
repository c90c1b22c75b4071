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
#include "Sale/CheckoutMath.h"
#include "Sale/PendingBills.h"
#include "Sale/SaleReceipt.h"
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
    ui->discountRateOrAmt->setReadOnly(true);
    // The member stays the one the bill was settled with.
    ui->scanClient->setReadOnly(true);
}

void Sale::unfixBill()
{
    fixedBill = QJsonObject();
    fixedPayment = QJsonObject();
    billClientKey.clear();
    ui->discountRateOrAmt->setReadOnly(false);
    ui->scanClient->setReadOnly(false);
}

Sale::FixedBill Sale::letGoOfFixedBill()
{
    if (!billFixed())
        return FixedBill::None;
    const QString key = billClientKey;
    if (Common::confirm(QStringLiteral("本单保存未成功。保留待传：稍后自动上传一次；作废：不上传。"),
                        QStringLiteral("保留待传"), QStringLiteral("作废"))
        == 1) {
        // The sale stands: the ledger sends it with the next round, the cart moves on.
        if (!pendingBills().setState(key, PendingBills::State::Waiting) && !pendingBills().keep(fixedBill))
            qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "kept bill not written" << key;
        qDebug() << "未保存的销售单保留待传" << key;
        if (checkoutForm)
            checkoutForm->deleteLater();
        checkoutForm = nullptr;
        unfixBill();
        clearSaleData();
        endOfBill();
        Common::banner(1, QStringLiteral("本单已保留，将自动上传"), this);
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return FixedBill::Kept;
    }
    if (Common::confirm(QStringLiteral("确定作废本单吗？作废后不会上传；如后台已收到此单，需以退货冲回。"),
                        QStringLiteral("作废"), QStringLiteral("返回"))
        != 1) {
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return FixedBill::Cancelled;
    }
    if (!pendingBills().setState(key, PendingBills::State::Void, QStringLiteral("收银员作废")))
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "voided bill not written" << key;
    qDebug() << "未保存的销售单已作废" << key;
    if (checkoutForm)
        checkoutForm->deleteLater();
    checkoutForm = nullptr;
    unfixBill();
    Common::banner(2, QStringLiteral("本单已作废，不会上传；如后台已收到此单，请以退货冲回"), this);
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
    return FixedBill::Voided;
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
    keptSender->send(PendingBills::defaultPath(), [this](const PendingBills::Outcome &outcome) {
        keptSending = false;
        for (const PendingBills::Entry &refused : outcome.refused)
            Common::banner(3, PendingBills::refusedText(refused), this);
        const QString notice = PendingBills::outcomeText(outcome);
        if (!notice.isEmpty())
            Common::banner(1, notice, this);
        if (keptAgain) {
            keptAgain = false;
            sendKeptBills();
        }
    });
}

void Sale::printSavedBill(const QJsonObject &savedBill, const QJsonObject &payment)
{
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
        return;
    }
    const SaleReceipt::Job job = SaleReceipt::saleJob(savedBill, payment, SaleReceipt::memberStoreFlag());
    print->setPrintType(job.type);
    print->setPrintData(job.bills);
    print->start();
}

void Sale::couponReceiptsArrived(const QJsonObject &reply)
{
    if (receiptsAwaitingCoupons.isEmpty())
        return;
    const QPair<QJsonObject, QJsonObject> waiting = receiptsAwaitingCoupons.takeFirst();
    QJsonObject payment = waiting.second;
    payment.remove(QStringLiteral("AskCoupons"));
    // A failed or unreadable answer still prints the sale, without coupon receipts.
    payment.insert(QStringLiteral("Coupon"),
                   CheckoutMath::couponPrintRecords(reply, payment.value(QStringLiteral("PrintSet")).toObject()));
    printSavedBill(waiting.first, payment);
}
