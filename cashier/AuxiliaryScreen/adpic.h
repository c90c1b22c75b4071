#pragma once

#include "AuxiliaryScreen/AdFiles.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>
#include <memory>

namespace Ui {
class adpic;
}
class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTimer;

// The picture slideshow on the idle customer display (and in the settings' preview): a
// randomly drawn picture of one folder every 5 s, brought in by a randomly drawn slide,
// fade or squeeze. The folder is listed once; the owner deletes the player to end it.
class adpic : public QWidget
{
    Q_OBJECT

public:
    adpic(QWidget *parent, const QString &folder);
    ~adpic() override;

private slots:
    void slot_start();
    void slot_Opacity();

private:
    void loadPictures(const QString &folder);
    // Decodes the picture into the label and fits it to the player.
    void showImage(QLabel *label, const QString &path);
    void animation01(const QString &path);
    void animation02(const QString &path);
    void animation03(const QString &path);
    // The picture label of a new transition, filled.
    QLabel *newPictureLabel(const QString &path);

    Ui::adpic *ui;
    int playerWidth = 0;
    int playerHeight = 0;
    std::unique_ptr<QTimer> slideTimer;
    QPointer<QWidget> stage;
    QPointer<QLabel> pictureLabel;
    QImage image;
    QVector<AdFiles::Entry> files;
    QPointer<QPropertyAnimation> slideAnimation;
    QPointer<QGraphicsOpacityEffect> opacityEffect;
    QPointer<QTimer> fadeTimer;
    int fadeTicks = 0;
    QPointer<QPropertyAnimation> squeezeAnimation;

    template <typename>
    friend struct TestSeam;
};
