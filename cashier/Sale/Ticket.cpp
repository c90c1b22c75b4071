#include "Ticket.h"
#include "ui_Ticket.h"

namespace {

QString textOf(const QJsonObject &record, const char *key)
{
    return record.value(QLatin1String(key)).toString();
}

} // namespace

Ticket::Ticket(QJsonObject record, QWidget *parent) : QWidget(parent), ui(new Ui::Ticket)
{
    ui->setupUi(this);
    chose = false;
    initConnect();
    setTicketData(record);
}

Ticket::~Ticket()
{
    delete ui;
}

void Ticket::initConnect()
{
    connect(ui->choseTicket, &QPushButton::clicked, this, &Ticket::slot_chose);
}

void Ticket::setTicketData(const QJsonObject &record)
{
    activityId = textOf(record, "ActivityId");
    couponCode = textOf(record, "CouponCode");
    activityName = textOf(record, "ActivityName");
    endDate = textOf(record, "EndDate").left(10);
    activityType = textOf(record, "ActivityType");
    couponId = textOf(record, "CouponId");
    const QJsonValue way = record.value(QStringLiteral("FromWay"));
    fromWay = way.isDouble() ? way.toInt() : 0;
    if (record.value(QStringLiteral("chose")).toBool(false))
        select();
    else
        unselect();
    clientId = fromWay == 2 ? textOf(record, "ClientId") : QString();
    ui->CouponCode->setText(couponCode);
    ui->DisName->setText(activityName);
    ui->EndDate->setText(endDate);
}

void Ticket::applyLook(bool selected)
{
    const QString base = QStringLiteral("QPushButton{border:none;border-radius:3px;font-size:16px;color:white;"
                                        "font-family:\"微软雅黑\",\"宋体\";background:%1;}");
    if (selected) {
        ui->choseTicket->setText(QStringLiteral("已选定"));
        ui->choseTicket->setStyleSheet(base.arg(QStringLiteral("#1bb987")));
    } else {
        ui->choseTicket->setText(QStringLiteral("使用"));
        ui->choseTicket->setStyleSheet(base.arg(QStringLiteral("#429eff"))
                                       + QStringLiteral("QPushButton:hover{background:#0087ef;}"));
    }
}

void Ticket::select()
{
    applyLook(true);
    chose = true;
    emit signal_clicked(no);
}

void Ticket::unselect()
{
    chose = false;
    emit signal_clicked(no);
    applyLook(false);
}

void Ticket::setSelectedLook()
{
    chose = true;
    applyLook(true);
}

void Ticket::setUnselectedLook()
{
    chose = false;
    applyLook(false);
}

void Ticket::slot_chose()
{
    if (chose)
        unselect();
    else
        select();
}

void Ticket::slot_emitSIGNAL()
{
    emit signal_clicked(no);
}
