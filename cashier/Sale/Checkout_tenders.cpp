// The settlement dialog's tenders: the cash, bank-card and combined-pay buttons, the shared
// operations that add, replace, switch and remove a tender in combined pay, and the rules by
// which an amount typed into one row fills the other.
#include "Sale/Checkout.h"
#include "Sale/coupon.h"
#include "ui_Checkout.h"

#include "AppProperty.h"
#include "Common.h"
#include "MoneyRules/CheckoutMath.h"

#include <QApplication>
#include <QtDebug>

using namespace CheckoutMath;

// ---- rows ----

bool Checkout::row1Hidden() const
{
    return ui->txPayType1->isHidden();
}

bool Checkout::row2Hidden() const
{
    return ui->txPayType2->isHidden();
}

void Checkout::hidePayRow1()
{
    ui->txPayType1->hide();
    ui->txPayType1Title->hide();
}

void Checkout::hidePayRow2()
{
    ui->txPayType2->hide();
    ui->txPayType2Title->hide();
}

void Checkout::showPayRow1()
{
    ui->txPayType1->show();
    ui->txPayType1Title->show();
}

void Checkout::showPayRow2()
{
    ui->txPayType2->show();
    ui->txPayType2Title->show();
}

void Checkout::updateAmountArea()
{
    const bool both = !row1Hidden() && !row2Hidden();
    ui->ReceAmtTitle->setVisible(both);
    ui->ReceAmt->setVisible(both);
    // A second row alone (a bank card, a mobile payment) sits in the first row's place, as a
    // single cash row does, rather than under an empty gap.
    for (QWidget *w : {static_cast<QWidget *>(ui->txPayType2Title), static_cast<QWidget *>(ui->txPayType2)}) {
        if (!w->property("formY").isValid())
            w->setProperty("formY", w->y());
        const int y = row1Hidden() ? ui->txPayType1->y() : w->property("formY").toInt();
        w->move(w->x(), y);
    }
}

// A row hidden while it had the focus leaves the focus nowhere in the dialog (or under it, on
// the selling window): the shown row takes it, so that typing and Space still reach the dialog.
// A window opened from here (a question, the top-up, the member picker) keeps what it has, also
// while the application names no focus widget: right after a question box has closed, the
// till's window is not active again yet, and what has the focus is its window's focus widget.
void Checkout::keepFocusInRows()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        focus = window()->focusWidget();
    if ((focus == ui->txPayType1 && !row1Hidden()) || (focus == ui->txPayType2 && !row2Hidden()))
        return;
    if (focus && focus != this && focus != ui->txPayType1 && focus != ui->txPayType2
        && (isAncestorOf(focus) || focus->window() != window()))
        return;
    focusPayInput(QString());
}

void Checkout::setRow(QLineEdit *field, double value)
{
    field->setText(Common::formatNumber(value));
}

// Code that rewrites the rows itself cuts the input rules first, so that only the cashier's
// edits run them.
void Checkout::cutRowRules()
{
    ++rule1Cut;
    ++rule2Cut;
}

void Checkout::makeRowRules()
{
    --rule1Cut;
    --rule2Cut;
}

// ---- tender flags and looks ----

bool Checkout::tenderChosen(int kind) const
{
    switch (kind) {
    case Cash: return cashSelected;
    case BankCard: return bankSelected;
    case ValueCard: return valueCardSelected;
    case Alipay: return alipaySelected;
    case WeChatPay: return weChatSelected;
    default: return false;
    }
}

void Checkout::chooseTender(int kind, bool chosen)
{
    switch (kind) {
    case Cash: cashSelected = chosen; break;
    case BankCard: bankSelected = chosen; break;
    case ValueCard: valueCardSelected = chosen; break;
    case Alipay: alipaySelected = chosen; break;
    case WeChatPay: weChatSelected = chosen; break;
    default: return;
    }
    setTenderLook(kind, chosen);
}

void Checkout::keepTender(int kind)
{
    keptTenderKind = kind;
    keptTenderTitle = tenderTitle(kind);
}

void Checkout::clearPayTypes()
{
    chooseTender(Cash, false);
    chooseTender(BankCard, false);
    if (isMemberStore != 0)
        chooseTender(ValueCard, false);
    if (AppProperty::isOpenAlipay == 1)
        chooseTender(Alipay, false);
    if (AppProperty::isOpenWeChatPay == 1)
        chooseTender(WeChatPay, false);
}

void Checkout::swapPayRows()
{
    const QString title1 = ui->txPayType1Title->text();
    const QString amount1 = ui->txPayType1->text();
    ui->txPayType1Title->setText(ui->txPayType2Title->text());
    ui->txPayType1->setText(ui->txPayType2->text());
    ui->txPayType2Title->setText(title1);
    ui->txPayType2->setText(amount1);
}

// Stored value first, mobile tenders last, cash before bank card.
void Checkout::applyOrderRule()
{
    const QString t1 = ui->txPayType1Title->text();
    const QString t2 = ui->txPayType2Title->text();
    if (t1 == tenderTitle(Alipay) || t1 == tenderTitle(WeChatPay) || t2 == tenderTitle(ValueCard)
        || (t1 == tenderTitle(BankCard) && t2 == tenderTitle(Cash)))
        swapPayRows();
}

// The fill rule of two rows.
void Checkout::fillRows()
{
    const double R = receivable;
    const double B = usableBalance;
    if (valueCardSelected && cashSelected && cashTyped > 0) {
        setRow(ui->txPayType2, cashTyped);
        const double rest = R - cashTyped;
        setRow(ui->txPayType1, rest <= 0 ? 0.0 : (rest < B ? rest : B));
    } else if (valueCardSelected) {
        if (R <= B) {
            setRow(ui->txPayType1, R);
            setRow(ui->txPayType2, 0);
        } else {
            setRow(ui->txPayType1, B);
            setRow(ui->txPayType2, R - B);
        }
    } else if (cashSelected && cashTyped > 0) {
        setRow(ui->txPayType1, cashTyped);
        setRow(ui->txPayType2, R - cashTyped > 0 ? R - cashTyped : 0.0);
    } else {
        setRow(ui->txPayType1, R);
        setRow(ui->txPayType2, 0);
    }
}

void Checkout::addTenderToFreeRow(int kind)
{
    (ui->txPayType1Title->isHidden() ? ui->txPayType1Title : ui->txPayType2Title)->setText(tenderTitle(kind));
    chooseTender(kind, true);
    showPayRow1();
    showPayRow2();
    applyOrderRule();
    fillRows();
}

void Checkout::replaceSecondTender(int kind)
{
    clearPayTypes();
    chooseTender(keptTenderKind, true);
    (ui->txPayType1Title->text() == keptTenderTitle ? ui->txPayType2Title : ui->txPayType1Title)
        ->setText(tenderTitle(kind));
    chooseTender(kind, true);
    applyOrderRule();
    fillRows();
}

void Checkout::switchMobileTender(int kind)
{
    const int other = kind == Alipay ? WeChatPay : Alipay;
    chooseTender(other, false);
    (row2Hidden() ? ui->txPayType1Title : ui->txPayType2Title)->setText(tenderTitle(kind));
    chooseTender(kind, true);
}

void Checkout::leaveGroupPay()
{
    const double R = receivable;
    if (valueCardSelected && R > usableBalance) {
        chooseTender(ValueCard, false);
        setRow(ui->txPayType2, R);
        setRow(ui->txPayType1, 0);
        hidePayRow1();
        const int kind = tenderOfTitle(ui->txPayType2Title->text());
        if (kind == ValueCard) {
            chooseTender(ValueCard, true);
        } else {
            const int single = (kind == Cash || kind == BankCard || kind == Alipay) ? kind : WeChatPay;
            keepTender(single);
        }
        return;
    }
    hidePayRow2();
    clearPayTypes();
    const int kind = tenderOfTitle(ui->txPayType1Title->text());
    chooseTender(kind == 0 ? WeChatPay : kind, true);
    setRow(ui->txPayType1, R);
    setRow(ui->txPayType2, 0);
}

void Checkout::removeTender(int kind)
{
    chooseTender(kind, false);
    if (ui->txPayType1Title->text() == tenderTitle(kind))
        hidePayRow1();
    else
        hidePayRow2();
    if (ui->txPayType1Title->isHidden()) {
        setRow(ui->txPayType1, 0);
        setRow(ui->txPayType2, receivable);
    } else {
        setRow(ui->txPayType1, receivable);
        setRow(ui->txPayType2, 0);
    }
    if (cashSelected)
        keepTender(Cash);
    else if (bankSelected)
        keepTender(BankCard);
    else if (alipaySelected)
        keepTender(Alipay);
    else if (weChatSelected)
        keepTender(WeChatPay);
    else
        keepTender(Cash);
}

// ---- tender buttons ----

void Checkout::on_cashShortCut_clicked()
{
    const double R = receivable;
    cutRowRules();
    if (!groupPay) {
        if (!cashSelected) {
            clearPayTypes();
            chooseTender(Cash, true);
            ui->txPayType1Title->setText(tenderTitle(Cash));
            keepTender(Cash);
            showPayRow1();
            hidePayRow2();
            setRow(ui->txPayType1, cashTyped > 0 ? cashTyped : R);
            setRow(ui->txPayType2, 0);
            focusPayInput(tenderTitle(Cash));
        }
    } else if (!cashSelected) {
        if (row1Hidden() || row2Hidden())
            addTenderToFreeRow(Cash);
        else
            replaceSecondTender(Cash);
        chooseTender(Cash, true);
        keepTender(Cash);
        focusPayInput(tenderTitle(Cash));
    } else if (row1Hidden() || row2Hidden()) {
        Common::banner(2, QStringLiteral("【提醒内容】必须选择一种支付方式！"), this);
        (row1Hidden() ? ui->txPayType2 : ui->txPayType1)->setFocus(Qt::OtherFocusReason);
    } else {
        chooseTender(Cash, false);
        if (valueCardSelected && R > usableBalance) {
            const int answer = Common::confirm(
                QStringLiteral("【提醒内容】储值卡金额不足，请选择其他组合支付方式或取消操作"),
                QStringLiteral("银联卡支付"), QStringLiteral("取消"));
            ui->txPayType1->setFocus(Qt::OtherFocusReason);
            setRow(ui->txPayType1, usableBalance);
            setRow(ui->txPayType2, R - usableBalance);
            if (answer == 1) {
                ui->txPayType2Title->setText(tenderTitle(BankCard));
                chooseTender(BankCard, true);
                keptTenderKind = BankCard;
            } else {
                ui->txPayType2Title->setText(tenderTitle(Cash));
                chooseTender(Cash, true);
            }
        } else {
            removeTender(Cash);
        }
    }
    makeRowRules();
    updateAmountArea();
    calTotalAndChangeAmt(ui->txPayType1->text());
    keepFocusInRows();
}

void Checkout::on_bankShortCut_clicked()
{
    const double R = receivable;
    cutRowRules();
    if (!groupPay) {
        if (!bankSelected) {
            clearPayTypes();
            hidePayRow1();
            showPayRow2();
            setRow(ui->txPayType1, 0);
            setRow(ui->txPayType2, R);
            ui->txPayType2Title->setText(tenderTitle(BankCard));
            chooseTender(BankCard, true);
            keepTender(BankCard);
            focusPayInput(tenderTitle(BankCard));
        }
    } else if (!bankSelected) {
        if (row1Hidden() || row2Hidden())
            addTenderToFreeRow(BankCard);
        else
            replaceSecondTender(BankCard);
        chooseTender(BankCard, true);
        keepTender(BankCard);
        focusPayInput(tenderTitle(BankCard));
    } else if (row1Hidden() || row2Hidden()) {
        Common::banner(2, QStringLiteral("【提醒内容】必须选择一种支付方式！"), this);
        (row1Hidden() ? ui->txPayType2 : ui->txPayType1)->setFocus(Qt::OtherFocusReason);
    } else {
        if (valueCardSelected && R > usableBalance) {
            const int answer = Common::confirm(
                QStringLiteral("【提醒内容】储值卡金额不足，请选择其他组合支付方式或取消操作"),
                QStringLiteral("现金支付"), QStringLiteral("取消"));
            ui->txPayType1->setFocus(Qt::OtherFocusReason);
            if (answer == 1) {
                setRow(ui->txPayType1, usableBalance);
                setRow(ui->txPayType2, R - usableBalance);
                ui->txPayType2Title->setText(tenderTitle(Cash));
                chooseTender(Cash, true);
                keptTenderKind = Cash;
                chooseTender(BankCard, false);
            }
        } else {
            removeTender(BankCard);
            chooseTender(BankCard, false);
        }
    }
    makeRowRules();
    updateAmountArea();
    calTotalAndChangeAmt(ui->txPayType1->text());
    keepFocusInRows();
}

void Checkout::on_openGroupPay_clicked()
{
    qDebug() << "组合支付：" << groupPay;
    if (groupPay) {
        ui->openGroupPay->setStyleSheet(groupPayStyleOff);
        groupPay = false;
        if (!row1Hidden() && !row2Hidden())
            leaveGroupPay();   // the rows' rules run for what it writes
        ui->txPayType1->setFocus(Qt::OtherFocusReason);
    } else {
        cutRowRules();
        ui->openGroupPay->setStyleSheet(groupPayStyleOn);
        groupPay = true;
        if (isChain()) {
            // Cash and bank card are then the two tenders, and the only ones.
            for (int kind = Cash; kind <= WeChatPay; ++kind)
                chooseTender(kind, false);
            chooseTender(Cash, true);
            chooseTender(BankCard, true);
            ui->txPayType1Title->setText(tenderTitle(Cash));
            ui->txPayType2Title->setText(tenderTitle(BankCard));
            showPayRow1();
            showPayRow2();
            if (cashTyped > 0) {
                setRow(ui->txPayType1, cashTyped);
                setRow(ui->txPayType2, receivable - cashTyped > 0 ? receivable - cashTyped : 0.0);
            } else {
                setRow(ui->txPayType1, receivable);
                setRow(ui->txPayType2, 0);
            }
        }
        makeRowRules();
    }
    updateAmountArea();
    calTotalAndChangeAmt(ui->txPayType1->text());
    keepFocusInRows();
}

// ---- coupons ----

void Checkout::on_coupon_clicked()
{
    auto *dialog = new coupon(activityIdList, clientId, this);
    couponDialog = dialog;
    dialog->show();
    connect(dialog, &coupon::signal_close, this, [this] { setFocus(); });
    connect(dialog, &coupon::signal_coupon2checkout, this, &Checkout::slot_coupon2checkout);
    connect(dialog, &coupon::signal_close, dialog, &QObject::deleteLater);
}

// The selling window re-prices the bill for the changed coupons; the dialog then starts
// again from the selling window's new figures (typed amounts go, the default tender returns).
void Checkout::slot_coupon2checkout(QJsonArray changes)
{
    cutRowRules();
    emit signal_bindCoupon(changes);
    QWidget *sale = parentWidget();
    const auto textOf = [sale](const char *name) {
        QWidget *w = sale ? sale->findChild<QWidget *>(QLatin1String(name)) : nullptr;
        return w ? w->property("text").toString() : QString();
    };
    const bool owes = textOf("lblBalanceType").toInt() == 2;
    const QJsonObject request{{QStringLiteral("BillType"), 1},
                              {QStringLiteral("FAReceAmt"), textOf("fareceAmt")},
                              {QStringLiteral("ClientId"), clientId},
                              {QStringLiteral("ClientCode"), clientCode},
                              {QStringLiteral("ClientName"), clientName},
                              {QStringLiteral("IsOpenWeChat"), isOpenWeChat},
                              {QStringLiteral("Balance"), (owes ? QStringLiteral("-") : QString()) + textOf("lbl_balance")}};
    chooseTender(Cash, false);
    chooseTender(BankCard, false);
    setTenderLook(Cash, false);
    setTenderLook(BankCard, false);
    ui->txPayType1->setText(Common::formatNumber(0));
    ui->txPayType2->setText(Common::formatNumber(0));
    ui->GivechangeAmt->setText(Common::formatNumber(0));
    ui->ReceAmt->setText(Common::formatNumber(0));
    showPayRow1();
    showPayRow2();
    initialised = false;
    initFromSaleData(request);
    initialised = true;
    makeRowRules();
}

// ---- the rows' input rules ----

void Checkout::on_txPayType1_textChanged(QString text)
{
    if (rule1Cut > 0)
        return;
    const double R = receivable;
    const double B = usableBalance;
    const double x = readNumber(text);
    const QString title = ui->txPayType1Title->text();
    if (title == tenderTitle(ValueCard)) {
        if (x > B) {
            setRow(ui->txPayType1, B);   // runs this rule again
            return;
        }
        if (x > R) {
            setRow(ui->txPayType1, R);
            return;
        }
        ++rule2Cut;
        if (cashSelected) {
            if (cashTyped <= 0)
                setRow(ui->txPayType2, R - x);
        } else if (groupPay) {
            setRow(ui->txPayType2, R - x);
        }
        --rule2Cut;
    } else if (title == tenderTitle(Cash)) {
        ++rule2Cut;
        cashTyped = x;
        if (x <= R && !row2Hidden())
            setRow(ui->txPayType2, R - x);
        else if (ui->txPayType2->text() != QLatin1String("0"))
            setRow(ui->txPayType2, 0);
        --rule2Cut;
    } else {
        ++rule2Cut;
        if (x > R) {
            ++rule1Cut;
            setRow(ui->txPayType1, R);
            --rule1Cut;
            setRow(ui->txPayType2, 0);
        } else if (!row2Hidden()) {
            setRow(ui->txPayType2, R - x);
        }
        --rule2Cut;
    }
    calTotalAndChangeAmt(ui->txPayType1->text());
}

void Checkout::on_txPayType2_textChanged(QString text)
{
    if (rule2Cut > 0)
        return;
    const double R = receivable;
    const double B = usableBalance;
    const double y = readNumber(text);
    const QString title1 = ui->txPayType1Title->text();
    const QString title2 = ui->txPayType2Title->text();
    ++rule1Cut;
    ++rule2Cut;
    if (!row1Hidden() && row2Hidden()) {
        if (valueCardSelected) {
            const double rest = R - y;
            setRow(ui->txPayType1, rest >= B ? B : (rest < 0 ? 0.0 : rest));
            if (title2 == tenderTitle(Cash))
                cashTyped = y;
            else if (y > R)
                setRow(ui->txPayType2, R);
        } else if (title2 == tenderTitle(Cash)) {
            cashTyped = y;
            setRow(ui->txPayType1, y > R ? 0.0 : R - y);
        } else if (title1 == tenderTitle(Cash)) {
            if (cashTyped <= 0)
                setRow(ui->txPayType1, R - y < 0 ? 0.0 : R - y);
            if (y > R)
                setRow(ui->txPayType2, R);
        } else if (y > R) {
            setRow(ui->txPayType2, R);
            setRow(ui->txPayType1, 0);
        } else {
            setRow(ui->txPayType1, R - y);
        }
    } else if (title2 == tenderTitle(Cash)) {
        cashTyped = y;
        if (ui->txPayType1->text() != QLatin1String("0"))
            setRow(ui->txPayType1, 0);
    } else if (y > R) {
        setRow(ui->txPayType2, R);
        setRow(ui->txPayType1, 0);
    }
    --rule1Cut;
    --rule2Cut;
    calTotalAndChangeAmt(ui->txPayType1->text());
}
