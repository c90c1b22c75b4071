#include "AuxiliaryScreen/Code2D.h"

#include "AuxiliaryScreen/AdFiles.h"
#include "AuxiliaryScreen/DisplayRules.h"
#include "AuxiliaryScreen/Overlays.h"
#include "Common.h"
#include "ui_Code2D.h"

#include <QDebug>
#include <QMovie>
#include <QPixmap>

Code2D::Code2D(QWidget *parent, const QString &qrPath, int payWay, double count, double amount, double discount)
    : QWidget(parent), ui(new Ui::Code2D)
{
    ui->setupUi(this);
    fillParent(this, ui->BG);
    init(qrPath, payWay, count, amount, discount);
}

Code2D::~Code2D()
{
    delete ui;
}

void Code2D::init(const QString &qrPath, int payWay, double count, double amount, double discount)
{
    qDebug() << "副屏二维码初始化" << payWay;
    ui->constLabel01->setText(payWay == 1 ? QStringLiteral("您好，请使用支付宝扫描")
                                          : QStringLiteral("您好，请使用微信扫描"));
    ui->count->setText(DisplayRules::promptCountText(count));
    ui->dis->setText(DisplayRules::money(discount));
    ui->total->setText(DisplayRules::promptAmountText(amount));
    if (qrPath.isEmpty()) {
        loading = new QMovie(QStringLiteral(":/images/resource/images/loading2.gif"), QByteArray(), this);
        ui->code->setMovie(loading);
        ui->code->setAlignment(Qt::AlignCenter);
        loading->start();
    } else {
        setCode(AdFiles::readImage(qrPath));
    }
}

void Code2D::codePath(const QString &path)
{
    const QImage picture = AdFiles::readImage(path);
    qDebug() << "二维码大小" << picture.size();
    // The code replaces the animation for good: nothing goes back to waiting.
    if (loading) {
        ui->code->setMovie(nullptr);
        delete loading;
    }
    setCode(picture);
}

void Code2D::setCode(const QImage &picture)
{
    // Always 150 x 150, whatever the picture's shape; an unreadable one leaves the area empty.
    ui->code->setPixmap(picture.isNull() ? QPixmap()
                                         : QPixmap::fromImage(picture.scaled(150, 150, Qt::IgnoreAspectRatio,
                                                                             Qt::FastTransformation)));
}
