#pragma once

#include "TestSeam.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QModelIndex>
#include <QPointer>
#include <QWidget>

namespace Ui {
class SaleReportForm;
}
class Print;
class QListWidgetItem;
class SaleStatisticForm;
class nosaledataform;

// The sales query ("销售查询"): the bills of today on this device or of this shift, six
// to a page, the period's sales amount and statistics, and the selected bill's detail with
// reprint (F12) and return (F7). It answers nobody; Escape goes back to the selling window.
class SaleReportForm : public QWidget
{
    Q_OBJECT

public:
    explicit SaleReportForm(QWidget *parent = nullptr);
    ~SaleReportForm() override;

    void getTotalSaleAmt();
    void getSaleList(int page);
    void loadSaleList(const QJsonArray &bills, int total, int page);
    // The count and the pages of a list that did not come or does not read: unknown.
    void showListUnknown();
    void loadSaleDetailRows(const QJsonArray &lines, const QString &billType);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void getSaleDetailList(QListWidgetItem *current, QListWidgetItem *previous);
    void showSaleStatisticForm();
    void hideSaleStatisticForm();
    void on_pbTodaySale_clicked();
    void on_pbThisWorkSale_clicked();
    void getPrevPage();
    void getNextPage();
    void on_btnback_clicked();
    void toPrintBill();
    void toSaleReturn();
    void on_pbsaletotal1_clicked();
    void on_pbsaletotal2_clicked();
    void on_lblsaleamount_clicked();
    void refreshSaleList();
    void slot_noprint();
    void on_listwidSaleList_clicked(QModelIndex index);

private:
    // The shown bill's figures and lines taken away (its detail did not read).
    void clearDetailFigures();
    void showTenderRows(const QString &used);
    // The shown bill's detail, part by part.
    void showBillFigures(const QJsonObject &d, bool returnBill);
    void showBillMember(const QJsonObject &d);
    void showBillTenders(const QJsonObject &d);
    void stepThroughBills(int step);
    void openCurrentBill();
    void switchPeriod(int period);
    void setTabLooks();
    void setStatisticButtonSelected(bool selected);
    void placeOverDetail(QWidget *panel);
    void connectDetail(bool on);
    void loadStyleSheet();

    Ui::SaleReportForm *ui;
    int totalCount = 0;
    int pageCount = 0;
    int currentPage = 0;
    int isMemberStore = 0;
    bool isStatisticShown = false;
    int saleType = 1;
    Print *print = nullptr;
    QString payType;
    QPointer<SaleStatisticForm> saleStatisticForm;
    nosaledataform *noSaleDataForm = nullptr;
    QJsonObject saleDetail;
    // What the shown bill's list row says: kind and void mark (the hidden labels hold its id
    // and return state).
    QString shownBillType;
    QString shownWriteBack;

    friend struct TestSeam<SaleReportForm>;
};
