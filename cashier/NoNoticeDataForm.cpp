#include "NoNoticeDataForm.h"
#include "ui_NoNoticeDataForm.h"

#include "EmptyPanelSizing.h"

NoNoticeDataForm::NoNoticeDataForm(QWidget *parent) : QWidget(parent), ui(new Ui::NoNoticeDataForm)
{
    ui->setupUi(this);
    fitEmptyPanel(this, ui->verticalLayoutWidget, ui->verticalLayout);
}

NoNoticeDataForm::~NoNoticeDataForm()
{
    delete ui;
}
