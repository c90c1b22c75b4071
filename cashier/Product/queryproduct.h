#pragma once

#include "SysDataDBHelper.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QModelIndex>
#include <QString>
#include <QWidget>

namespace Ui {
class queryproduct;
}
class CommonSendMsgLogic;
class QSignalMapper;
class QTreeWidgetItem;
class noproductdataform;

// The product query: the store's goods by class and search text, twelve to a page, with
// stock, retail price and the discount and points flags, and a remembered switch that also
// lists disabled goods. A look-up only: it puts nothing in the cart and answers nobody.
// Laid over the selling window as its child; it ends itself and gives the focus back to the
// selling window's barcode field.
//
// queryproduct.cpp: construction, class tree, list and paging, keys and closing.
// queryproduct_units.cpp: a two-unit product shown in its other unit, the stock refresh.
class queryproduct : public QWidget
{
    Q_OBJECT

public:
    explicit queryproduct(QWidget *parent = nullptr);
    ~queryproduct() override;

private slots:
    void slotItemClicked(QTreeWidgetItem *item, int column);
    void slotExpanded(QModelIndex index);
    void slotBackBtnClick();
    void slotNextBtnClick();
    void on_ScanProduct_Key_clicked();
    void on_scanBarcode_returnPressed();
    void on_stop_btn_clicked();
    void on_btnback_clicked();
    void slot_chooseTableRow(int row, int column);
    void slot_updateBtn();
    void slot_updateStock(QJsonObject reply);
    void slot_mapChage(QString text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void loadStyleSheet();
    void initProductStateSetting();
    void initConnections();
    void initClassTree();
    void addClassItems(QTreeWidgetItem *parent, QJsonArray classes);
    void initTable();
    void queryProductData();
    void fillProductRow(int rowNumber, QJsonObject product);
    void fillBlankRow();
    void updatePageButtons();
    void showProductStatePicture();
    void closeToScanBarcode();
    QJsonObject getProductIsAllowDiscountAndPoint(QString productId, QString unitId);

    Ui::queryproduct *ui;
    int fillRow = 0;
    int filledCount = 0;
    int page = 1;
    int rowsPerPage = 12;
    int pageCount = 1;
    int rowNumber = 0;
    QString classId;
    noproductdataform *noDataPanel = nullptr;
    QString productState = QStringLiteral("0");
    QString userId;
    SysDataDBHelper localDb;
    int chosenRow = -1;
    CommonSendMsgLogic *sendMsgLogic = nullptr;
    QSignalMapper *unitMapper = nullptr;
};
