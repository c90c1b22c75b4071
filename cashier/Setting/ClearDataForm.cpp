#include "Setting/ClearDataForm.h"
#include "ui_ClearDataForm.h"

ClearDataForm::ClearDataForm(QWidget *parent)
    : QWidget(parent), ui(new Ui::ClearDataForm)
{
    ui->setupUi(this);
    ui->aboutWidget->setAttribute(Qt::WA_StyledBackground, true);
}

ClearDataForm::~ClearDataForm()
{
    delete ui;
}
