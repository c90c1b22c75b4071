#include "Client/ClientPayForm.h"
#include "ui_ClientPayForm.h"

#include "Edition.h"
#include "Sale/CustomerDisplayFeed.h"

#include <QKeyEvent>

ClientPayForm::ClientPayForm(QJsonObject record, QWidget *parent)
    : QWidget(parent), ui(new Ui::ClientPayForm), member(record)
{
    ui->setupUi(this);
    if (parent) {
        resize(parent->size());
        ui->mainForm->resize(parent->size());
        ui->content_area->move((parent->width() - 600) / 2, (parent->height() - 350) / 2);
    }
    if (Edition::isChain())
        ui->titleBar->setStyleSheet(
            QStringLiteral("#titleBar{background:#23c499;border-top-left-radius:5px;border-top-right-radius:5px;}"));
    ui->lbl_member->setText(member.value(QStringLiteral("ClientName")).toString() + QStringLiteral("  ")
                            + member.value(QStringLiteral("ClientCode")).toString());
}

ClientPayForm::~ClientPayForm()
{
    delete ui;
}

void ClientPayForm::on_pb_close_clicked()
{
    const QJsonObject closed{{QStringLiteral("Balance"), member.value(QStringLiteral("Balance"))},
                             {QStringLiteral("ps"), QStringLiteral("close")}};
    if (parentWidget() && parentWidget()->objectName() == QLatin1String("AddClient"))
        emit signal_send(CustomerDisplay::MemberTopUp, closed);
    else
        emit SaveOver(closed);
    deleteLater();
}

void ClientPayForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        on_pb_close_clicked();
}

void ClientPayForm::mousePressEvent(QMouseEvent *)
{
}
