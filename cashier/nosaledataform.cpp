#include "nosaledataform.h"
#include "ui_nosaledataform.h"

#include "EmptyPanelSizing.h"

nosaledataform::nosaledataform(QWidget *parent) : QWidget(parent), ui(new Ui::nosaledataform)
{
    ui->setupUi(this);
    fitEmptyPanel(this, ui->verticalLayoutWidget, ui->verticalLayout);
}

nosaledataform::~nosaledataform()
{
    delete ui;
}
