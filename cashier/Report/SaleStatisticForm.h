#pragma once

#include <QWidget>

namespace Ui {
class SaleStatisticForm;
}

// The statistics panel of the sales query: the period's sales, takings per tender as tiles
// and a ring, and their total. It loads once; the query builds a new one to refresh.
class SaleStatisticForm : public QWidget
{
    Q_OBJECT

public:
    SaleStatisticForm(int type, QWidget *parent = nullptr);
    ~SaleStatisticForm() override;

    void setWindowsSize(QWidget *parent);
    void loadData(int type);

private:
    Ui::SaleStatisticForm *ui;
};
