#include "AboutForm.h"
#include "ui_AboutForm.h"

#include "APPConstants.h"
#include "AppProperty.h"

#include <QIcon>

AboutForm::AboutForm(QWidget *parent) : QWidget(parent), ui(new Ui::AboutForm)
{
    ui->setupUi(this);
    setFixedSize(512, 250);
    setWindowIcon(QIcon(AppProperty::AppIcon));
    setWindowTitle(AppProperty::AppTitle);
    setWindowFlags(Qt::WindowCloseButtonHint);
    ui->lblVersion->setText(QStringLiteral("主程序版本:") + APPConstants::Version);
}

AboutForm::~AboutForm()
{
    delete ui;
}
