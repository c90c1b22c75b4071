#include "AuxiliaryScreen/adpic.h"

#include "AuxiliaryScreen/DisplayRules.h"
#include "ui_adpic.h"

#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QTimer>
#include <cstdlib>
#include <ctime>

adpic::adpic(QWidget *parent, const QString &folder) : QWidget(parent), ui(new Ui::adpic)
{
    ui->setupUi(this);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const QSize size = parent ? parent->size() : this->size();
    setFixedSize(size);
    ui->BG->setFixedSize(size);
    playerWidth = size.width();
    playerHeight = size.height();
    loadPictures(folder);
}

adpic::~adpic()
{
    delete ui;
}

void adpic::loadPictures(const QString &folder)
{
    files = AdFiles::listPictures(folder);
    slot_start();
    slideTimer.reset(new QTimer);
    connect(slideTimer.get(), &QTimer::timeout, this, &adpic::slot_start);
    slideTimer->start(5000);
}

void adpic::slot_start()
{
    delete pictureLabel;
    delete stage;
    // Without a picture only the dark panel shows.
    if (files.isEmpty())
        return;
    const int transition = std::rand() % 3;
    const QString path = files.at(std::rand() % files.size()).path;
    stage = new QWidget(ui->BG);
    stage->setGeometry(0, 0, ui->BG->width(), ui->BG->height());
    stage->hide();
    switch (transition) {
    case 0: animation01(path); break;
    case 1: animation02(path); break;
    default: animation03(path); break;
    }
}

QLabel *adpic::newPictureLabel(const QString &path)
{
    pictureLabel = new QLabel(stage);
    showImage(pictureLabel, path);
    return pictureLabel;
}

void adpic::showImage(QLabel *label, const QString &path)
{
    // Only the current picture is held decoded.
    image = QImage();
    image = AdFiles::readImage(path);
    if (image.isNull()) {
        qDebug() << "advertisement picture not readable:" << path;
        return;
    }
    label->setPixmap(QPixmap::fromImage(image));
    label->setGeometry(0, 0, image.width(), image.height());
    const DisplayRules::PictureFit fit =
        DisplayRules::fitPicture(image.size(), QSize(playerWidth, playerHeight));
    if (fit.scaled) {
        label->setGeometry(fit.geometry);
        label->setScaledContents(true);
    }
}

void adpic::animation01(const QString &path)
{
    delete slideAnimation;
    newPictureLabel(path);
    const QSize stageSize = stage->size();
    const QRect start = DisplayRules::slideStart(std::rand() % 4, stageSize, QSize(playerWidth, playerHeight));
    slideAnimation = new QPropertyAnimation(stage, "geometry", this);
    slideAnimation->setDuration(2000);
    slideAnimation->setStartValue(start);
    slideAnimation->setEndValue(QRect(QPoint(0, 0), stageSize));
    slideAnimation->start();
    stage->show();
}

void adpic::animation02(const QString &path)
{
    delete fadeTimer;
    QLabel *label = newPictureLabel(path);
    opacityEffect = new QGraphicsOpacityEffect(label);
    opacityEffect->setOpacity(0);
    label->setGraphicsEffect(opacityEffect);
    stage->show();
    fadeTicks = 0;
    fadeTimer = new QTimer(this);
    connect(fadeTimer, &QTimer::timeout, this, &adpic::slot_Opacity);
    fadeTimer->start(200);
}

void adpic::slot_Opacity()
{
    const double opacity = DisplayRules::fadeOpacity(++fadeTicks);
    // The picture may already have given way to the next one.
    if (opacity < 0 || !opacityEffect) {
        if (fadeTimer)
            fadeTimer->stop();
        return;
    }
    opacityEffect->setOpacity(opacity);
}

void adpic::animation03(const QString &path)
{
    delete squeezeAnimation;
    QLabel *label = newPictureLabel(path);
    const QRect full = stage->geometry();
    const QRect middle(full.width() / 2, full.y(), 1, full.height());
    squeezeAnimation = new QPropertyAnimation(label, "geometry", this);
    squeezeAnimation->setDuration(2000);
    squeezeAnimation->setKeyValueAt(0, full);
    squeezeAnimation->setKeyValueAt(0.5, middle);
    squeezeAnimation->setKeyValueAt(1, full);
    squeezeAnimation->start();
    stage->show();
}
