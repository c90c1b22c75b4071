// The sales query's list side: periods, pages, the sales amount, the statistics panel and
// the window's keys. The detail, the reprint and the return are in SaleReportForm_detail.cpp.
#include "SaleReportForm.h"
#include "ui_SaleReportForm.h"

#include "AppProperty.h"
#include "Common.h"
#include "MainControl.h"
#include "Popup.h"
#include "ReplyNumber.h"
#include "Print/Print.h"
#include "Report/ReportRules.h"
#include "Report/SaleListItemControl.h"
#include "Report/SaleStatisticForm.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"
#include "nosaledataform.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

namespace {

constexpr int RowsPerPage = 6;

bool chainStore()
{
    return AppProperty::IsManyStores == QLatin1String("1");
}

QJsonObject periodParams(int saleType)
{
    return QJsonObject{{QStringLiteral("UserId"), AppProperty::userLoginInfo->getUserId()},
                       {QStringLiteral("Type"), saleType},
                       {QStringLiteral("DeviceId"), AppProperty::userLoginInfo->DeviceId},
                       {QStringLiteral("ContactId"), AppProperty::userLoginInfo->getContactId()}};
}

} // namespace

SaleReportForm::SaleReportForm(QWidget *parent) : QWidget(parent), ui(new Ui::SaleReportForm)
{
    ui->setupUi(this);
    // A widget of its own paints the background its style sheet gives it.
    setAttribute(Qt::WA_StyledBackground, true);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::StrongFocus);
    for (QWidget *w : {static_cast<QWidget *>(ui->pbTodaySale), static_cast<QWidget *>(ui->pbThisWorkSale),
                       static_cast<QWidget *>(ui->listwidSaleList)})
        w->installEventFilter(this);
    ui->pbsalelist->setFocus();
    ui->lblSaleId->hide();
    ui->lblBillState->hide();
    if (AppProperty::maxMinValue == 1 && parent) {
        resize(parent->size());
        setLayout(ui->verticalLayout);
    } else if (parent) {
        resize(parent->size());
    }
    ui->verticalLayoutWidget->resize(size());

    saleType = 1;
    noSaleDataForm = new nosaledataform(this);
    noSaleDataForm->hide();
    print = new Print;
    isStatisticShown = false;
    saleStatisticForm = new SaleStatisticForm(saleType, this);
    saleStatisticForm->hide();

    isMemberStore = Common::getSysConfigValueByCode(QStringLiteral("IsMemberStore")).toInt();
    if (isMemberStore == 0) {
        ui->label_14->hide();
        ui->lbbalance->hide();
    }

    connect(ui->pbsalestatistic, &QPushButton::clicked, this, &SaleReportForm::showSaleStatisticForm);
    connect(ui->pbsalelist, &QPushButton::clicked, this, &SaleReportForm::hideSaleStatisticForm);
    connect(ui->btnprevpage, &QPushButton::clicked, this, &SaleReportForm::getPrevPage);
    connect(ui->btnnextpage, &QPushButton::clicked, this, &SaleReportForm::getNextPage);
    showTenderRows(QString());
    connectDetail(true);
    connect(ui->pbPrint, &QPushButton::clicked, this, &SaleReportForm::toPrintBill);
    connect(ui->pbSaleReturn, &QPushButton::clicked, this, &SaleReportForm::toSaleReturn);
    connect(print, &Print::noPrinter, this, &SaleReportForm::slot_noprint);
    if (AppProperty::MainControlObj)
        AppProperty::MainControlObj->initTask();

    getTotalSaleAmt();
    getSaleList(1);
    loadStyleSheet();
    // The tabs' and the statistics row's own looks go over the edition's sheet.
    setTabLooks();
    setStatisticButtonSelected(false);
}

SaleReportForm::~SaleReportForm()
{
    // The print thread outlives the window only while it still prints.
    if (print->isRunning()) {
        connect(print, &QThread::finished, print, &QObject::deleteLater);
        print->setParent(nullptr);
    } else {
        delete print;
    }
    delete ui;
}

void SaleReportForm::loadStyleSheet()
{
    QFile file(chainStore() ? QStringLiteral(":/chainres/resource/chainres/C_salereportform.qss")
                            : QStringLiteral(":/free/resource/freeres/F_salereportform.qss"));
    if (!file.open(QIODevice::ReadOnly)) {
        Common::alert(chainStore() ? QStringLiteral("销售页面样式表文件打开失败，软件将关闭")
                                   : QStringLiteral("销售查询页面样式表文件打开失败，软件将关闭"));
        QCoreApplication::quit();
        return;
    }
    const QString sheet = QString::fromUtf8(file.readAll());
    // Polished first: a sheet set before the first polish does not reach the children.
    ensurePolished();
    for (QWidget *w : {static_cast<QWidget *>(ui->btnback), static_cast<QWidget *>(ui->titlelbl), ui->widget_2,
                       ui->widget_15, ui->widget_16, static_cast<QWidget *>(ui->pbTodaySale),
                       static_cast<QWidget *>(ui->pbThisWorkSale), static_cast<QWidget *>(ui->lblSaleCount),
                       static_cast<QWidget *>(ui->pbSaleReturn), static_cast<QWidget *>(ui->pbPrint),
                       static_cast<QWidget *>(ui->lblSaleAmt), static_cast<QWidget *>(ui->lbltotalamt)})
        w->setStyleSheet(sheet);
}

void SaleReportForm::connectDetail(bool on)
{
    if (on)
        connect(ui->listwidSaleList, &QListWidget::currentItemChanged, this, &SaleReportForm::getSaleDetailList,
                Qt::UniqueConnection);
    else
        disconnect(ui->listwidSaleList, &QListWidget::currentItemChanged, this, &SaleReportForm::getSaleDetailList);
}

void SaleReportForm::getTotalSaleAmt()
{
    const QJsonObject reply = ServerReply::post(wire::request::GetTotalSaleAmt,
                                                periodParams(saleType));
    const std::optional<double> amount = ServerReply::isSuccess(reply)
        ? ReplyNumber::read(reply.value(QStringLiteral("Data")), ReplyNumber::NotNegative)
        : std::nullopt;
    if (!ServerReply::isSuccess(reply))
        Common::banner(3, ReportRules::failureNotice(reply, MainControl::unreachableMessage(QString())), this);
    else if (!amount) {
        qWarning() << Q_FUNC_INFO << "unreadable sales amount" << reply.value(QStringLiteral("Data"));
        Common::banner(3, ReportRules::unreadableNotice(), this);
    }
    // An amount that did not come is not known: never shown as nothing sold.
    const QString text = amount ? QStringLiteral("￥") + Common::formatNumber(*amount) : ReportRules::unknownFigure();
    ui->lblsaleamount->setText(text);
    const ReportRules::AmountPlace place = ReportRules::amountButtonPlace(text);
    ui->lblsaleamount->setGeometry(place.x, place.y, place.width, place.height);
    ui->label_5->raise();
}

void SaleReportForm::getSaleList(int page)
{
    connectDetail(false);
    ui->listwidSaleList->clear();
    QJsonObject params = periodParams(saleType);
    params.insert(QStringLiteral("Page"), page);
    params.insert(QStringLiteral("rp"), RowsPerPage);
    const QJsonObject reply = ServerReply::post(wire::request::QueryBillList, params);
    if (!ServerReply::isSuccess(reply)) {
        Common::banner(3, ReportRules::failureNotice(reply, MainControl::unreachableMessage(QString())), this);
        showListUnknown();
        return;
    }
    const ReportRules::Page bills =
        ReportRules::readPage(reply.value(QStringLiteral("Data")), RowsPerPage, &ReportRules::readBillRow);
    if (!bills.readable) {
        // Nothing of the page is shown: no row, no count, no pager from it.
        qWarning() << Q_FUNC_INFO << "sales list page" << page << "does not read:" << bills.bad;
        Common::banner(3, ReportRules::unreadableNotice(), this);
        showListUnknown();
        return;
    }
    if (bills.rows.isEmpty()) {
        placeOverDetail(noSaleDataForm);
        noSaleDataForm->show();
        noSaleDataForm->raise();
        ui->lblSaleCount->setText(QStringLiteral("0"));
        ui->lblpagenum->setText(QStringLiteral("0/0"));
        Popup::setPageButtons(ui->btnprevpage, ui->btnnextpage, false, false);
        totalCount = 0;
        pageCount = 0;
        currentPage = 0;
        return;
    }
    noSaleDataForm->hide();
    loadSaleList(bills.rows, bills.total, page);
    connectDetail(true);
    ui->listwidSaleList->setCurrentRow(0);
}

void SaleReportForm::showListUnknown()
{
    // A count that did not come is not known: never shown as no bill; nor a bill's figures.
    for (QLabel *label : {ui->lblSaleCount, ui->lblpagenum, ui->lblAmount, ui->lblSaleAmt})
        label->setText(ReportRules::unknownFigure());
    Popup::setPageButtons(ui->btnprevpage, ui->btnnextpage, false, false);
    totalCount = 0;
    pageCount = 0;
    currentPage = 0;
}

void SaleReportForm::loadSaleList(const QJsonArray &bills, int total, int page)
{
    ui->listwidSaleList->clear();
    ui->listwidSaleList->setAutoScroll(true);
    for (const QJsonValue &entry : bills) {
        const QJsonObject bill = entry.toObject();
        QStringList texts = ReportRules::billRowTexts(bill);
        auto *row = new SaleListItemControl(&texts, ui->listwidSaleList);
        auto *item = new QListWidgetItem(ui->listwidSaleList);
        item->setData(Qt::UserRole, ReportRules::billItemData(bill));
        item->setSizeHint(QSize(row->width(), 75));
        ui->listwidSaleList->setItemWidget(item, row);
    }
    totalCount = total;
    ui->lblSaleCount->setText(QString::number(totalCount));
    pageCount = ReportRules::pageCount(totalCount, RowsPerPage);
    currentPage = page;
    ui->lblpagenum->setText(QStringLiteral("%1/%2").arg(currentPage).arg(pageCount));
    Popup::setPageButtons(ui->btnprevpage, ui->btnnextpage, currentPage != 1, currentPage < pageCount);
}

void SaleReportForm::placeOverDetail(QWidget *panel)
{
    const QWidget *host = parentWidget() ? parentWidget() : this;
    panel->setGeometry(285, 98, host->width() - 285, host->height() - 90);
}

void SaleReportForm::getPrevPage()
{
    getSaleList(currentPage - 1);
}

void SaleReportForm::getNextPage()
{
    getSaleList(currentPage + 1);
}

void SaleReportForm::setTabLooks()
{
    const QString accent = chainStore() ? QStringLiteral("#5bd5f2") : QStringLiteral("#0087ef");
    const QString active = QStringLiteral("border:none;border-bottom:1px solid %1;color:%1;font:14px '微软雅黑','宋体';"
                                          "background:#ffffff;").arg(accent);
    const QString inactive = QStringLiteral("border:none;border-bottom:1px solid #dfdfdf;font:14px '微软雅黑','宋体';"
                                            "color:#434350;background:#ffffff;");
    ui->pbTodaySale->setStyleSheet(saleType == 1 ? active : inactive);
    ui->pbThisWorkSale->setStyleSheet(saleType == 2 ? active : inactive);
}

void SaleReportForm::setStatisticButtonSelected(bool selected)
{
    ui->pbsalestatistic->setStyleSheet(
        QStringLiteral("border:none;border-bottom:1px solid #d7d7d7;border-right:1px solid #d7d7d7;background:%1;")
            .arg(selected ? QStringLiteral("#bed8ed") : QStringLiteral("#f8f8f8")));
}

void SaleReportForm::switchPeriod(int period)
{
    saleDetail = QJsonObject();
    if (saleType == period)
        return;
    if (saleStatisticForm)
        saleStatisticForm->hide();
    setStatisticButtonSelected(false);
    saleType = period;
    setTabLooks();
    getTotalSaleAmt();
    getSaleList(1);
    if (isStatisticShown)
        showSaleStatisticForm();
}

void SaleReportForm::on_pbTodaySale_clicked()
{
    switchPeriod(1);
}

void SaleReportForm::on_pbThisWorkSale_clicked()
{
    switchPeriod(2);
}

void SaleReportForm::showSaleStatisticForm()
{
    if (saleStatisticForm)
        saleStatisticForm->deleteLater();
    saleStatisticForm = new SaleStatisticForm(saleType, this);
    setStatisticButtonSelected(true);
    placeOverDetail(saleStatisticForm);
    saleStatisticForm->show();
    saleStatisticForm->raise();
    isStatisticShown = true;
    ui->listwidSaleList->clearSelection();
    ui->listwidSaleList->clearFocus();
    setFocus();
}

void SaleReportForm::hideSaleStatisticForm()
{
    if (saleStatisticForm)
        saleStatisticForm->hide();
    isStatisticShown = false;
    setStatisticButtonSelected(false);
}

void SaleReportForm::on_listwidSaleList_clicked(QModelIndex)
{
    hideSaleStatisticForm();
}

void SaleReportForm::on_pbsaletotal1_clicked()
{
    showSaleStatisticForm();
}

void SaleReportForm::on_pbsaletotal2_clicked()
{
    showSaleStatisticForm();
}

void SaleReportForm::on_lblsaleamount_clicked()
{
    showSaleStatisticForm();
}

void SaleReportForm::refreshSaleList()
{
    setFocus();
    getSaleList(1);
    getTotalSaleAmt();
}

void SaleReportForm::slot_noprint()
{
    Print::showNoPrinter();
}

void SaleReportForm::on_btnback_clicked()
{
    if (QWidget *host = parentWidget())
        if (auto *scan = host->findChild<QLineEdit *>(QStringLiteral("scanBarcode")))
            scan->setFocus();
    deleteLater();
}

void SaleReportForm::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        on_btnback_clicked();
        break;
    case Qt::Key_F7:
        toSaleReturn();
        break;
    case Qt::Key_F12:
        toPrintBill();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        stepThroughBills(event->key() == Qt::Key_Down ? 1 : -1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openCurrentBill();
        break;
    default:
        break;
    }
}

// The arrows walk the bills of the page from wherever the focus is in the window (the tabs,
// the window itself), so a cashier without a mouse is never stuck on the first bill.
void SaleReportForm::stepThroughBills(int step)
{
    QListWidget *list = ui->listwidSaleList;
    if (list->count() == 0)
        return;
    const int row = list->currentRow() < 0 ? 0 : qBound(0, list->currentRow() + step, list->count() - 1);
    list->setCurrentRow(row);
    list->scrollToItem(list->currentItem());
    list->setFocus(Qt::OtherFocusReason);
}

// Return shows the chosen bill's detail, also over the statistics.
void SaleReportForm::openCurrentBill()
{
    QListWidget *list = ui->listwidSaleList;
    if (!list->currentItem())
        return;
    const bool statisticShown = isStatisticShown;
    hideSaleStatisticForm();
    if (statisticShown || saleDetail.isEmpty())
        getSaleDetailList(list->currentItem(), nullptr);
    list->setFocus(Qt::OtherFocusReason);
}

bool SaleReportForm::eventFilter(QObject *watched, QEvent *event)
{
    // The list's own Return only activates the item: the window's Return opens the bill.
    if (watched == ui->listwidSaleList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openCurrentBill();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab
        && (watched == ui->pbTodaySale || watched == ui->pbThisWorkSale || watched == ui->listwidSaleList)) {
        switchPeriod(saleType != 2 ? 2 : 1);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
