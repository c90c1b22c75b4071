#pragma once

#include <QStringList>
#include <QWidget>

namespace Ui {
class SaleListItemControl;
class saleDetailItemControl;
}

// One bill of the sales query's bill list, built once from its texts
// (ReportRules::billRowTexts): number, kind, time, member, amounts, void and return marks.
class SaleListItemControl : public QWidget
{
    Q_OBJECT

public:
    SaleListItemControl(QStringList *texts, QWidget *parent = nullptr);
    ~SaleListItemControl() override;

private:
    Ui::SaleListItemControl *ui;
};

// One product line of the shown bill, built once from its texts
// (ReportRules::detailRowTexts).
class saleDetailItemControl : public QWidget
{
    Q_OBJECT

public:
    saleDetailItemControl(QStringList *texts, QWidget *parent = nullptr);
    ~saleDetailItemControl() override;

private:
    Ui::saleDetailItemControl *ui;
};
