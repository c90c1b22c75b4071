#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

namespace Ui {
class coupon;
}
class CouponOnline;
class QPushButton;
class QVBoxLayout;
class Ticket;

// The coupon dialog of checkout: the cashier types or scans a coupon's 11-digit code, or
// picks among the coupons matched to the bill's member. Changes of the bill's coupons go
// out as change lists ({"activityId", "type": 1 applied, 2 withdrawn}); the bill's cards are
// kept between openings in AppProperty::TICKETLIST, which the dialog rewrites as it closes.
// An opening with kept cards reconciles them with the bill's activities and member. Of a
// long match the first coupons become cards, with a note telling how many more there are.
class coupon : public QWidget
{
    Q_OBJECT

public:
    coupon(QList<QString> activityIds, QString clientId, QWidget *parent);
    ~coupon() override;

signals:
    void signal_close();
    void signal_coupon2checkout(QJsonArray changes);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void slot_code();
    void slot_ticket();
    void slot_Qconfirm();
    void slot_Mconfirm();
    void slot_KeyPress();
    void slot_checkCode();
    void slot_close();
    void slot_QUERY(QJsonObject reply);
    void slot_MATE(QJsonObject reply);
    void slot_CheckTicketState(int no);
    void slot_scroll(int value);

private:
    void init();
    void AbsoluteInit();
    void RelativeInit();
    void reload();
    void CheckTicketNo(const QJsonObject &record);
    void initGeometry();
    void initConnect();
    void addCard(const QJsonObject &record, bool choseAtStart);
    void sendMate(const QString &clientId, const QStringList &activities);
    void tabLooks(bool codeActive);

    Ui::coupon *ui;
    int currentTab = 0;
    QString clientId;
    QString couponNo;
    QList<QPushButton *> keyButtons;
    CouponOnline *queryRequest = nullptr;
    CouponOnline *mateRequest = nullptr;
    QList<Ticket *> tickets;
    QList<QString> activityIds;
    QVBoxLayout *ticketLayout = nullptr;
    int scrollStep = 5;
    bool confirmed = false;
    QSet<QString> appliedBefore;
    QSet<QString> appliedNow;
    bool closed = false;
    int unlisted = 0;   // matched coupons of the last answer beyond those made cards
    // The member's coupons could not be asked of the office: the empty list says so, not
    // that she has none.
    bool matchNotReached = false;
};
