#include "Client/SelectClient.h"
#include "ui_SelectClient.h"

#include "AppProperty.h"
#include "Client/MemberRules.h"
#include "Common.h"
#include "LongList.h"
#include "Popup.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QApplication>
#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QLineEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>

namespace {

const QString NoMatchText = QStringLiteral("未找到匹配会员;");

enum Column {
    ColCode = 0, ColName = 1, ColTel = 2, ColRank = 6, ColId = 7, ColDiscount = 8, ColRemark = 9,
    ColBirth = 10, ColBirthType = 11, ColState = 12, ColOpenMicro = 14, ColHideCode = 15,
    ColHideName = 16, ColHideTel = 17,
};

} // namespace

SelectClient::SelectClient(const QJsonArray &matches, QString key, QWidget *parent)
    : QWidget(parent), ui(new Ui::SelectClient), highlightKey(key)
{
    ui->setupUi(this);
    if (parent)
        setFixedSize(parent->width(), parent->height());

    const QString sheet = Popup::editionStyleSheet(QStringLiteral("popup"), QStringLiteral("打开样式表失败，软件将关闭"));
    for (QWidget *w : {ui->TitleWidget2, ui->TitleWidget3, static_cast<QWidget *>(ui->cancle_btn),
                       static_cast<QWidget *>(ui->addClient), static_cast<QWidget *>(ui->pb_Search),
                       static_cast<QWidget *>(ui->tx_search)})
        w->setStyleSheet(sheet);

    if (parent) {
        resize(parent->size());
        ui->mainForm->resize(parent->size());
        ui->content_area->move((parent->width() - 1 - 601) / 2, (parent->height() - 1 - 420) / 2);
    }
    ui->mainForm->setGraphicsEffect(StringUtil::createQGDSE(8, QStringLiteral("#7d7d7d"), 8));

    modelFactory = new TableModelFactory;
    tableHeight = ui->clientTableView->height();
    initBehaviour();
    initTable();
    fillTable(matches);
    ui->tx_search->setText(key);
}

SelectClient::~SelectClient()
{
    delete modelFactory;
    delete ui;
}

QJsonObject SelectClient::queryClientReply(const QString &key)
{
    const QJsonObject params{{QStringLiteral("ClientKey"), key},
                             {QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId}};
    QJsonObject reply = ServerReply::post(wire::request::GetClientInfoByPhoneOrCode,
                                          params);
    // A member whose rate does not read would price the bill from a made-up rate (a rate
    // of 1e308 makes every line free): the answer is refused as a failed look-up.
    if (ServerReply::isSuccess(reply) && !MemberRules::readMemberRates(&reply))
        return QJsonObject{{QStringLiteral("IsSuccess"), QStringLiteral("false")},
                           {QStringLiteral("Message"), MemberRules::unreadableRateMessage()}};
    return reply;
}

void SelectClient::clearClientSearch(QLineEdit *field)
{
    if (field && field->text() == NoMatchText)
        field->clear();
}

void SelectClient::initBehaviour()
{
    QTableView *table = ui->clientTableView;
    table->setFont(QFont(QStringLiteral("微软雅黑"), 9));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(table, &QTableView::doubleClicked, this, &SelectClient::tableDoubleClick);
    for (QObject *o : {static_cast<QObject *>(table), static_cast<QObject *>(ui->addClient),
                       static_cast<QObject *>(ui->cancle_btn), static_cast<QObject *>(ui->tx_search)})
        o->installEventFilter(this);
    table->setFocus();
}

void SelectClient::initTable()
{
    QTableView *table = ui->clientTableView;
    model = modelFactory->createClientModel(8, 5, this);
    table->setModel(model);
    for (int c = 3; c <= 17; ++c)
        if (c != ColRank)
            table->setColumnHidden(c, true);
    table->setAlternatingRowColors(true);
    table->setStyleSheet(QStringLiteral("QTableView{background-color: #fff;alternate-background-color: #eee;}"));
    const int width = table->width();
    table->setColumnWidth(ColCode, int(width * 0.25));
    table->setColumnWidth(ColName, int(width * 0.3));
    table->setColumnWidth(ColTel, int(width * 0.21));
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->verticalScrollBar()->setStyleSheet(Popup::listScrollBarSheet());
    // The look of the labels over the cells, given once to the cells' parent: a sheet of
    // each label's own is parsed once per label.
    table->viewport()->setStyleSheet(QStringLiteral("QLabel{background:transparent;padding-left:4px;}"));
}

void SelectClient::fillTable(const QJsonArray &members)
{
    model->removeRows(0, model->rowCount());
    // Disabled members get no row and are not counted. Of the others the first are laid out
    // (three labels a row) and the rest only counted: a phone fragment may match thousands.
    int count = 0;
    auto text = [](const QJsonObject &m, const char *key) { return m.value(QLatin1String(key)).toString(); };
    for (const QJsonValue &value : members) {
        const QJsonObject member = value.toObject();
        if (member.value(QStringLiteral("ClientState")).toInt() == 0)
            continue;
        const int i = count++;
        if (i >= LongList::MaxMembers)
            continue;
        model->setRowCount(i + 1);
        auto put = [this, i](int column, const QString &value) { model->setItem(i, column, new QStandardItem(value)); };
        const QString code = text(member, "ClientCode");
        const QString name = text(member, "ClientName");
        const QString tel = text(member, "ClientTel");
        const QString cells[3] = {code, name, tel};
        for (int c = 0; c < 3; ++c) {
            put(c, QString());
            auto *label = new QLabel(Common::HighLightWord(cells[c], highlightKey));
            label->setTextFormat(Qt::RichText);
            // The table's own small font: an eleven-digit mobile number fits its column.
            label->setFont(ui->clientTableView->font());
            ui->clientTableView->setIndexWidget(model->index(i, c), label);
        }
        put(ColRank, text(member, "RankName"));
        put(ColId, text(member, "ClientId"));
        put(ColDiscount, QString::number(member.value(QStringLiteral("DiscountRate")).toDouble(), 'g', 6));
        put(ColRemark, text(member, "ClientRemark"));
        put(ColBirth, text(member, "ClientBirth"));
        put(ColBirthType, QString::number(member.value(QStringLiteral("BirthType")).toInt()));
        put(ColState, QString::number(member.value(QStringLiteral("ClientState")).toInt()));
        put(ColOpenMicro, QString::number(member.value(QStringLiteral("IsOpenMicro")).toInt()));
        put(ColHideCode, code);
        put(ColHideName, name);
        put(ColHideTel, tel);
    }
    ui->clientNumber->setText(QString::number(count));
    LongList::fitCount(ui->clientNumber);
    LongList::noteUnder(ui->clientTableView, tableHeight,
                        LongList::membersNote(qMin(count, LongList::MaxMembers), count));
    ui->clientTableView->setCurrentIndex(model->index(0, 0));
}

void SelectClient::queryClient(QString key)
{
    highlightKey = key;
    const QJsonObject reply = queryClientReply(key);
    if (!ServerReply::isSuccess(reply)) {
        Common::banner(3, QStringLiteral("获取会员信息失败"), this);
        qDebug() << Q_FUNC_INFO << "获取会员信息失败" << reply.value(QStringLiteral("Message")).toString();
        return;
    }
    const QJsonArray data = reply.value(QStringLiteral("Data")).toArray();
    if (data.isEmpty()) {
        ui->tx_search->setText(NoMatchText);
        QTimer::singleShot(500, this, &SelectClient::noClientTip);
        return;
    }
    fillTable(data);
    ui->clientTableView->setFocus();
}

void SelectClient::tableDoubleClick(QModelIndex index)
{
    const int row = index.row();
    auto cell = [this, row](int column) {
        QStandardItem *item = row >= 0 ? model->item(row, column) : nullptr;
        return item ? item->text() : QString();
    };
    if (cell(ColId).isEmpty())
        return;
    if (cell(ColState).toInt() == 0) {
        Common::banner(3, QStringLiteral("该会员已停用"), this);
        return;
    }
    QJsonObject member;
    member.insert(QStringLiteral("ClientCode"), cell(ColHideCode));
    member.insert(QStringLiteral("ClientName"), cell(ColHideName));
    member.insert(QStringLiteral("ClientTel"), cell(ColHideTel));
    member.insert(QStringLiteral("RankName"), cell(ColRank));
    member.insert(QStringLiteral("ClientId"), cell(ColId));
    member.insert(QStringLiteral("DiscountRate"), cell(ColDiscount).toDouble());
    member.insert(QStringLiteral("ClientRemark"), cell(ColRemark));
    member.insert(QStringLiteral("ClientBirth"), cell(ColBirth));
    member.insert(QStringLiteral("BirthType"), cell(ColBirthType).toInt());
    member.insert(QStringLiteral("IsOpenMicro"), cell(ColOpenMicro).toDouble());
    emit sendClientInfo(&member);
    deleteLater();
}

void SelectClient::on_addClient_clicked()
{
    tableDoubleClick(ui->clientTableView->currentIndex());
}

void SelectClient::on_cancle_btn_clicked()
{
    Popup::closeToOpenerScanField(this);
}

void SelectClient::on_pb_Search_clicked()
{
    queryClient(ui->tx_search->text());
}

void SelectClient::noClientTip()
{
    clearClientSearch(ui->tx_search);
}

bool SelectClient::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        QTableView *table = ui->clientTableView;
        QWidget *focus = QApplication::focusWidget();
        switch (key->key()) {
        case Qt::Key_Tab:
            if (focus == table)
                ui->addClient->setFocus();
            else if (focus == ui->cancle_btn)
                table->setFocus();
            else
                ui->addClient->setFocus();
            break;
        case Qt::Key_Down:
            if (focus == ui->addClient || focus == ui->cancle_btn) {
                table->setFocus();
                table->setCurrentIndex(model->index(table->currentIndex().row() + 1, 0));
            }
            break;
        case Qt::Key_Right:
            if (focus == ui->cancle_btn)
                table->setFocus();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // The popup's own keys, wherever the focus is inside it.
            keyPressEvent(key);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SelectClient::mousePressEvent(QMouseEvent *)
{
}

void SelectClient::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        on_cancle_btn_clicked();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        QWidget *focus = QApplication::focusWidget();
        if (focus == ui->cancle_btn)
            on_cancle_btn_clicked();
        else if (focus == ui->tx_search)
            queryClient(ui->tx_search->text());
        else
            tableDoubleClick(ui->clientTableView->currentIndex());
        break;
    }
    default:
        break;
    }
}
