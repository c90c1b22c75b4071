// Settling a return: the checks before the refund dialog, the return bill built from the
// lines with the bill discount spread over them, booking it once through the counter's
// ledger, and what follows a booked return (the opener told, the member notified, the
// receipt or the cash drawer).
#include "SaleReturn/AddSaleReturnBySale.h"
#include "DocumentRules.h"
#include "ui_AddSaleReturnBySale.h"

#include "APPConstants.h"
#include "ActionURL.h"
#include "AppProperty.h"
#include "Common.h"
#include "MainControl.h"
#include "MemberNotice.h"
#include "Print/Print.h"
#include "MoneyRules/CheckoutMath.h"
#include "Ledger/FixedBillQuestion.h"
#include "Ledger/PendingBills.h"
#include "Sale/SaleReceipt.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "SaleReturn/SaleReturnRules.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QStandardItemModel>
#include <QtDebug>

using SaleReturnRules::readNumber;

namespace {

enum Col {
    BarCode = 1, Name = 2, Count = 4, Price = 5, Discount = 6, AfterPrice = 7, Subtotal = 8, ProductId = 10,
    UnitId = 11, SaleDetailId = 12, PointRuleCol = 13, CanPoint = 18, UnitRatio = 24, UnitName = 26,
};

double number(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

} // namespace

PendingBills &AddSaleReturnBySale::ledger()
{
    if (!keptReturns)
        keptReturns.reset(new PendingBills);
    return *keptReturns;
}

void AddSaleReturnBySale::on_checkoutButton_clicked()
{
    // Settled already and not handed back: one confirmation, one return.
    if (refundDialog && refundDialog->isVisible()) {
        refundDialog->setFocus(Qt::OtherFocusReason);
        return;
    }
    const int state = AppProperty::userLoginInfo->SOBState.trimmed().toInt();
    if (state != 1) {
        Common::banner(2, state == 3 ? QStringLiteral("当前后台正在盘点，不能开单。")
                                     : QStringLiteral("当前账套不是开账状态，不能开单"),
                       this);
        return;
    }
    if (lineCount == 0) {
        Common::banner(2, QStringLiteral("请选择商品"), this);
        ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
        return;
    }
    ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
    for (int r = 0; r < lineCount; ++r)
        if (!validateNumber(r))
            return;
    if (refundAmt > 1000000000.0) {
        Common::banner(2, QStringLiteral("金额超出系统支持最大值10亿"), this);
        ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Nor an amount that takes off more than the goods give back: the refund would be below 0.
    if (billDiscountType == 1
        && (readNumber(ui->totalAmt->text()) < SaleReturnRules::boxValue(billDiscountType, discountBox) || refundAmt < 0)) {
        Common::banner(2, QStringLiteral("折扣金额不能大于总计金额"), this);
        ui->discountRateOrAmt->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The whole-bill decision comes first: its notice may change the amount to refund.
    checkAllBillReturn();
    QJsonObject request{{QStringLiteral("BillType"), 2},
                        {QStringLiteral("FAReceAmt"), ui->fareceAmt->text()},
                        {QStringLiteral("ClientId"), clientId}};
    // Refunded by the bill's own split only when the refund is what the bill took (its
    // rounding included: a return against a bill is not rounded again) and its tenders paid
    // all of it (nothing was left owed on the account).
    if (isRelate
        && (loadedBill.owed > 0
            || Common::formatNumber(loadedBill.took) != Common::formatNumber(refundAmt)))
        isWholeBill = false;
    request.insert(QStringLiteral("AllBillReturn"), isWholeBill);
    request.insert(QStringLiteral("isRelate"), isRelate);
    // How the bill was paid goes along with any return against it: the chain till proposes
    // the refund the same way also for a part of the bill.
    if (isRelate) {
        request.insert(QStringLiteral("BankAmt"), originalBankAmt);
        request.insert(QStringLiteral("BankAccountId"), bankAccountId);
        request.insert(QStringLiteral("CashAmt"), originalCashAmt);
        request.insert(QStringLiteral("CashAccountId"), cashAccountId);
        request.insert(QStringLiteral("PreAmt"), originalPreAmt);
        request.insert(QStringLiteral("PreAccountId"), preAccountId);
    }
    addBillKeys(&request);

    refundDialog = new SaleReturnCheckOut(request, this);
    connect(refundDialog, &SaleReturnCheckOut::checkoutAmt, this, &AddSaleReturnBySale::saveBill);
    connect(refundDialog, &SaleReturnCheckOut::chooseClientSig, this,
            [this](QJsonObject *member) { fillMember(member, true); });
    refundDialog->show();
    refundDialog->setFocus(Qt::OtherFocusReason);
    if (auto *first = refundDialog->findChild<QLineEdit *>(QStringLiteral("txPayType1"))) {
        first->setFocus(Qt::OtherFocusReason);
        first->selectAll();
    }
}

void AddSaleReturnBySale::addBillKeys(QJsonObject *request) const
{
    // The member's account as shown (the counter's, negative while the member owes).
    QString balance = ui->lbl_balance->text();
    if (ui->lblBalanceType->text().trimmed() == QLatin1String("2"))
        balance.prepend(QLatin1Char('-'));
    request->insert(QStringLiteral("Balance"), balance);
    request->insert(QStringLiteral("ClientName"), clientId.trimmed().isEmpty() ? QString() : ui->clientName->text());
    if (!isRelate)
        return;
    request->insert(QStringLiteral("BillTookAmt"), loadedBill.took);
    request->insert(QStringLiteral("BillLeftAmt"), billLeftAmt());
    request->insert(QStringLiteral("OwedAmt"), loadedBill.owed);
    request->insert(QStringLiteral("RefundedKnown"), loadedBill.refundedKnown);
    if (loadedBill.refundedKnown) {
        request->insert(QStringLiteral("RefundedCashAmt"), loadedBill.refundedCash);
        request->insert(QStringLiteral("RefundedBankAmt"), loadedBill.refundedBank);
        request->insert(QStringLiteral("RefundedPreAmt"), loadedBill.refundedPre);
    }
    if (loadedBill.refundedOwed)
        request->insert(QStringLiteral("RefundedOwedAmt"), *loadedBill.refundedOwed);
}

QJsonObject AddSaleReturnBySale::getNeedSaveData()
{
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    QJsonObject bill{{QStringLiteral("Type"), 2},
                     {QStringLiteral("ContactId"), user->getContactId()},
                     {QStringLiteral("SOBId"), user->getSobId()},
                     {QStringLiteral("ClientId"), clientId},
                     {QStringLiteral("ClientName"), ui->clientName->text()}};
    const double total = readNumber(ui->totalAmt->text());
    // The discount as the box holds it (an empty rate box is no discount, and the box is left
    // as the cashier sees it), said as the refund it gave: the bill reads what was given back.
    const SaleReturnRules::BillDiscount discount = SaleReturnRules::discountGiving(
        SaleReturnRules::billDiscount(billDiscountType, discountBox, total), total, refundAmt, fullReduAmt);
    bill.insert(QStringLiteral("OtherFee"), 0);
    bill.insert(QStringLiteral("ReturnRemark"), QString());
    bill.insert(QStringLiteral("CreateUserId"), user->getUserId());
    bill.insert(QStringLiteral("RavAmt"), SaleReturnRules::boxValue(billDiscountType, discountBox));
    bill.insert(QStringLiteral("ReturnAmt"), total);
    bill.insert(QStringLiteral("TotalPoints"), readNumber(ui->integral->text()));
    // The points she held as the counter read them, which capped what it takes back.
    if (!clientId.isEmpty() && memberPoints >= 0)
        bill.insert(QLatin1String(DocumentRules::PointsHeldKey), memberPoints);
    bill.insert(QStringLiteral("DeviceId"), user->DeviceId);
    bill.insert(QStringLiteral("UserId"), user->getUserId());
    pointRule = Common::getSysConfigValueByCode(QStringLiteral("PointRule")).toDouble();

    QVector<SaleReturnRules::SpreadLine> spread;
    QList<QJsonObject> lines;
    double listTotal = 0;
    double countTotal = 0;
    for (int r = 0; r < lineCount; ++r) {
        SaleReturnRules::SpreadLine s;
        s.returnPrice = cellNumber(r, Price);
        s.returnCount = cellNumber(r, Count);
        s.returnAmt = cellNumber(r, Subtotal);
        spread.append(s);
        const bool earns = isRelate ? cellNumber(r, PointRuleCol) > 0 : cell(r, CanPoint) == QLatin1String("1");
        lines.append(QJsonObject{
            {QStringLiteral("ProductId"), cell(r, ProductId)},
            {QStringLiteral("UnitId"), cell(r, UnitId)},
            {QStringLiteral("ReturnPrice"), s.returnPrice},
            {QStringLiteral("ReturnCount"), s.returnCount},
            {QStringLiteral("DiscountPrice"), cellNumber(r, AfterPrice)},
            {QStringLiteral("DiscountRate"), cellNumber(r, Discount)},
            {QStringLiteral("ReturnAmt"), s.returnAmt},
            {QStringLiteral("Id"), cell(r, SaleDetailId)},
            {QStringLiteral("UnitName1"), cellNumber(r, UnitRatio) > 0 ? cell(r, UnitName) : QString()},
            {QStringLiteral("PointRule"), earns ? pointRule : 0.0},
            {QStringLiteral("ProductName"), cell(r, Name)},
            {QStringLiteral("BarCode"),
             cell(r, BarCode).trimmed().isEmpty() ? QStringLiteral("无码收银") : cell(r, BarCode)}});
        listTotal += s.returnPrice * s.returnCount;
        countTotal += s.returnCount;
    }
    SaleReturnRules::spreadDiscount(spread, CheckoutMath::money(discount.favAmount), total, discount.discountAmt);
    if (isRelate && !billLines.isEmpty()) {
        // Each line gives back its share of the refund within what it took of the bill:
        // spread by amount instead, a line could come to a cent more than it took, which the
        // back office refuses.
        SaleReturnRules::setAfterAmounts(spread, SaleReturnRules::linesRefund(tookPerLine(), refundAmt));
    }
    QJsonArray productList;
    for (int i = 0; i < lines.size(); ++i) {
        QJsonObject line = lines.at(i);
        line.insert(QStringLiteral("AfterPrice"), spread.at(i).afterPrice);
        line.insert(QStringLiteral("AfterAmt"), spread.at(i).afterAmt);
        line.insert(QStringLiteral("DiscountAmt"), spread.at(i).discountAmt);
        productList.append(line);
    }
    bill.insert(QStringLiteral("DisAmt"), CheckoutMath::money(listTotal - refundAmt));
    bill.insert(QStringLiteral("ProductList"), productList);
    SaleReturnRules::writeDiscountKeys(discount, &bill);
    bill.insert(QStringLiteral("returnTotalCount"), countTotal);
    bill.insert(QStringLiteral("ProductCount"), countTotal);
    return bill;
}

void AddSaleReturnBySale::saveBill(QJsonObject refund)
{
    QJsonObject posted;
    if (!fixedBill.isEmpty()) {
        // Another attempt of the return whose save did not get through: exactly as first
        // settled, whatever the dialog hands over now.
        posted = fixedBill;
        refund = fixedRefund;
    } else {
        // Whole cents, as every amount the return books.
        fractionAmt = CheckoutMath::money(number(refund, "FractionAmt"));
        const double storeRule = Common::getSysConfigValueByCode(QStringLiteral("PointRule")).toDouble();
        if (storeRule != pointRule) {
            pointRule = storeRule;
            calReturnPoints();
        }
        posted = getNeedSaveData();
        if (posted.value(QStringLiteral("ProductList")).toArray().isEmpty()) {
            qDebug() << "no product";
            return;
        }
        if (isShowFullReduTip)
            posted.insert(QStringLiteral("FullReduAmt"), fullReduAmt);
        for (const char *key : {"FAReceAmt", "ReceAmt", "CashAmt", "BankAmt", "PreAmt", "RemainPreAmt",
                                "GivechangeAmt"})
            posted.insert(QLatin1String(key), number(refund, key));
        posted.insert(QStringLiteral("FractionAmt"), fractionAmt);
        posted.insert(QStringLiteral("payType"), refund.value(QStringLiteral("payType")).toVariant().toString());
        // The return names the account of every tender it used, as its bill did.
        const QJsonObject accounts = SaleReturnRules::returnAccounts(
            posted.value(QStringLiteral("payType")).toString(), isRelate ? loadedBill : SaleReturnRules::SoldBill());
        for (auto it = accounts.begin(); it != accounts.end(); ++it)
            posted.insert(it.key(), it.value());
        posted.insert(QStringLiteral("SaleId"),
                      isRelate ? ui->relateBill->property("SaleId").toString() : QString());
        // The member's stored value after the return: what was refunded short onto the
        // account counts as stored value refunded does.
        posted.insert(QStringLiteral("SaleReturnRemainPreAmt"),
                      SaleReturnRules::storedValueAfterRefund(refund, !clientId.trimmed().isEmpty()));
        posted.insert(PendingBills::keyName(), PendingBills::newClientKey());
        posted.insert(PendingBills::settleTimeName(), PendingBills::timeText(CounterClock::now()));
        // On the counter before the post goes out: a crash during the post loses nothing.
        if (!ledger().open(PendingBills::returnKind(), posted, QJsonObject{{QStringLiteral("Refund"), refund}}))
            qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "return not kept before posting";
    }
    bookReturn(posted, refund);
}

void AddSaleReturnBySale::bookReturn(const QJsonObject &posted, const QJsonObject &refund)
{
    APPConstants::isOrdering = false;
    PendingBills::Entry entry;
    entry.key = posted.value(PendingBills::keyName()).toString();
    entry.kind = QString::fromLatin1(PendingBills::returnKind().name);
    entry.state = PendingBills::State::Open;
    entry.document = posted;
    const ServerReply::Posted result = ledger().sendOpen(entry);
    if (result.reach == ServerReply::Reach::Reached) {
        fixedBill = QJsonObject();
        fixedRefund = QJsonObject();
        afterBooked(posted, refund, result.reply.value(QStringLiteral("Data")).toObject());
        return;
    }
    qDebug() << "新增销售退货失败" << result.message;
    QWidget *shownOn = refundDialog ? static_cast<QWidget *>(refundDialog.data()) : this;
    const bool refused = result.reach == ServerReply::Reach::Refused;
    if (refused) {
        // Nothing was booked: the return is the cashier's again, to change or to drop.
        fixedBill = QJsonObject();
        fixedRefund = QJsonObject();
        Common::banner(3, QStringLiteral("新增销售退货失败：") + result.message, shownOn);
    } else {
        fixedBill = posted;
        fixedRefund = refund;
        // Not reached: why, and what the cashier can do with the return that stands.
        const QString cause = result.message.trimmed().isEmpty()
            ? MainControl::unreachableMessage(QStringLiteral("网络连接失败，请检查网络"))
            : result.message;
        Common::banner(3, QStringLiteral("新增销售退货失败：%1（本单可再次提交，或保留待传）").arg(cause), shownOn);
    }
    if (refundDialog)
        refundDialog->saveFailed(!refused);
}

QJsonObject AddSaleReturnBySale::receiptBill(QJsonObject bill, const QJsonObject &refund, const QJsonObject &data) const
{
    bill.insert(QStringLiteral("TotalPoints"), readNumber(ui->integral->text()));
    bill.insert(QStringLiteral("AllIntegral"), readNumber(ui->allIntegral->text()));
    bill.insert(QStringLiteral("ClientCode"), ui->scanClient->text());
    bill.insert(QStringLiteral("ReturnNo"), data.value(QStringLiteral("ReturnNo")).toString());
    bill.insert(QStringLiteral("CreateDate"), data.value(QStringLiteral("CreateDate")).toString());
    // The receipt and the notices tell the member's account after the return: the stored
    // value refunded and what went back short onto the account (a bill's stored value or
    // arrears, a refund the member left there) both raised it.
    const double s = SaleReturnRules::accountAfterRefund(refund, !clientId.trimmed().isEmpty());
    bill.insert(QStringLiteral("ClientBalance"), s > 0 ? s : 0.0);
    bill.insert(QStringLiteral("ClientArrears"), s > 0 ? 0.0 : -s);
    return bill;
}

void AddSaleReturnBySale::printReturn(QJsonObject bill, const QJsonObject &refund)
{
    const QJsonObject printSet = refund.value(QStringLiteral("PrintSet")).toObject();
    if (!printSet.isEmpty() && refund.value(QStringLiteral("IsPrint")).toBool()) {
        bill.insert(QStringLiteral("isOpenClientPayVal"),
                    AppProperty::IsManyStores == QLatin1String("1")
                        ? 0
                        : Common::getSysConfigValueByCode(QStringLiteral("IsMemberStore")).toInt());
        bill.insert(QStringLiteral("IsFraction"), 1);
        bill.insert(QStringLiteral("PrintSet"), printSet);
        bill.insert(QStringLiteral("BillType"), 2);
        print->setPrintType(1);
        print->setPrintData(QJsonArray{bill});
    } else {
        print->setPrintType(2);
    }
    print->start();
}

void AddSaleReturnBySale::afterBooked(QJsonObject bill, const QJsonObject &refund, const QJsonObject &data)
{
    emit signal_returnProInfo(bill.value(QStringLiteral("ProductList")).toArray());
    bill = receiptBill(bill, refund, data);
    if (!saleId.isEmpty())
        emit addSaleReturnOver();
    if (refundDialog)
        refundDialog->deleteLater();

    const double points = readNumber(ui->integral->text());
    const double remainPoints = readNumber(ui->allIntegral->text()) - points;
    if (isOpenMicro == 1) {
        if (saleNo.isEmpty())
            saleNo = QStringLiteral("未关联");
        sendMsgToServer(ActionURL::PUSHMESSAGE_ACTION,
                        QJsonObject{{QStringLiteral("Type"), 2},
                                    {QStringLiteral("BusinessId"), data.value(QStringLiteral("ReturnId")).toString()},
                                    {QStringLiteral("BusinessNo"), saleNo},
                                    {QStringLiteral("ClientId"), clientId},
                                    {QStringLiteral("TotalPoints"), points},
                                    {QStringLiteral("Amt"), number(refund, "FAReceAmt")},
                                    {QStringLiteral("GivingAmt"), 0},
                                    {QStringLiteral("RemainAmt"), bill.value(QStringLiteral("ClientBalance"))},
                                    {QStringLiteral("RemainArrears"), bill.value(QStringLiteral("ClientArrears"))},
                                    {QStringLiteral("RemainTotalPoints"), remainPoints}});
    }
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    sendMsgToServer(ActionURL::SMSPUSHMESSAGE_ACTION,
                    QJsonObject{{QStringLiteral("Type"), 5},
                                {QStringLiteral("BusiDate"),
                                 data.value(QStringLiteral("ReturnDate")).toString().replace(QLatin1Char('T'),
                                                                                           QLatin1Char(' '))},
                                {QStringLiteral("ContactId"), user->getContactId()},
                                {QStringLiteral("SOBId"), user->getSobId()},
                                {QStringLiteral("UserId"), user->getUserId()},
                                {QStringLiteral("ClientId"), clientId},
                                {QStringLiteral("Points"), points},
                                {QStringLiteral("TotalPoints"), remainPoints},
                                {QStringLiteral("Amt"), number(refund, "FAReceAmt")},
                                {QStringLiteral("GivingAmt"), 0},
                                {QStringLiteral("ReturnCount"), bill.value(QStringLiteral("returnTotalCount"))}});
    deleteLater();
    printReturn(bill, refund);
}

bool AddSaleReturnBySale::letGoOfFixedReturn()
{
    if (fixedBill.isEmpty())
        return true;
    const QString key = fixedBill.value(PendingBills::keyName()).toString();
    // The refund may already be in the customer's hand: the return is voided only on the
    // void button and its confirmation, as a sale is.
    const FixedBillQuestion::Answer answer = FixedBillQuestion::ask(
        {QStringLiteral("本次退货保存未成功。保留待传：稍后自动上传一次；作废：不上传。"), QStringLiteral("保留待传"),
         QStringLiteral("作废"),
         QStringLiteral("确定作废本次退货吗？作废后不会上传；如后台已收到此退货，请核对库存与会员。")});
    if (answer == FixedBillQuestion::Answer::Back) {
        setFocus(Qt::OtherFocusReason);
        ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (answer == FixedBillQuestion::Answer::Keep) {
        // The refund was settled: the ledger sends it with the next round. Only once the
        // ledger holds it: a return it could neither mark nor enter (local storage full or
        // read-only) would leave with the window and be gone, the cash already paid out. Then
        // it stays on the screen, to be kept or sent again.
        const bool kept = ledger().setState(key, PendingBills::State::Waiting)
                          || (ledger().open(PendingBills::returnKind(), fixedBill,
                                            QJsonObject{{QStringLiteral("Refund"), fixedRefund}})
                              && ledger().setState(key, PendingBills::State::Waiting));
        if (!kept) {
            qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "kept return not written, the return stays" << key;
            // The next attempt opens the ledger's file anew: the storage may be back by then.
            keptReturns.reset();
            Common::alert(SaleReturnRules::notKeptText());
            setFocus(Qt::OtherFocusReason);
            ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
            return false;
        }
        // The money went back as settled and the customer leaves now, with the slip of the
        // return (its number comes only once the back office books it) or the drawer opened,
        // as for a return booked at once. The ledger sending it later prints nothing more.
        printReturn(receiptBill(fixedBill, fixedRefund,
                                QJsonObject{{QStringLiteral("ReturnNo"), SaleReceipt::notBookedNumber()},
                                            {QStringLiteral("CreateDate"),
                                             fixedBill.value(PendingBills::settleTimeName()).toString()}}),
                    fixedRefund);
        fixedBill = QJsonObject();
        fixedRefund = QJsonObject();
        // Kept after its save failed: a warning, as for a sale in that case.
        Common::banner(2, QStringLiteral("本次退货已保留，将自动上传"), parentWidget() ? parentWidget() : this);
        if (refundDialog)
            refundDialog->deleteLater();
        emit addSaleReturnOver();
        APPConstants::isOrdering = false;
        deleteLater();
        return false;
    }
    if (!ledger().setState(key, PendingBills::State::Void, QStringLiteral("收银员作废")))
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "voided return not written" << key;
    fixedBill = QJsonObject();
    fixedRefund = QJsonObject();
    Common::banner(2, QStringLiteral("本次退货已作废，不会上传；如后台已收到，请核对库存与会员"), this);
    return true;
}
