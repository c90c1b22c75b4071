#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QModelIndex>
#include <QString>
#include <QWidget>

#include "Sale/TableModelFactory.h"

namespace Ui {
class SelectProduct;
}

// The product picker: a look-up by barcode or name found several products. Laid over the
// window that asked (the selling window in mode "sale", the return window in mode
// "salereturn"), it lists them with unit, stock and price, searches again on request and
// hands the chosen product back through sendProductInfo, then deletes itself. In mode
// "sale" a product without stock is grey and cannot be picked unless the store sells
// below zero stock.
class SelectProduct : public QWidget
{
    Q_OBJECT

public:
    SelectProduct(QJsonArray *matches, QString clientId, QString key, QString mode, QWidget *parent);
    ~SelectProduct() override;

    // One search by barcode or name; the rows found replace the list.
    void queryProduct(QString key);

signals:
    // The picked product: fourteen keys rebuilt from the list (see tableDoubleClick).
    void sendProductInfo(QJsonObject);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void tableDoubleClick(QModelIndex index);
    void on_addProduct_clicked();
    void on_cancle_btn_clicked();
    void on_close_clicked();
    void on_pb_Search_clicked();
    void noProductTip();

private:
    void loadStyleSheet();
    void setupTable();
    void fillTable(QJsonArray *rows);
    // The key handling shared by the event filter and the window itself; true when the
    // key was one of the picker's.
    bool handleKey(QKeyEvent *event);
    void closePicker();

    Ui::SelectProduct *ui;
    TableModelFactory modelFactory;
    QJsonArray products;
    QString mode;
    int allowNegativeInventory = 0;
    QString clientId;
    QString searchKey;
};
