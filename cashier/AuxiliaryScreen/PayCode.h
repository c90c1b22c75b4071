#pragma once

#include <QWidget>

namespace Ui {
class PayCode;
}

// The prompt to show the wallet's payment code: the amount to pay rounded by the store's
// "Fraction" setting, the item count and the saving.
class PayCode : public QWidget
{
    Q_OBJECT

public:
    // Amount first, unlike the QR prompt.
    PayCode(QWidget *parent, double amount, double count, double discount);
    ~PayCode() override;

private:
    void init(double amount, double count, double discount);

    Ui::PayCode *ui;
};
