#include "loaddataform.h"
#include "ui_loaddataform.h"

#include "AppProperty.h"
#include "Common.h"
#include "Edition.h"
#include "HttpClient.h"
#include "LogicDataDBHelper.h"
#include "LoginForm.h"
#include "LoginMark.h"
#include "MainControl.h"
#include "Popup.h"
#include "SynchronousData.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {

const QString activeDot = QStringLiteral("background-image: url(:/images/resource/images/load1.png);");
const QString idleDot = QStringLiteral("background-image: url(:/images/resource/images/load2.png);");

} // namespace

LoadDataForm::LoadDataForm(QJsonObject loginData, QWidget *parent)
    : QWidget(parent), ui(new Ui::LoadDataForm)
{
    Q_UNUSED(loginData)
    processTimer = new QTimer(this);
    tipTimer = new QTimer(this);
    pictureTimer = new QTimer(this);
    fadeTimer = new QTimer(this);
    // Not owned by the splash, which hands over and goes as soon as the progress reads
    // 100: the thread deletes itself once its run has ended.
    syncThread = new SynchronousData;
    connect(syncThread, &QThread::finished, syncThread, &QObject::deleteLater);
    pictureIndex = 1;
    fadeOpacity = 0.3f;
    opacityEffect = new QGraphicsOpacityEffect;

    initForm();

    connect(processTimer, &QTimer::timeout, this, &LoadDataForm::timerUpProcess);
    connect(tipTimer, &QTimer::timeout, this, &LoadDataForm::timeUpTipWord);
    connect(pictureTimer, &QTimer::timeout, this, &LoadDataForm::timerUpPic);
    connect(fadeTimer, &QTimer::timeout, this, &LoadDataForm::timerPicFade);

    startSynchronisation();
    pictureTimer->start(4000);
    qDebug() << "数据加载界面加载成功";
}

LoadDataForm::~LoadDataForm()
{
    // The effect belongs to the banner only once it has been attached there.
    if (ui->widget_pic->graphicsEffect() != opacityEffect)
        delete opacityEffect;
    delete ui;
}

void LoadDataForm::initForm()
{
    ui->setupUi(this);
    resize(1024, 768);
    setMaximumSize(1024, 768);
    setWindowTitle(AppProperty::AppTitle);
    ui->widget_pic->setStyleSheet(bannerStyle(1));

    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() < 2) {
        const QRect desktop = QApplication::desktop()->geometry();
        move((desktop.width() - 1024) / 2, (desktop.height() - 768) / 2);
    } else {
        const QRect first = screens.first()->geometry();
        move((first.width() - 1024) / 2, (first.height() - 768) / 2);
    }
    setWindowFlags(Qt::FramelessWindowHint);
}

void LoadDataForm::startSynchronisation()
{
    if (HttpClient::getNetIsConnection()) {
        processTimer->start(200);
        tipTimer->start(200);
        LogicDataDBHelper::hasOffLineData = true;
        syncThread->start(QThread::InheritPriority);
    } else {
        Common::alert(MainControl::unreachableMessage(QStringLiteral("网络链接出现问题"))
                      + QStringLiteral("，系统将切换到离线状态。"));
        handOver(0);
    }
}

QString LoadDataForm::bannerStyle(int index) const
{
    const bool chain = Edition::isChain();
    return QStringLiteral("background-image: url(:/images/resource/images/banner/%1loadbg%2.jpg);")
        .arg(chain ? QStringLiteral("chain_") : QString())
        .arg(index);
}

void LoadDataForm::timerUpProcess()
{
    const int progress = AppProperty::synchDataProcess;
    qDebug() << "synchDataProcess" << progress;
    // p × 6.92 truncated, in integers so that 50 % is exactly half the track.
    const int width = progress * 692 / 100;
    const QRect fill = ui->lbl_pro_jd->geometry();
    ui->lbl_pro_jd->setGeometry(fill.x(), fill.y(), width, fill.height());
    if (progress < 100)
        return;

    processTimer->stop();
    tipTimer->stop();
    pictureTimer->stop();
    fadeTimer->stop();
    if (AppProperty::syschDataProcessState) {
        handOver(0);
    } else {
        clearLastLoginMark();
        handOver(1);
    }
}

void LoadDataForm::handOver(int showSyncFailure)
{
    if (handedOver)
        return;
    handedOver = true;
    QPointer<QWidget> replaced = AppProperty::LoginWin;
    LoginForm *login = new LoginForm(showSyncFailure, nullptr);
    AppProperty::LoginWin = login;
    Popup::hostKeyBoard(login);
    login->show();
    // The login window of the merchant login, hidden since, is replaced for good (the
    // keyboard has just moved out of it).
    if (replaced && replaced != login)
        replaced->deleteLater();
    deleteLater();
}

void LoadDataForm::timeUpTipWord()
{
    ui->lbl_pro_tip->setText(AppProperty::syschDataProcessStr);
}

void LoadDataForm::timerUpPic()
{
    fadeOpacity = 0.5f;
    opacityEffect->setOpacity(0.5);
    switch (pictureIndex) {
    case 1:
        ui->widget_pic->setStyleSheet(bannerStyle(2));
        ui->lbl_pic1->setStyleSheet(idleDot);
        ui->lbl_pic2->setStyleSheet(activeDot);
        pictureIndex = 2;
        break;
    case 2:
        ui->widget_pic->setStyleSheet(bannerStyle(3));
        ui->lbl_pic2->setStyleSheet(idleDot);
        ui->lbl_pic3->setStyleSheet(activeDot);
        pictureIndex = 3;
        break;
    default:
        ui->widget_pic->setStyleSheet(bannerStyle(1));
        ui->lbl_pic1->setStyleSheet(activeDot);
        ui->lbl_pic3->setStyleSheet(idleDot);
        pictureIndex = 1;
        break;
    }
    ui->widget_pic->setGraphicsEffect(opacityEffect);
    fadeTimer->start(200);
}

void LoadDataForm::timerPicFade()
{
    if (fadeOpacity >= 1.0f) {
        fadeTimer->stop();
    } else {
        opacityEffect->setOpacity(fadeOpacity);
        ui->widget_pic->setGraphicsEffect(opacityEffect);
    }
    fadeOpacity = static_cast<float>(static_cast<double>(fadeOpacity) + 0.1);
}

void LoadDataForm::on_pb_minimize_clicked()
{
    showMinimized();
}
