#include "AuxiliaryScreen/goodbye.h"

#include "AuxiliaryScreen/Overlays.h"
#include "ui_goodbye.h"

goodbye::goodbye(QWidget *parent) : QWidget(parent), ui(new Ui::goodbye)
{
    ui->setupUi(this);
    fillParent(this, ui->BG);
}

goodbye::goodbye(QWidget *parent, const QString &kind) : goodbye(parent)
{
    Q_UNUSED(kind)
    ui->constLabel01->setText(QStringLiteral("充值成功"));
}

goodbye::~goodbye()
{
    delete ui;
}
