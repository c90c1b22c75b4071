// The settlement dialog: construction from the request, the amount due and its rounding,
// totals and change, and the confirmation that ends in the payment record.
#include "Sale/Checkout.h"
#include "ui_Checkout.h"

#include "AppProperty.h"
#include "Common.h"
#include "Edition.h"
#include "HttpClient.h"
#include "Ledger/MemberAccount.h"
#include "Logger.h"
#include "MoneyRules/CheckoutMath.h"
#include "Sale/ChainTenderPanel.h"
#include "UserLoginInfo.h"

#include <QPointer>
#include <QtDebug>

using namespace CheckoutMath;

// The pictures and sheets of the dialog are compiled in; naming the resource here links it
// wherever the dialog is, also from a static archive.
static void initCheckoutResources()
{
    static const bool done = [] { Q_INIT_RESOURCE(resources_checkout); return true; }();
    Q_UNUSED(done)
}

Checkout::Checkout(QJsonObject saleData, QWidget *parent)
    : QWidget(parent), ui(new Ui::Checkout)
{
    initCheckoutResources();
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground, true);
    const QString checkoutKey = AppProperty::mykey.size() > 9 ? AppProperty::mykey.at(9).name : QString();
    ui->pushButton_cash_checkout->setText(QStringLiteral("结算\n(") + checkoutKey + QStringLiteral(")"));

    activityIdList = activityIds(saleData.value(QStringLiteral("activityIds")).toString());
    initGeometry(parent);
    initButtonStyles();
    loadStyleSheet();

    cashTyped = 0;
    settling = false;
    groupPay = false;
    cashSelected = bankSelected = valueCardSelected = alipaySelected = weChatSelected = false;
    couponDialog = nullptr;
    initialised = false;
    clientId.clear();
    isOpenWeChat = saleData.value(QStringLiteral("IsOpenWeChat")).toString();

    AppProperty::isOpenAlipay = Common::getSysConfigValueByCode(QStringLiteral("IsAlipay")).toInt();
    AppProperty::isOpenWeChatPay = Common::getSysConfigValueByCode(QStringLiteral("IsWXpay")).toInt();
    AppProperty::contactAlipayType = Common::getSysConfigValueByCode(QStringLiteral("AlipayType")).toInt();
    InitValuePb();
    fraction = effectiveFraction(Common::getSysConfigValueByCode(QStringLiteral("Fraction")).toInt());
    initOnlinePayButtons();
    isMemberStore = Common::getSysConfigValueByCode(QStringLiteral("IsMemberStore")).toInt();
    if (isMemberStore != 1) {
        ui->pb_ValueCard->setText(QStringLiteral("储值卡"));
        ui->pb_ValueCard->setStyleSheet(QStringLiteral(
            "QPushButton{color:white;font:16px \"微软雅黑\",\"宋体\",\"Noto Sans CJK SC\";background:#d7d7d7;"
            "border:0px;border-bottom-left-radius:6px;border-bottom-right-radius:6px;}"));
    }
    usableBalance = 0;
    allowMemberArrears = Common::getSysConfigValueByCode(QStringLiteral("IsAllowMemberOW")).toInt();

    initHelpers();
    initFromSaleData(saleData);

    ui->txPayType1->installEventFilter(this);
    ui->txPayType2->installEventFilter(this);
    initialised = true;

    if (AppProperty::maxMinValue == 1 && parent) {
        resize(parent->size());
        initGeometry(parent);
    }
    if (isChain())
        buildChainTenderPanel();
    ui->openGroupPay->setStyleSheet(groupPay ? groupPayStyleOn : groupPayStyleOff);
}

Checkout::~Checkout()
{
    delete ui;
}

// The chain edition's till takes no stored value: its panel has no such button, so it neither
// proposes the card nor books it. Whether the member's account holds money is another fact,
// kept in usableBalance in both editions: a member whose account holds money runs no arrears,
// whether or not this till offers the card.
bool Checkout::storedValueOffered() const
{
    return !isChain() && isMemberStore != 0;
}

bool Checkout::isChain() const
{
    return Edition::isChain();
}

void Checkout::initGeometry(QWidget *parent)
{
    const QSize area = parent ? parent->size() : QSize(1024, 768);
    resize(area);
    ui->MainWidget->resize(area);
    ui->TitleWidget->setGeometry(0, 0, area.width(), 100);
    ui->exit_checkout->move(area.width() - 74, ui->exit_checkout->y());
    ui->panel->setGeometry(0, 100, area.width(), area.height() - 100);
    QWidget *box = ui->constWidget01;
    box->move((area.width() - box->width()) / 2, (area.height() - 100 - box->height()) / 2);
    ui->coupon->setGeometry(0, box->y() + 10, box->x() - 11, ui->coupon->height());
    const int margin = (area.width() - box->width()) / 2;
    ui->groupWidget->setGeometry(box->x() + box->width(), box->y() + 20, margin, ui->groupWidget->height());
    ui->openGroupPay->move((margin - ui->openGroupPay->width()) / 2, 0);
}

void Checkout::initHelpers()
{
    keypadButtons = {ui->pushButton_cash_0, ui->pushButton_cash_1, ui->pushButton_cash_2,
                     ui->pushButton_cash_3, ui->pushButton_cash_4, ui->pushButton_cash_5,
                     ui->pushButton_cash_6, ui->pushButton_cash_7, ui->pushButton_cash_8,
                     ui->pushButton_cash_9, ui->pushButton_cash_point, ui->pushButton_cash_00,
                     ui->pushButton_cash_50, ui->pushButton_cash_100, ui->pushButton_cash_200,
                     ui->pushButton_cash_300, ui->pushButton_cash_delete, ui->pushButton_cash_checkout};
    const int codes[] = {96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 110, 1001, 1002, 1003, 1004, 1005, 8, 32};
    for (int i = 0; i < keypadButtons.size(); ++i) {
        auto *key = static_cast<QPushButton *>(keypadButtons.at(i));
        key->setProperty("keyboardCode", codes[i]);
        key->setFocusPolicy(Qt::NoFocus);
        keyPressMapper.setMapping(key, key);
        keyReleaseMapper.setMapping(key, key);
        connect(key, &QPushButton::pressed, &keyPressMapper, QOverload<>::of(&QSignalMapper::map));
        connect(key, &QPushButton::released, &keyReleaseMapper, QOverload<>::of(&QSignalMapper::map));
    }
    connect(&keyPressMapper, &QSignalMapper::mappedWidget, this, &Checkout::buttonPressed);
    connect(&keyReleaseMapper, &QSignalMapper::mappedWidget, this, &Checkout::buttonReleased);
    // No button takes the focus from the amount fields: Space (the checkout key) after a click
    // on a tender settles the bill instead of pressing the clicked button again. The buttons
    // keep their clicks and their F keys.
    for (QWidget *w : {static_cast<QWidget *>(ui->exit_checkout), static_cast<QWidget *>(ui->openPrint),
                       static_cast<QWidget *>(ui->openGroupPay), static_cast<QWidget *>(ui->cashShortCut),
                       static_cast<QWidget *>(ui->bankShortCut), static_cast<QWidget *>(ui->pb_ValueCard),
                       static_cast<QWidget *>(ui->pb_alipay), static_cast<QWidget *>(ui->pb_wechatpay),
                       static_cast<QWidget *>(ui->coupon)})
        w->setFocusPolicy(Qt::NoFocus);

    Common::setLineEditInputNumber(ui->txPayType2, 9);
    Common::setLineEditInputNumber(ui->txPayType1, 9);
    printSet = Common::getPrintSet();
    printAfterCheckout = printSet.isEmpty()
        || printSet.value(QStringLiteral("NowPrint")).toVariant().toInt() == 2;
    on_openPrint_clicked();   // so printing starts on exactly when "NowPrint" is 1
}

void Checkout::initFromSaleData(const QJsonObject &request)
{
    if (!request.value(QStringLiteral("ClientId")).toString().trimmed().isEmpty()) {
        // The member's account as the counter stands with it: the selling window's member
        // field, or the member picker, already took off what the ledger holds for the member.
        memberBalance = readNumber(request.value(QStringLiteral("Balance")).toString());
        usableBalance = MemberAccount::spendable(memberBalance);
    }
    billType = request.value(QStringLiteral("BillType")).toInt();
    setReceivable(request.value(QStringLiteral("FAReceAmt")).toString());
    receivable = readNumber(ui->FAReceAmt->text());
    clientId = request.value(QStringLiteral("ClientId")).toString();
    clientCode = request.value(QStringLiteral("ClientCode")).toString();
    clientName = request.value(QStringLiteral("ClientName")).toString();
    accountKnown = !request.contains(QStringLiteral("AccountKnown")) || request.value(QStringLiteral("AccountKnown")).toBool();
    if (!clientId.trimmed().isEmpty())
        hasMember = true;
    cutRowRules();
    initDefaultPayType();
    makeRowRules();
}

void Checkout::buildChainTenderPanel()
{
    ui->groupWidget->hide();
    ::buildChainTenderPanel(ui->PayWayWidget, ui->constWidget07,
                            {ui->cashShortCut, ui->bankShortCut, ui->openGroupPay, ui->pb_ValueCard});
    // The grid's widget went, and the two mobile buttons with it.
    ui->constWidget07 = nullptr;
    ui->PayLayout = nullptr;
    ui->pb_alipay = nullptr;
    ui->pb_wechatpay = nullptr;
}

void Checkout::setReceivable(const QString &amountText)
{
    const Rounded r = roundReceivable(amountText, fraction);
    fractionAmt = r.fractionAmt;
    ui->FAReceAmt->setText(r.shown);
}

double Checkout::amountDue() const
{
    return readNumber(ui->FAReceAmt->text());
}

double Checkout::row1() const
{
    return readNumber(ui->txPayType1->text());
}

double Checkout::row2() const
{
    return readNumber(ui->txPayType2->text());
}

void Checkout::calTotalAndChangeAmt(QString)
{
    // The rows the cashier sees: a hidden row pays nothing, whatever it still holds.
    const Totals t = totals(row1Hidden() ? 0.0 : row1(), row2Hidden() ? 0.0 : row2(), amountDue());
    ui->GivechangeAmt->setText(Common::formatNumber(t.change));
    ui->ReceAmt->setText(Common::formatNumber(t.total));
}

bool Checkout::checkOverpay()
{
    if (!overpayAsks(row1(), row2(), amountDue()))
        return true;
    // Return and Escape both go back to check: only "直接收银" itself takes this much.
    if (Common::confirmBackDefault(QStringLiteral("【提醒内容】收款金额超出总金额过多，请检查后继续收银"),
                                   QStringLiteral("直接收银"), QStringLiteral("我要检查"))
        == 1)
        return true;
    ui->txPayType1->selectAll();
    ui->txPayType1->setFocus(Qt::OtherFocusReason);
    return false;
}

void Checkout::focusPayInput(const QString &title)
{
    QLineEdit *field = nullptr;
    if (!title.isEmpty())
        field = ui->txPayType1Title->text() == title ? ui->txPayType1 : ui->txPayType2;
    else
        field = row1Hidden() ? ui->txPayType2 : ui->txPayType1;
    field->selectAll();
    field->setFocus(Qt::OtherFocusReason);
}

void Checkout::focusAmountField(bool preferRow2)
{
    QLineEdit *field = preferRow2 ? (row2Hidden() ? ui->txPayType1 : ui->txPayType2)
                                  : (row1Hidden() ? ui->txPayType2 : ui->txPayType1);
    field->selectAll();
    field->setFocus(Qt::OtherFocusReason);
}

QList<QJsonObject> Checkout::selectedCoupons() const
{
    return CheckoutMath::selectedCoupons(AppProperty::TICKETLIST);
}

void Checkout::saveFailed(bool billFixed)
{
    settled = false;
    settling = false;
    saleKeepsBill = billFixed;
    // A paid mobile amount fixes the bill whatever the selling window says: it can only be
    // handed over again, never paid a second time.
    if (billFixed || mobilePaid)
        lockTenders();
    raise();
    activateWindow();
    focusPayInput(QString());
}

void Checkout::confirmCheckout()
{
    if (settled)
        return;   // the record is out; only a failed save opens the dialog again
    if (mobilePaid) {
        resendPaidBill();
        return;
    }
    if (amountDue() < 0) {
        Common::banner(2, QStringLiteral("【提醒内容】总额小于0，不允许结算。"), this);
        return;
    }
    // What is booked is what the rows show: rows that name no tender, or other tenders than
    // the buttons that look chosen, are not settled.
    const PaymentInputs shown = shownPayment();
    const QString problem = tendered(shown.row1, shown.row2, shown.due, shown.ticked).problem;
    if (!problem.isEmpty()) {
        qDebug() << "Checkout refused:" << problem << shown.row1.title << shown.row1.amount << shown.row1.shown
                 << shown.row2.title << shown.row2.amount << shown.row2.shown << shown.ticked;
        Common::banner(2, problem, this);
        focusAmountField(false);
        return;
    }
    if (settling) {
        Common::banner(2, QStringLiteral("正在结算..."), this);
        focusAmountField(false);
        return;
    }
    settling = true;

    const bool needsNetwork = valueCardSelected || (alipaySelected && AppProperty::contactAlipayType != 3)
        || weChatSelected;
    if (needsNetwork && !HttpClient::getNetIsConnection()) {
        Common::alert(valueCardSelected
                          ? QStringLiteral("为保证储值卡内余额的准确性，使用储值卡结算必须在联网环境下操作。")
                          : QStringLiteral("使用移动支付结算必须在联网环境下操作。"));
        ui->txPayType1->setFocus(Qt::OtherFocusReason);
        settling = false;
        return;
    }
    // A chosen coupon is marked used by the back office after the sale: offline it would stay
    // usable while the bill took its discount.
    if (!isChain() && !selectedCoupons().isEmpty() && !HttpClient::getNetIsConnection()) {
        Common::alert(QStringLiteral("使用活动券结算必须在联网环境下操作。"));
        ui->txPayType1->setFocus(Qt::OtherFocusReason);
        settling = false;
        return;
    }
    if (!checkOverpay()) {
        settling = false;
        return;
    }
    cutRowRules();
    if (ui->txPayType1->text().isEmpty())
        ui->txPayType1->setText(QStringLiteral("0"));
    if (ui->txPayType2->text().isEmpty())
        ui->txPayType2->setText(QStringLiteral("0"));
    makeRowRules();

    const double due = amountDue();
    const double paid = readNumber(ui->ReceAmt->text());
    if (due > paid) {
        if (allowMemberArrears != 0 && !clientId.isEmpty() && !HttpClient::getNetIsConnection()) {
            // Her debt is decided against her account as the office holds it: offline the bill
            // is settled in full by cash or card, or waits.
            Common::alert(QStringLiteral("欠款结算必须在联网环境下操作。"));
            settling = false;
            focusAmountField(true);
            return;
        }
        if (allowMemberArrears != 0 && !clientId.isEmpty()) {
            // The debt question: whether she may owe depends on what she holds now, which
            // another till may have spent or topped up since the dialog opened.
            readAccount();
            const double cardRest = usableBalance - (valueCardSelected ? row1() : 0.0);
            if (cardRest > 0) {
                Common::banner(2, QStringLiteral("【提醒内容】储值卡有余额，不允许欠款结算"), this);
                settling = false;
                focusAmountField(true);
                return;
            }
            const int answer = Common::confirm(arrearsQuestion(due - paid), QStringLiteral("继续结算"),
                                               QStringLiteral("取消"));
            if (answer != 1) {
                settling = false;
                if (answer == 0)
                    focusAmountField(true);
                return;
            }
        } else {
            Common::banner(2, QStringLiteral("【提醒内容】实付金额小于应付金额，不允许结算。"), this);
            settling = false;
            focusAmountField(true);
            return;
        }
    }

    const bool mobile = (alipaySelected && readNumber((ui->txPayType1Title->text() == tenderTitle(Alipay)
                                                           ? ui->txPayType1 : ui->txPayType2)->text()) > 0)
        || (weChatSelected && readNumber((ui->txPayType1Title->text() == tenderTitle(WeChatPay)
                                              ? ui->txPayType1 : ui->txPayType2)->text()) > 0);
    if (mobile) {
        startMobilePay();   // settling stays set until the payment has its result
        return;
    }
    if (HttpClient::getNetIsConnection())
        finishCheckout();
    else
        CheckOutByNoNet(QJsonArray());
}

void Checkout::finishCheckout()
{
    CheckOutByNoNet(QJsonArray());
}

void Checkout::lockTenders()
{
    if (tendersLocked)
        return;
    tendersLocked = true;
    ui->txPayType1->setReadOnly(true);
    ui->txPayType2->setReadOnly(true);
    for (QWidget *w : keypadButtons)
        if (w != ui->pushButton_cash_checkout)
            w->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(ui->cashShortCut), static_cast<QWidget *>(ui->bankShortCut),
                       static_cast<QWidget *>(ui->openGroupPay), static_cast<QWidget *>(ui->pb_ValueCard),
                       static_cast<QWidget *>(ui->pb_alipay), static_cast<QWidget *>(ui->pb_wechatpay),
                       static_cast<QWidget *>(ui->coupon), static_cast<QWidget *>(ui->openPrint)})
        if (w)
            w->setEnabled(false);
}

PaymentInputs Checkout::shownPayment() const
{
    PaymentInputs in;
    in.row1 = {ui->txPayType1Title->text(), row1(), !row1Hidden()};
    in.row2 = {ui->txPayType2Title->text(), row2(), !row2Hidden()};
    in.ticked = payTypeDigits(cashSelected, bankSelected, valueCardSelected, alipaySelected, weChatSelected);
    in.due = amountDue();
    in.fractionAmt = fractionAmt;
    in.usableBalance = usableBalance;
    in.memberBalance = memberBalance;
    in.isPrint = printAfterCheckout;
    in.printSet = printSet;
    return in;
}

QJsonObject Checkout::buildRecord() const
{
    return paymentRecord(shownPayment());
}

void Checkout::CheckOutByNoNet(QJsonArray couponPrints)
{
    QJsonObject record = buildRecord();
    qDebug() << "Checkout record:" << Logger::forLog(record);
    record.insert(QStringLiteral("Coupon"), couponPrints);
    if (mobilePaid && paidRecord.isEmpty())
        paidRecord = record;
    focusSaleScanBarcode();
    emitRecord(record);
}

void Checkout::emitRecord(const QJsonObject &given)
{
    QJsonObject record = given;
    if (!mobileOrder.isEmpty())
        record.insert(QStringLiteral("MobileOrder"), mobileOrder);
    if (!isChain()) {
        // The coupons the bill uses are marked, and those it earns asked for, by the selling
        // window once the back office has the bill: a bill that is never saved uses none,
        // and one saved after a failed attempt still marks them.
        QJsonArray used;
        for (const QJsonObject &coupon : selectedCoupons())
            used.append(coupon);
        record.insert(QStringLiteral("CouponIdList"), used);
        record.insert(QStringLiteral("AskCoupons"), true);
    }
    settled = true;
    // The selling window saves the bill before this returns; a far office's answer is waited
    // for with the windows going on, and the confirm says what it waits for meanwhile.
    const QString caption = ui->pushButton_cash_checkout->text();
    ui->pushButton_cash_checkout->setText(QStringLiteral("正在保存…"));
    QPointer<Checkout> alive(this);
    emit checkoutAmt(record);
    if (!alive)
        return;
    ui->pushButton_cash_checkout->setText(caption);
    settling = false;
}

