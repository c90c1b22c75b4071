// The customer display: the host on the customer's monitor, the watch for that monitor,
// the feed's latch, and every window's display events turned into the sale screen's
// messages (the message table is CustomerDisplayFeed's).
#include "Sale/Sale.h"
#include "Logger.h"
#include "ui_Sale.h"

#include "AppProperty.h"
#include "AuxiliaryScreen/OtherScreenForm.h"
#include "AuxiliaryScreen/SaleInfo.h"
#include "Edition.h"
#include "AuxiliaryScreen/CustomerDisplayFeed.h"
#include "AuxiliaryScreen/CounterScreens.h"

#include <QDebug>
#include <QLineEdit>
#include <QTimer>

void Sale::makeInfo(int type, QJsonObject data)
{
    if (Edition::isChain() || CounterScreens::count() < 2 || !otherScreenForm)
        return;
    qDebug() << "SaleInfo::makeInfo " << type << Logger::forLog(data, Logger::Record::Member);
    // A monitor that came during a sale shows nothing of it: the feed opens on a blank bill.
    if (CustomerDisplay::isBlankBill(ui->clientName->text(), ui->discountRateOrAmt->text(), ui->fareceAmt->text()))
        hasSecondScreen = true;
    if (!hasSecondScreen)
        return;
    if (type == CustomerDisplay::AdSettingsChanged) {
        if (otherScreenForm->adPlaying)
            otherScreenForm->playAD();
        return;
    }
    const QJsonObject message = CustomerDisplay::message(type, data, [this] { return makeScreenSaleData(); });
    if (otherScreenForm->saleScreenShown)
        emit signal_infoToScreen(message);
    else
        SaleScreen(message);
}

void Sale::SaleScreen(QJsonObject message)
{
    qDebug() << "首次销售，初始化副屏：screen count:" << AppProperty::screenCount;
    if (AppProperty::screenCount <= 0 || !otherScreenForm)
        return;
    if (otherScreenForm->adPlaying) {
        otherScreenForm->stopAD();
        otherScreenForm->adPlaying = false;
    } else {
        otherScreenForm->welcomeTimer->stop();
    }
    otherScreenForm->saleScreenShown = true;
    auto *screen = new SaleInfo(otherScreenForm);
    saleInfo = screen;
    connect(this, &Sale::signal_infoToScreen, screen, &SaleInfo::loadData);
    connect(screen, &SaleInfo::signal_return, this, &Sale::slot_finished);
    screen->setFixedSize(otherScreenForm->width(), otherScreenForm->height());
    screen->loadData(message);
    // A first message of a blank bill ends the sale screen at once.
    if (saleInfo == screen)
        screen->show();
}

void Sale::slot_finished()
{
    // The sale screen may ask twice before it is gone (after the farewell, and on a blank
    // bill): only the current one ends, once, and hears nothing more from the moment it
    // asked.
    auto *finished = qobject_cast<SaleInfo *>(sender());
    if (!finished || finished != saleInfo)
        return;
    disconnect(this, &Sale::signal_infoToScreen, finished, nullptr);
    disconnect(finished, nullptr, this, nullptr);
    finished->close();
    finished->deleteLater();
    saleInfo = nullptr;
    if (otherScreenForm) {
        otherScreenForm->saleScreenShown = false;
        otherScreenForm->welcomeTimer->start(10000);
    }
}

void Sale::initOtherScreen(int mode)
{
    if (otherScreenShown)
        return;
    const int screens = CounterScreens::count();
    AppProperty::screenCount = screens;
    if (screens > 1) {
        if (!Edition::isChain()) {
            // Without parent: a window of its own on the customer's monitor, which never
            // takes the keyboard from the cashier.
            otherScreenForm = new OtherScreenForm;
            otherScreenShown = true;
            otherScreenForm->showOnScreen(1);
        }
        const QRect cashier = CounterScreens::geometry(0);
        move((cashier.width() - width()) / 2, (cashier.height() - height()) / 2);
    } else if (mode == 1) {
        const QRect desktop = CounterScreens::geometry(0);
        move((desktop.width() - width()) / 2, (desktop.height() - height()) / 2);
    }
}

void Sale::slot_checkOtherScreec()
{
    initOtherScreen(2);
    if (CounterScreens::count() == 1 && otherScreenShown) {
        AppProperty::screenCount = 1;
        // The sale screen and its panels go with the host.
        if (otherScreenForm) {
            otherScreenForm->stopAD();
            delete otherScreenForm;
        }
        otherScreenShown = false;
        hasSecondScreen = false;
    }
}

void Sale::slot_amtchange()
{
    makeInfo(CustomerDisplay::AmountsChanged, QJsonObject{{QStringLiteral("mark"), QStringLiteral("结算金额改变")}});
}

QJsonObject Sale::makeScreenSaleData()
{
    return CustomerDisplay::cartRecord(*saleModel, rowCount, ui->clientName->text(), memberCode,
                                       ui->fareceAmt->text(), ui->totalCount->text());
}
