#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class topup;
}
class QTimer;

// A member top-up as the customer sees it while the cashier enters it: the amount, the
// gift, and the member's name and card number, masked. Signals once, 5 s after it was
// made; the sale screen decides when it ends.
class topup : public QWidget
{
    Q_OBJECT

public:
    topup(QWidget *parent, double amount, double gift, const QString &memberName, const QString &cardNo);
    ~topup() override;

    // Replaces the four values; the timer goes on as it was.
    void setData(double amount, double gift, const QString &memberName, const QString &cardNo);

signals:
    void signal_ok();

private slots:
    void slot_timeout();

private:
    Ui::topup *ui;
    QTimer *timer = nullptr;

    template <typename>
    friend struct TestSeam;
};
