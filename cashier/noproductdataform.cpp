#include "noproductdataform.h"
#include "ui_noproductdataform.h"

#include "EmptyPanelSizing.h"

noproductdataform::noproductdataform(QWidget *parent) : QWidget(parent), ui(new Ui::noproductdataform)
{
    ui->setupUi(this);
    fitEmptyPanel(this, ui->verticalLayoutWidget, ui->verticalLayout);
}

noproductdataform::~noproductdataform()
{
    delete ui;
}
