#include "AuxiliaryScreen/admov.h"

#include "AuxiliaryScreen/DisplayRules.h"

#include <QDebug>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>

admov::admov(QWidget *parent, const QString &path) : QWidget(parent), path(path)
{
    if (parent)
        resize(parent->width(), parent->height());
    initPlayer();
}

admov::~admov()
{
    if (player)
        player->stop();
}

void admov::initPlayer()
{
    videoWidget = new QVideoWidget(this);
    videoWidget->resize(size());
    videoWidget->setAspectRatioMode(Qt::IgnoreAspectRatio);
    player = new QMediaPlayer(this);
    player->setVideoOutput(videoWidget);
    // A file URL carries the name as UTF-8, whatever the locale code page.
    player->setMedia(QUrl::fromLocalFile(path));
    player->play();
    videoWidget->show();
    pollTimer.reset(new QTimer);
    connect(pollTimer.get(), &QTimer::timeout, this, &admov::slot_timeout);
    pollTimer->start(3000);
}

int admov::playState() const
{
    if (!player)
        return 1;
    switch (player->state()) {
    case QMediaPlayer::PlayingState: return 3;
    case QMediaPlayer::PausedState: return 2;
    default: return 1;
    }
}

void admov::slot_timeout()
{
    const DisplayRules::VideoPoll action = DisplayRules::videoPoll(playState());
    if (action == DisplayRules::VideoPoll::Nothing)
        return;
    qDebug() << "Advertisiment Movie State:" << playState();
    if (action == DisplayRules::VideoPoll::Reload && player) {
        player->setMedia(QUrl::fromLocalFile(path));
        player->play();
    }
}
