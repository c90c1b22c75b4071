#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QModelIndex>
#include <QWidget>

namespace Ui {
class SelectSaleList;
}
class QStandardItemModel;
class TableModelFactory;

// The bill picker laid over the return window when a search finds several bills: lists
// them (a partly or wholly returned bill shows its icon in place of its number), shows the
// member the search was made for, and hands the chosen bill's id back. A wholly returned
// bill cannot be chosen. Ends itself with deleteLater. Of a long search the first bills are
// listed (LongList), with the count and a note telling how many more there are.
class SelectSaleList : public QWidget
{
    Q_OBJECT

public:
    SelectSaleList(QJsonArray bills, QJsonObject *member, QWidget *parent);
    ~SelectSaleList() override;

signals:
    void sendSaleBillInfo(QString saleId);
    void cancelChooseClient();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void tableDoubleClick(QModelIndex index);
    void on_addSaleBill_clicked();
    void on_cancle_btn_clicked();
    void on_close_clicked();

private:
    void fillSaleList(const QJsonArray &bills);
    void cancel();

    Ui::SelectSaleList *ui = nullptr;
    TableModelFactory *factory = nullptr;
    QStandardItemModel *model = nullptr;
};
