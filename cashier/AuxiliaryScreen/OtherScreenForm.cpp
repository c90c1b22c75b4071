#include "AuxiliaryScreen/OtherScreenForm.h"

#include "AppProperty.h"
#include "AuxiliaryScreen/admov.h"
#include "AuxiliaryScreen/adpic.h"
#include "AuxiliaryScreen/CounterScreens.h"
#include "UserLoginInfo.h"
#include "ui_OtherScreenForm.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <QWindow>

OtherScreenForm::OtherScreenForm(QWidget *parent) : QWidget(parent), ui(new Ui::OtherScreenForm)
{
    ui->setupUi(this);
    setWindowTitle(AppProperty::AppTitle);
    // The customer's monitor never takes the keyboard from the cashier.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);

    QRect area = CounterScreens::availableGeometry(1);
    if (area.isEmpty())
        area = CounterScreens::availableGeometry(0);
    if (!area.isEmpty())
        setFixedSize(area.size());
    ui->panel->move((width() - 600) / 2, (height() - 400) / 2);

    const UserLoginInfo *user = AppProperty::userLoginInfo;
    ui->shopName->setText(user ? user->ContactName : QString());
    ui->shopName->setAlignment(Qt::AlignCenter);

    const QString logo = AppProperty::HomeDir + QStringLiteral("/assets/") + (user ? user->ContactId : QString())
                         + QStringLiteral("_logo.png");
    if (QFileInfo::exists(logo)) {
        qDebug() << "logo   " << logo;
        ui->LOGO->setStyleSheet(QStringLiteral("border-image: url(") + logo
                                + QStringLiteral(") center no-repeat;border-radius:50px;"));
    } else {
        qDebug() << "logo pic no exist";
        ui->LOGO->setStyleSheet(QStringLiteral("border-image: url(:/images/resource/images/default.png)"));
    }

    adPlaying = false;
    saleScreenShown = false;
    startWelcomeTimer();
}

OtherScreenForm::~OtherScreenForm()
{
    delete videoPlayer;
    delete picturePlayer;
    delete ui;
}

void OtherScreenForm::startWelcomeTimer()
{
    welcomeTimer = new QTimer(this);
    connect(welcomeTimer, &QTimer::timeout, this, &OtherScreenForm::slot_playAD);
    welcomeTimer->start(10000);
}

void OtherScreenForm::slot_playAD()
{
    qDebug() << "欢迎界面，时钟槽进入";
    welcomeTimer->stop();
    adPlaying = true;
    startPlayer();
}

void OtherScreenForm::playAD()
{
    startPlayer();
}

void OtherScreenForm::startPlayer()
{
    delete picturePlayer;
    delete videoPlayer;
    if (AppProperty::ADtype == 1) {
        picturePlayer = new adpic(this, AppProperty::QStr_picURL);
        picturePlayer->show();
    } else {
        videoPlayer = new admov(this, AppProperty::QStr_movURL);
        videoPlayer->show();
    }
}

void OtherScreenForm::stopAD()
{
    // Whichever kind runs: the kind may have changed since it started, and a video left
    // behind would play on with its sound.
    delete picturePlayer;
    delete videoPlayer;
}

void OtherScreenForm::showOnScreen(int index)
{
    cashierWindow = QApplication::activeWindow();
    if (!cashierWindow)
        cashierWindow = AppProperty::MainWin;
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The monitor first, then the place on it: two X screens both start at (0, 0).
    create();
    if (QScreen *screen = CounterScreens::screen(index))
        windowHandle()->setScreen(screen);
    move(CounterScreens::geometry(index).topLeft());
    show();
}

void OtherScreenForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A platform that activates every window it shows (or a touch on the customer's side)
    // hands the keyboard straight back to the cashier's window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        QWidget *cashier = cashierWindow ? cashierWindow.data() : AppProperty::MainWin.data();
        if (cashier && cashier != this && cashier->isVisible()) {
            QApplication::setActiveWindow(cashier);
            cashier->activateWindow();
        }
    }
}
