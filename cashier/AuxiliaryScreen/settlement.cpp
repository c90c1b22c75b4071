#include "AuxiliaryScreen/settlement.h"

#include "AuxiliaryScreen/DisplayRules.h"
#include "AuxiliaryScreen/Overlays.h"
#include "ui_settlement.h"

#include <QDebug>

settlement::settlement(QWidget *parent, double amount, double count, double discount)
    : QWidget(parent), ui(new Ui::settlement)
{
    ui->setupUi(this);
    qDebug() << "副屏结算界面初始化：" << amount << count << discount;
    fillParent(this, ui->BG);
    setAmounts(amount, count, discount);
}

settlement::~settlement()
{
    delete ui;
}

void settlement::setAmounts(double amount, double count, double discount)
{
    ui->totalLabel->setText(DisplayRules::panelAmountText(amount));
    ui->countLabel->setText(DisplayRules::panelCountText(count));
    ui->countLabel->setAlignment(Qt::AlignCenter);
    ui->discountLabel->setText(DisplayRules::money(discount));
    ui->discountLabel->setAlignment(Qt::AlignCenter);
}
