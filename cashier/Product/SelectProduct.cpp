#include "SelectProduct.h"
#include "ui_SelectProduct.h"

#include "AppProperty.h"
#include "Common.h"
#include "Edition.h"
#include "NumberText.h"
#include "Popup.h"
#include "Product/ProductLookUp.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QApplication>
#include <QDebug>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStandardItemModel>
#include <QTimer>

namespace {

enum Column {
    BarCodeShown = 0,
    NameShown = 1,
    Unit = 2,
    Stock = 3,
    Price = 4,
    Discount = 5,
    ProductId = 6,
    UnitId = 7,
    ProductRemark = 8,
    CanPoint = 9,
    ProductCode = 10,
    ProductName = 11,
    CurStoreCount = 12,
};

const QColor GreyText(178, 178, 178);

QString textOf(const QJsonObject &row, const char *key)
{
    const QJsonValue value = row.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

double numberOf(const QJsonObject &row, const char *key)
{
    return row.value(QLatin1String(key)).toDouble(0.0);
}

} // namespace

SelectProduct::SelectProduct(QJsonArray *matches, QString clientId, QString key, QString mode, QWidget *parent)
    : QWidget(parent), ui(new Ui::SelectProduct), mode(mode), clientId(clientId), searchKey(key)
{
    ui->setupUi(this);

    if (parent) {
        resize(parent->size());
        ui->mainForm->resize(parent->size());
        ui->content_area->move((parent->width() - 602) / 2, (parent->height() - 421) / 2);
    }

    allowNegativeInventory = Common::getSysConfigValueByCode(QStringLiteral("IsAllowNegativeInventory")).toInt();

    loadStyleSheet();

    QTableView *table = ui->productTableView;
    table->setFont(QFont(QStringLiteral("微软雅黑"), 9));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(table, &QTableView::doubleClicked, this, &SelectProduct::tableDoubleClick);
    table->installEventFilter(this);
    ui->addProduct->installEventFilter(this);
    ui->cancle_btn->installEventFilter(this);
    ui->tx_search->installEventFilter(this);
    table->setFocus();

    setupTable();
    fillTable(matches);
    ui->tx_search->setText(key);
}

SelectProduct::~SelectProduct()
{
    delete ui;
}

void SelectProduct::loadStyleSheet()
{
    const QString sheet = Popup::editionStyleSheet(QStringLiteral("popup"), QStringLiteral("打开样式表失败，软件关闭"));
    for (QWidget *w : {static_cast<QWidget *>(ui->widget), static_cast<QWidget *>(ui->addProduct),
                       static_cast<QWidget *>(ui->close), static_cast<QWidget *>(ui->cancle_btn),
                       static_cast<QWidget *>(ui->productTableView), static_cast<QWidget *>(ui->pb_Search),
                       static_cast<QWidget *>(ui->tx_search)})
        w->setStyleSheet(sheet);
}

void SelectProduct::setupTable()
{
    QTableView *table = ui->productTableView;
    table->setModel(modelFactory.createProductModel(9, 5, this));
    table->verticalHeader()->setHidden(true);
    for (int column = Discount; column <= CurStoreCount; ++column)
        table->setColumnHidden(column, true);
    table->setAlternatingRowColors(true);
    // A light selection with dark text: the barcode and name labels keep their own colours
    // (the search key in orange), which a dark blue selection made hard to read.
    table->setStyleSheet(QStringLiteral("QTableView{background-color: #fff;alternate-background-color: #eee;"
                                        "selection-background-color: #cfe4fa;selection-color: #333333;}"));
    const int w = table->width();
    if (Edition::isChain()) {
        table->setColumnHidden(Unit, true);
        table->setColumnWidth(BarCodeShown, int(w * 0.2));
        table->setColumnWidth(NameShown, int(w * 0.3));
        table->setColumnWidth(Stock, int(w * 0.2));
        table->setColumnWidth(Price, int(w * 0.3));
    } else {
        table->setColumnWidth(BarCodeShown, int(w * 0.2));
        table->setColumnWidth(NameShown, int(w * 0.25));
        table->setColumnWidth(Unit, int(w * 0.15));
        table->setColumnWidth(Stock, int(w * 0.2));
        table->setColumnWidth(Price, int(w * 0.2));
    }
    // The last column, the price, takes what the others leave of the visible width. Qt's
    // stretched last section never got narrower than the width set above, so that with the
    // vertical scroll bar shown the price's last digit lay under the bar.
    table->horizontalHeader()->setStretchLastSection(false);
    table->horizontalHeader()->setSectionResizeMode(Price, QHeaderView::Stretch);
    // The fractions add up to the whole width, which the frame leaves two pixels short of.
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void SelectProduct::fillTable(QJsonArray *rows)
{
    products = rows ? *rows : QJsonArray();
    auto *model = qobject_cast<QStandardItemModel *>(ui->productTableView->model());
    model->removeRows(0, model->rowCount());

    ui->productNumber->setText(products.size() < 50 ? QString::number(products.size()) : QStringLiteral("50+"));

    for (int i = 0; i < products.size(); ++i) {
        const QJsonObject row = products.at(i).toObject();
        const double stock = numberOf(row, "CurStoreCount");
        const bool grey = mode == QLatin1String("sale") && stock <= 0 && allowNegativeInventory == 0;
        model->insertRow(i);

        const QString shown[] = {textOf(row, "BarCode"), textOf(row, "ProductName")};
        for (int column : {BarCodeShown, NameShown}) {
            model->setItem(i, column, new QStandardItem);
            auto *label = new QLabel;
            label->setStyleSheet(QStringLiteral("QLabel {background: transparent;}"));
            label->setFont(ui->productTableView->font());
            label->setText(grey ? Common::HighLightWord(shown[column], searchKey, QStringLiteral("#b2b2b2"))
                                : Common::HighLightWord(shown[column], searchKey));
            ui->productTableView->setIndexWidget(model->index(i, column), label);
        }

        const QString unitName = textOf(row, "UnitName");
        const QString mainUnitName = textOf(row, "MainUnitName");
        const QString stockText =
            mainUnitName.isEmpty()
                ? trimNumberText(Common::formatNumberByDigit(stock, 2))
                : Common::UnitMod(stock, numberOf(row, "UnitRatio"), unitName, mainUnitName);
        auto *unit = new QStandardItem(unitName);
        unit->setTextAlignment(Qt::AlignCenter);
        model->setItem(i, Unit, unit);
        model->setItem(i, Stock, new QStandardItem(stockText));
        auto *price = new QStandardItem(Common::formatNumber(numberOf(row, "ProductSalePrice")));
        price->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model->setItem(i, Price, price);
        model->setItem(i, ProductId, new QStandardItem(textOf(row, "ProductId")));
        model->setItem(i, UnitId, new QStandardItem(textOf(row, "UnitId")));
        model->setItem(i, CanPoint, new QStandardItem(row.value(QStringLiteral("CanPoint")) == QJsonValue(true)
                                                          ? QStringLiteral("1")
                                                          : QStringLiteral("0")));
        model->setItem(i, ProductCode, new QStandardItem(textOf(row, "BarCode")));
        model->setItem(i, ProductName, new QStandardItem(textOf(row, "ProductName")));
        // Every digit of the stock, so that the picked record carries the stock as sent.
        model->setItem(i, CurStoreCount,
                       new QStandardItem(QString::number(stock, 'g', QLocale::FloatingPointShortest)));
        if (grey)
            for (int column = BarCodeShown; column <= Price; ++column)
                model->item(i, column)->setForeground(GreyText);
    }
    ui->productTableView->setCurrentIndex(model->index(0, 0));
}

void SelectProduct::tableDoubleClick(QModelIndex index)
{
    auto *model = qobject_cast<QStandardItemModel *>(ui->productTableView->model());
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= products.size())
        return;
    const auto cell = [&](int column) { return model->index(row, column).data().toString(); };
    if (cell(ProductId).isEmpty())
        return;

    const double stock = cell(CurStoreCount).toDouble();
    if (mode == QLatin1String("sale") && stock <= 0 && allowNegativeInventory == 0) {
        Common::banner(2, QStringLiteral("库存不足，您可至后台开启负库存销售"), this);
        ui->productTableView->setFocus();
        return;
    }

    const QJsonObject source = products.at(row).toObject();
    QJsonObject picked;
    picked.insert(QStringLiteral("MainUnitName"), textOf(source, "MainUnitName"));
    picked.insert(QStringLiteral("MainUnitId"), textOf(source, "MainUnitId"));
    picked.insert(QStringLiteral("UnitName"), textOf(source, "UnitName"));
    picked.insert(QStringLiteral("UnitRatio"), numberOf(source, "UnitRatio"));
    picked.insert(QStringLiteral("UnitId"), cell(UnitId));
    picked.insert(QStringLiteral("ProductId"), cell(ProductId));
    picked.insert(QStringLiteral("BarCode"), cell(ProductCode));
    picked.insert(QStringLiteral("ProductName"), cell(ProductName));
    picked.insert(QStringLiteral("ProductSalePrice"), cell(Price).toDouble());
    picked.insert(QStringLiteral("CurStoreCount"), stock);
    picked.insert(QStringLiteral("Discount"), QString());
    picked.insert(QStringLiteral("ProductRemark"), QString());
    picked.insert(QStringLiteral("QueryType"), 2);

    const QJsonObject reply = ServerReply::post(
        wire::request::QueryProductCanPointMain,
        {{QStringLiteral("ProductId"), cell(ProductId)},
         {QStringLiteral("UnitId"), cell(UnitId)},
         {QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId}});
    picked.insert(QStringLiteral("CanPoint"),
                  ServerReply::isSuccess(reply) && reply.value(QStringLiteral("Data")) == QJsonValue(true));

    emit sendProductInfo(picked);
    deleteLater();
}

void SelectProduct::on_addProduct_clicked()
{
    tableDoubleClick(ui->productTableView->currentIndex());
}

void SelectProduct::on_cancle_btn_clicked()
{
    closePicker();
}

void SelectProduct::on_close_clicked()
{
    closePicker();
}

void SelectProduct::on_pb_Search_clicked()
{
    queryProduct(ui->tx_search->text().trimmed());
}

void SelectProduct::noProductTip()
{
    ui->tx_search->clear();
}

void SelectProduct::queryProduct(QString key)
{
    searchKey = key;
    const QJsonObject answer = ServerReply::post(
        wire::request::QueryProductByBarCode,
        {{QStringLiteral("BarCode"), key},
         {QStringLiteral("ClientId"), clientId},
         {QStringLiteral("Type"), QStringLiteral("1")},
         {QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId}});
    const ProductLookUp::Reply read = ProductLookUp::read(answer);
    if (!read.readable) {
        // The listed goods stay; nothing of this answer can be picked.
        Common::banner(3, ProductLookUp::unreadableNotice(), this);
        return;
    }
    const QJsonObject &reply = read.reply;
    if (!ServerReply::isSuccess(reply)) {
        Common::banner(3, QStringLiteral("获取商品信息失败"), this);
        qWarning() << "获取商品信息失败" << reply.value(QStringLiteral("Message")).toString();
        return;
    }
    QJsonArray rows = reply.value(QStringLiteral("Data")).toArray();
    if (rows.isEmpty()) {
        ui->tx_search->setText(QStringLiteral("未找到匹配商品;"));
        QTimer::singleShot(800, this, &SelectProduct::noProductTip);
        return;
    }
    fillTable(&rows);
    ui->productTableView->setFocus();
}

void SelectProduct::closePicker()
{
    Popup::closeToOpenerScanField(this);
}

bool SelectProduct::handleKey(QKeyEvent *event)
{
    QWidget *focus = QApplication::focusWidget();
    QTableView *table = ui->productTableView;
    switch (event->key()) {
    case Qt::Key_Escape:
        closePicker();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focus == ui->cancle_btn)
            closePicker();
        else if (focus == ui->tx_search)
            on_pb_Search_clicked();
        else
            on_addProduct_clicked();
        return true;
    case Qt::Key_Tab:
        if (focus == table) {
            ui->addProduct->setFocus();
            return true;
        }
        if (focus == ui->cancle_btn) {
            table->setFocus();
            return true;
        }
        return false;
    case Qt::Key_Down:
        if (focus == ui->addProduct || focus == ui->cancle_btn) {
            table->setFocus();
            table->setCurrentIndex(table->model()->index(table->currentIndex().row() + 1, 0));
            return true;
        }
        return false;
    case Qt::Key_Right:
        if (focus == ui->cancle_btn) {
            table->setFocus();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool SelectProduct::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // A key the picker acted on stops here: the focus has moved or the picker is
        // going, and the widget's own handling (Tab and arrows move the focus on, an
        // ignored Return climbs to the picker) would act a second time.
        if (handleKey(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SelectProduct::mousePressEvent(QMouseEvent *event)
{
    // The dark overlay neither closes the picker nor lets the press reach the window beneath.
    event->accept();
}

void SelectProduct::keyPressEvent(QKeyEvent *event)
{
    // Keys pressed in the filtered children were seen by the filter; the others act here.
    QWidget *focus = QApplication::focusWidget();
    const bool filtered = focus == ui->productTableView || focus == ui->addProduct || focus == ui->cancle_btn
                          || focus == ui->tx_search;
    if (!filtered)
        handleKey(event);
    event->accept();
}
