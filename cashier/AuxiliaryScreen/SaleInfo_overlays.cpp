// The sale screen's overlays: the amount due, the mobile-payment prompts, the member
// top-up with its result, and the farewell that ends every sale.
#include "AuxiliaryScreen/SaleInfo.h"

#include "AuxiliaryScreen/Code2D.h"
#include "AuxiliaryScreen/PayCode.h"
#include "AuxiliaryScreen/goodbye.h"
#include "AuxiliaryScreen/settlement.h"
#include "AuxiliaryScreen/topup.h"
#include "AuxiliaryScreen/topupfailed.h"
#include "Logger.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

bool SaleInfo::settlementUp() const
{
    return settlementShown && settlementPanel;
}

bool SaleInfo::topupUp() const
{
    return topupShown && topupPanel;
}

bool SaleInfo::qrUp() const
{
    return qrShown && qrPrompt;
}

bool SaleInfo::payCodeUp() const
{
    return payCodeShown && payCodePrompt;
}

void SaleInfo::showSettlement()
{
    if (settlementUp()) {
        settlementPanel->show();
        return;
    }
    settlementPanel = new settlement(this, totalAmt, totalCount, discountTotal);
    settlementPanel->show();
    settlementShown = true;
}

void SaleInfo::closeSettlement()
{
    if (!settlementShown)
        return;
    settlementShown = false;
    if (settlementPanel) {
        settlementPanel->close();
        delete settlementPanel;
    }
}

void SaleInfo::mobilePay(QJsonObject message)
{
    qDebug() << "移动支付副屏数据" << message;
    const double save = message.value(QStringLiteral("save")).toDouble();
    const double gift = message.value(QStringLiteral("gift")).toDouble();
    const bool topupPayment = save > 0;
    const double count = topupPayment ? 1 : totalCount;
    const double amount = topupPayment ? save : message.value(QStringLiteral("amt")).toDouble();
    const double discount = topupPayment ? gift : discountTotal;

    // Over the amount due while it is up (over the top-up details for a top-up payment,
    // when they are up too), else over the sale screen.
    QWidget *parent = this;
    if (settlementUp())
        parent = topupPayment && topupUp() ? static_cast<QWidget *>(topupPanel.data())
                                           : static_cast<QWidget *>(settlementPanel.data());

    // A prompt of the same kind still up goes too: left under the new one it would stay on
    // the customer's monitor after the payment, since only the newest is known.
    QWidget *prompt = nullptr;
    if (message.value(QStringLiteral("Payway")).toInt() == 1) {
        if (payCodeShown) {
            delete payCodePrompt;
            payCodeShown = false;
        }
        delete qrPrompt;
        qrPrompt = new Code2D(parent, qrPath, message.value(QStringLiteral("Paytype")).toInt(), count, amount,
                              discount);
        qrShown = true;
        prompt = qrPrompt;
    } else {
        if (qrShown) {
            delete qrPrompt;
            qrShown = false;
        }
        delete payCodePrompt;
        payCodePrompt = new PayCode(parent, amount, count, discount);
        payCodeShown = true;
        prompt = payCodePrompt;
    }
    prompt->show();
    qDebug() << "移动支付页面状态" << qrShown << payCodeShown;
}

void SaleInfo::code2dPath(QJsonObject message)
{
    qrPath = message.value(QStringLiteral("Path")).toString();
    qDebug() << "SaleInfo.cpp SaleInfo::code2dPath 531 副屏，二维码地址：" << qrPath;
    if (qrUp())
        qrPrompt->codePath(qrPath);
}

void SaleInfo::closeMobilePay()
{
    if (qrShown) {
        delete qrPrompt;
        qrShown = false;
    }
    if (payCodeShown) {
        delete payCodePrompt;
        payCodeShown = false;
    }
}

void SaleInfo::card(QJsonObject message)
{
    qDebug() << "储值界面具体处理：" << Logger::forLog(message, Logger::Record::Member) << topupShown;
    const double save = message.value(QStringLiteral("save")).toDouble();
    const double gift = message.value(QStringLiteral("gift")).toDouble();
    const QString ps = message.value(QStringLiteral("ps")).toString();
    const QJsonValue state = message.value(QStringLiteral("state"));

    if (state.isUndefined() || state.isNull()) {
        const bool newMember = ps == QLatin1String("newclient");
        const QString name = newMember ? message.value(QStringLiteral("ClientName")).toString() : clientName;
        const QString code = newMember ? message.value(QStringLiteral("ClientCode")).toString() : clientCode;
        if (!topupUp()) {
            topupPanel = new topup(this, save, gift, name, code);
            topupPanel->show();
            topupShown = true;
        } else {
            topupPanel->setData(save, gift, name, code);
        }
    } else {
        qDebug() << "储值完成" << message;
        if (state.isBool() && state.toBool()) {
            if (topupPanel)
                topupPanel->deleteLater();
            topupShown = false;
            farewellPanel = new goodbye(this, QStringLiteral("topup"));
            farewellPanel->show();
            if (qrShown) {
                delete qrPrompt;
                qrShown = false;
            }
            if (payCodeShown) {
                delete payCodePrompt;
                payCodeShown = false;
            }
            topupFarewellTimer = new QTimer(this);
            connect(topupFarewellTimer, &QTimer::timeout, farewellPanel, &QObject::deleteLater);
            connect(topupFarewellTimer, &QTimer::timeout, topupFarewellTimer, &QObject::deleteLater);
            topupFarewellTimer->start(3000);
        } else {
            if (topupPanel) {
                topupPanel->close();
                delete topupPanel;
            }
            topupShown = false;
            topupFailedNotice = new topupfailed(this);
            topupFailedNotice->show();
            connect(topupFailedNotice, &topupfailed::signal_timeout, topupFailedNotice, &QObject::deleteLater);
        }
    }

    if (ps == QLatin1String("close")) {
        topupShown = false;
        delete topupPanel;
    }
}

void SaleInfo::checkoutquit()
{
    qDebug() << "cheoutquit";
    closeSettlement();
    // Not the screen's, so that it outlives a sale screen deleted meanwhile: its own
    // connections then delete it, and those to the farewell and the screen are gone. The
    // application's, so that it goes with it when the program ends before it has fired.
    farewellTimer = new QTimer(QCoreApplication::instance());
    farewellPanel = new goodbye(this);
    farewellPanel->show();
    QTimer *timer = farewellTimer;
    connect(timer, &QTimer::timeout, timer, &QTimer::stop);
    connect(timer, &QTimer::timeout, timer, &QObject::deleteLater);
    connect(timer, &QTimer::timeout, farewellPanel, &QObject::deleteLater);
    connect(timer, &QTimer::timeout, this, &SaleInfo::slot_over);
    timer->start(1000);
}

void SaleInfo::slot_over()
{
    emit signal_return();
}

void SaleInfo::slot_topupover()
{
    if (topupPanel) {
        topupPanel->disconnect();
        topupPanel->close();
        topupPanel->deleteLater();
    }
    topupShown = false;
    clear(QJsonObject());
}
