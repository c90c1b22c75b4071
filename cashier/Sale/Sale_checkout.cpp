// Settling the bill: the hand-off to the settlement dialog, the bill record, saving the
// settled bill (kept on the counter until the back office confirmed it), its notices and
// receipts, the bills still waiting to be posted, and the reprint of the last bill.
#include "Sale/Sale.h"
#include "Logger.h"
#include "MainControl.h"
#include "Sale/SaleRequests.h"
#include "ui_Sale.h"

#include "APPConstants.h"
#include "AppProperty.h"
#include "Common.h"
#include "Print/Print.h"
#include "MoneyRules/CartMath.h"
#include "Sale/Checkout.h"
#include "AuxiliaryScreen/CustomerDisplayFeed.h"
#include "Ledger/PendingBills.h"
#include "Sale/SaleBill.h"
#include "Sale/SaleNotices.h"
#include "Sale/SaleReceipt.h"
#include "Sale/SaleRules.h"
#include "TestSeam.h"
#include "UserLoginInfo.h"

#include <QDebug>
#include <QJsonArray>
#include <QLineEdit>
#include <QStringList>

namespace C = CartModelColumns;

namespace {

void refuse(Sale *window, QWidget *field, const QString &text)
{
    Common::banner(2, text, window);
    field->setFocus(Qt::OtherFocusReason);
}

} // namespace

void Sale::settleDiscountField()
{
    // A rate of 0, or none, is no discount: the field says so, and the amount due follows.
    const QString discount = SaleBill::discountFieldText(billDiscountMode, ui->discountRateOrAmt->text());
    if (discount != ui->discountRateOrAmt->text())
        ui->discountRateOrAmt->setText(discount);
}

QString Sale::memberBalanceText() const
{
    return balanceType == 2 ? QStringLiteral("-") + memberBalanceShown : memberBalanceShown;
}

void Sale::on_checkoutButton_clicked()
{
    // One settlement at a time: a second request (Space in a field, the keypad) goes back to
    // the dialog that is open.
    if (checkoutForm) {
        checkoutForm->raise();
        checkoutForm->focusPayInput(QString());
        return;
    }
    // The bill whose save did not get through was paid already: it is only sent again.
    if (billFixed()) {
        saveBill(fixedPayment);
        return;
    }
    if (AppProperty::userLoginInfo->SOBState.trimmed().toInt() != 1) {
        refuse(this, ui->scanBarcode, QStringLiteral("当前账套不是开账状态，不能开单"));
        return;
    }
    if (!Common::isPermByCode(AppProperty::Sale)) {
        refuse(this, ui->scanBarcode, QStringLiteral("对不起，您无权进行该操作"));
        return;
    }
    if (rowCount == 0) {
        refuse(this, ui->scanBarcode, QStringLiteral("请选择商品"));
        return;
    }
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);

    QStringList metActivities;
    for (int row = 0; row < rowCount; ++row) {
        if (!checkRowData(row))
            return;
        const double quantity = cellText(row, C::Count).toDouble();
        const double stock = cellText(row, C::CurStoreCount).toDouble();
        if (stock < quantity && cellText(row, C::ProductId) != noCodeProductId) {
            allowNegativeInventory =
                Common::getSysConfigValueByCode(QStringLiteral("IsAllowNegativeInventory")).trimmed().toInt();
            if (allowNegativeInventory == 0) {
                refuse(this, ui->scanBarcode,
                       QStringLiteral("商品【") + cellText(row, C::ProductName) + QStringLiteral("】库存不足无法继续销售"));
                return;
            }
        }
        const QString activity = cellText(row, C::RelateActivityId);
        if (!activity.trimmed().isEmpty() && cellText(row, C::IsMeetActivity).toInt() == 1)
            metActivities << activity;
    }
    QString activityIds;
    for (const QString &id : metActivities)
        if (!activityIds.contains(id))
            activityIds += id + QLatin1Char(',');

    const double total = billFigures(ui->discountRateOrAmt->text()).total();
    if (total > 1000000000.0) {
        refuse(this, ui->scanBarcode, QStringLiteral("金额超出系统支持最大值10亿"));
        return;
    }
    if (billDiscountMode == 1 && total - fullReduceAmt < ui->discountRateOrAmt->text().toDouble()) {
        refuse(this, ui->discountRateOrAmt, QStringLiteral("优惠金额不能大于总计金额"));
        return;
    }

    // Another till may have sold to the member or topped her up since she was named here: the
    // dialog proposes and checks her stored value from her account as the back office holds
    // it now (one reading as it opens, none per key). Not read, the panel's figure stands.
    readMemberAccountNow();
    // The dialog is handed the amount due of the bill that will be saved.
    settleDiscountField();
    makeInfo(CustomerDisplay::CheckoutOpened, QJsonObject{{QStringLiteral("type"), 7}});
    QJsonObject request;
    request.insert(QStringLiteral("BillType"), 1);
    request.insert(QStringLiteral("FAReceAmt"), billFigures(ui->discountRateOrAmt->text()).amountDueText);
    request.insert(QStringLiteral("ClientId"), clientId);
    request.insert(QStringLiteral("ClientCode"), memberCode);
    request.insert(QStringLiteral("ClientName"), ui->clientName->text());
    request.insert(QStringLiteral("activityIds"), activityIds);
    request.insert(QStringLiteral("Balance"), memberBalanceText());
    request.insert(QStringLiteral("AccountKnown"), !memberFromCopy);
    request.insert(QStringLiteral("IsOpenWeChat"), ui->lbl_weixin->isHidden() ? QStringLiteral("0") : QStringLiteral("1"));

    checkoutForm = new Checkout(request, this);
    connect(checkoutForm, &Checkout::checkoutAmt, this, &Sale::saveBill);
    connect(checkoutForm, &Checkout::chooseClientSig, this, &Sale::fillClientInfo);
    connect(checkoutForm, &Checkout::topUpSig, this, &Sale::slot_PayOver);
    connect(checkoutForm, &Checkout::memberAccountRead, this, &Sale::showMemberAccount);
    connect(checkoutForm, &Checkout::signal_toSale, this, &Sale::makeInfo);
    // Coupons applied or withdrawn in the dialog re-price their lines; the amount due follows.
    connect(checkoutForm, &Checkout::signal_bindCoupon, this, &Sale::slot_bindCoupon);
    checkoutForm->show();
    checkoutForm->setFocus(Qt::OtherFocusReason);
    if (auto *tender = checkoutForm->findChild<QLineEdit *>(QStringLiteral("txPayType1"))) {
        tender->setFocus(Qt::OtherFocusReason);
        tender->selectAll();
    }
}

QJsonObject Sale::getNeedSaveData()
{
    settleDiscountField();
    SaleBill::Inputs in = billInputs();
    const SaleBill::Inputs login = SaleBill::inputsFromLogin();
    in.contactId = login.contactId;
    in.sobId = login.sobId;
    in.userId = login.userId;
    in.deviceId = login.deviceId;
    pointRule = SaleBill::storePointRule();
    in.pointRule = pointRule;
    const SaleBill::Built built = SaleBill::build(in);
    if (built.discountText != ui->discountRateOrAmt->text())
        ui->discountRateOrAmt->setText(built.discountText);
    return built.bill;
}

void Sale::saveBill(QJsonObject payment)
{
    qDebug() << "保存单据，执行打印" << Logger::forLog(payment);
    QJsonObject posted;
    if (billFixed()) {
        // Another attempt of the bill whose save did not get through: the bill and the
        // payment as first settled, whatever the dialog hands over now.
        posted = fixedBill;
        payment = fixedPayment;
        lastFractionAmt = payment.value(QStringLiteral("FractionAmt")).toDouble();
    } else {
        lastFractionAmt = payment.value(QStringLiteral("FractionAmt")).toDouble();
        const double storeRule = SaleBill::storePointRule();
        if (storeRule != pointRule) {
            pointRule = storeRule;
            calcIntegral();
        }
        const QJsonObject bill = getNeedSaveData();
        if (bill.value(QStringLiteral("ProductList")).toArray().isEmpty())
            return;
        billClientKey = PendingBills::newClientKey();
        posted = SaleBill::withPayment(bill, payment, billFigures(ui->discountRateOrAmt->text()).countText,
                                       fullReduceAmt, AppProperty::userLoginInfo->ContactId, billClientKey);
        posted.insert(PendingBills::settleTimeName(), PendingBills::timeText(CounterClock::now()));
        // On the counter before the post goes out: a crash during the post loses nothing.
        if (!pendingBills().open(PendingBills::saleKind(), posted,
                                 QJsonObject{{QStringLiteral("Payment"), payment},
                                             {QStringLiteral("CouponIdList"),
                                              payment.value(QStringLiteral("CouponIdList"))}}))
            qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "bill not kept before posting" << billClientKey;
        // The office is known to be away: a bill that needs no answer of it is kept for
        // sending at once, and the confirming key makes no trip to a dead office.
        if (!MainControl::channelReachable() && SaleRules::keptWhenOfficeAway(payment)) {
            APPConstants::isOrdering = false;
            qDebug() << "settled while the back office is away, kept for sending" << billClientKey;
            if (keepForOfficeAway(posted, payment, QString()))
                return;
            if (checkoutForm)
                checkoutForm->saveFailed(billFixed());
            return;
        }
    }

    PendingBills::Entry entry;
    entry.key = billClientKey;
    entry.kind = QString::fromLatin1(PendingBills::saleKind().name);
    entry.state = PendingBills::State::Open;
    entry.document = posted;
    const ServerReply::Posted result = pendingBills().sendOpen(entry);
    APPConstants::isOrdering = false;
    if (result.reach != ServerReply::Reach::Reached) {
        qDebug() << "保存销售单失败！原因:" << result.message << Q_FUNC_INFO << __FILE__ << __LINE__;
        const bool refused = result.reach == ServerReply::Reach::Refused;
        // The customer's phone paid already: the bill can no more be changed or dropped than
        // the payment can be taken back here, so even a refused one stays as it was settled,
        // on the counter, until it is booked, kept or voided by the cashier.
        const bool mobilePaid = SaleRules::paidByPhone(payment);
        // Over the dialog while it is open: behind it the cashier would never see it.
        QWidget *shownOn = checkoutForm ? static_cast<QWidget *>(checkoutForm.data()) : this;
        if (refused && !mobilePaid) {
            // Nothing was booked: the bill is the cashier's again, to change or to drop.
            unfixBill();
            Common::banner(3, QStringLiteral("保存销售单失败：") + result.message, shownOn);
        } else if (!refused && !MainControl::channelReachable() && SaleRules::keptWhenOfficeAway(payment)) {
            // The office went away under the save (the link broke, nobody answers): a bill
            // that needs no answer of it is kept for sending, as one settled while it was
            // away. Had the office booked it before the reply was lost, the ledger's send
            // under the same key is answered with that booking: booked once either way.
            qDebug() << "the back office went away during the save, kept for sending" << billClientKey;
            if (keepForOfficeAway(posted, payment,
                                  MainControl::unreachableMessage(result.message.trimmed().isEmpty()
                                                                      ? QStringLiteral("网络连接失败")
                                                                      : result.message)))
                return;
        } else {
            if (refused)
                pendingBills().setState(billClientKey, PendingBills::State::Open);
            fixBill(posted, payment);
            // Not reached while the link holds: the cause when the office's side knows it
            // (books another program holds).
            const bool saysWhy = !result.message.trimmed().isEmpty() && MainControl::channelReachable();
            Common::banner(3, saysWhy ? QStringLiteral("保存销售单失败：") + result.message
                                      : QStringLiteral("保存销售单失败"),
                           shownOn);
        }
        // A refusal may be over her account (stored value she no longer holds, a debt while
        // she holds some): the panel and the dialog take her account as the office holds it.
        if (refused && !clientId.isEmpty()) {
            const QJsonObject account = readMemberAccountNow();
            if (checkoutForm)
                checkoutForm->takeAccount(account);
        }
        // The cashier settles again in the dialog, which is still open; the hidden barcode
        // field would let Space stack a second dialog over it.
        if (checkoutForm)
            checkoutForm->saveFailed(billFixed());
        else
            ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QJsonObject reply = result.reply;
    afterPriceByBarCode.clear();
    couponGiftActivityIds.clear();
    metGiftActivityIds.clear();

    const QJsonObject savedBill = billForReceipt(posted, reply, payment);
    SaleRequests::sendNotices(SaleNotices::forSale(savedBill, reply, payment, !ui->lbl_weixin->isHidden()));
    clearSaleData();
    printSavedBill(savedBill, payment);

    if (checkoutForm)
        checkoutForm->deleteLater();
    checkoutForm = nullptr;
    endOfBill();
    makeInfo(CustomerDisplay::BillSaved,
             QJsonObject{{QStringLiteral("type"), 0}, {QStringLiteral("Remark"), QStringLiteral("checkout quit")}});
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);

    sendKeptBills();
}

QJsonObject Sale::billForReceipt(const QJsonObject &posted, const QJsonObject &reply, const QJsonObject &payment) const
{
    bool balanceOk = false;
    const double memberBalance = memberBalanceText().toDouble(&balanceOk);
    return SaleBill::withSaveReply(posted, reply, payment, balanceOk ? memberBalance : 0.0, billPointsText,
                                   memberPointsText, memberCode);
}

PendingBills &Sale::pendingBills()
{
    // A ledger whose file could not be opened (local storage full or read-only) is opened
    // anew at its next use: the storage may be back.
    if (!keptBills || !keptBills->isOpen())
        keptBills.reset(new PendingBills);
    return *keptBills;
}

void Sale::on_printLast_clicked()
{
    // This login's last bill is kept and not booked yet: the office does not hold it. It prints
    // again from the till's own copy, as it first printed (its number still to be given).
    const QString lastKey = lastReceipt.value(PendingBills::keyName()).toString();
    if (!lastKey.isEmpty() && lastReceipt.value(QStringLiteral("AccountPending")).toBool()) {
        const PendingBills::Entry kept = pendingBills().entry(lastKey);
        if (kept.isValid() && kept.state == PendingBills::State::Waiting) {
            // The reprint always prints, whatever the checkout chose.
            QJsonObject payment = lastReceiptPayment;
            if (payment.value(QStringLiteral("PrintSet")).toObject().isEmpty())
                payment.insert(QStringLiteral("PrintSet"), Common::getPrintSet());
            print->setPrintType(1);
            print->setPrintData(QJsonArray{SaleReceipt::saleReceipt(lastReceipt, payment, SaleReceipt::memberStoreFlag())});
            print->start();
            Common::banner(1, QStringLiteral("已提交打印"), this);
            ui->scanBarcode->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QJsonObject receipt;
    QString notice;
    const QJsonObject reply = SaleRequests::lastSale();
    // A reply that did not come says nothing of this login's sales: the office is away.
    if (!ServerReply::isSuccess(reply)
        && (!MainControl::channelReachable() || reply.value(QStringLiteral("Message")).toString().trimmed().isEmpty())) {
        Common::banner(2, SaleRules::reprintAwayText(MainControl::unreachableMessage(QStringLiteral("网络连接失败"))),
                       this);
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!SaleReceipt::reprintReceipt(reply, SaleReceipt::reprintContext(), &receipt, &notice)) {
        // No bill, a refusal, or a bill with a figure that cannot go on paper: nothing prints.
        Common::banner(2, notice.isEmpty() ? SaleReceipt::noSaleNotice() : notice, this);
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    print->setPrintType(1);
    print->setPrintData(QJsonArray{receipt});
    print->start();
    Common::banner(1, QStringLiteral("已提交打印"), this);
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
}

void Sale::slot_noprint()
{
    Print::showNoPrinter();
}
