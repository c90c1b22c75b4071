#include "SaleReturn/SelectSaleList.h"
#include "ui_SelectSaleList.h"

#include "AppProperty.h"
#include "BillStateIconDelegate.h"
#include "Common.h"
#include "LongList.h"
#include "Popup.h"
#include "Sale/TableModelFactory.h"
#include "StringUtil.h"

#include <QGraphicsDropShadowEffect>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>

namespace {

enum Column { Number = 0, SaleNo, SaleDate, Goods, Amount, SaleId, BillState };

} // namespace

SelectSaleList::SelectSaleList(QJsonArray bills, QJsonObject *member, QWidget *parent)
    : QWidget(parent), ui(new Ui::SelectSaleList), factory(new TableModelFactory)
{
    ui->setupUi(this);
    const QSize area = parent ? parent->size() : size();
    resize(area);
    ui->mainForm->resize(area);
    ui->mainForm->setGraphicsEffect(StringUtil::createQGDSE(8, QStringLiteral("#7d7d7d"), 8));
    ui->content_area->move((area.width() - 603) / 2, (area.height() - 421) / 2);

    const QString colour = AppProperty::IsManyStores == QLatin1String("1") ? QStringLiteral("#23c499")
                                                                           : QStringLiteral("#337cc9");
    ui->widget->setStyleSheet(
        QStringLiteral("#widget{background:%1;border-top-left-radius: 5px;border-top-right-radius: 5px;}").arg(colour));
    ui->close->setStyleSheet(QStringLiteral("QPushButton{border:none;background:%1 url(:/images/resource/images/"
                                            "popCloseNormal.png) center no-repeat;}"
                                            "QPushButton:hover{background:%1 url(:/images/resource/images/"
                                            "popCloseTouch.png) center no-repeat;}")
                                 .arg(colour));

    // Parented to the table: the table paints with it and outlives no delegate.
    ui->saleListTableView->setItemDelegate(new BillStateIconDelegate(ui->saleListTableView));
    model = factory->createSaleListModel(9, 7, this);
    ui->saleListTableView->setModel(model);
    ui->saleListTableView->setColumnHidden(SaleId, true);
    ui->saleListTableView->setColumnHidden(BillState, true);
    ui->saleListTableView->setAlternatingRowColors(true);
    ui->saleListTableView->setStyleSheet(
        QStringLiteral("QTableView{background-color: #fff;alternate-background-color: #eee;}"));
    ui->saleListTableView->verticalScrollBar()->setStyleSheet(Popup::tableScrollBarSheet());
    ui->saleListTableView->horizontalScrollBar()->setStyleSheet(Popup::tableScrollBarSheet());

    fillSaleList(bills);

    ui->saleListTableView->setFont(QFont(QStringLiteral("微软雅黑"), 9));
    ui->saleListTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->saleListTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(ui->saleListTableView, &QTableView::doubleClicked, this, &SelectSaleList::tableDoubleClick);
    ui->saleListTableView->setFocus(Qt::OtherFocusReason);
    for (QWidget *w : {static_cast<QWidget *>(ui->saleListTableView), static_cast<QWidget *>(ui->addSaleBill),
                       static_cast<QWidget *>(ui->cancle_btn)})
        w->installEventFilter(this);

    if (member) {
        ui->lbl_memberanme->setText(member->value(QStringLiteral("ClientName")).toString());
        ui->lbl_cardnum->setText(member->value(QStringLiteral("ClientCode")).toString());
        ui->lbl_tel->setText(member->value(QStringLiteral("ClientTel")).toString());
    } else {
        ui->widget_3->hide();
        ui->saleListTableView->setGeometry(23, 12, 558, 321);
    }
    const int shown = qMin(int(bills.size()), LongList::MaxBills);
    LongList::noteUnder(ui->saleListTableView, ui->saleListTableView->height(),
                        LongList::billsNote(shown, bills.size()));
}

SelectSaleList::~SelectSaleList()
{
    delete ui;
    delete factory;
}

void SelectSaleList::fillSaleList(const QJsonArray &bills)
{
    const int n = bills.size();
    QTableView *table = ui->saleListTableView;
    if (n < 10)
        table->verticalHeader()->setStretchLastSection(true);
    ui->saleListNumber->setText(QString::number(n));
    LongList::fitCount(ui->saleListNumber);
    const double w = table->width();
    const double fractions[] = {0.14, 0.30, 0.15, 0.35, n <= 9 ? 0.20 : 0.16};
    for (int c = 0; c < 5; ++c)
        table->setColumnWidth(c, int(w * fractions[c]));
    table->setColumnWidth(SaleId, 0);
    table->setColumnWidth(BillState, 0);
    // The first bills are listed, the rest only counted: a search may find thousands.
    for (int i = 0; i < qMin(n, LongList::MaxBills); ++i) {
        const QJsonObject bill = bills.at(i).toObject();
        const QStringList cells{QString::number(i + 1),
                                bill.value(QStringLiteral("SaleNo")).toString(),
                                bill.value(QStringLiteral("SaleDate")).toString(),
                                bill.value(QStringLiteral("StrProductName")).toString(),
                                Common::formatNumber(bill.value(QStringLiteral("FAReceAmt")).toDouble()),
                                bill.value(QStringLiteral("SaleId")).toString(),
                                bill.value(QStringLiteral("BillState")).toString()};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QStandardItem(QStringLiteral("%1").arg(cells.at(c)));
            item->setEditable(false);
            if (c == Number)
                item->setTextAlignment(Qt::AlignCenter);
            model->setItem(i, c, item);
        }
    }
    table->setCurrentIndex(model->index(0, 0));
}

void SelectSaleList::tableDoubleClick(QModelIndex index)
{
    const int row = index.row();
    const QString saleId = model->index(row, SaleId).data().toString();
    if (saleId.isEmpty())
        return;
    if (model->index(row, BillState).data().toString() == QLatin1String("2")) {
        Common::banner(2, QStringLiteral("该单据已全部退货"), this);
        ui->saleListTableView->setFocus(Qt::OtherFocusReason);
        return;
    }
    emit sendSaleBillInfo(saleId);
    deleteLater();
}

void SelectSaleList::on_addSaleBill_clicked()
{
    tableDoubleClick(ui->saleListTableView->currentIndex());
}

void SelectSaleList::cancel()
{
    if (QWidget *host = parentWidget())
        if (auto *scan = host->findChild<QLineEdit *>(QStringLiteral("scanBarcodeOrBillNo")))
            scan->setFocus(Qt::OtherFocusReason);
    deleteLater();
    emit cancelChooseClient();
}

void SelectSaleList::on_cancle_btn_clicked()
{
    cancel();
}

void SelectSaleList::on_close_clicked()
{
    cancel();
}

void SelectSaleList::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        cancel();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ui->cancle_btn->hasFocus())
            cancel();
        else
            on_addSaleBill_clicked();
        break;
    default:
        break;   // swallowed: nothing reaches the return window below
    }
}

bool SelectSaleList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        QTableView *table = ui->saleListTableView;
        if (key == Qt::Key_Tab) {
            if (table->hasFocus())
                ui->addSaleBill->setFocus(Qt::TabFocusReason);
            else if (ui->cancle_btn->hasFocus())
                table->setFocus(Qt::TabFocusReason);
        } else if (key == Qt::Key_Right && ui->cancle_btn->hasFocus()) {
            table->setFocus(Qt::OtherFocusReason);
        } else if (key == Qt::Key_Down && (ui->addSaleBill->hasFocus() || ui->cancle_btn->hasFocus())) {
            table->setFocus(Qt::OtherFocusReason);
            table->setCurrentIndex(model->index(table->currentIndex().row() + 1, 0));
        }
    }
    return QWidget::eventFilter(watched, event);
}
