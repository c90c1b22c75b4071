#include "Product/queryproduct.h"
#include "ui_queryproduct.h"

#include "AppProperty.h"
#include "Common.h"
#include "CommonSendMsgLogic.h"
#include "MainControl.h"
#include "Edition.h"
#include "Popup.h"
#include "Product/ProductQueryRules.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"
#include "noproductdataform.h"

#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSignalMapper>
#include <QTableWidgetItem>
#include <QTreeWidgetItem>

namespace {

enum Column {
    NumberColumn = 0,
    BarCodeColumn = 1,
    NameColumn = 2,
    UnitColumn = 3,
    StockColumn = 4,
    PriceColumn = 5,
    DiscountColumn = 6,
    PointsColumn = 7,
    MainStockColumn = 8,
    ProductIdColumn = 9,
    MainUnitIdColumn = 10,
    SecondUnitIdColumn = 11,
    ColumnCount = 12,
};

const QColor GreyText(178, 178, 178);
const QColor FlagGreen(90, 202, 164);

const char RememberName[] = "isrememberproductstate";

QString textOf(const QJsonObject &product, const char *key)
{
    const QJsonValue value = product.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

QTableWidgetItem *centred(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QString pageButtonSheet(const char *picture, const char *hover = nullptr)
{
    QString sheet = QStringLiteral("QPushButton{border:0px;background:url(:/images/resource/images/%1) no-repeat;}")
                        .arg(QLatin1String(picture));
    if (hover)
        sheet += QStringLiteral("QPushButton:hover{background:url(:/images/resource/images/%1) no-repeat;}")
                     .arg(QLatin1String(hover));
    return sheet;
}

} // namespace

queryproduct::queryproduct(QWidget *parent) : QWidget(parent), ui(new Ui::queryproduct)
{
    ui->setupUi(this);
    loadStyleSheet();

    fillRow = 0;
    filledCount = 0;
    page = 1;
    rowsPerPage = 12;
    pageCount = 1;
    productState = QStringLiteral("0");
    chosenRow = -1;
    userId = AppProperty::userLoginInfo ? AppProperty::userLoginInfo->UserId : QString();
    initProductStateSetting();
    classId.clear();

    // The window owns its request object: it goes with the window.
    sendMsgLogic = new CommonSendMsgLogic(this);
    connect(sendMsgLogic, &CommonSendMsgLogic::sendResult, this, &queryproduct::slot_updateStock);

    // The window opens for a search: whoever gives it the focus gives it to the search
    // field, so that what the cashier types right away is the search text.
    setFocusProxy(ui->scanBarcode);

    initConnections();
    initClassTree();
    initTable();
    queryProductData();
}

queryproduct::~queryproduct()
{
    delete ui;
}

void queryproduct::loadStyleSheet()
{
    QFile general(QStringLiteral(":/qss/resource/qss/style.qss"));
    setStyleSheet(general.open(QFile::ReadOnly) ? QString::fromUtf8(general.readAll()) : QString());
    QFile edition(Edition::styleSheetPath(QStringLiteral("queryproduct")));
    const QString sheet = edition.open(QFile::ReadOnly) ? QString::fromUtf8(edition.readAll()) : QString();
    if (sheet.isEmpty())
        qDebug() << Q_FUNC_INFO << __FILE__ << __LINE__ << "style sheet not read:" << edition.fileName();
    for (QWidget *w : {static_cast<QWidget *>(ui->widget), static_cast<QWidget *>(ui->widget_2),
                       static_cast<QWidget *>(ui->widget_3), static_cast<QWidget *>(ui->widget_4),
                       static_cast<QWidget *>(ui->title), static_cast<QWidget *>(ui->scanBarcode),
                       static_cast<QWidget *>(ui->ScanProduct_Key), static_cast<QWidget *>(ui->class_label),
                       static_cast<QWidget *>(ui->twproductList)})
        w->setStyleSheet(sheet);
}

void queryproduct::initProductStateSetting()
{
    // The switch is the user's own: another cashier at this counter keeps a switch of his own.
    const QString name = QLatin1String(RememberName);
    const auto rows = localDb.query(QStringLiteral("select * from z_ProductState where id is ? and name is ?"),
                                    {userId, name});
    if (rows.isEmpty()) {
        localDb.exeSQL(QStringLiteral("insert into z_ProductState values(?,?,0,'')"), {userId, name});
        productState = QStringLiteral("0");
        return;
    }
    const QString value = rows.first().value(QStringLiteral("value"));
    productState = value.isEmpty() ? QStringLiteral("0") : value;
}

void queryproduct::initConnections()
{
    connect(ui->treeWidget, &QTreeWidget::itemClicked, this, &queryproduct::slotItemClicked);
    connect(ui->treeWidget, &QTreeWidget::expanded, this, &queryproduct::slotExpanded);
    connect(ui->back_btn, &QPushButton::clicked, this, &queryproduct::slotBackBtnClick);
    connect(ui->next_btn, &QPushButton::clicked, this, &queryproduct::slotNextBtnClick);
    ui->scanBarcode->installEventFilter(this);

    QWidget *opener = parentWidget();
    if (AppProperty::maxMinValue == 1 && opener) {
        resize(opener->size());
        delete layout();
        setLayout(ui->main_layout);
        ui->verticalLayoutWidget->hide();
        ui->productStateArea->move(width() - 460, 0);
    } else {
        resize(1024, 768);
    }
    // The table's width is measured for its columns: lay the form out now.
    if (QLayout *outer = ui->main_layout) {
        outer->activate();
        outer->setGeometry(layout() == outer ? rect() : ui->verticalLayoutWidget->rect());
    }
    ui->twproductList->horizontalHeader()->setStretchLastSection(true);

    noDataPanel = new noproductdataform(this);
    noDataPanel->setWindowFlags(noDataPanel->windowFlags() | Qt::WindowStaysOnTopHint);
    noDataPanel->hide();
    showProductStatePicture();
}

void queryproduct::initClassTree()
{
    const QJsonObject reply = StringUtil::QStringToQJson(AppProperty::MainControlObj->Post(
        wire::request::QueryProductClassList, QString()));
    QFont font = ui->treeWidget->font();
    font.setPointSize(14);
    font.setBold(false);
    auto *root = new QTreeWidgetItem;
    root->setText(0, QStringLiteral("全部分类"));
    root->setText(1, QString());
    root->setFont(0, font);
    addClassItems(root, reply.value(QStringLiteral("Data")).toArray());
    ui->treeWidget->insertTopLevelItem(0, root);
    ui->treeWidget->expandToDepth(0);
}

void queryproduct::addClassItems(QTreeWidgetItem *parent, QJsonArray classes)
{
    const QFont font = parent->font(0);
    for (const QJsonValue &value : classes) {
        const QJsonObject node = value.toObject();
        auto *item = new QTreeWidgetItem;
        item->setText(0, textOf(node, "ClassName"));
        item->setText(1, textOf(node, "ClassId"));
        item->setFont(0, font);
        parent->addChild(item);
        const QJsonArray children = node.value(QStringLiteral("List")).toArray();
        if (!children.isEmpty())
            addClassItems(item, children);
    }
}

void queryproduct::initTable()
{
    QTableWidget *table = ui->twproductList;
    table->setColumnCount(ColumnCount);
    table->setRowCount(rowsPerPage);
    table->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("条形码"), QStringLiteral("商品名称"),
                                      QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("零售价(元)"),
                                      QStringLiteral("是否打折"), QStringLiteral("是否积分"), QStringLiteral("基本库存"),
                                      QStringLiteral("商品ID"), QStringLiteral("主单位id"), QStringLiteral("副单位id")});
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setFixedHeight(50);
    table->horizontalHeader()->setHighlightSections(false);
    table->verticalHeader()->setDefaultSectionSize(40);
    table->setAlternatingRowColors(true);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->horizontalHeader()->setStretchLastSection(true);
    // The shares add up to 103 %: scaled to the table's width, so that the last column (it
    // stretches) stays in sight.
    const int w = table->width();
    const double shares[] = {0.06, 0.18, 0.22, 0.12, 0.12, 0.11, 0.11, 0.11};
    for (int column = 0; column < 8; ++column)
        table->setColumnWidth(column, int(w * shares[column] / 1.03));
    for (int column = MainStockColumn; column < ColumnCount; ++column)
        table->setColumnHidden(column, true);
    if (Edition::isChain())
        table->setColumnHidden(UnitColumn, true);
}

void queryproduct::queryProductData()
{
    QJsonObject params;
    params.insert(QStringLiteral("SearchKey"), ui->scanBarcode->text());
    params.insert(QStringLiteral("ClassId"), classId);
    params.insert(QStringLiteral("Page"), page);
    params.insert(QStringLiteral("ContactId"), AppProperty::userLoginInfo ? AppProperty::userLoginInfo->ContactId
                                                                          : QString());
    params.insert(QStringLiteral("rp"), rowsPerPage);
    params.insert(QStringLiteral("ProductState"), productState);
    const QJsonObject reply = StringUtil::QStringToQJson(AppProperty::MainControlObj->Post(
        wire::request::QueryProductList, StringUtil::QJsonToQString(params)));
    if (!ServerReply::isSuccess(reply)) {
        qDebug() << Q_FUNC_INFO << __FILE__ << __LINE__
                 << QStringLiteral("获取商品信息失败") + reply.value(QStringLiteral("Message")).toString();
        return;
    }
    QJsonArray data = reply.value(QStringLiteral("Data")).toArray();
    const int n = data.size();
    // Every product of the page must show true figures, or the page is not shown at all
    // (the table and labels keep the last good page).
    if (n - 1 > ProductQueryRules::MaxListRows) {
        qWarning() << Q_FUNC_INFO << __FILE__ << __LINE__ << "queryProductList: a page of" << n - 1 << "products";
        Common::banner(3, ProductQueryRules::unreadableNotice(), this);
        return;
    }
    for (int i = 0; i <= n - 2; ++i) {
        QJsonObject product = data.at(i).toObject();
        const QString bad = ProductQueryRules::readListedProduct(&product);
        if (!bad.isEmpty()) {
            qWarning() << Q_FUNC_INFO << __FILE__ << __LINE__ << "queryProductList: unreadable" << bad << "of product"
                       << product.value(QStringLiteral("ProductId")).toString() << ":" << product.value(bad);
            Common::banner(3, ProductQueryRules::unreadableNotice(), this);
            return;
        }
        data.replace(i, product);
    }
    if (n >= 2) {
        noDataPanel->hide();
        unitMapper = new QSignalMapper(this);
        for (int i = 0; i <= n - 2; ++i) {
            rowNumber = ProductQueryRules::rowNumber(page, rowsPerPage, i);
            fillProductRow(rowNumber, data.at(i).toObject());
        }
        connect(unitMapper, &QSignalMapper::mappedString, this, &queryproduct::slot_mapChage);
        const int blanks = rowsPerPage - (n - 1);
        for (int i = 0; i < blanks; ++i)
            fillBlankRow();
        const QJsonValue count = data.at(n - 1).toObject().value(QStringLiteral("Count"));
        pageCount = ProductQueryRules::pageCount(ProductQueryRules::listedCount(count), rowsPerPage);
    } else {
        QWidget *opener = parentWidget();
        const QSize area = opener ? opener->size() : size();
        noDataPanel->setGeometry(250, 145, area.width() - 255, area.height() - 145);
        noDataPanel->show();
        noDataPanel->raise();
    }
    ui->page_label->setText(QString::number(page));
    ui->total_page_label->setText(QStringLiteral("/") + QString::number(pageCount));
    updatePageButtons();
}

void queryproduct::fillProductRow(int number, QJsonObject product)
{
    QTableWidget *table = ui->twproductList;
    const int row = fillRow;
    if (row >= table->rowCount()) {
        // A reply longer than the page: the table shows its first rows only.
        ++fillRow;
        ++filledCount;
        return;
    }
    const bool enabled = product.value(QStringLiteral("ProductState")) == QJsonValue(QStringLiteral("1"));
    const double stock = product.value(QStringLiteral("CurStoreCount")).toDouble();
    const QString stockText = ProductQueryRules::listStockText(stock, enabled, AppProperty::CountPlace);

    table->setItem(row, NumberColumn, centred(enabled ? QString::number(number) : QStringLiteral("停用")));
    table->setItem(row, BarCodeColumn, centred(textOf(product, "BarCode")));
    table->setItem(row, NameColumn, centred(textOf(product, "ProductName")));

    table->removeCellWidget(row, UnitColumn);
    table->setItem(row, UnitColumn, new QTableWidgetItem(QString()));
    if (!textOf(product, "UnitName1").trimmed().isEmpty()) {
        auto *chooser = new QComboBox(enabled ? nullptr : table);
        chooser->setView(new QListView(chooser));
        const QJsonValue ratio = product.value(QStringLiteral("UnitRatio"));
        chooser->addItem(textOf(product, "UnitName"), 0);
        // An enabled row keeps whole ratios only; a disabled row keeps the ratio as sent.
        chooser->addItem(textOf(product, "UnitName1"),
                         enabled ? QVariant(ratio.toInt(0)) : QVariant(ratio.toDouble()));
        if (enabled) {
            chooser->setFocusPolicy(Qt::ClickFocus);
            chooser->setStyleSheet(QStringLiteral(
                "QComboBox{background-color:transparent;border:none;}QComboBox QAbstractItemView::item{height: 30px;}"
                "QComboBox::down-arrow{image:url(:/images/resource/images/arrowDown.png);}"
                "QComboBox::drop-down{border-left:none}QComboBox QAbstractItemView::focus{padding: -1;}"));
        } else {
            chooser->setStyleSheet(QStringLiteral(
                "QComboBox{background-color:transparent;border:none;text-align:center;}"
                "QComboBox::down-arrow{image:url(:/images/resource/images/arrowDown.png);}"
                "QComboBox::drop-down{border-left:none}QComboBox QAbstractItemView::focus{padding: -1;}"));
        }
        connect(chooser, QOverload<int>::of(&QComboBox::currentIndexChanged), unitMapper,
                QOverload<>::of(&QSignalMapper::map));
        unitMapper->setMapping(chooser, QStringLiteral("%1-%2").arg(row).arg(UnitColumn));
        table->setCellWidget(row, UnitColumn, chooser);
    } else {
        table->setItem(row, UnitColumn, new QTableWidgetItem(textOf(product, "UnitName")));
    }

    table->setItem(row, StockColumn, centred(stockText));
    table->setItem(row, PriceColumn,
                   centred(Common::formatNumber(product.value(QStringLiteral("ProductSalePrice")).toDouble())));
    auto *discount = centred(textOf(product, "IsAllowDiscount"));
    auto *points = centred(textOf(product, "IsAllowPoints"));
    if (enabled) {
        discount->setForeground(FlagGreen);
        points->setForeground(FlagGreen);
    }
    table->setItem(row, DiscountColumn, discount);
    table->setItem(row, PointsColumn, points);
    table->setItem(row, MainStockColumn, new QTableWidgetItem(stockText));
    table->setItem(row, ProductIdColumn, new QTableWidgetItem(textOf(product, "ProductId")));
    table->setItem(row, MainUnitIdColumn, new QTableWidgetItem(textOf(product, "UnitId")));
    table->setItem(row, SecondUnitIdColumn, new QTableWidgetItem(textOf(product, "UnitId1")));
    if (!enabled)
        for (int column : {NumberColumn, BarCodeColumn, NameColumn, StockColumn, PriceColumn, DiscountColumn,
                           PointsColumn})
            if (QTableWidgetItem *item = table->item(row, column))
                item->setForeground(GreyText);

    table->setRowHeight(row, 40);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ++fillRow;
    ++filledCount;
}

void queryproduct::fillBlankRow()
{
    QTableWidget *table = ui->twproductList;
    const int row = fillRow;
    table->removeCellWidget(row, UnitColumn);
    table->setItem(row, NumberColumn, new QTableWidgetItem(QString()));
    for (int column = BarCodeColumn; column <= PointsColumn; ++column)
        table->setItem(row, column, centred(QString()));
    table->setRowHeight(row, 40);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ++fillRow;
}

void queryproduct::updatePageButtons()
{
    ui->next_btn->setStyleSheet(page == pageCount ? pageButtonSheet("right_dis_bg.png")
                                                  : pageButtonSheet("right_bg.png", "right_touch_bg.png"));
    ui->back_btn->setStyleSheet(page == 1 ? pageButtonSheet("left_dis_bg.png")
                                          : pageButtonSheet("left_bg.png", "left_touch_bg.png"));
}

void queryproduct::slotItemClicked(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    classId = item->text(1);
    if (classId.isEmpty()) {
        ui->class_location->setText(QStringLiteral("全部分类"));
    } else {
        const QJsonObject reply = StringUtil::QStringToQJson(AppProperty::MainControlObj->Post(
            wire::request::GetClassLocation,
            StringUtil::QJsonToQString(QJsonObject{{QStringLiteral("ClassId"), classId}})));
        if (ServerReply::isSuccess(reply))
            ui->class_location->setText(
                reply.value(QStringLiteral("Data")).toObject().value(QStringLiteral("LocationName")).toString());
    }
    page = 1;
    fillRow = 0;
    filledCount = 0;
    queryProductData();
}

void queryproduct::slotExpanded(QModelIndex)
{
}

void queryproduct::slotBackBtnClick()
{
    if (page == 1)
        return;
    if (page == pageCount)
        ui->next_btn->setStyleSheet(pageButtonSheet("right_bg.png", "right_touch_bg.png"));
    --page;
    if (page == 1)
        ui->back_btn->setStyleSheet(pageButtonSheet("left_dis_bg.png"));
    fillRow = 0;
    queryProductData();
}

void queryproduct::slotNextBtnClick()
{
    if (page == pageCount)
        return;
    ui->back_btn->setStyleSheet(pageButtonSheet("left_bg.png", "left_touch_bg.png"));
    ++page;
    if (page == pageCount)
        ui->next_btn->setStyleSheet(pageButtonSheet("right_dis_bg.png"));
    fillRow = 0;
    queryProductData();
}

void queryproduct::on_ScanProduct_Key_clicked()
{
    Popup::borrowKeyBoard(this);
    ui->scanBarcode->setFocus();
}

void queryproduct::on_scanBarcode_returnPressed()
{
    page = 1;
    fillRow = 0;
    if (QWidget *keyBoard = AppProperty::KeyBoard)
        keyBoard->hide();
    queryProductData();
}

void queryproduct::showProductStatePicture()
{
    const bool stateZero = productState == QLatin1String("0");
    if (Edition::isChain())
        ui->stop_btn->setStyleSheet(
            stateZero ? QStringLiteral("border:0px;background:url(:/images/resource/images/chain/Cdisplay.png) center no-repeat;")
                      : QStringLiteral("border:0px;background:url(:/images/resource/images/chain/Cplay.png) center no-repeat;"));
    else
        ui->stop_btn->setStyleSheet(stateZero
                                        ? QStringLiteral("border:0px;background:url(:/images/resource/images/show.png) no-repeat;")
                                        : QStringLiteral("border:0px;background:url(:/images/resource/images/dis_show.png) no-repeat;"));
}

void queryproduct::on_stop_btn_clicked()
{
    productState = productState == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
    showProductStatePicture();
    localDb.exeSQL(QStringLiteral("update z_ProductState set value=? where id is ? and name is ?"),
                   {productState.toInt(), userId, QLatin1String(RememberName)});
    page = 1;
    fillRow = 0;
    queryProductData();
}

void queryproduct::on_btnback_clicked()
{
    closeToScanBarcode();
}

void queryproduct::closeToScanBarcode()
{
    // The opener's own barcode field, not this window's search box of the same name.
    if (QWidget *opener = parentWidget()) {
        for (QLineEdit *edit : opener->findChildren<QLineEdit *>(QStringLiteral("scanBarcode"))) {
            if (edit == ui->scanBarcode || isAncestorOf(edit))
                continue;
            edit->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
    Popup::returnKeyBoard(this);
    deleteLater();
}

void queryproduct::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
}

bool queryproduct::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab
        && ui->scanBarcode->hasFocus())
        return true;
    return QWidget::eventFilter(watched, event);
}

void queryproduct::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        closeToScanBarcode();
    // Nothing typed here reaches the selling window beneath.
    event->accept();
}
