// The sales query's detail side: the shown bill, its reprint (F12) and a return against it
// (F7).
#include "SaleReportForm.h"
#include "ui_SaleReportForm.h"

#include "AppProperty.h"
#include "Common.h"
#include "Print/Print.h"
#include "Report/ReportRules.h"
#include "Report/SaleListItemControl.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QDebug>
#include <QListWidget>

namespace {

QString money(double value)
{
    return QStringLiteral("￥") + Common::formatNumber(value);
}

double numberOf(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toVariant().toDouble();
}

QString textOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

} // namespace

void SaleReportForm::getSaleDetailList(QListWidgetItem *current, QListWidgetItem *)
{
    ui->label_14->hide();
    ui->lbbalance->hide();
    ui->lblReturnBusiName->hide();
    ui->lblReturnBillNo->hide();
    ui->lblmejtitle->hide();
    ui->lblmej->hide();
    ui->label_11->setGeometry(260, 30, 59, 21);
    ui->lblDisCount->setGeometry(321, 32, 71, 21);
    setStatisticButtonSelected(false);
    if (!current)
        return;

    const QStringList item = current->data(Qt::UserRole).toStringList();
    const QString billId = item.value(0);
    const QString billType = item.value(2);
    const QString writeBack = item.value(4);
    QJsonObject params{{QStringLiteral("ContactId"), AppProperty::userLoginInfo->getContactId()}};
    const wire::KnownRequest *request = &wire::request::QuerySaleDetail;
    if (billType == QLatin1String("2")) {
        request = &wire::request::QuerySaleReturnDetail;
        params.insert(QStringLiteral("ReturnId"), billId);
        ui->lblBusiName->setText(QStringLiteral("销售退货单："));
        ui->lblBusiName->setMaximumWidth(84);
        ui->pbSaleReturn->hide();
    } else {
        params.insert(QStringLiteral("SaleId"), billId);
        ui->lblBusiName->setText(QStringLiteral("销售单："));
        ui->lblBusiName->setMaximumWidth(59);
        ui->lblSaleId->setText(billId);
        ui->pbSaleReturn->setVisible(writeBack != QLatin1String("1"));
    }
    ui->lblSaleNo->setText(item.value(1));
    ui->lblBillState->setText(item.value(3));
    shownBillType = billType;
    shownWriteBack = writeBack;

    const QJsonObject reply = ServerReply::post(*request, params);
    if (!ServerReply::isSuccess(reply)) {
        // Nothing of another bill may stay behind for F12 or F7, nor on the screen under
        // this bill's row.
        saleDetail = QJsonObject();
        clearDetailFigures();
        Common::banner(3, ReportRules::failureNotice(reply), this);
        return;
    }
    const bool returnBill = billType == QLatin1String("2");
    const QString bad = ReportRules::readBillDetail(reply.value(QStringLiteral("Data")), returnBill, &saleDetail);
    if (!bad.isEmpty()) {
        // Refused whole: no figure of it on the screen, nothing for F12 or F7.
        qWarning() << Q_FUNC_INFO << request->method << billId << "does not read:" << bad;
        saleDetail = QJsonObject();
        clearDetailFigures();
        Common::banner(3, ReportRules::unreadableNotice(), this);
        return;
    }
    showBillFigures(saleDetail, returnBill);
    showBillMember(saleDetail);
    showBillTenders(saleDetail);
    loadSaleDetailRows(saleDetail.value(QStringLiteral("ProductList")).toArray(), billType);
}

// The bill's amounts, its rounding and its discounts.
void SaleReportForm::showBillFigures(const QJsonObject &d, bool returnBill)
{
    if (returnBill) {
        ui->lblAmount->setText(money(numberOf(d, "ReturnAmt")));
        ui->label_13->setText(QStringLiteral("扣除积分："));
        ui->label_23->setText(QStringLiteral("实退金额："));
        const QString related = textOf(d, "RelateBillNo");
        if (!related.isEmpty()) {
            ui->lblReturnBusiName->show();
            ui->lblReturnBillNo->show();
            ui->lblReturnBillNo->setText(related);
        }
    } else {
        ui->lblAmount->setText(money(numberOf(d, "SaleAmt")));
        ui->label_13->setText(QStringLiteral("本次积分："));
        ui->label_23->setText(QStringLiteral("合计收银："));
    }
    const double fraction = numberOf(d, "FractionAmt");
    ui->lbllt->setVisible(fraction != 0);
    ui->lbllt_2->setVisible(fraction != 0);
    if (fraction != 0)
        ui->lbllt_2->setText(money(fraction));
    if (numberOf(d, "FullReduAmt") > 0) {
        ui->lblmejtitle->show();
        ui->lblmej->show();
        ui->lblmej->setText(money(numberOf(d, "FullReduAmt")));
    }
    if (numberOf(d, "FavAmt") > 0) {
        ui->label_11->setText(returnBill ? QStringLiteral("整单减退：") : QStringLiteral("整单优惠："));
        ui->lblDisCount->setText(money(numberOf(d, "FavAmt")));
    } else {
        ui->label_11->setText(QStringLiteral("整单折扣："));
        ui->lblDisCount->setText(QString::number(numberOf(d, "DiscountRate"), 'g', 6) + QLatin1Char('%'));
    }
    if (fraction == 0) {
        ui->label_11->setGeometry(ui->lbllt->geometry());
        ui->lblDisCount->setGeometry(ui->lbllt_2->geometry());
    }
    ui->lblSaleAmt->setText(money(numberOf(d, "FAReceAmt")));
    ui->lblCount->setText(Common::formatNumberByDigit(numberOf(d, "ProductCount"), AppProperty::CountPlace));
}

// The bill's member (a guest's bill names none): her card, points, name and what she owes or
// holds now.
void SaleReportForm::showBillMember(const QJsonObject &d)
{
    const QString code = textOf(d, "ClientCode");
    const bool member = !code.trimmed().isEmpty();
    if (member) {
        ui->lblcardno->setText(code.length() <= 10 ? code : code.left(7) + QStringLiteral("..."));
        ui->lblcardno->setToolTip(code);
        ui->label_13->show();
        ui->lblintegral->show();
        ui->label_17->show();
        ui->lblmembername->show();
        ui->label_14->setVisible(isMemberStore == 1);
        ui->lbbalance->setVisible(isMemberStore == 1);
    } else {
        ui->label_14->hide();
        ui->lbbalance->hide();
        ui->lblcardno->setText(QStringLiteral("来宾"));
        ui->lblcardno->setToolTip(QStringLiteral("来宾"));
        ui->label_13->hide();
        ui->lblintegral->hide();
        ui->label_17->hide();
        // A guest bill's name is "来宾" again: beside the card's "来宾" without its caption it
        // read as a second card number.
        ui->lblmembername->hide();
    }
    ui->lblintegral->setText(Common::formatNumberByDigit(numberOf(d, "TotalPoints"), 0));
    ui->lblmembername->setText(textOf(d, "ClientName"));
    ui->lblmembername->setToolTip(textOf(d, "ClientName"));
    if (member) {
        const ReportRules::MemberMoney m = ReportRules::memberMoney(d);
        QString shown;
        if (m.arrears > 0) {
            shown = Common::formatNumber(m.arrears);
            ui->label_14->setText(QStringLiteral("实时欠款："));
            ui->label_14->show();
            ui->lbbalance->show();
        } else if (isMemberStore == 1) {
            // Filled in both editions: a shown balance never keeps an earlier bill's text.
            shown = Common::formatNumber(m.balance);
            ui->label_14->setText(QStringLiteral("实时余额："));
        }
        ui->lbbalance->setText(QStringLiteral("￥") + shown);
        ui->lbbalance->setStyleSheet(QStringLiteral("border:none;color:#878784;font-size:%1px;")
                                         .arg(shown.length() > 8 ? 13 : 14));
        ui->lbbalance->setAlignment(Qt::AlignCenter);
    }
}

// What each tender took; only the tenders the bill used are shown.
void SaleReportForm::showBillTenders(const QJsonObject &d)
{
    ui->lblcashamt->setText(money(numberOf(d, "CashAmt")));
    ui->lblcardamt->setText(money(numberOf(d, "BankAmt")));
    ui->lblpreamt->setText(money(numberOf(d, "PreAmt")));
    ui->lblalipayamt->setText(money(numberOf(d, "AlipayAmt")));
    ui->lblwechatamt->setText(money(numberOf(d, "WeChatAmt")));
    payType = ReportRules::payTypeOf(d);
    showTenderRows(payType);
    ui->lbltotalamt->setText(Common::formatNumber(numberOf(d, "TotalAmt")));
}

// The tender rows of the used ones (by digit); none while no bill is shown, where all five
// would lie over one another in the footer.
void SaleReportForm::showTenderRows(const QString &used)
{
    const struct {
        QChar digit;
        QWidget *caption;
        QWidget *amount;
    } rows[] = {{QLatin1Char('1'), ui->label_19, ui->lblcashamt},
                {QLatin1Char('2'), ui->label_20, ui->lblcardamt},
                {QLatin1Char('3'), ui->label_21, ui->lblpreamt},
                {QLatin1Char('4'), ui->label, ui->lblalipayamt},
                {QLatin1Char('5'), ui->label_3, ui->lblwechatamt}};
    for (const auto &r : rows) {
        r.caption->setVisible(used.contains(r.digit));
        r.amount->setVisible(used.contains(r.digit));
    }
}

void SaleReportForm::clearDetailFigures()
{
    ui->listwidSaleDetail->clear();
    for (QLabel *label : {ui->lblAmount, ui->lbllt_2, ui->lblmej, ui->lblDisCount, ui->lblSaleAmt, ui->lblCount,
                          ui->lblintegral, ui->lbbalance, ui->lblcashamt, ui->lblcardamt, ui->lblpreamt,
                          ui->lblalipayamt, ui->lblwechatamt, ui->lbltotalamt})
        label->clear();
    showTenderRows(QString());
}

void SaleReportForm::loadSaleDetailRows(const QJsonArray &lines, const QString &billType)
{
    ui->listwidSaleDetail->clear();
    ui->listwidSaleDetail->setFocusPolicy(Qt::NoFocus);
    ui->listwidSaleDetail->setAutoScroll(true);
    ui->listwidSaleDetail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const QJsonValue &entry : lines) {
        QStringList texts = ReportRules::detailRowTexts(entry.toObject(), billType, AppProperty::CountPlace);
        auto *row = new saleDetailItemControl(&texts, ui->listwidSaleDetail);
        auto *item = new QListWidgetItem(ui->listwidSaleDetail);
        item->setSizeHint(QSize(row->width(), 80));
        ui->listwidSaleDetail->setItemWidget(item, row);
    }
}

void SaleReportForm::toPrintBill()
{
    qDebug() << "toPrintBill";
    if (saleDetail.isEmpty())
        return;
    Common::banner(1, QStringLiteral("已提交打印"), this);
    saleDetail = ReportRules::reprintRecord(saleDetail, payType, AppProperty::IsManyStores == QLatin1String("1"),
                                            isMemberStore, Common::getPrintSet());
    print->setPrintType(1);
    print->setPrintData(QJsonArray{saleDetail});
    print->start();
    setFocus();
}

void SaleReportForm::toSaleReturn()
{
    const QString refusal = ReportRules::returnRefusal(
        AppProperty::userLoginInfo->SOBState, Common::isPermByCode(AppProperty::SaleReturn), !saleDetail.isEmpty(),
        shownBillType, shownWriteBack, ui->lblBillState->text());
    if (!refusal.isEmpty()) {
        Common::banner(2, refusal, this);
        return;
    }
    auto *returnWindow = new AddSaleReturnBySale(ui->lblSaleId->text(), this);
    connect(returnWindow, &AddSaleReturnBySale::addSaleReturnOver, this, &SaleReportForm::refreshSaleList);
    returnWindow->show();
}
