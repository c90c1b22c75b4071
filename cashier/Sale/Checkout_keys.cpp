// The settlement dialog's keys, keypad, quick amounts, print toggle, ways out and looks.
#include "Sale/Checkout.h"
#include "ui_Checkout.h"

#include "AppProperty.h"
#include "Common.h"
#include "KeyBoard/KeyInjector.h"
#include "MoneyRules/CheckoutMath.h"
#include "AuxiliaryScreen/CustomerDisplayFeed.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QtDebug>

using namespace CheckoutMath;

namespace {

const QString Font = QStringLiteral("font:16px \"微软雅黑\",\"宋体\",\"Noto Sans CJK SC\";");
const QString Pictures = QStringLiteral(":/images/resource/images/checkout/");

QString picture(const QString &name)
{
    return QStringLiteral("url(") + Pictures + name + QStringLiteral(")");
}

} // namespace

void Checkout::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!settling)
            confirmCheckout();
        break;
    case Qt::Key_Escape:
        leaveDialog();
        break;
    case Qt::Key_F1:
        on_cashShortCut_clicked();
        break;
    case Qt::Key_F2:
        on_bankShortCut_clicked();
        break;
    case Qt::Key_F3:
        if (isMemberStore != 0 && !isChain())
            on_pb_ValueCard_clicked();
        else
            on_openGroupPay_clicked();
        break;
    case Qt::Key_F4:
        on_openGroupPay_clicked();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool Checkout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress
        && (watched == ui->txPayType1 || watched == ui->txPayType2)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (AppProperty::mykey.size() > 9) {
            const AppProperty::ShortCutKey &checkoutKey = AppProperty::mykey.at(9);
            const int modifiers = int(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
            if (checkoutKey.key != 0 && key->key() == checkoutKey.key && modifiers == checkoutKey.modifier
                && !settling) {
                // The key ends here. Passed on, a field that does not take it (read-only once a
                // save went unanswered, or Return) hands it to keyPressEvent, which would
                // confirm a second time with the same key press.
                confirmCheckout();
                return true;
            }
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

void Checkout::buttonPressed(QWidget *)
{
}

void Checkout::buttonReleased(QWidget *w)
{
    const int code = w->property("keyboardCode").toInt();
    switch (code) {
    case 32:
        confirmCheckout();   // no settling test: a pending settlement says so
        break;
    case 1001:
        KeyInjector::sendVirtualKey(KeyInjector::VkNumpad0);
        KeyInjector::sendVirtualKey(KeyInjector::VkNumpad0);
        break;
    case 1002:
        keyBoardAmt(50);
        break;
    case 1003:
        keyBoardAmt(100);
        break;
    case 1004:
        keyBoardAmt(200);
        break;
    case 1005:
        keyBoardAmt(300);
        break;
    default:
        KeyInjector::sendVirtualKey(code);
    }
}

void Checkout::keyBoardAmt(int amount)
{
    // Only into the dialog's own amount fields: the selling window's fields under the
    // dialog are line edits too.
    auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (field != ui->txPayType1 && field != ui->txPayType2)
        return;
    qDebug() << "checkout.cpp flag";
    quickAmountEdit = field;
    field->setText(quickAmount(field->text(), amount));
}

void Checkout::on_openPrint_clicked()
{
    printAfterCheckout = !printAfterCheckout;
    // The state the switch now shows, the one the bill will be printed by.
    qDebug() << "default print:" << printAfterCheckout;
    ui->openPrint->setStyleSheet(printAfterCheckout ? printStyleOn : printStyleOff);
}

void Checkout::focusSaleScanBarcode()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    if (auto *scan = host->findChild<QLineEdit *>(QStringLiteral("scanBarcode")))
        scan->setFocus(Qt::OtherFocusReason);
}

void Checkout::leaveDialog()
{
    if (!mayLeave())
        return;
    QWidget *host = parentWidget();
    if (host && host == AppProperty::MainWin) {
        emit signal_toSale(CustomerDisplay::CheckoutClosed, QJsonObject());
        focusSaleScanBarcode();
    } else if (host) {
        if (auto *scan = host->findChild<QLineEdit *>(QStringLiteral("scanBarcodeOrBillNo")))
            scan->setFocus(Qt::OtherFocusReason);
    }
    deleteLater();
}

void Checkout::on_exit_checkout_clicked()
{
    if (!mayLeave())
        return;
    focusSaleScanBarcode();
    deleteLater();
    emit signal_toSale(CustomerDisplay::CheckoutClosed, QJsonObject());
}

void Checkout::initButtonStyles()
{
    const bool chain = isChain();
    const QString accent = chain ? QStringLiteral("rgba(91,213,242,1)") : QStringLiteral("rgba(35,142,224,1)");
    const QString hover = chain ? QStringLiteral("rgba(91,213,242,0.8)") : QStringLiteral("rgba(35,142,224,0.8)");
    const QString tenderBase = QStringLiteral(
        "QPushButton{border:0px;border-radius:6px;%1text-align:center;padding-left:12px;"
        "background-repeat:no-repeat;background-position:left center;background-origin:padding;background-clip:border;min-height:60px;")
                                   .arg(Font);
    const QString off = tenderBase
        + QStringLiteral("color:#42434e;background-color:white;background-image:%1;}"
                         "QPushButton:hover{color:white;background-color:%2;background-image:%3;}")
              .arg(picture(QStringLiteral("nochosecircle.png")), accent, picture(QStringLiteral("checkgou.png")));
    const QString on = tenderBase
        + QStringLiteral("color:white;background-color:%1;background-image:%2;}"
                         "QPushButton:hover{background-color:%3;}")
              .arg(accent, picture(QStringLiteral("checkgou.png")), hover);
    cashStyleOff = bankStyleOff = valueCardStyleOff = off;
    cashStyleOn = bankStyleOn = valueCardStyleOn = on;

    const QString mobileBase = QStringLiteral(
        "QPushButton{border:0px;border-radius:6px;background-repeat:no-repeat;background-position:center;min-height:60px;");
    alipayStyleOff = mobileBase
        + QStringLiteral("background-color:white;background-image:%1;}"
                         "QPushButton:hover{background-color:#238EE0;background-image:%2;}")
              .arg(picture(QStringLiteral("openAlipay.png")), picture(QStringLiteral("choseAlipay.png")));
    alipayStyleOn = mobileBase
        + QStringLiteral("background-color:%1;background-image:%2;}")
              .arg(accent, picture(QStringLiteral("choseAlipay.png")));
    weChatStyleOff = mobileBase
        + QStringLiteral("background-color:white;background-image:%1;}"
                         "QPushButton:hover{background-color:#1BB987;background-image:%2;}")
              .arg(picture(QStringLiteral("openWechat.png")), picture(QStringLiteral("choseWechat.png")));
    weChatStyleOn = mobileBase
        + QStringLiteral("background-color:#1BB987;background-image:%1;}"
                         "QPushButton:hover{background-color:rgba(27,185,135,0.8);}")
              .arg(picture(QStringLiteral("choseWechat.png")));

    const QString groupBase = QStringLiteral(
        "QPushButton{border:0px;border-radius:6px;color:#42434e;font:14px \"微软雅黑\",\"宋体\",\"Noto Sans CJK SC\";"
        "background-color:#C4DBEC;background-repeat:no-repeat;background-position:%1;background-origin:content;"
        "padding:%2;").arg(chain ? QStringLiteral("left center") : QStringLiteral("center top"),
                           chain ? QStringLiteral("0px 0px 0px 14px") : QStringLiteral("22px 0px 0px 0px"));
    groupPayStyleOff = groupBase
        + QStringLiteral("background-image:%1;}QPushButton:hover{background-image:%2;}")
              .arg(picture(QStringLiteral("nochose.png")), picture(QStringLiteral("chose.png")));
    groupPayStyleOn = groupBase + QStringLiteral("background-image:%1;}").arg(picture(QStringLiteral("chose.png")));
    if (chain) {
        groupPayStyleOff.replace(QStringLiteral("QPushButton{"), QStringLiteral("QPushButton{text-align:left;"));
        groupPayStyleOn.replace(QStringLiteral("QPushButton{"), QStringLiteral("QPushButton{text-align:left;"));
    }

    const QString printBase = QStringLiteral(
        "QPushButton{border:0px;background:transparent;color:#42434e;%1text-align:left;"
        "background-repeat:no-repeat;background-position:left center;").arg(Font);
    printStyleOff = printBase
        + QStringLiteral("background-image:%1;}QPushButton:hover{background-image:%2;}")
              .arg(picture(QStringLiteral("nochose.png")), picture(QStringLiteral("chose.png")));
    printStyleOn = printBase + QStringLiteral("background-image:%1;}").arg(picture(QStringLiteral("chose.png")));
}

void Checkout::loadStyleSheet()
{
    QFile keys(QStringLiteral(":/qss/resource/qss/keyboard/key.qss"));
    if (keys.open(QFile::ReadOnly)) {
        const QString sheet = QString::fromUtf8(keys.readAll());
        for (QPushButton *b : {ui->pushButton_cash_0, ui->pushButton_cash_1, ui->pushButton_cash_2,
                               ui->pushButton_cash_3, ui->pushButton_cash_4, ui->pushButton_cash_5,
                               ui->pushButton_cash_6, ui->pushButton_cash_7, ui->pushButton_cash_8,
                               ui->pushButton_cash_9, ui->pushButton_cash_00, ui->pushButton_cash_point})
            b->setStyleSheet(sheet);
    }
    QFile edition(isChain() ? QStringLiteral(":/chainres/resource/chainres/C_Checkout.qss")
                            : QStringLiteral(":/free/resource/freeres/F_Checkout.qss"));
    if (!edition.open(QFile::ReadOnly)) {
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "checkout style sheet missing" << edition.fileName();
        QCoreApplication::quit();
        return;
    }
    const QString sheet = QString::fromUtf8(edition.readAll());
    for (QWidget *w : {static_cast<QWidget *>(ui->exit_checkout), static_cast<QWidget *>(ui->TitleWidget),
                       static_cast<QWidget *>(ui->TitleText), static_cast<QWidget *>(ui->FAReceAmt),
                       static_cast<QWidget *>(ui->txPayType1), static_cast<QWidget *>(ui->txPayType2),
                       static_cast<QWidget *>(ui->ReceAmt), static_cast<QWidget *>(ui->GivechangeAmt)})
        w->setStyleSheet(sheet);
    ui->TitleWidget->setAttribute(Qt::WA_StyledBackground, true);
    if (isChain())
        ui->coupon->hide();
    for (int kind = Cash; kind <= WeChatPay; ++kind)
        setTenderLook(kind, false);
}

void Checkout::setTenderLook(int kind, bool on)
{
    switch (kind) {
    case Cash:
        ui->cashShortCut->setStyleSheet(on ? cashStyleOn : cashStyleOff);
        break;
    case BankCard:
        ui->bankShortCut->setStyleSheet(on ? bankStyleOn : bankStyleOff);
        break;
    case ValueCard:
        if (isMemberStore == 1 || !initialised)
            ui->pb_ValueCard->setStyleSheet(on ? valueCardStyleOn : valueCardStyleOff);
        break;
    case Alipay:
        // Gone in the chain edition; a switched-off tender keeps its switched-off look.
        if (ui->pb_alipay && !(AppProperty::isOpenAlipay != 1 && initialised))
            ui->pb_alipay->setStyleSheet(on ? alipayStyleOn : alipayStyleOff);
        break;
    case WeChatPay:
        if (ui->pb_wechatpay && !(AppProperty::isOpenWeChatPay != 1 && initialised))
            ui->pb_wechatpay->setStyleSheet(on ? weChatStyleOn : weChatStyleOff);
        break;
    default:
        break;
    }
}

void Checkout::initOnlinePayButtons()
{
    if (isChain()) {
        ui->pb_alipay->hide();
        ui->pb_wechatpay->hide();
        return;
    }
    const QString closed = QStringLiteral(
        "QPushButton{border:0px;border-radius:6px;background-color:white;background-image:%1;"
        "background-repeat:no-repeat;background-position:center;min-height:60px;}");
    if (AppProperty::isOpenAlipay != 1)
        ui->pb_alipay->setStyleSheet(closed.arg(picture(QStringLiteral("closeAlipay.png"))));
    if (AppProperty::isOpenWeChatPay != 1)
        ui->pb_wechatpay->setStyleSheet(closed.arg(picture(QStringLiteral("closeWechat.png"))));
}

void Checkout::InitValuePb()
{
    if (isChain()) {
        ui->pb_ValueCard->hide();
        qDebug() << "连锁版，支付按钮布局重制";
    }
}
