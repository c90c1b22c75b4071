#include "AuxiliaryScreen/topup.h"

#include "AuxiliaryScreen/DisplayRules.h"
#include "ui_topup.h"

#include <QTimer>

topup::topup(QWidget *parent, double amount, double gift, const QString &memberName, const QString &cardNo)
    : QWidget(parent), ui(new Ui::topup)
{
    ui->setupUi(this);
    // As wide as the sale screen and as high as the form: the sale's figures stay visible
    // under it on a taller monitor.
    if (parent)
        setFixedSize(parent->width(), 480);
    setData(amount, gift, memberName, cardNo);
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &topup::slot_timeout);
    timer->start(5000);
}

topup::~topup()
{
    delete ui;
}

void topup::setData(double amount, double gift, const QString &memberName, const QString &cardNo)
{
    ui->nameLabel->setText(DisplayRules::maskedMemberName(memberName));
    ui->giftLabel->setText(DisplayRules::money(gift));
    ui->cash->setText(DisplayRules::money(amount));
    ui->noLabel->setText(DisplayRules::maskedCardNo(cardNo));
    for (QLabel *label : {ui->nameLabel, ui->giftLabel, ui->cash, ui->noLabel})
        label->setAlignment(Qt::AlignCenter);
}

void topup::slot_timeout()
{
    timer->stop();
    emit signal_ok();
}
