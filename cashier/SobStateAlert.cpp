#include "SobStateAlert.h"
#include "ui_SobStateAlert.h"

#include "AppProperty.h"
#include "Edition.h"
#include "MainControl.h"
#include "ProcessControl.h"
#include "StringUtil.h"

SobStateAlert::SobStateAlert(QWidget *parent) : QDialog(parent), ui(new Ui::SobStateAlert)
{
    ui->setupUi(this);
    const QSize area = parent ? parent->size() : size();
    setFixedSize(area);
    move(0, 0);
    ui->tipArea->move((area.width() - 394) / 2, (area.height() - 270) / 2);

    connect(ui->confirm_btn, &QPushButton::clicked, this, &SobStateAlert::closeAll);
    connect(ui->close_dialog, &QPushButton::clicked, this, &SobStateAlert::closeAll);

    const bool chain = Edition::isChain();
    if (chain) {
        ui->tipArea->setStyleSheet(QStringLiteral("#tipArea{background-color:#23c499;border-radius:5px;}"));
        ui->close_dialog->setStyleSheet(QStringLiteral(
            "QPushButton{border-image:url(:/images/resource/images/Cexit1.png);background-color:#23c499;border:0px;}"
            "QPushButton:hover{border-image:url(:/images/resource/images/Cexit2.png);}"));
    } else {
        ui->tipArea->setStyleSheet(
            QStringLiteral("#tipArea{background-color:rgb(51, 124, 201);border-radius:5px;}"));
        ui->close_dialog->setStyleSheet(QStringLiteral(
            "QPushButton{border-image:url(:/images/resource/images/popCloseNormal.png);"
            "background-color:rgb(51, 124, 201);border:0px;}"
            "QPushButton:hover{border-image:url(:/images/resource/images/popCloseTouch.png);}"));
    }
}

SobStateAlert::~SobStateAlert()
{
    delete ui;
}

void SobStateAlert::closeAll()
{
    // The reply is not looked at: the program restarts whatever the broker answers.
    const QString reply = AppProperty::MainControlObj->Post(wire::request::ClearDB,
                                                            QString());
    StringUtil::QStringToQJson(reply);
    ProcessControl::restartApplication();
}
