#include "SaleReturn/SaleReturnCheckOut.h"
#include "ui_SaleReturnCheckOut.h"

#include "AppProperty.h"
#include "Common.h"
#include "Edition.h"
#include "HttpClient.h"
#include "KeyBoard/KeyInjector.h"
#include "MoneyRules/CheckoutMath.h"
#include "Sale/ChainTenderPanel.h"
#include "SaleReturn/SaleReturnRules.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QtDebug>

using SaleReturnRules::moneyText;
using SaleReturnRules::readNumber;

namespace {

const QString Pictures = QStringLiteral(":/images/resource/images/checkout/");
const QString Font = QStringLiteral("font:16px \"微软雅黑\",\"宋体\",\"Noto Sans CJK SC\";");

QString picture(const QString &name)
{
    return QStringLiteral("url(") + Pictures + name + QStringLiteral(")");
}

using Edition::isChain;

} // namespace

SaleReturnCheckOut::SaleReturnCheckOut(QJsonObject request, QWidget *parent)
    : QWidget(parent), ui(new Ui::SaleReturnCheckOut)
{
    ui->setupUi(this);
    const QSize area = parent ? parent->size() : size();
    resize(area);
    ui->MainWidget->resize(area);
    ui->TitleWidget->setFixedSize(area.width(), 100);
    ui->panel->setGeometry(0, 100, area.width(), area.height() - 100);
    ui->constWidget01->move((area.width() - ui->constWidget01->width()) / 2,
                            (area.height() - 100 - ui->constWidget01->height()) / 2);
    ui->TitleText->move((area.width() - ui->TitleText->width()) / 2, 0);

    if (AppProperty::IsManyStores != QLatin1String("0"))
        ui->pb_ValueCard->hide();
    applyPayButtonStyles();
    fraction = CheckoutMath::effectiveFraction(Common::getSysConfigValueByCode(QStringLiteral("Fraction")).toInt());
    isAllowMemberOW = Common::getSysConfigValueByCode(QStringLiteral("IsAllowMemberOW")).toInt();
    connectKeypad();
    ui->txPayType1->installEventFilter(this);
    ui->txPayType2->installEventFilter(this);
    isMemberStore = Common::getSysConfigValueByCode(QStringLiteral("IsMemberStore")).toInt();
    initPageData(request);
    if (isMemberStore != 1)
        ui->pb_ValueCard->setStyleSheet(QStringLiteral(
            "QPushButton{color:#fff;font-size:16px;background:#d7d7d7;font-family:'微软雅黑','宋体';"
            "border:none;border-bottom-left-radius:6px;border-bottom-right-radius:6px;}"));
    if (isChain())
        buildChainTenderPanel();
    ui->openGroupPay->setStyleSheet(isGroupPay ? groupPayCheckedStyle : groupPayStyle);
}

SaleReturnCheckOut::~SaleReturnCheckOut()
{
    delete ui;
}

void SaleReturnCheckOut::buildChainTenderPanel()
{
    ::buildChainTenderPanel(ui->PayWayWidget, ui->constWidget07,
                            {ui->cashShortCut, ui->bankShortCut, ui->openGroupPay, ui->pb_ValueCard});
    ui->constWidget07 = nullptr;
    ui->PayLayout = nullptr;
}

void SaleReturnCheckOut::initPageData(const QJsonObject &request)
{
    allBillReturn = request.value(QStringLiteral("AllBillReturn")).toBool();
    isRelate = request.value(QStringLiteral("isRelate")).toBool();
    clientId = request.value(QStringLiteral("ClientId")).toString();
    clientName = request.value(QStringLiteral("ClientName")).toString().trimmed();
    if (!clientId.trimmed().isEmpty())
        balance = readNumber(request.value(QStringLiteral("Balance")).toString());
    showReceivable(request.value(QStringLiteral("FAReceAmt")).toString());
    receivable = readNumber(ui->FAReceAmt->text());
    if (!clientId.trimmed().isEmpty())
        isClient = true;
    // A return against a bill gives back through each tender at most what is left of it
    // after the bill's earlier returns (a whole bill has none).
    // The return window hands over what it knows of the bill; the dialog asks nobody else.
    const RefundTenders::Bill bill = RefundTenders::billOf(request);
    // Also a bill that took no money: what it took was owed, and none of it goes out in money.
    tenderLimits = isRelate;
    // What was owed on the bill goes back onto the account of the member on the return, and
    // so does its stored value, but at the chain till, which has none: that gives it back in
    // cash.
    if (tenderLimits)
        limits = RefundTenders::limitsOf(bill, receivable,
                                         !isClient  ? RefundTenders::AccountBack::None
                                         : isChain() ? RefundTenders::AccountBack::Owed
                                                     : RefundTenders::AccountBack::All);
    setDefaultPayType(request);
    printSet = Common::getPrintSet();
    isPrint = printSet.isEmpty() || printSet.value(QStringLiteral("NowPrint")).toInt() == 2;
    on_openPrint_clicked();
}

void SaleReturnCheckOut::showReceivable(const QString &amountText)
{
    const CheckoutMath::Rounded r =
        CheckoutMath::roundReceivable(amountText, SaleReturnRules::refundFraction(isRelate, fraction));
    fractionAmt = r.fractionAmt;
    ui->FAReceAmt->setText(r.shown);
}

bool SaleReturnCheckOut::confirmShortRefund(double owed, double actual)
{
    if (!(CheckoutMath::money(owed) > CheckoutMath::money(actual)))
        return true;
    // The shortfall goes onto the member's account: said with the figures, asked, and Return
    // or Escape go back, as the questions about too much money do.
    if (Common::confirmBackDefault(RefundTenders::shortfallQuestion(owed, actual, clientName),
                                   QStringLiteral("记入余额"), QStringLiteral("返回修改"))
        == 1)
        return true;
    // Back into the dialog: the question had the keys.
    activateWindow();
    focusPayInput(QString());
    return false;
}

double SaleReturnCheckOut::row1() const
{
    return readNumber(ui->txPayType1->text());
}

double SaleReturnCheckOut::row2() const
{
    return readNumber(ui->txPayType2->text());
}

double SaleReturnCheckOut::due() const
{
    return receivable;
}

SaleReturnRules::RefundInputs SaleReturnCheckOut::shownRefund() const
{
    SaleReturnRules::RefundInputs in;
    in.row1 = {ui->txPayType1Title->text(), row1(), !ui->txPayType1->isHidden()};
    in.row2 = {ui->txPayType2Title->text(), row2(), !ui->txPayType2->isHidden()};
    in.ticked = SaleReturnRules::payTypeDigits(isValueCard, isCash, isBank);
    in.due = readNumber(ui->FAReceAmt->text());
    in.fractionAmt = fractionAmt;
    in.balance = balance;
    in.isPrint = isPrint;
    in.printSet = printSet;
    return in;
}

QString SaleReturnCheckOut::shownProblem() const
{
    const SaleReturnRules::RefundInputs in = shownRefund();
    QString problem = CheckoutMath::tendered(in.row1, in.row2, in.due, in.ticked).problem;
    // The chain till refunds no stored value (its panel has no such button).
    if (problem.isEmpty() && isChain() && isValueCard)
        problem = QStringLiteral("【提醒内容】所选支付方式与金额不一致，请重新选择支付方式");
    return problem;
}

void SaleReturnCheckOut::calTotalAndChangeAmt(QString)
{
    // The rows the cashier sees: a hidden row refunds nothing, whatever it still holds.
    const CheckoutMath::Totals t = CheckoutMath::totals(ui->txPayType1->isHidden() ? 0.0 : row1(),
                                                        ui->txPayType2->isHidden() ? 0.0 : row2(),
                                                        readNumber(ui->FAReceAmt->text()));
    ui->GivechangeAmt->setText(moneyText(t.change));
    ui->ReceAmt->setText(moneyText(t.total));
}

bool SaleReturnCheckOut::confirmOverRefund()
{
    if (!CheckoutMath::overpayAsks(row1(), row2(), readNumber(ui->FAReceAmt->text())))
        return true;
    // Return and Escape both go back to check: only "直接退货" itself pays out this much.
    if (Common::confirmBackDefault(QStringLiteral("【提醒内容】退款金额超出总金额过多，请检查后继续退款"),
                                   QStringLiteral("直接退货"), QStringLiteral("我要检查"))
        == 1)
        return true;
    ui->txPayType1->selectAll();
    ui->txPayType1->setFocus(Qt::OtherFocusReason);
    return false;
}

void SaleReturnCheckOut::settle()
{
    if (settling || settled) {
        Common::banner(2, QStringLiteral("正在结算..."), this);
        return;
    }
    settling = true;
    if (ui->txPayType1->text().isEmpty())
        ui->txPayType1->setText(QStringLiteral("0"));
    if (ui->txPayType2->text().isEmpty())
        ui->txPayType2->setText(QStringLiteral("0"));
    // What is refunded is what the rows show, under the buttons that look chosen.
    const QString problem = shownProblem();
    if (!problem.isEmpty()) {
        Common::banner(2, problem, this);
        focusPayInput(QString());
        settling = false;
        return;
    }
    const double actual = readNumber(ui->ReceAmt->text());
    const double refundDue = readNumber(ui->FAReceAmt->text());
    const SaleReturnRules::RefundInputs in = shownRefund();
    const QJsonObject record = SaleReturnRules::refundRecord(in);
    const RefundTenders::Amounts refund{record.value(QStringLiteral("CashAmt")).toDouble(),
                                        record.value(QStringLiteral("BankAmt")).toDouble(),
                                        record.value(QStringLiteral("PreAmt")).toDouble()};
    // What the bill took from the member's account and the rows do not give back goes back
    // onto it short: the member's own money, no arrears, held back by none of the rules below.
    const double toAccount =
        tenderLimits ? RefundTenders::shortToAccount(limits.left, refund, CheckoutMath::money(refundDue - actual)) : 0.0;
    const double dueBeyondAccount = CheckoutMath::money(refundDue - toAccount);
    // The chain till shows no stored value, so nothing says where a shortfall would go: a
    // short refund beyond what goes back onto the account is refused there as in a store
    // without member arrears.
    const QString refusal = SaleReturnRules::shortfallRefusal(
        dueBeyondAccount, actual, isChain() ? 0 : isAllowMemberOW, clientId,
        dueBeyondAccount > actual && HttpClient::getNetIsConnection(), balance);
    if (!refusal.isEmpty()) {
        Common::banner(2, refusal, this);
        QLineEdit *field = ui->txPayType1->isHidden() ? ui->txPayType2 : ui->txPayType1;
        field->selectAll();
        field->setFocus(Qt::OtherFocusReason);
        settling = false;
        return;
    }
    const QString beyondAnyTill = SaleReturnRules::overRefundRefusal(row1(), row2(), refundDue);
    if (!beyondAnyTill.isEmpty()) {
        Common::banner(2, beyondAnyTill, this);
        // Only cash can be more than due; it stands in the second row beside stored value.
        QLineEdit *cash = isValueCard && isCash ? ui->txPayType2 : ui->txPayType1;
        cash->selectAll();
        cash->setFocus(Qt::OtherFocusReason);
        settling = false;
        return;
    }
    if (tenderLimits) {
        const QString beyondTender = RefundTenders::overLimit(limits, refund);
        if (!beyondTender.isEmpty()) {
            Common::banner(2, beyondTender, this);
            focusPayInput(QString());
            settling = false;
            return;
        }
    }
    if (!confirmOverRefund() || !confirmShortRefund(refundDue, actual)) {
        settling = false;
        return;
    }
    focusScanField();
    settled = true;
    emit checkoutAmt(record);
    settling = false;
}

void SaleReturnCheckOut::saveFailed(bool keepFixed)
{
    settled = false;
    fixed = keepFixed;
    if (fixed) {
        for (QWidget *w : {static_cast<QWidget *>(ui->txPayType1), static_cast<QWidget *>(ui->txPayType2)})
            static_cast<QLineEdit *>(w)->setReadOnly(true);
        for (QWidget *w : {static_cast<QWidget *>(ui->cashShortCut), static_cast<QWidget *>(ui->bankShortCut),
                           static_cast<QWidget *>(ui->pb_ValueCard), static_cast<QWidget *>(ui->openGroupPay)})
            w->setEnabled(false);
    }
    // Back into the dialog: the scan box under it would take Space as a second refund.
    activateWindow();
    QLineEdit *field = ui->txPayType1->isHidden() ? ui->txPayType2 : ui->txPayType1;
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

void SaleReturnCheckOut::addQuickAmount(int n)
{
    auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (field != ui->txPayType1 && field != ui->txPayType2)
        return;
    if (field->isReadOnly())
        return;
    field->setText(SaleReturnRules::quickAmount(field->text(), n));
}

void SaleReturnCheckOut::focusScanField()
{
    if (QWidget *host = parentWidget())
        if (auto *scan = host->findChild<QLineEdit *>(QStringLiteral("scanBarcodeOrBillNo")))
            scan->setFocus(Qt::OtherFocusReason);
}

void SaleReturnCheckOut::leave()
{
    focusScanField();
    deleteLater();
}

void SaleReturnCheckOut::on_exit_checkout_clicked()
{
    leave();
}

void SaleReturnCheckOut::on_openPrint_clicked()
{
    isPrint = !isPrint;
    ui->openPrint->setStyleSheet(isPrint ? printCheckedStyle : printStyle);
}

void SaleReturnCheckOut::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!settling)
            settle();
        break;
    case Qt::Key_Escape:
        leave();
        break;
    case Qt::Key_F1:
        on_cashShortCut_clicked();
        break;
    case Qt::Key_F2:
        on_bankShortCut_clicked();
        break;
    case Qt::Key_F3:
        // The chain till has no stored-value tender: F3 is combined pay there, as at checkout.
        if (isChain())
            on_openGroupPay_clicked();
        else
            on_pb_ValueCard_clicked();
        break;
    case Qt::Key_F4:
        on_openGroupPay_clicked();
        break;
    default:
        break;   // consumed
    }
}

bool SaleReturnCheckOut::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == ui->txPayType1 || watched == ui->txPayType2)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space && !settling) {
            settle();
            return true;   // a space is no amount
        }
        if (key->key() == Qt::Key_Tab) {
            QLineEdit *other = watched == ui->txPayType1 ? ui->txPayType2 : ui->txPayType1;
            other->setFocus(Qt::TabFocusReason);
            other->selectAll();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SaleReturnCheckOut::buttonPressed(QWidget *)
{
}

void SaleReturnCheckOut::buttonReleased(QWidget *w)
{
    const int code = w->property("keyboardCode").toInt();
    switch (code) {
    case 32:
        settle();
        break;
    case 1001:
        KeyInjector::sendVirtualKey(KeyInjector::VkNumpad0);
        KeyInjector::sendVirtualKey(KeyInjector::VkNumpad0);
        break;
    case 1002:
        addQuickAmount(50);
        break;
    case 1003:
        addQuickAmount(100);
        break;
    case 1004:
        addQuickAmount(200);
        break;
    case 1005:
        addQuickAmount(300);
        break;
    default:
        KeyInjector::sendVirtualKey(code);
    }
}

void SaleReturnCheckOut::connectKeypad()
{
    keypadButtons = {ui->pushButton_cash_0, ui->pushButton_cash_1, ui->pushButton_cash_2, ui->pushButton_cash_3,
                     ui->pushButton_cash_4, ui->pushButton_cash_5, ui->pushButton_cash_6, ui->pushButton_cash_7,
                     ui->pushButton_cash_8, ui->pushButton_cash_9, ui->pushButton_cash_point,
                     ui->pushButton_cash_delete, ui->pushButton_cash_00, ui->pushButton_cash_50,
                     ui->pushButton_cash_100, ui->pushButton_cash_200, ui->pushButton_cash_300,
                     ui->pushButton_cash_checkout};
    for (QWidget *w : keypadButtons) {
        auto *b = static_cast<QPushButton *>(w);
        pressedMapper.setMapping(b, b);
        releasedMapper.setMapping(b, b);
        connect(b, &QPushButton::pressed, &pressedMapper, QOverload<>::of(&QSignalMapper::map));
        connect(b, &QPushButton::released, &releasedMapper, QOverload<>::of(&QSignalMapper::map));
    }
    connect(&pressedMapper, &QSignalMapper::mappedWidget, this, &SaleReturnCheckOut::buttonPressed);
    connect(&releasedMapper, &QSignalMapper::mappedWidget, this, &SaleReturnCheckOut::buttonReleased);
    loadStyleSheet();
    Common::setLineEditInputNumber(ui->txPayType1, 9);
    Common::setLineEditInputNumber(ui->txPayType2, 9);
}

void SaleReturnCheckOut::loadStyleSheet()
{
    QFile sheetFile(isChain() ? QStringLiteral(":/chainres/resource/chainres/C_Checkout.qss")
                              : QStringLiteral(":/free/resource/freeres/F_Checkout.qss"));
    if (!sheetFile.open(QFile::ReadOnly)) {
        Common::alert(QStringLiteral("打开样式表失败，软件将关闭"));
        QCoreApplication::quit();
    }
    const QString sheet = QString::fromUtf8(sheetFile.readAll());
    for (QWidget *w : {static_cast<QWidget *>(ui->exit_checkout), static_cast<QWidget *>(ui->TitleWidget),
                       static_cast<QWidget *>(ui->TitleText), static_cast<QWidget *>(ui->FAReceAmt),
                       static_cast<QWidget *>(ui->txPayType1), static_cast<QWidget *>(ui->txPayType2),
                       static_cast<QWidget *>(ui->ReceAmt), static_cast<QWidget *>(ui->GivechangeAmt)})
        w->setStyleSheet(sheet);
    ui->TitleWidget->setAttribute(Qt::WA_StyledBackground, true);
    ui->cashShortCut->setStyleSheet(cashStyle);
    ui->bankShortCut->setStyleSheet(bankStyle);
    ui->pb_ValueCard->setStyleSheet(valueCardStyle);
}

void SaleReturnCheckOut::applyPayButtonStyles()
{
    const QString accent = isChain() ? QStringLiteral("rgba(91,213,242,1)") : QStringLiteral("rgba(35,142,224,1)");
    const QString hover = isChain() ? QStringLiteral("rgba(91,213,242,0.8)") : QStringLiteral("rgba(35,142,224,0.8)");
    const auto looks = [&](const QString &place, QString *plain, QString *chosen) {
        const QString base = QStringLiteral("QPushButton{border:0px;border-bottom:2px solid rgb(183,183,183);"
                                            "border-radius:6px;%1%2").arg(Font, place);
        *plain = base + QStringLiteral("color:#42434e;background-color:white;image:%1;}"
                                       "QPushButton:hover{color:white;background-color:%2;image:%3;}")
                            .arg(picture(QStringLiteral("nochosecircle.png")), accent,
                                 picture(QStringLiteral("checkgou.png")));
        *chosen = base + QStringLiteral("color:white;background-color:%1;image:%2;}"
                                        "QPushButton:hover{background-color:%3;}")
                             .arg(accent, picture(QStringLiteral("checkgou.png")), hover);
    };
    // The mark sits at the left edge as on the other tender buttons: centred, the wide cash
    // button drew its caption over it and the cashier saw no mark at all.
    looks(QStringLiteral("image-position:LEFT CENTER;padding-left:10px;"), &cashStyle, &cashCheckedStyle);
    // The chain edition's bank-card button is as wide as the cash button: a centred mark
    // was drawn over its caption.
    looks(QStringLiteral("image-position:LEFT CENTER;padding-left:10px;"), &bankStyle, &bankCheckedStyle);
    looks(QStringLiteral("image-position:LEFT CENTER;padding-left:10px;"), &valueCardStyle, &valueCardCheckedStyle);
    if (isChain()) {
        groupPayStyle = cashStyle;
        groupPayCheckedStyle = cashCheckedStyle;
    } else {
        const QString tab = QStringLiteral("QPushButton{border:0px;border-radius:6px;color:#42434e;"
                                           "font:14px \"微软雅黑\",\"宋体\",\"Noto Sans CJK SC\";background-color:#C4DBEC;"
                                           "background-repeat:no-repeat;background-position:center top;"
                                           "background-origin:content;padding:22px 0px 0px 0px;");
        groupPayStyle = tab + QStringLiteral("background-image:%1;}QPushButton:hover{background-image:%2;}")
                                  .arg(picture(QStringLiteral("nochose.png")), picture(QStringLiteral("chose.png")));
        groupPayCheckedStyle = tab + QStringLiteral("background-image:%1;}").arg(picture(QStringLiteral("chose.png")));
    }
    const QString printBase = QStringLiteral("QPushButton{border:0px;border-bottom:2px solid rgb(183,183,183);"
                                             "border-radius:6px;background:#fff;color:#42434e;%1"
                                             "padding-left:-80px;background-repeat:no-repeat;"
                                             "background-position:left center;").arg(Font);
    printStyle = printBase + QStringLiteral("background-image:%1;}QPushButton:hover{background-image:%2;}")
                                 .arg(picture(QStringLiteral("nochose.png")), picture(QStringLiteral("chose.png")));
    printCheckedStyle = printBase + QStringLiteral("background-image:%1;}").arg(picture(QStringLiteral("chose.png")));
}

void SaleReturnCheckOut::chooseClientSlot(QJsonObject *member)
{
    emit chooseClientSig(member);
    QJsonObject request{{QStringLiteral("BillType"), 2},
                        {QStringLiteral("AllBillReturn"), true},
                        {QStringLiteral("isRelate"), false},
                        {QStringLiteral("ClientId"), member ? member->value(QStringLiteral("ClientId")).toString()
                                                            : QString()},
                        {QStringLiteral("ClientName"), member ? member->value(QStringLiteral("ClientName")).toString()
                                                              : QString()}};
    if (QWidget *host = parentWidget()) {
        const auto labelText = [host](const char *name) {
            auto *l = host->findChild<QLabel *>(QLatin1String(name));
            return l ? l->text() : QString();
        };
        request.insert(QStringLiteral("FAReceAmt"), labelText("fareceAmt"));
        QString bal = labelText("lbl_balance");
        if (labelText("lblBalanceType").toInt() == 2)
            bal.prepend(QLatin1Char('-'));
        request.insert(QStringLiteral("Balance"), bal);
    }
    setCash(false);
    setBank(false);
    showPayRow1();
    showPayRow2();
    initPageData(request);
    focusPayInput(QString());
}

void SaleReturnCheckOut::chooseClientCancelSlot()
{
    ui->pb_ValueCard->setStyleSheet(valueCardStyle);
    focusPayInput(QString());
}
