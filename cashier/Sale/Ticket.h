#pragma once

#include <QJsonObject>
#include <QWidget>

namespace Ui {
class Ticket;
}

// One coupon card of the coupon dialog's list: the coupon's code, activity and last valid
// day, the fields of its card record, and one button that selects or unselects it.
class Ticket : public QWidget
{
    Q_OBJECT

public:
    explicit Ticket(QJsonObject record, QWidget *parent = nullptr);
    ~Ticket() override;

    // Selection with the signal (the button, a typed code, the record).
    void select();
    void unselect();
    // Selection looks without a signal (the dialog's one-per-activity rule).
    void setSelectedLook();
    void setUnselectedLook();

    bool chose = false;
    bool choseAtStart = false;
    int no = -1;
    int fromWay = 0;
    QString clientId;
    QString activityType, activityId, couponCode, activityName, endDate, couponId;

signals:
    void signal_clicked(int no);

private slots:
    void slot_chose();
    void slot_emitSIGNAL();

private:
    void initConnect();
    void setTicketData(const QJsonObject &record);
    void applyLook(bool selected);

    Ui::Ticket *ui;
};
