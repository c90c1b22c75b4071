#pragma once

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QWidget>

namespace Ui {
class ClientInfo;
}

// The member card of the member on the bill, laid over the opener: card number, name,
// birthday with its calendar, mobile number, discount, balance or debt, points, rank and
// remark, with the WeChat and birthday marks. It asks the back office for the member
// itself. From it the cashier closes it, chooses another member (signal_rechose) or edits
// the member; a saved edit comes back through signal_updateClientInfo and ends the card.
class ClientInfo : public QWidget
{
    Q_OBJECT

public:
    ClientInfo(QString clientId, QWidget *parent);
    ~ClientInfo() override;

    // The member as the back office sent it (empty when the request failed).
    QJsonObject member() const { return clientRecord; }

    // The day the marks compare with; the tests fix it.
    static QDate today();
    static void setToday(const QDate &date);

signals:
    void confirmClientInfo();
    void signal_rechose();
    void signal_updateClientInfo(QJsonObject edited);

public slots:
    void slot_deal(QJsonObject edited);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_pushButton_clicked();
    void on_btn_edit_clicked();
    void on_btn_rechose_clicked();

private:
    void InitUI(const QString &clientId);
    void setEditionStyle();

    Ui::ClientInfo *ui;
    QJsonObject clientRecord;
};
