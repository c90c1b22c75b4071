#pragma once

#include <QJsonObject>
#include <QWidget>

namespace Ui {
class ChoosePayTypeForm;
}

// The pay-way chooser of a mobile payment, laid over its opener: the customer's payment
// code or a QR code the customer scans. It answers once with choosePayOver (1 QR code,
// 2 payment code, 0 closed) and deletes itself; a choice also sends the customer display
// its mobile-payment prompt.
class ChoosePayTypeForm : public QWidget
{
    Q_OBJECT

public:
    ChoosePayTypeForm(int payType, double amount, QWidget *parent);
    ~ChoosePayTypeForm() override;

signals:
    void choosePayOver(int payWay);
    void signal_send(QJsonObject message);

public slots:
    void slot_chooseScanBarCode();
    void slot_chooseScanQrCode();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_pb_close_clicked();

private:
    void answer(int payWay);

    Ui::ChoosePayTypeForm *ui;
    int payType;
    double amount;
    bool answered = false;
};
