#include "GoodsNotices.h"
#include "ui_GoodNoticeItemControl.h"
#include "ui_GoodsNotices.h"

#include "AppProperty.h"
#include "Common.h"
#include "NoNoticeDataForm.h"
#include "Popup.h"
#include "Report/ReportRules.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>

namespace {

bool chainStore()
{
    return AppProperty::IsManyStores == QLatin1String("1");
}

QString generalText(double value)
{
    return QString::number(value, 'g', 6);
}

QString contactId()
{
    return AppProperty::userLoginInfo->getContactId();
}

} // namespace

GoodsNotices::GoodsNotices(QWidget *parent) : QWidget(parent), ui(new Ui::GoodsNotices)
{
    ui->setupUi(this);
    // A widget of its own paints the background its style sheet gives it.
    setAttribute(Qt::WA_StyledBackground, true);
    setFocusPolicy(Qt::StrongFocus);
    if (parent)
        resize(parent->size());
    loadStyleSheet();

    productModel = new QStandardItemModel(0, 5, this);
    productModel->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("条形码"), QStringLiteral("商品名称"),
                                             QStringLiteral("单位"), QStringLiteral("数量")});
    ui->producttable->setModel(productModel);
    ui->producttable->setAlternatingRowColors(true);
    ui->producttable->horizontalHeader()->setStretchLastSection(true);
    ui->producttable->verticalHeader()->hide();
    ui->producttable->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->producttable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->producttable->setFocusPolicy(Qt::NoFocus);
    ui->producttable->setColumnWidth(0, 100);
    ui->producttable->setColumnHidden(3, chainStore());

    emptyPanel = new NoNoticeDataForm(this);
    emptyPanel->hide();

    connect(ui->confirmGoodsBtn, &QPushButton::clicked, this, &GoodsNotices::confirmGoods);
    connectDetail(true);
    connect(ui->btnprevpage, &QPushButton::clicked, this, &GoodsNotices::getNoticePrevPage);
    connect(ui->btnnextpage, &QPushButton::clicked, this, &GoodsNotices::getNoticeNextPage);
    connect(ui->btnback, &QPushButton::clicked, this, &GoodsNotices::btnback_clicked);
    getNoticeData(1);
    ui->noticelist->setFocus();
    ui->noticelist->installEventFilter(this);
    qDebug() << "货流通知界面加载成功";
}

GoodsNotices::~GoodsNotices()
{
    delete ui;
}

void GoodsNotices::loadStyleSheet()
{
    QFile file(chainStore() ? QStringLiteral(":/chainres/resource/chainres/C_goodsnoticesStyle.qss")
                            : QStringLiteral(":/free/resource/freeres/F_goodsnoticesStyle.qss"));
    if (!file.open(QIODevice::ReadOnly)) {
        Common::alert(QStringLiteral("货流通知页面样式表文件打开失败，软件将关闭"));
        QCoreApplication::quit();
        return;
    }
    const QString sheet = QString::fromUtf8(file.readAll());
    // Polished first: a sheet set before the first polish does not reach the children.
    ensurePolished();
    for (QWidget *w : {static_cast<QWidget *>(ui->btnback), static_cast<QWidget *>(ui->titlelbl), ui->widget,
                       ui->widget_2, ui->widget_8, ui->widget_14, ui->widget_3, static_cast<QWidget *>(ui->businolbl),
                       static_cast<QWidget *>(ui->confirmGoodsBtn)})
        w->setStyleSheet(sheet);
}

void GoodsNotices::connectDetail(bool on)
{
    if (on)
        connect(ui->noticelist, &QListWidget::currentItemChanged, this, &GoodsNotices::getNoticeDetail,
                Qt::UniqueConnection);
    else
        disconnect(ui->noticelist, &QListWidget::currentItemChanged, this, &GoodsNotices::getNoticeDetail);
}

void GoodsNotices::getNoticeData(int page)
{
    connectDetail(false);
    ui->noticelist->clear();
    const QJsonObject params{{QStringLiteral("ContactId"), contactId()}, {QStringLiteral("Page"), page},
                             {QStringLiteral("rp"), rowsPerPage}};
    const QJsonObject reply = ServerReply::post(wire::request::GetGoodsNoticeList, params);
    if (!ServerReply::isSuccess(reply)) {
        Common::banner(3, ReportRules::failureNotice(reply), this);
        return;
    }
    const ReportRules::Page notices =
        ReportRules::readPage(reply.value(QStringLiteral("Data")), rowsPerPage, &ReportRules::readNoticeRow);
    if (!notices.readable) {
        // Nothing of the page is shown: no row, no count, no pager from it.
        qWarning() << Q_FUNC_INFO << "goods notice page" << page << "does not read:" << notices.bad;
        Common::banner(3, ReportRules::unreadableNotice(), this);
        return;
    }
    const int lastPage = ReportRules::pageCount(notices.total, rowsPerPage);
    if (notices.rows.isEmpty() && page > 1 && notices.total > 0 && lastPage < page) {
        // The page emptied under us (its last notice was confirmed) while earlier pages
        // still hold notices: show the last page that has some. Only ever an earlier page:
        // a total that promises rows no page holds must not send us round for ever.
        getNoticeData(lastPage);
        return;
    }
    if (notices.rows.isEmpty()) {
        ui->noticecountlbl->setText(QStringLiteral("0"));
        const QWidget *host = parentWidget() ? parentWidget() : this;
        emptyPanel->setGeometry(285, 98, host->width() - 285, host->height() - 90);
        emptyPanel->show();
        emptyPanel->raise();
        ui->confirmGoodsBtn->hide();
        emit overBuyNotice();
        return;
    }
    emptyPanel->hide();
    loadNoticeList(notices.rows, notices.total, page);
    connectDetail(true);
    ui->noticelist->setCurrentRow(0);
}

void GoodsNotices::loadNoticeList(const QJsonArray &notices, int noticeTotal, int page)
{
    for (int i = 0; i < notices.size(); ++i) {
        const QJsonObject n = notices.at(i).toObject();
        const int type = n.value(QStringLiteral("BusiType")).toInt();
        const QString count = generalText(n.value(QStringLiteral("BusiCount")).toDouble());
        QStringList fields{ReportRules::noticeTexts(type).rowTitle, n.value(QStringLiteral("CSName")).toString(),
                           n.value(QStringLiteral("AuditDate")).toString(), count};
        auto *row = new GoodNoticeItemControl(&fields, ui->noticelist);
        auto *item = new QListWidgetItem(ui->noticelist);
        item->setData(Qt::UserRole,
                      QStringList{n.value(QStringLiteral("BusiId")).toString(), generalText(type),
                                  n.value(QStringLiteral("BusiNo")).toString(),
                                  n.value(QStringLiteral("AuditDate")).toString(), count});
        item->setSizeHint(QSize(row->width(), 70));
        ui->noticelist->setItemWidget(item, row);
    }
    total = noticeTotal;
    ui->confirmGoodsBtn->setVisible(total != 0);
    ui->noticecountlbl->setText(ReportRules::badgeText(total));
    pageCount = ReportRules::pageCount(total, rowsPerPage);
    currentPage = page;
    ui->lblpagenum->setText(QStringLiteral("%1/%2").arg(currentPage).arg(pageCount));
    Popup::setPageButtons(ui->btnprevpage, ui->btnnextpage, currentPage != 1, currentPage < pageCount);
    ui->noticelist->setAutoScroll(true);
    qDebug() << "goods notice rows" << ui->noticelist->count();
}

void GoodsNotices::getNoticeDetail(QListWidgetItem *current, QListWidgetItem *)
{
    productModel->removeRows(0, productModel->rowCount());
    if (!current)
        return;
    ui->noticelist->setCurrentItem(current);
    const QStringList keys = current->data(Qt::UserRole).toStringList();
    const ReportRules::NoticeTexts texts = ReportRules::noticeTexts(keys.value(1).toInt());
    ui->businamelbl->setText(texts.detailLabel);
    ui->businamelbl->setMaximumWidth(texts.detailWidth);
    ui->businamelbl->setMinimumWidth(texts.detailWidth);
    ui->confirmGoodsBtn->setText(texts.button);
    ui->businolbl->setText(keys.value(2));
    ui->busidatelbl->setText(keys.value(3));
    ui->lblbillproductcount->setText(keys.value(4));

    const QJsonObject params{{QStringLiteral("ContactId"), contactId()}, {QStringLiteral("BusiId"), keys.value(0)},
                             {QStringLiteral("BusiType"), keys.value(1)}};
    qDebug() << wire::request::GetGoodsNoticeDetail.method << params;
    const QJsonObject reply = ServerReply::post(wire::request::GetGoodsNoticeDetail, params);
    if (!ServerReply::isSuccess(reply)) {
        Common::banner(3, ReportRules::failureNotice(reply), this);
        return;
    }
    QJsonArray lines;
    const QJsonValue data = reply.value(QStringLiteral("Data"));
    QString bad = data.isArray() ? QString() : QStringLiteral("Data");
    for (const QJsonValue &entry : data.toArray()) {
        QJsonObject line = entry.toObject();
        bad = ReportRules::readNoticeLine(&line);
        if (!bad.isEmpty())
            break;
        lines.append(line);
    }
    if (!bad.isEmpty()) {
        // Refused whole: no line of it is shown.
        qWarning() << Q_FUNC_INFO << "goods notice" << keys.value(0) << "does not read:" << bad;
        Common::banner(3, ReportRules::unreadableNotice(), this);
        return;
    }
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject l = lines.at(i).toObject();
        auto *number = new QStandardItem(QString::number(i + 1));
        number->setTextAlignment(Qt::AlignCenter);
        productModel->appendRow({number, new QStandardItem(l.value(QStringLiteral("BarCode")).toString()),
                                 new QStandardItem(l.value(QStringLiteral("ProductName")).toString()),
                                 new QStandardItem(l.value(QStringLiteral("UnitName")).toString()),
                                 new QStandardItem(Common::complexRound(Common::formatNumberByDigit(
                                     l.value(QStringLiteral("BusiCount")).toDouble(), 2)))});
    }
    const int widths[] = {47, 140, 310, 100, 100};
    for (int c = 0; c < 5; ++c)
        ui->producttable->setColumnWidth(c, widths[c]);
}

void GoodsNotices::confirmGoods()
{
    if (Common::confirm(ReportRules::confirmQuestion(ui->confirmGoodsBtn->text())) != 1) {
        ui->noticelist->setFocus();
        return;
    }
    const QList<QListWidgetItem *> chosen = ui->noticelist->selectedItems();
    if (chosen.isEmpty()) {
        ui->noticelist->setFocus();
        return;
    }
    const QStringList keys = chosen.first()->data(Qt::UserRole).toStringList();
    const QJsonObject params{{QStringLiteral("ContactId"), contactId()}, {QStringLiteral("BusiId"), keys.value(0)},
                             {QStringLiteral("BusiType"), keys.value(1)}};
    const QJsonObject reply = ServerReply::post(wire::request::ConfirmGoods, params);
    qDebug() << wire::request::ConfirmGoods.method << params << reply;
    if (ServerReply::isSuccess(reply)) {
        productModel->removeRows(0, productModel->rowCount());
        getNoticeData(currentPage);
    } else {
        Common::banner(3, ReportRules::failureNotice(reply), this);
    }
    ui->noticelist->setFocus();
}

void GoodsNotices::getNoticePrevPage()
{
    getNoticeData(currentPage - 1);
}

void GoodsNotices::getNoticeNextPage()
{
    getNoticeData(currentPage + 1);
}

void GoodsNotices::updataNoticeList()
{
    getNoticeData(1);
}

void GoodsNotices::btnback_clicked()
{
    if (QWidget *host = parentWidget())
        if (auto *scan = host->findChild<QLineEdit *>(QStringLiteral("scanBarcode")))
            scan->setFocus();
    AppProperty::GoodsNotice = nullptr;
    deleteLater();
}

void GoodsNotices::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        btnback_clicked();
        break;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        confirmGoods();
        break;
    default:
        QWidget::keyPressEvent(event);
        break;
    }
}

bool GoodsNotices::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->noticelist && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Enter || key == Qt::Key_Return) {
            confirmGoods();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

GoodNoticeItemControl::GoodNoticeItemControl(QStringList *fields, QWidget *parent)
    : QWidget(parent), ui(new Ui::GoodNoticeItemControl)
{
    ui->setupUi(this);
    const QStringList &f = *fields;
    ui->lblBusiName->setText(f.value(0));
    ui->lblcsname->setText(f.value(1));
    ui->lblbusitime->setText(f.value(2));
    const int whole = int(Common::formatNumberByDigit(f.value(3).toDouble(), 2).toDouble());
    ui->lblbusicount->setText(whole > 99 ? QStringLiteral("99+") : f.value(3));
    QFile sheet(chainStore() ? QStringLiteral(":/chainres/resource/chainres/C_Details.qss")
                             : QStringLiteral(":/free/resource/freeres/F_Details.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        ui->lblbusicount->setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

GoodNoticeItemControl::~GoodNoticeItemControl()
{
    delete ui;
}
