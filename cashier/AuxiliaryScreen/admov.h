#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class QMediaPlayer;
class QTimer;
class QVideoWidget;

// One advertisement video played over and over on the idle customer display, stretched to
// the player. A poll every 3 s loads the file again once it has stopped; the owner deletes
// the player to end it.
class admov : public QWidget
{
    Q_OBJECT

public:
    admov(QWidget *parent, const QString &path);
    ~admov() override;

    // The player's state in the numbers the poll goes by: 1 stopped, 2 paused, 3 playing.
    int playState() const;

private slots:
    void slot_timeout();

private:
    void initPlayer();

    QString path;
    QPointer<QVideoWidget> videoWidget;
    QPointer<QMediaPlayer> player;
    std::unique_ptr<QTimer> pollTimer;

    template <typename>
    friend struct TestSeam;
};
