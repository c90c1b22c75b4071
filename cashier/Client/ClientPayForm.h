#pragma once

#include <QJsonObject>
#include <QString>
#include <QWidget>

namespace Ui {
class ClientPayForm;
}

// The member top-up dialog laid over its opener. Only its start stands here: the member it
// is given, its amount field "tx_balance", and its two signals as the openers connect them.
// Closing it without a top-up answers with the member's old balance and "ps" "close":
// through signal_send (type 5) when the new-member form opened it, else through SaveOver.
class ClientPayForm : public QWidget
{
    Q_OBJECT

public:
    ClientPayForm(QJsonObject member, QWidget *parent);
    ~ClientPayForm() override;

signals:
    // {"save", "gift", "id", "state": true, "Balance"} after a saved top-up; {"state": false,
    // "Balance"} after a failed one; {"Balance", "ps": "close"} when closed without one.
    void SaveOver(QJsonObject result);
    // Customer-display messages: 5 top-up states, 9, 10, 11 mobile payment.
    void signal_send(int type, QJsonObject message);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void on_pb_close_clicked();

private:
    Ui::ClientPayForm *ui;
    QJsonObject member;
};
