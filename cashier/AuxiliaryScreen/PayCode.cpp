#include "AuxiliaryScreen/PayCode.h"

#include "AuxiliaryScreen/DisplayRules.h"
#include "AuxiliaryScreen/Overlays.h"
#include "ui_PayCode.h"

PayCode::PayCode(QWidget *parent, double amount, double count, double discount)
    : QWidget(parent), ui(new Ui::PayCode)
{
    ui->setupUi(this);
    fillParent(this, ui->BG);
    init(amount, count, discount);
}

PayCode::~PayCode()
{
    delete ui;
}

void PayCode::init(double amount, double count, double discount)
{
    ui->total->setText(DisplayRules::promptAmountText(amount));
    ui->count->setText(DisplayRules::promptCountText(count));
    ui->dis->setText(DisplayRules::money(discount));
}
