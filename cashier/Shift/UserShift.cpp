#include "UserShift.h"
#include "ui_UserShift.h"

#include "AppProperty.h"
#include "UserLoginInfo.h"

#include <QLineEdit>

UserShift::UserShift(QString mode, QWidget *parent)
    : QWidget(parent), mode(std::move(mode)), ui(new Ui::UserShift)
{
    ui->setupUi(this);
    const QSize area = parent ? parent->size() : size();
    resize(area);
    move(0, 0);
    ui->top->resize(area.width(), ui->top->height());
    ui->center->move((area.width() - 699) / 2, (area.height() - 700) / 2);

    const UserLoginInfo *login = AppProperty::userLoginInfo;
    ui->userLoginName->setText(QStringLiteral("收银员：") + workNumberOf(login->UserLoginName) + QLatin1Char('(')
                               + login->getUserName() + QLatin1Char(')'));
}

UserShift::~UserShift()
{
    delete ui;
}

QString UserShift::workNumberOf(const QString &userLoginName)
{
    const int colon = userLoginName.indexOf(QLatin1Char(':'));
    return colon < 0 ? userLoginName : userLoginName.mid(colon + 1);
}

void UserShift::on_btnback_clicked()
{
    if (QWidget *host = parentWidget())
        if (QLineEdit *scan = host->findChild<QLineEdit *>(QStringLiteral("scanBarcode")))
            scan->setFocus();
    emit sign_closeEvent();
    deleteLater();
}
