#include "Client/ClientPayForm.h"
#include "ui_ClientPayForm.h"

#include "ActionURL.h"
#include "AppProperty.h"
#include "Common.h"
#include "Edition.h"
#include "GetClientPointAndPreAmtLogic.h"
#include "Client/MemberRules.h"
#include "Ledger/MemberAccount.h"
#include "HttpClient.h"
#include "MainControl.h"
#include "KeyBoard/KeyInjector.h"
#include "OnlinePay/ChoosePayTypeForm.h"
#include "OnlinePay/NoBindScanCodePayForm.h"
#include "OnlinePay/RememberedPayWay.h"
#include "OnlinePay/ScanCodePayForm.h"
#include "Print/Print.h"
#include "MoneyRules/CheckoutMath.h"
#include "AuxiliaryScreen/CustomerDisplayFeed.h"
#include "Ledger/PendingBills.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

ClientPayForm::ClientPayForm(QJsonObject member, QWidget *parent)
    : QWidget(parent), ui(new Ui::ClientPayForm)
{
    ui->setupUi(this);
    payType = TopUpRules::Cash;
    openedByNewMember = false;
    printer = new Print;
    // The receipt outlives the dialog (see below) but never the application: a job still
    // printing when the application object goes is ended with it, not left running while
    // the program's last parts are torn down.
    printer->setParent(QCoreApplication::instance());
    if (parent) {
        setFixedSize(parent->size());
        ui->gridLayoutWidget->setGeometry(0, 0, parent->width(), parent->height());
        ui->BG->setFixedSize(parent->size());
    }
    ui->panel->move((ui->BG->width() - ui->panel->width()) / 2, (ui->BG->height() - ui->panel->height()) / 2);

    chosenStyle = QStringLiteral("background:url(:/images/resource/images/clientrankchoose.png) no-repeat center; border:0px;");
    unchosenStyle = QStringLiteral("background:url(:/images/resource/images/clientranknochoose.png) no-repeat center;border:0px;");
    ui->chose_cash->setStyleSheet(chosenStyle);
    for (QWidget *b : {ui->chose_bank, ui->chose_alipay, ui->chose_wechat})
        b->setStyleSheet(unchosenStyle);

    openedByNewMember = member.value(QStringLiteral("parentIsClient")).toInt() == 1;
    if (Edition::isChain()) {
        ui->widget_3->hide();
        ui->widget->hide();
    }

    keypadKeys = {ui->Number_1, ui->Number_2, ui->Number_3, ui->Number_4, ui->Number_5,
                  ui->Number_6, ui->Number_7, ui->Number_8, ui->Number_9, ui->Number_0,
                  ui->Number_del, ui->Number_point, ui->Number_confirm};
    for (QWidget *key : keypadKeys) {
        auto *button = static_cast<QPushButton *>(key);
        button->setFocusPolicy(Qt::NoFocus);
        pressMapper.setMapping(button, key);
        releaseMapper.setMapping(button, key);
        connect(button, &QPushButton::pressed, &pressMapper, QOverload<>::of(&QSignalMapper::map));
        connect(button, &QPushButton::released, &releaseMapper, QOverload<>::of(&QSignalMapper::map));
        key->setGraphicsEffect(StringUtil::createQGDSE(6, QStringLiteral("#264d86"), 6));
    }
    // The alert belongs to the print job, not to the dialog: it still comes when the
    // receipt finds no printer after the dialog has gone.
    connect(printer, &Print::noPrinter, printer, &Print::showNoPrinter);
    connect(printer, &QThread::finished, printer, &QObject::deleteLater);
    connect(&pressMapper, &QSignalMapper::mappedWidget, this, &ClientPayForm::buttonPressed);
    connect(&releaseMapper, &QSignalMapper::mappedWidget, this, &ClientPayForm::buttonReleased);
    loadKeypadStyle();

    for (QLineEdit *edit : {ui->tx_balance, ui->tx_giving}) {
        Common::setLineEditInputNumber(edit, 6);
        edit->setText(Common::formatNumber(edit->text().toDouble()));
    }

    ui->lbl_membername->setText(member.value(QStringLiteral("ClientName")).toString() + QStringLiteral("  "));
    ui->lbl_memberno->setText(member.value(QStringLiteral("ClientCode")).toString() + QStringLiteral("  "));
    balance = TopUpRules::balanceOf(member.value(QStringLiteral("Balance")));
    showBalance();
    clientId = member.value(QStringLiteral("ClientId")).toString();
    points = member.value(QStringLiteral("TotalPoints")).toDouble();
    weChatMark = member.value(QStringLiteral("IsOpenWeChat")).toString();

    ui->tx_balance->installEventFilter(this);
    ui->tx_giving->installEventFilter(this);
    for (QWidget *w : {static_cast<QWidget *>(ui->lbl_memberno), static_cast<QWidget *>(ui->lbl_membername),
                       static_cast<QWidget *>(ui->lbl_balance)})
        static_cast<QLabel *>(w)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui->tx_balance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui->tx_giving->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    AppProperty::isOpenAlipay = Common::getSysConfigValueByCode(QStringLiteral("IsAlipay")).toInt();
    AppProperty::isOpenWeChatPay = Common::getSysConfigValueByCode(QStringLiteral("IsWXpay")).toInt();
    AppProperty::contactAlipayType = Common::getSysConfigValueByCode(QStringLiteral("AlipayType")).toInt();

    printSet = Common::getPrintSet();
    printAfterTopUp = true;
    if (printSet.isEmpty() || printSet.value(QStringLiteral("NowPrint")).toInt() == 2)
        QTimer::singleShot(100, this, &ClientPayForm::on_openPrint_clicked);
    topUpAmount = 0;
    giftAmount = 0;
}

ClientPayForm::~ClientPayForm()
{
    // A paid top-up the back office has not booked yet goes to the ledger's sending rounds.
    if (paidUnsaved && !ledger().setState(receiveKey, PendingBills::State::Waiting))
        qCritical() << "paid top-up not handed to the kept bills:" << receiveKey;
    if (!printStarted)
        delete printer;
    delete ui;
}

bool ClientPayForm::readAccount()
{
    if (clientId.trimmed().isEmpty())
        return false;
    const QJsonObject reply = GetClientPointAndPreAmtLogic::readNow(clientId);
    if (!MemberRules::isPointsAnswerFor(reply, clientId)) {
        qWarning() << "top-up: the member's account was not read:" << reply.value(QStringLiteral("Message")).toString();
        // Not known, never 0 (the till's copy answers with zeros while the office is away).
        ui->lbl_balance->setText(QStringLiteral("--"));
        return false;
    }
    balance = MemberRules::counterAccountOf(reply, MemberAccount::held(ledger(), clientId));
    showBalance();
    emit accountRead(reply);
    return true;
}

void ClientPayForm::showBalance()
{
    ui->lbl_balance->setText((balance < 0 ? QStringLiteral("0.00") : Common::formatNumber(balance))
                             + QStringLiteral("元  "));
}

void ClientPayForm::loadKeypadStyle()
{
    QFile file(QStringLiteral(":/qss/resource/qss/keyboard/numberKeyboard.qss"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "keypad style not read";
        return;
    }
    const QString sheet = QString::fromUtf8(file.readAll());
    for (QWidget *key : keypadKeys)
        if (key != ui->Number_del && key != ui->Number_confirm)
            key->setStyleSheet(sheet);
}

void ClientPayForm::buttonPressed(QWidget *w)
{
    if (w && w->graphicsEffect())
        w->graphicsEffect()->setEnabled(false);
}

void ClientPayForm::buttonReleased(QWidget *w)
{
    if (!w)
        return;
    if (w->graphicsEffect())
        w->graphicsEffect()->setEnabled(true);
    KeyInjector::sendVirtualKey(w->property("keyboardCode").toInt());
}

void ClientPayForm::focusAmount()
{
    ui->tx_balance->setFocus(Qt::OtherFocusReason);
    ui->tx_balance->selectAll();
}

void ClientPayForm::choosePayType(int type)
{
    // The money of a paid top-up was taken this way: it stays.
    if (!paidUnsaved) {
        payType = type;
        const QList<QWidget *> marks{ui->chose_cash, ui->chose_bank, ui->chose_alipay, ui->chose_wechat};
        for (int i = 0; i < marks.size(); ++i)
            marks.at(i)->setStyleSheet(i + 1 == type ? chosenStyle : unchosenStyle);
    }
    focusAmount();
}

void ClientPayForm::chooseMobile(int type, int enabled)
{
    if (enabled == 1 || paidUnsaved) {
        choosePayType(type);
        return;
    }
    if (Common::confirm(QStringLiteral("移动支付包括支付宝支付和微信支付，为您的顾客带来更快捷、新潮的支付体验。"),
                        QStringLiteral("了解更多"), QStringLiteral("取消"))
        == 1) {
        Common::OpenWeb(QUrl(ActionURL::BS_URL + QStringLiteral("/VAdidir-webapp/Login/Init.htm")));
        if (parentWidget())
            parentWidget()->window()->showMinimized();
    }
    focusAmount();
}

void ClientPayForm::on_chose_cash_clicked()
{
    choosePayType(TopUpRules::Cash);
}

void ClientPayForm::on_chose_bank_clicked()
{
    choosePayType(TopUpRules::BankCard);
}

void ClientPayForm::on_chose_alipay_clicked()
{
    chooseMobile(TopUpRules::Alipay, AppProperty::isOpenAlipay);
}

void ClientPayForm::on_chose_wechat_clicked()
{
    chooseMobile(TopUpRules::WeChatPay, AppProperty::isOpenWeChatPay);
}

bool ClientPayForm::checkInput()
{
    const TopUpRules::InputError error = TopUpRules::checkInput(ui->tx_balance->text(), ui->tx_giving->text());
    if (error.isEmpty())
        return true;
    Common::banner(2, error.message, this);
    (error.field == 0 ? ui->tx_balance : ui->tx_giving)->setFocus(Qt::OtherFocusReason);
    return false;
}

TopUpRules::TopUp ClientPayForm::typed() const
{
    TopUpRules::TopUp t;
    t.balance = balance;
    t.amount = CheckoutMath::money(ui->tx_balance->text().toDouble());
    t.gift = CheckoutMath::money(ui->tx_giving->text().toDouble());
    return t;
}

void ClientPayForm::on_Number_confirm_clicked()
{
    // The money is in already: only the save is still to be booked.
    if (paidUnsaved) {
        SaveData();
        return;
    }
    if (!HttpClient::getNetIsConnection()) {
        Common::banner(2, QStringLiteral("无法连接后台，会员充值需要联网：")
                              + MainControl::unreachableMessage(QStringLiteral("网络连接失败，请检查网络")),
                       this);
        return;
    }
    if (!checkInput())
        return;
    // Another till may have sold to her or topped her up since this window opened: the
    // question tells the debt the top-up offsets as the back office holds it now.
    readAccount();
    const TopUpRules::TopUp t = typed();
    QJsonObject message;
    const QString text = TopUpRules::question(t, ui->lbl_membername->text(), ui->tx_balance->text(),
                                              ui->tx_giving->text(), payType, &message);
    if (!message.isEmpty())
        emit signal_send(CustomerDisplay::MemberTopUp, message);
    if (Common::confirm(text) != 1) {
        focusAmount();
        return;
    }
    keyFor(t);
    if (payType == TopUpRules::Alipay || payType == TopUpRules::WeChatPay)
        startOnlinePay();
    else
        SaveData();
}

void ClientPayForm::keyFor(const TopUpRules::TopUp &t)
{
    if (!receiveKey.isEmpty() && t.amount == keyAmount && t.gift == keyGift && payType == keyPayType)
        return;
    receiveKey = PendingBills::newClientKey();
    settleTime = PendingBills::timeText(CounterClock::now());
    keyAmount = t.amount;
    keyGift = t.gift;
    keyPayType = payType;
}

void ClientPayForm::startOnlinePay()
{
    const double amount = ui->tx_balance->text().toDouble();
    const int wallet = payType == TopUpRules::WeChatPay ? 2 : 1;
    if (payType == TopUpRules::Alipay && AppProperty::contactAlipayType == 3) {
        auto *pay = new NoBindScanCodePayForm(amount, this);
        connect(pay, &NoBindScanCodePayForm::payOver, this, &ClientPayForm::slot_OnlinePayOver);
        pay->show();
        pay->setFocus();
        return;
    }
    const QString remembered = RememberedPayWay::read(AppProperty::userLoginInfo->getUserId());
    if (remembered == QLatin1String("0")) {
        auto *chooser = new ChoosePayTypeForm(wallet, amount, this);
        connect(chooser, &ChoosePayTypeForm::choosePayOver, this, &ClientPayForm::slot_ChooseOnlinePayOver);
        connect(chooser, &ChoosePayTypeForm::signal_send, this, &ClientPayForm::slot_recieve);
        chooser->show();
        chooser->setFocus();
        return;
    }
    const int way = remembered.toInt();
    slot_recieve(QJsonObject{{QStringLiteral("type"), 9},
                             {QStringLiteral("Paytype"), wallet},
                             {QStringLiteral("Payway"), way},
                             {QStringLiteral("amt"), amount}});
    openScanPay(wallet, amount, way);
}

void ClientPayForm::openScanPay(int wallet, double amount, int way)
{
    auto *pay = new ScanCodePayForm(wallet, amount, way, this);
    connect(pay, &ScanCodePayForm::payOver, this, &ClientPayForm::slot_OnlinePayOver);
    connect(pay, &ScanCodePayForm::signal_send, this, &ClientPayForm::slot_recieve);
    pay->show();
    pay->setFocus();
    if (auto *code = pay->findChild<QLineEdit *>(QStringLiteral("le_scanbarcode")))
        code->setFocus();
}

void ClientPayForm::slot_ChooseOnlinePayOver(int way)
{
    if (way == 0)
        return;
    const double amount = ui->tx_balance->text().toDouble();
    openScanPay(payType == TopUpRules::WeChatPay ? 2 : 1, amount, way);
}

void ClientPayForm::slot_OnlinePayOver(QJsonObject result)
{
    if (result.value(QStringLiteral("IsSuccess")).toBool()) {
        lockPaid();
        SaveData();
        return;
    }
    const QString message = result.value(QStringLiteral("Message")).toString();
    if (!message.isEmpty())
        Common::banner(3, message, this);
}

void ClientPayForm::lockPaid()
{
    if (receiveKey.isEmpty())
        keyFor(typed());
    paidUnsaved = true;
    ui->tx_balance->setReadOnly(true);
    ui->tx_giving->setReadOnly(true);
}

void ClientPayForm::slot_recieve(QJsonObject message)
{
    const int type = message.value(QStringLiteral("type")).toInt();
    if (type == 9) {
        message.insert(QStringLiteral("save"), ui->tx_balance->text().toDouble());
        message.insert(QStringLiteral("gift"), ui->tx_giving->text().toDouble());
        qDebug() << "top-up mobile payment:"
                 << (message.value(QStringLiteral("Paytype")).toInt() == 1 ? "Alipay" : "WeChat Pay")
                 << (message.value(QStringLiteral("Payway")).toInt() == 1 ? "QR code" : "payment code");
    } else if (type == 10) {
        qDebug() << "top-up QR picture:" << message.value(QStringLiteral("Path")).toString();
    } else if (type == 11) {
        qDebug() << "top-up mobile payment cancelled";
    }
    if (type == 9 || type == 10 || type == 11)
        emit signal_send(type, message);
}

void ClientPayForm::on_pb_close_clicked()
{
    // Cash or a card taken at the counter whose save did not get through: the cashier says
    // whether it stands (sent once later under its key) or is handed back (never sent). A
    // phone payment is never given up here: it goes to the ledger when the dialog ends.
    if (paidUnsaved && (keyPayType == TopUpRules::Cash || keyPayType == TopUpRules::BankCard)) {
        QWidget *noticeOn = parentWidget() ? parentWidget() : this;
        if (Common::confirm(QStringLiteral("本次充值保存未成功。保留待传：稍后自动上传一次；作废：不上传。"),
                            QStringLiteral("保留待传"), QStringLiteral("作废"))
            == 1) {
            // Kept after its save failed: a warning, as for a sale in that case.
            printKept();
            Common::banner(2, QStringLiteral("本次充值已保留，将自动上传"), noticeOn);
        } else {
            if (!ledger().setState(receiveKey, PendingBills::State::Void, QStringLiteral("收银员作废")))
                qCritical() << "voided top-up not written:" << receiveKey;
            paidUnsaved = false;
            Common::banner(2, QStringLiteral("本次充值已作废，不会上传；如后台已收到此充值，请在后台冲回"), noticeOn);
        }
    } else if (paidUnsaved) {
        printKept();   // paid by phone: never given up, kept for the sending rounds
    }
    const QJsonObject closed{{QStringLiteral("Balance"), balance}, {QStringLiteral("ps"), QStringLiteral("close")}};
    // Gone before the report: whoever hears it must not take this window for an open one
    // while its deletion is still queued.
    hide();
    if (parentWidget() && parentWidget()->objectName() == QLatin1String("AddClient"))
        emit signal_send(CustomerDisplay::MemberTopUp, closed);
    else
        emit SaveOver(closed);
    deleteLater();
}

void ClientPayForm::on_openPrint_clicked()
{
    printAfterTopUp = !printAfterTopUp;
    ui->openPrint->setStyleSheet(
        printAfterTopUp
            ? QStringLiteral("#openPrint{border: 0px;background: url(:/images/resource/images/open.png) no-repeat center ;}")
            : QStringLiteral("#openPrint{border:0px;background:url(:/images/resource/images/close.png) no-repeat center;}"));
}

void ClientPayForm::slot_noprint()
{
    Print::showNoPrinter();
}

bool ClientPayForm::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == ui->tx_balance || watched == ui->tx_giving) && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down: {
            QLineEdit *next = ui->tx_balance->hasFocus() ? ui->tx_giving : ui->tx_balance;
            next->setFocus(Qt::OtherFocusReason);
            next->selectAll();
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ClientPayForm::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        on_pb_close_clicked();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        on_Number_confirm_clicked();
        break;
    case Qt::Key_F1:
        if (payType != TopUpRules::Cash)
            on_chose_cash_clicked();
        break;
    case Qt::Key_F2:
        if (payType != TopUpRules::BankCard)
            on_chose_bank_clicked();
        break;
    case Qt::Key_F3:
        if (payType != TopUpRules::Alipay)
            on_chose_alipay_clicked();
        break;
    case Qt::Key_F4:
        if (payType != TopUpRules::WeChatPay)
            on_chose_wechat_clicked();
        break;
    default:
        break;
    }
}

void ClientPayForm::mousePressEvent(QMouseEvent *)
{
}
