#pragma once

#include "TestSeam.h"

#include <QJsonArray>
#include <QStringList>
#include <QWidget>

namespace Ui {
class GoodsNotices;
class GoodNoticeItemControl;
}
class NoNoticeDataForm;
class QListWidgetItem;
class QStandardItemModel;

// The goods-notice window ("货流通知"): the store's pending goods-flow documents eight to
// a page, the chosen document's lines, and its confirmation. It lies over the selling
// window, is kept in AppProperty::GoodsNotice while open, and reports with overBuyNotice()
// when nothing is pending any more.
class GoodsNotices : public QWidget
{
    Q_OBJECT

public:
    explicit GoodsNotices(QWidget *parent = nullptr);
    ~GoodsNotices() override;

    void getNoticeData(int page);
    void loadNoticeList(const QJsonArray &notices, int noticeTotal, int page);

signals:
    void overBuyNotice();

public slots:
    void updataNoticeList();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void getNoticeDetail(QListWidgetItem *current, QListWidgetItem *previous);
    void getNoticePrevPage();
    void getNoticeNextPage();
    void confirmGoods();
    void btnback_clicked();

private:
    void connectDetail(bool on);
    void loadStyleSheet();

    Ui::GoodsNotices *ui;
    QStandardItemModel *productModel = nullptr;
    int total = 0;
    int rowsPerPage = 8;
    int pageCount = 0;
    int currentPage = 0;
    NoNoticeDataForm *emptyPanel = nullptr;

    friend struct TestSeam<GoodsNotices>;
};

// One pending document of the list: its kind, supplier, time and quantity badge.
class GoodNoticeItemControl : public QWidget
{
    Q_OBJECT

public:
    GoodNoticeItemControl(QStringList *fields, QWidget *parent = nullptr);
    ~GoodNoticeItemControl() override;

private:
    Ui::GoodNoticeItemControl *ui;
};
