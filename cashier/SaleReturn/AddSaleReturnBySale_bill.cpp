// Finding the earlier bill: the scan box's Return, the searches by bill number and by
// member, the bill picker, and loading one bill's returnable lines with its member, its
// discount, its full reduction and how it was paid.
#include "SaleReturn/AddSaleReturnBySale.h"
#include "ui_AddSaleReturnBySale.h"

#include "AppProperty.h"
#include "Common.h"
#include "MainControl.h"
#include "Report/ReportRules.h"
#include "ReplyNumber.h"
#include "Ledger/PendingBills.h"
#include "SaleReturn/SaleReturnRules.h"
#include "SaleReturn/SelectSaleList.h"
#include "ScanOnce.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QTimer>
#include <QtDebug>

namespace {

QString officeAwayCause(const QString &message = QString())
{
    return message.trimmed().isEmpty() ? MainControl::unreachableMessage(QStringLiteral("网络连接失败，请检查网络"))
                                       : message;
}

} // namespace

void AddSaleReturnBySale::on_scanBarcodeOrBillNo_returnPressed()
{
    if (ui->scanBarcodeOrBillNo->text().isEmpty()) {
        ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A Return on the code or bill number still shown, unchanged since a Return took it,
    // adds nothing.
    if (!scanOnce->take())
        return;
    if (!isRelate) {
        freeScan();
        return;
    }
    // The bills are the office's: none is asked of one known to be away.
    if (!MainControl::channelReachable()) {
        Common::banner(3, SaleReturnRules::officeAwayText(officeAwayCause()), this);
        showLoadedBillNumber();
        return;
    }
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    const QString reply = AppProperty::MainControlObj->Post(
        wire::request::QuerySaleListForReturn,
        StringUtil::QJsonToQString(QJsonObject{{QStringLiteral("SearchKey"), ui->scanBarcodeOrBillNo->text()},
                                               {QStringLiteral("ContactId"), user->getContactId()},
                                               {QStringLiteral("UserId"), user->getUserId()},
                                               {QStringLiteral("DeviceId"), user->DeviceId}}));
    fillDataBySale(reply, 1, nullptr);
}

void AddSaleReturnBySale::fillDataBySale(QString reply, int searchType, QJsonObject *member)
{
    const QJsonObject answer = StringUtil::QStringToQJson(reply);
    // No answer at all (a failure or a refusal is the office's own word, said as before).
    if (reply.trimmed().isEmpty() || !MainControl::channelReachable()) {
        Common::banner(3, SaleReturnRules::officeAwayText(officeAwayCause(answer.value(QStringLiteral("Message")).toString())),
                       this);
        if (searchType == 1)
            showLoadedBillNumber();
        return;
    }
    if (!ServerReply::isSuccess(answer)) {
        Common::banner(3, QStringLiteral("查询销售单列表失败"), this);
        qDebug() << "查询销售单列表失败" << answer.value(QStringLiteral("Message")).toString();
        if (searchType == 1)
            showLoadedBillNumber();
        return;
    }
    // The picker shows each bill's amount: one that does not read refuses the answer. Read
    // into a new array: replacing bills one by one in place costs several times more on an
    // answer of thousands.
    QJsonArray bills;
    for (const QJsonValue &value : answer.value(QStringLiteral("Data")).toArray()) {
        QJsonObject bill = value.toObject();
        const QString bad =
            ReplyNumber::readFigures(bill, {{"FAReceAmt", true, ReplyNumber::NotNegative}}, &bill);
        if (!bad.isEmpty()) {
            qWarning() << Q_FUNC_INFO << "bill" << bills.size() << "does not read:" << bad;
            Common::banner(3, ReportRules::unreadableNotice(), this);
            if (searchType == 1)
                showLoadedBillNumber();
            return;
        }
        bills.append(bill);
    }
    if (bills.isEmpty()) {
        const QString none = QStringLiteral("未找到销售单;");
        if (searchType == 2) {
            ui->scanClient->setText(none);
            QTimer::singleShot(500, this, &AddSaleReturnBySale::noClientTip);
            ui->scanClient->setFocus(Qt::OtherFocusReason);
        } else {
            scanOnce->showAnswer(none);
            clearScanBoxLater();
            ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    if (bills.size() == 1) {
        const QJsonObject only = bills.first().toObject();
        // As the bill picker says of it: the table would stay empty without a word.
        if (only.value(QStringLiteral("BillState")).toString() == QLatin1String("2")) {
            Common::banner(2, QStringLiteral("该单据已全部退货"), this);
            showLoadedBillNumber();
            return;
        }
        confirmSelectSaleBill(only.value(QStringLiteral("SaleId")).toString());
        return;
    }
    auto *picker = new SelectSaleList(bills, member, this);
    connect(picker, &SelectSaleList::sendSaleBillInfo, this, &AddSaleReturnBySale::confirmSelectSaleBill);
    connect(picker, &SelectSaleList::cancelChooseClient, this, &AddSaleReturnBySale::slot_CancelChooseClient);
    picker->show();
}

void AddSaleReturnBySale::getClientKeyQuerySale(QJsonObject *member)
{
    if (!member)
        return;
    showMemberHeader(*member);
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    const QString reply = AppProperty::MainControlObj->Post(
        wire::request::QuerySaleListByClientForReturn,
        StringUtil::QJsonToQString(
            QJsonObject{{QStringLiteral("SearchKey"), member->value(QStringLiteral("ClientId")).toVariant().toString()},
                        {QStringLiteral("ContactId"), user->getContactId()},
                        {QStringLiteral("UserId"), user->getUserId()},
                        {QStringLiteral("DeviceId"), user->DeviceId}}));
    fillDataBySale(reply, 2, member);
}

void AddSaleReturnBySale::showLoadedBillNumber()
{
    // The lines stay until another bill replaces them: the box names their bill again.
    if (isRelate && lineCount > 0 && !saleNo.isEmpty())
        scanOnce->showAnswer(saleNo);
    ui->scanBarcodeOrBillNo->selectAll();
    ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
}

bool AddSaleReturnBySale::returnKeptFor(const QString &id)
{
    for (const QJsonObject &document : ledger().pending())
        if (document.value(QStringLiteral("SaleId")).toString() == id && !id.isEmpty()
            && document.contains(QStringLiteral("ReturnAmt")))
            return true;
    return false;
}

void AddSaleReturnBySale::confirmSelectSaleBill(QString id)
{
    // A return of this bill still waits to be booked: its counts in the back office are not
    // yet lowered, so loading the bill again could give the same goods back twice.
    if (returnKeptFor(id)) {
        Common::banner(2, QStringLiteral("该单据有未上传的退货单，请待上传后再退货"), this);
        showLoadedBillNumber();
        return;
    }
    if (!MainControl::channelReachable()) {
        Common::banner(3, SaleReturnRules::officeAwayText(officeAwayCause()), this);
        showLoadedBillNumber();
        return;
    }
    const QString replyText = AppProperty::MainControlObj->Post(
        wire::request::QuerySaleDetail,
        StringUtil::QJsonToQString(QJsonObject{{QStringLiteral("SaleId"), id},
                                               {QStringLiteral("ContactId"),
                                                AppProperty::userLoginInfo->getContactId()}}));
    const QJsonObject reply = StringUtil::QStringToQJson(replyText);
    if (replyText.trimmed().isEmpty() || !MainControl::channelReachable()) {
        Common::banner(3, SaleReturnRules::officeAwayText(officeAwayCause(reply.value(QStringLiteral("Message")).toString())),
                       this);
        showLoadedBillNumber();
        return;
    }
    if (!ServerReply::isSuccess(reply)) {
        Common::banner(3, QStringLiteral("查询销售单详情失败"), this);
        qDebug() << "查询销售单详情失败" << reply.value(QStringLiteral("Message")).toString();
        showLoadedBillNumber();
        return;
    }
    // A detail whose figures do not read would price the refund from made-up amounts: it is
    // refused before the lines on the window change.
    QJsonObject d;
    const QString bad = ReportRules::readBillDetail(reply.value(QStringLiteral("Data")), false, &d);
    if (!bad.isEmpty()) {
        qWarning() << Q_FUNC_INFO << "sale detail" << id << "does not read:" << bad;
        Common::banner(3, ReportRules::unreadableNotice(), this);
        showLoadedBillNumber();
        return;
    }
    if (lineCount > 0) {
        ui->discountRateOrAmt->clear();
        clearTable();
        resetClientInfo();
    }
    ui->relateBill->setProperty("SaleId", id);
    loadedBill = SaleReturnRules::soldBill(d);
    billLines = SaleReturnRules::soldLines(d.value(QStringLiteral("ProductList")).toArray(), loadedBill.took,
                                           d.value(QStringLiteral("FullReduAmt")).toDouble());
    discountFollowsLines = false;
    discountBox = SaleReturnRules::DiscountBox();
    billFigureFollowsLines = false;
    isWholeBill = true;
    allowCalTotal = false;
    saleNo = d.value(QStringLiteral("SaleNo")).toString();
    // The bill stands in the scan box for the number taken: the next number scanned onto it
    // replaces it.
    scanOnce->showAnswer(saleNo);
    clientId = d.value(QStringLiteral("ClientId")).toString();
    if (!clientId.isEmpty())
        queryClientInfo();
    fullReduAmt = d.value(QStringLiteral("FullReduAmt")).toDouble();
    if (fullReduAmt > 0) {
        ui->checkoutButton->setGeometry(0, -2, ui->checkOutAmtArea->width() + 2, 145);
        ui->checkoutButton->setStyleSheet(QStringLiteral(
            "background:transparent url(:/images/resource/images/fullreduamticon.png) no-repeat right right;"));
        ui->lblfcrshow->setText(QStringLiteral("已减") + Common::formatNumber(fullReduAmt) + QStringLiteral("元"));
        ui->lblfcrshow->adjustSize();
        ui->lblfcrshow->show();
    }
    if (d.value(QStringLiteral("FavAmt")).toDouble() > 0) {
        setAmountEntry();
        const double favAmt = d.value(QStringLiteral("FavAmt")).toDouble();
        disconnect(ui->discountRateOrAmt, &QLineEdit::textChanged, this, &AddSaleReturnBySale::discountChange);
        showBillDiscount(Common::formatNumber(favAmt), CheckoutMath::money(favAmt));
        loadedBillDiscountText = ui->discountRateOrAmt->text();
        connect(ui->discountRateOrAmt, &QLineEdit::textChanged, this, &AddSaleReturnBySale::discountChange);
    } else {
        setRateEntry();
        const double rate = d.value(QStringLiteral("DiscountRate")).toDouble();
        showBillDiscount(Common::formatNumberByDigit(rate, 2), rate);
    }
    const QJsonArray lines = d.value(QStringLiteral("ProductList")).toArray();
    for (int i = 0; i < lines.size(); ++i) {
        QJsonObject line = lines.at(i).toObject();
        const bool last = i == lines.size() - 1;
        if (last)
            allowCalTotal = true;
        const double noReturn = line.value(QStringLiteral("NoReturnCount")).toDouble();
        const bool favoured = line.value(QStringLiteral("FavType")).toInt() == 5;
        if (SaleReturnRules::countText(noReturn)
            != SaleReturnRules::countText(line.value(QStringLiteral("SaleCount")).toDouble())) {
            isWholeBill = false;
            if (favoured)
                showFullReduTip(1);
        }
        if (SaleReturnRules::countText(noReturn) == SaleReturnRules::countText(0)) {
            isWholeBill = false;
            if (last)
                calTotalAmt();
            if (favoured)
                showFullReduTip(1);
            continue;
        }
        line.insert(QStringLiteral("QueryType"), 2);
        organizeSaleReturnData(queryDicountObj(line));
        ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
    }
    allowCalTotal = true;
    const bool withMember = !clientId.isEmpty();
    const double alipay = d.value(QStringLiteral("AlipayAmt")).toDouble();
    const double weChat = d.value(QStringLiteral("WeChatAmt")).toDouble();
    const QString mobileAccount = !d.value(QStringLiteral("AlipayAccountId")).toString().isEmpty()
        ? d.value(QStringLiteral("AlipayAccountId")).toString()
        : d.value(QStringLiteral("WeChatAccountId")).toString();
    originalCashAmt = d.value(QStringLiteral("CashAmt")).toDouble() + (withMember ? 0 : alipay + weChat);
    originalBankAmt = d.value(QStringLiteral("BankAmt")).toDouble();
    originalPreAmt = d.value(QStringLiteral("PreAmt")).toDouble() + (withMember ? alipay + weChat : 0);
    cashAccountId = d.value(QStringLiteral("CashAccountId")).toString();
    if (cashAccountId.isEmpty() && !withMember)
        cashAccountId = mobileAccount;
    bankAccountId = d.value(QStringLiteral("BankAccountId")).toString();
    preAccountId = d.value(QStringLiteral("PreAccountId")).toString();
    if (preAccountId.isEmpty() && withMember)
        preAccountId = mobileAccount;
    isShowAllBillDiscountTip = isShowFullReduTip = true;
    if (lineCount == 0 && !lines.isEmpty()) {
        // Every line came back before (a bill opened from the sales query, or one the search
        // did not mark): say so, rather than show an empty table.
        Common::banner(2, QStringLiteral("该单据已全部退货"), this);
        ui->scanBarcodeOrBillNo->selectAll();
        return;
    }
    if (!isWholeBill)
        showAllBillUpdateTip(1);
}

void AddSaleReturnBySale::slot_CancelChooseClient()
{
    ui->scanClient->clear();
    on_scanClient_textEdited(QString());
    ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
}
