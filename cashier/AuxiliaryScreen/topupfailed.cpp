#include "AuxiliaryScreen/topupfailed.h"

#include "AuxiliaryScreen/Overlays.h"
#include "ui_topupfailed.h"

#include <QTimer>

topupfailed::topupfailed(QWidget *parent) : QWidget(parent), ui(new Ui::topupfailed)
{
    ui->setupUi(this);
    fillParent(this, ui->BG);
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &topupfailed::slot_timeout);
    timer->start(3000);
}

topupfailed::~topupfailed()
{
    delete ui;
}

void topupfailed::slot_timeout()
{
    emit signal_timeout();
}
