#pragma once

#include <QWidget>

namespace Ui {
class settlement;
}

// The amount due on the customer's monitor while checkout is open: the amount rounded by
// the store's "Fraction" setting, the item count and the saving. It only shows; the sale
// screen makes, refreshes and ends it.
class settlement : public QWidget
{
    Q_OBJECT

public:
    settlement(QWidget *parent, double amount, double count, double discount);
    ~settlement() override;

    // Replaces the three figures; the setting is read anew.
    void setAmounts(double amount, double count, double discount);

private:
    Ui::settlement *ui;
};
