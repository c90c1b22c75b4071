// The refund dialog's tenders: the preset, the four tender buttons (F1-F4) and the rules that
// keep the two pay rows adding up to the refund due. Stored value, when chosen, sits in the
// first row and bank card in the second; cash sits in the first row unless stored value is
// chosen too.
#include "SaleReturn/SaleReturnCheckOut.h"
#include "ui_SaleReturnCheckOut.h"

#include "Client/SelectClientCheckOut.h"
#include "Common.h"
#include "Edition.h"
#include "MoneyRules/CheckoutMath.h"
#include "SaleReturn/SaleReturnRules.h"

#include <QLineEdit>

using SaleReturnRules::moneyText;
using SaleReturnRules::readNumber;

namespace {
const QString CashTitle = QStringLiteral("现金");
const QString BankTitle = QStringLiteral("银联卡");
const QString ValueTitle = QStringLiteral("储值卡");
} // namespace

void SaleReturnCheckOut::setCash(bool on)
{
    isCash = on;
    ui->cashShortCut->setStyleSheet(on ? cashCheckedStyle : cashStyle);
}

void SaleReturnCheckOut::setBank(bool on)
{
    isBank = on;
    ui->bankShortCut->setStyleSheet(on ? bankCheckedStyle : bankStyle);
}

void SaleReturnCheckOut::setValueCard(bool on)
{
    isValueCard = on;
    ui->pb_ValueCard->setStyleSheet(on ? valueCardCheckedStyle : valueCardStyle);
}

void SaleReturnCheckOut::hidePayRow1()
{
    ui->txPayType1->hide();
    ui->txPayType1Title->hide();
}

void SaleReturnCheckOut::hidePayRow2()
{
    ui->txPayType2Title->hide();
    ui->txPayType2->hide();
}

void SaleReturnCheckOut::showPayRow1()
{
    ui->txPayType1->show();
    ui->txPayType1Title->show();
}

void SaleReturnCheckOut::showPayRow2()
{
    ui->txPayType2->show();
    ui->txPayType2Title->show();
}

void SaleReturnCheckOut::focusPayInput(const QString &title)
{
    QLineEdit *field = nullptr;
    if (!title.isEmpty())
        field = ui->txPayType1Title->text() == title ? ui->txPayType1 : ui->txPayType2;
    else
        field = ui->txPayType1->isHidden() ? ui->txPayType2 : ui->txPayType1;
    field->selectAll();
    field->setFocus(Qt::OtherFocusReason);
}

void SaleReturnCheckOut::setDefaultPayType(const QJsonObject &request)
{
    SaleReturnRules::Preset p = SaleReturnRules::presetTenders(
        request, receivable, isClient, isMemberStore, Edition::isChain());
    // A part of a bill goes back the way the bill was paid, from what is left of each tender;
    // so does a whole bill whose own split the two rows cannot show, and one the member owed on.
    if (tenderLimits
        && (!allBillReturn || !RefundTenders::overTender(limits.left, RefundTenders::amountsOf(p)).isEmpty()
            || limits.owedLeft > 0))
        p = RefundTenders::followLeft(limits.left, receivable, p, isMemberStore == 1 && !Edition::isChain(),
                                      limits.owedLeft);
    isGroupPay = p.groupPay;
    ui->openGroupPay->setStyleSheet(p.groupPay ? groupPayCheckedStyle : groupPayStyle);
    setCash(false);
    setBank(false);
    setValueCard(false);
    if (p.row1Shown)
        showPayRow1();
    else
        hidePayRow1();
    if (p.row2Shown)
        showPayRow2();
    else
        hidePayRow2();
    if (!p.title1.isEmpty())
        ui->txPayType1Title->setText(p.title1);
    if (!p.title2.isEmpty())
        ui->txPayType2Title->setText(p.title2);
    // The rows as preset, the tenders chosen after: a preset short of the amount due (the
    // rest onto the member's account) is not filled up by the rules that keep the rows
    // adding up to it.
    if (p.row1Shown || p.groupPay)
        ui->txPayType1->setText(moneyText(p.row1));
    else
        ui->txPayType1->setText(moneyText(0));
    ui->txPayType2->setText(moneyText(p.row2));
    setCash(p.cash);
    setBank(p.bank);
    setValueCard(p.valueCard);
    calTotalAndChangeAmt();
}

void SaleReturnCheckOut::on_txPayType1_textChanged(QString)
{
    const double v = row1();
    const double d = due();
    if (isValueCard) {
        if (v > d) {
            ui->txPayType1->setText(moneyText(d));
            return;
        }
        if (isBank && moneyText(row2()) != moneyText(d - v))
            ui->txPayType2->setText(moneyText(d - v));
        if (isCash && typedCashAmt <= 0 && moneyText(row2()) != moneyText(d - v))
            ui->txPayType2->setText(moneyText(d - v));
    } else {
        if (isCash && ui->txPayType1->hasFocus())
            typedCashAmt = v;
        if (isBank) {
            if (v <= d) {
                if (moneyText(d - v) != moneyText(row2()))
                    ui->txPayType2->setText(moneyText(d - v));
            } else if (ui->txPayType2->text() != QLatin1String("0")) {
                ui->txPayType2->setText(QStringLiteral("0"));
            }
        }
    }
    calTotalAndChangeAmt();
}

void SaleReturnCheckOut::on_txPayType2_textChanged(QString)
{
    const double w = row2();
    const double d = due();
    if (isBank) {
        if (w > d) {
            ui->txPayType2->setText(moneyText(d));
            return;
        }
        if (isValueCard && moneyText(row1()) != moneyText(d - w))
            ui->txPayType1->setText(moneyText(d - w));
        // Only where the amount differs, as every other row rule: the cash row's own edit runs
        // this rule through the card row it fills, and a cleared cash row (or its first "0")
        // written back as 0.00 under the cashier's keys would lose what they type next.
        if (isCash && typedCashAmt <= 0 && moneyText(row1()) != moneyText(d - w))
            ui->txPayType1->setText(moneyText(d - w));
    } else if (isValueCard && isCash) {
        if (ui->txPayType2->hasFocus())
            typedCashAmt = w;
        if (w <= d) {
            if (moneyText(d - w) != moneyText(row1()))
                ui->txPayType1->setText(moneyText(d - w));
        } else if (moneyText(row1()) != QLatin1String("0")) {
            ui->txPayType1->setText(QStringLiteral("0"));
        }
    }
    calTotalAndChangeAmt();
}

void SaleReturnCheckOut::on_cashShortCut_clicked()
{
    if (fixed)
        return;
    const double d = due();
    if (!isGroupPay) {
        if (isCash)
            return;
        showPayRow1();
        hidePayRow2();
        setBank(false);
        setValueCard(false);
        ui->txPayType1Title->setText(CashTitle);
        isCash = true;
        ui->txPayType1->setText(moneyText(typedCashAmt > 0 ? typedCashAmt : d));
        ui->txPayType2->setText(moneyText(0));
        setCash(true);
        focusPayInput(QString());
        return;
    }
    if (isCash) {
        if (ui->txPayType2->isHidden()) {
            Common::banner(2, QStringLiteral("【提醒内容】必须选择一种结算方式！"), this);
            ui->txPayType1->setFocus(Qt::OtherFocusReason);
            focusPayInput(QString());
            return;
        }
        setCash(false);
        if (isValueCard) {
            hidePayRow2();
            ui->txPayType1->setText(moneyText(d));
            ui->txPayType2->setText(moneyText(0));
        } else {
            hidePayRow1();
            ui->txPayType1->setText(moneyText(0));
            ui->txPayType2->setText(moneyText(d));
        }
        focusPayInput(QString());
        return;
    }
    if (isValueCard && isBank) {
        setValueCard(false);
        ui->txPayType1Title->setText(CashTitle);
        isCash = true;
        if (typedCashAmt > 0) {
            ui->txPayType1->setText(moneyText(typedCashAmt));
            ui->txPayType2->setText(typedCashAmt > d ? QStringLiteral("0") : moneyText(d - typedCashAmt));
        } else {
            ui->txPayType1->setText(moneyText(d));
            ui->txPayType2->setText(moneyText(0));
        }
    } else if (isValueCard) {
        showPayRow2();
        ui->txPayType2Title->setText(CashTitle);
        isCash = true;
        ui->txPayType2->setText(moneyText(0));
        ui->txPayType1->setText(moneyText(d));
    } else {
        showPayRow1();
        ui->txPayType1Title->setText(CashTitle);
        isCash = true;
        ui->txPayType1->setText(moneyText(d));
        ui->txPayType2->setText(moneyText(0));
    }
    setCash(true);
    focusPayInput(CashTitle);
}

void SaleReturnCheckOut::on_bankShortCut_clicked()
{
    if (fixed)
        return;
    const double d = due();
    if (!isGroupPay) {
        if (isBank)
            return;
        setValueCard(false);
        setCash(false);
        hidePayRow1();
        showPayRow2();
        ui->txPayType2Title->setText(BankTitle);
        isBank = true;
        ui->txPayType1->setText(moneyText(0));
        ui->txPayType2->setText(moneyText(d));
        setBank(true);
        focusPayInput(QString());
        return;
    }
    if (isBank) {
        if (ui->txPayType1->isHidden()) {
            Common::banner(2, QStringLiteral("【提醒内容】必须选择一种支付方式！"), this);
            ui->txPayType2->setFocus(Qt::OtherFocusReason);
            focusPayInput(QString());
            return;
        }
        ui->txPayType2->setText(moneyText(0));
        setBank(false);
        hidePayRow2();
        ui->txPayType1->setText(moneyText(d));
        focusPayInput(QString());
        return;
    }
    if (isValueCard && isCash) {
        ui->txPayType1Title->setText(CashTitle);
        ui->txPayType2Title->setText(BankTitle);
        setValueCard(false);
    } else {
        showPayRow2();
        ui->txPayType2Title->setText(BankTitle);
        ui->txPayType2->setText(moneyText(0));
    }
    setBank(true);
    focusPayInput(CashTitle);
}

void SaleReturnCheckOut::on_pb_ValueCard_clicked()
{
    if (fixed || Edition::isChain())
        return;   // the chain till refunds no stored value
    const double d = due();
    if (isMemberStore == 0) {
        Common::alert(QStringLiteral("您可至后台系统设置-业务设置菜单下开启会员储值功能"));
        focusPayInput(QString());
        return;
    }
    if (!isClient) {
        if (isRelate) {
            Common::alert(QStringLiteral("原单中无会员，不可退款到储值卡."));
            return;
        }
        ui->pb_ValueCard->setStyleSheet(valueCardCheckedStyle);
        auto *picker = new SelectClientCheckOut(this);
        connect(picker, &SelectClientCheckOut::sendClientInfo, this, &SaleReturnCheckOut::chooseClientSlot);
        connect(picker, &SelectClientCheckOut::cancelSelectClient, this, &SaleReturnCheckOut::chooseClientCancelSlot);
        picker->setFocus(Qt::OtherFocusReason);
        picker->show();
        if (auto *search = picker->findChild<QLineEdit *>(QStringLiteral("tx_search")))
            search->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!isValueCard) {
        setCash(false);
        setBank(false);
        hidePayRow2();
        showPayRow1();
        ui->txPayType1Title->setText(ValueTitle);
        isValueCard = true;
        ui->txPayType1->setText(moneyText(d));
        ui->txPayType2->setText(moneyText(0));
        setValueCard(true);
        focusPayInput(ValueTitle);
        return;
    }
    if (ui->txPayType2->isHidden()) {
        if (isGroupPay) {
            Common::banner(2, QStringLiteral("【提醒内容】必须选择一种支付方式！"), this);
            ui->txPayType1->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    setValueCard(false);
    if (isCash) {
        hidePayRow2();
        ui->txPayType1Title->setText(CashTitle);
        ui->txPayType1->setText(moneyText(d));
        ui->txPayType2->setText(moneyText(0));
    } else {
        hidePayRow1();
        ui->txPayType2->setText(moneyText(d));
        ui->txPayType1->setText(moneyText(0));
    }
    focusPayInput(QString());
}

void SaleReturnCheckOut::on_openGroupPay_clicked()
{
    if (fixed)
        return;
    const double d = due();
    if (!isGroupPay) {
        isGroupPay = true;
        ui->openGroupPay->setStyleSheet(groupPayCheckedStyle);
        // Where stored value is a tender the cashier adds the second one with its button; the
        // chain till has only cash and bank card, so those two it is.
        if (isMemberStore != 0 && !Edition::isChain())
            return;
        setValueCard(false);
        showPayRow1();
        showPayRow2();
        ui->txPayType1Title->setText(CashTitle);
        ui->txPayType2Title->setText(BankTitle);
        isCash = isBank = true;
        if (typedCashAmt > 0) {
            ui->txPayType1->setText(moneyText(typedCashAmt));
            ui->txPayType2->setText(moneyText(d - typedCashAmt > 0 ? d - typedCashAmt : 0));
        } else {
            ui->txPayType1->setText(moneyText(d));
            ui->txPayType2->setText(moneyText(0));
        }
        setCash(true);
        setBank(true);
        return;
    }
    isGroupPay = false;
    ui->openGroupPay->setStyleSheet(groupPayStyle);
    if (int(isCash) + int(isBank) + int(isValueCard) <= 1)
        return;
    hidePayRow2();
    if (!isValueCard)
        setBank(false);
    else if (isCash)
        setCash(false);
    else
        setBank(false);
    showPayRow1();
    ui->txPayType1->setText(moneyText(d));
    ui->txPayType2->setText(moneyText(0));
}
