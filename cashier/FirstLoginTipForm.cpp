#include "FirstLoginTipForm.h"
#include "ui_FirstLoginTipForm.h"

#include "ActionURL.h"
#include "AppProperty.h"
#include "Common.h"
#include "StringUtil.h"

#include <QGraphicsDropShadowEffect>
#include <QUrl>

FirstLoginTipForm::FirstLoginTipForm(QWidget *parent) : QWidget(parent), ui(new Ui::FirstLoginTipForm)
{
    ui->setupUi(this);
    // The transparent cover still takes the clicks around the panel.
    setAttribute(Qt::WA_StyledBackground);
    const QSize area = parent ? parent->size() : size();
    resize(area);
    ui->mainForm->resize(area);
    ui->mainForm->setGraphicsEffect(StringUtil::createQGDSE(8, QStringLiteral("#7d7d7d"), 8));
    ui->content_area->move((area.width() - 1 - 600) / 2, (area.height() - 1 - 280) / 2);
    ui->label_3->setText(QStringLiteral("员工工号:") + AppProperty::FirstLoginWorkNo
                         + QStringLiteral("            初始密码:") + AppProperty::FirstLoginPassword);
}

FirstLoginTipForm::~FirstLoginTipForm()
{
    delete ui;
}

void FirstLoginTipForm::mousePressEvent(QMouseEvent *)
{
    // Consumed: the login window below is not reached.
}

void FirstLoginTipForm::on_pushButton_clicked()
{
    deleteLater();
}

void FirstLoginTipForm::on_pbGoWeb_clicked()
{
    Common::OpenWeb(QUrl(ActionURL::BS_URL + QStringLiteral("/VAdidir-webapp/Login/Init.htm")));
    deleteLater();
}

void FirstLoginTipForm::on_pbCancel_clicked()
{
    deleteLater();
}
