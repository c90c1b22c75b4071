// The settlement dialog's mobile tenders: the Alipay and WeChat Pay buttons, the start of a
// mobile payment when a settlement with a mobile amount is confirmed (the shop's own QR
// picture, the pay-way chooser, or the scan-to-pay window in the way the cashier used last),
// the payment windows' results, and the relay of their customer-display messages.
#include "Sale/Checkout.h"
#include "ui_Checkout.h"

#include "ActionURL.h"
#include "AppProperty.h"
#include "Common.h"
#include "OnlinePay/ChoosePayTypeForm.h"
#include "OnlinePay/MobilePayLooks.h"
#include "OnlinePay/NoBindScanCodePayForm.h"
#include "OnlinePay/RememberedPayWay.h"
#include "OnlinePay/ScanCodePayForm.h"
#include "MoneyRules/CheckoutMath.h"
#include "UserLoginInfo.h"

#include <QLineEdit>
#include <QUrl>
#include <QtDebug>

using namespace CheckoutMath;

// ---- the two tender buttons ----

void Checkout::on_pb_alipay_clicked()
{
    mobileTenderClicked(Alipay);
}

void Checkout::on_pb_wechatpay_clicked()
{
    mobileTenderClicked(WeChatPay);
}

void Checkout::mobileTenderClicked(int kind)
{
    const int other = kind == Alipay ? WeChatPay : Alipay;
    const bool switchedOn = (kind == Alipay ? AppProperty::isOpenAlipay : AppProperty::isOpenWeChatPay) == 1;
    if (!switchedOn) {
        if (Common::confirm(QStringLiteral("移动支付包括支付宝支付和微信支付，为您的顾客带来更快捷、新潮的支付体验。"),
                            QStringLiteral("了解更多"), QStringLiteral("取消"))
            == 1) {
            Common::OpenWeb(QUrl(ActionURL::PRODUCT_ACTION + QStringLiteral("paydetailpage.html")));
            if (QWidget *sale = parentWidget())
                sale->showMinimized();
        }
        focusPayInput(QString());
        return;
    }
    if (groupPay && tenderChosen(other)) {
        switchMobileTender(kind);   // the other mobile tender's row, amount kept
        return;
    }

    const QString title = tenderTitle(kind);
    cutRowRules();
    if (groupPay && !tenderChosen(kind)) {
        if (row1Hidden() || row2Hidden())
            addTenderToFreeRow(kind);
        else
            replaceSecondTender(kind);
        chooseTender(kind, true);
        keepTender(kind);
        focusPayInput(title);
    } else if (groupPay && (row1Hidden() || row2Hidden())) {
        Common::banner(2, QStringLiteral("【提醒内容】必须选择一种支付方式！"), this);
        focusPayInput(QString());
    } else if (groupPay) {
        if (valueCardSelected && receivable > usableBalance) {
            // The card cannot carry the rest alone: cash takes the mobile tender's row.
            const int answer = Common::confirm(
                QStringLiteral("【提醒内容】储值卡金额不足，请选择其他组合支付方式或取消操作"),
                QStringLiteral("现金支付"), QStringLiteral("取消"));
            ui->txPayType1->setFocus(Qt::OtherFocusReason);
            if (answer != 1) {
                makeRowRules();
                return;
            }
            setRow(ui->txPayType1, usableBalance);
            setRow(ui->txPayType2, receivable - usableBalance);
            ui->txPayType2Title->setText(tenderTitle(Cash));
            chooseTender(Cash, true);
            keptTenderKind = Cash;
            chooseTender(kind, false);
        } else {
            removeTender(kind);
        }
    } else if (!tenderChosen(kind)) {
        clearPayTypes();
        hidePayRow2();
        showPayRow1();
        setRow(ui->txPayType1, receivable);
        setRow(ui->txPayType2, 0);
        ui->txPayType1Title->setText(title);
        chooseTender(kind, true);
        keepTender(kind);
        focusPayInput(title);
    }
    makeRowRules();
    updateAmountArea();
    calTotalAndChangeAmt(ui->txPayType1->text());
}

// ---- starting a payment ----

// The mobile tender's row: in a combined pay it is the second one.
double Checkout::mobileAmount() const
{
    const QString title = tenderTitle(weChatSelected ? WeChatPay : Alipay);
    if (!row2Hidden() && (ui->txPayType2Title->text() == title || ui->txPayType1Title->text() != title))
        return row2();
    return row1();
}

int Checkout::mobilePayType() const
{
    return weChatSelected ? 2 : 1;
}

void Checkout::startMobilePay()
{
    const double amount = mobileAmount();
    const int payType = mobilePayType();
    if (payType == 1 && AppProperty::contactAlipayType == 3) {
        auto *picture = new NoBindScanCodePayForm(amount, this);
        connect(picture, &NoBindScanCodePayForm::payOver, this, &Checkout::slot_OnlinePayOver);
        picture->show();
        picture->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString userId = AppProperty::userLoginInfo ? AppProperty::userLoginInfo->UserId : QString();
    const QString payWay = RememberedPayWay::read(userId);
    if (payWay == QLatin1String("0")) {
        auto *chooser = new ChoosePayTypeForm(payType, amount, this);
        connect(chooser, &ChoosePayTypeForm::choosePayOver, this, &Checkout::slot_ChooseOnlinePayOver);
        connect(chooser, &ChoosePayTypeForm::signal_send, this, QOverload<QJsonObject>::of(&Checkout::slot_recieve));
        chooser->show();
        chooser->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The window's own first prompt goes out before anyone listens: the dialog sends it.
    slot_recieve(MobilePayLooks::promptMessage(payType, payWay.toInt(), amount));
    openScanCodePay(payType, amount, payWay.toInt());
}

void Checkout::openScanCodePay(int payType, double amount, int payWay)
{
    auto *window = new ScanCodePayForm(payType, amount, payWay, this);
    connect(window, &ScanCodePayForm::payOver, this, &Checkout::slot_OnlinePayOver);
    connect(window, &ScanCodePayForm::signal_send, this, QOverload<QJsonObject>::of(&Checkout::slot_recieve));
    window->show();
    window->setFocus(Qt::OtherFocusReason);
    if (auto *code = window->findChild<QLineEdit *>(QStringLiteral("le_scanbarcode")))
        code->setFocus(Qt::OtherFocusReason);
}

// ---- results ----

void Checkout::slot_ChooseOnlinePayOver(int payWay)
{
    if (payWay == 0) {
        Common::banner(1, QStringLiteral("取消移动支付"), this);
        focusPayInput(QString());
        settling = false;
        return;
    }
    // settling stays set while the payment window is open: it clears with the result.
    openScanCodePay(mobilePayType(), mobileAmount(), payWay);
}

void Checkout::slot_OnlinePayOver(QJsonObject result)
{
    const bool paid = result.value(QStringLiteral("IsSuccess")).toBool(false);
    qDebug() << "Checkout mobile payment result" << result;
    if (paid) {
        if (mobilePaid) {
            qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "a second paid result, not booked";
            return;
        }
        // The money is taken: from here on the bill is only handed over, never paid again.
        mobilePaid = true;
        if (!result.value(QStringLiteral("orderid")).toString().isEmpty())
            mobileOrder = QJsonObject{{QStringLiteral("orderid"), result.value(QStringLiteral("orderid"))},
                                      {QStringLiteral("payType"), result.value(QStringLiteral("payType"))}};
        finishCheckout();
        return;
    }
    const QString message = result.value(QStringLiteral("Message")).toString();
    if (!message.isEmpty())
        Common::banner(2, message, this);
    focusPayInput(tenderTitle(alipaySelected ? Alipay : WeChatPay));
    settling = false;
}

void Checkout::resendPaidBill()
{
    if (paidRecord.isEmpty()) {
        CheckOutByNoNet(QJsonArray());
        return;
    }
    settling = true;
    focusSaleScanBarcode();
    emitRecord(paidRecord);
}

// While a payment runs, or a paid bill is with nobody but this dialog, the cashier stays.
bool Checkout::mayLeave()
{
    if (settling) {
        Common::banner(2, QStringLiteral("正在结算..."), this);
        return false;
    }
    if (mobilePaid && !settled && !saleKeepsBill) {
        Common::banner(2, QStringLiteral("【提醒内容】顾客已完成移动支付，请保存单据后再退出"), this);
        focusPayInput(QString());
        return false;
    }
    return true;
}

// ---- customer-display relays ----

void Checkout::slot_recieve(QJsonObject message)
{
    const int type = message.value(QStringLiteral("type")).toVariant().toInt();
    qDebug() << "Checkout relays to the customer display" << type << message;
    emit signal_toSale(type, message);
}

void Checkout::slot_recieve(int type, QJsonObject message)
{
    qDebug() << "Checkout relays to the customer display" << type << message;
    emit signal_toSale(type, message);
}
