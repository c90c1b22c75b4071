#include "Client/SelectClientCheckOut.h"
#include "ui_SelectClientCheckOut.h"

#include "AppProperty.h"
#include "Client/SelectClient.h"
#include "Ledger/MemberAccount.h"
#include "Ledger/PendingBills.h"
#include "Common.h"
#include "LongList.h"
#include "Popup.h"
#include "Sale/TableModelFactory.h"
#include "StringUtil.h"

#include <QApplication>
#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>

namespace {

const QString NoMatchText = QStringLiteral("未找到匹配会员;");
constexpr int Columns = 15;
constexpr int MinimumRows = 7;

enum Column {
    ColCode = 0, ColName = 1, ColTel = 2, ColPoints = 3, ColBalance = 4, ColArrears = 5, ColRank = 6,
    ColId = 7, ColDiscount = 8, ColRemark = 9, ColBirth = 10, ColBirthType = 11, ColState = 12,
    ColPreAmt = 13, ColOpenMicro = 14,
};

QString text(const QJsonObject &m, const char *key)
{
    return m.value(QLatin1String(key)).toString();
}

double number(const QJsonObject &m, const char *key)
{
    return m.value(QLatin1String(key)).toDouble();
}

// A whole JSON number, else 0.
int whole(const QJsonObject &m, const char *key)
{
    const QJsonValue v = m.value(QLatin1String(key));
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    return d == double(qint64(d)) ? int(d) : 0;
}

} // namespace

SelectClientCheckOut::SelectClientCheckOut(QWidget *parent)
    : QWidget(parent), ui(new Ui::SelectClientCheckOut)
{
    ui->setupUi(this);
    initUi();
    loadPopupStyleSheet();
    modelFactory = new TableModelFactory;
    tableHeight = ui->clientTableView->height();
    initTableView();
    initTableModel();
    queryClient(QString());
}

SelectClientCheckOut::~SelectClientCheckOut()
{
    delete modelFactory;
    delete ui;
}

void SelectClientCheckOut::initUi()
{
    if (!parentWidget())
        return;
    const QSize area = parentWidget()->size();
    setFixedSize(area);
    ui->mainForm->setGraphicsEffect(StringUtil::createQGDSE(8, QStringLiteral("#7d7d7d"), 8));
    ui->mainForm->resize(area);
    ui->content_area->move((area.width() - 601) / 2, (area.height() - 420) / 2);
}

void SelectClientCheckOut::loadPopupStyleSheet()
{
    const QString sheet = Popup::editionStyleSheet(QStringLiteral("popup"), QStringLiteral("打开样式表失败，软件将关闭"));
    for (QWidget *w : {ui->TitleWidget2, ui->TitleWidget3, static_cast<QWidget *>(ui->cancle_btn),
                       static_cast<QWidget *>(ui->addClient), static_cast<QWidget *>(ui->pb_Search),
                       static_cast<QWidget *>(ui->tx_search)})
        w->setStyleSheet(sheet);
}

void SelectClientCheckOut::initTableView()
{
    QTableView *table = ui->clientTableView;
    table->setFont(QFont(QStringLiteral("微软雅黑"), 9));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(table, &QTableView::doubleClicked, this, &SelectClientCheckOut::tableDoubleClick);
    for (QObject *o : {static_cast<QObject *>(table), static_cast<QObject *>(ui->addClient),
                       static_cast<QObject *>(ui->cancle_btn)})
        o->installEventFilter(this);
    ui->tx_search->setFocus(Qt::OtherFocusReason);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
}

void SelectClientCheckOut::initTableModel()
{
    QTableView *table = ui->clientTableView;
    model = modelFactory->createCheckoutClientModel(8, 5, this);
    table->setModel(model);
    table->setColumnHidden(ColPoints, true);
    for (int c = ColId; c < Columns; ++c)
        table->setColumnHidden(c, true);
    table->setAlternatingRowColors(true);
    table->setStyleSheet(QStringLiteral("QTableView{background-color: #fff;alternate-background-color: #eee;}"));
    // Six columns share the width with the row numbers (three digits for a hundred members)
    // and the scroll bar: the arrears do not keep the header's default width, so the card
    // type, the last column, stays in view without a horizontal scroll bar, and a five-digit
    // balance and an eleven-digit mobile number are shown whole.
    const int width = table->width();
    table->setColumnWidth(ColCode, int(width * 0.18));
    table->setColumnWidth(ColName, int(width * 0.12));
    table->setColumnWidth(ColTel, int(width * 0.21));
    table->setColumnWidth(ColBalance, int(width * 0.14));
    table->setColumnWidth(ColArrears, int(width * 0.12));
    // The columns after the rank are hidden: the rank is the one that fills the rest. The
    // header's own last-section stretch is left off: it aims at the hidden last column and
    // keeps the rank at its default width.
    table->horizontalHeader()->setSectionResizeMode(ColRank, QHeaderView::Stretch);
    table->verticalScrollBar()->setStyleSheet(Popup::listScrollBarSheet());
}

QStringList SelectClientCheckOut::rowCells(const QJsonObject &m, double held)
{
    QString balance = Common::formatNumber(qAbs(number(m, "BalanceAmt")));
    QString arrears = Common::formatNumber(number(m, "ReceivablesAmt"));
    QString account = Common::formatNumber(number(m, "PreAmt"));
    if (held != 0.0) {
        // Sales of this member the counter has not got booked yet take from the account: the
        // list shows, and hands on, what is left of it.
        const double left = MemberAccount::counterAccount(number(m, "PreAmt"), held);
        balance = Common::formatNumber(MemberAccount::spendable(left));
        arrears = Common::formatNumber(left < 0 ? -left : 0.0);
        account = Common::formatNumber(left);
    }
    QStringList cells;
    cells << text(m, "ClientCode") << text(m, "ClientName") << text(m, "ClientTel")
          << Common::formatNumberByDigit(number(m, "TotalPoints"), 0) << balance << arrears << text(m, "RankName")
          << text(m, "ClientId") << QString::number(number(m, "DiscountRate"), 'g', 6) << text(m, "ClientRemark")
          << text(m, "ClientBirth") << QString::number(whole(m, "BirthType"))
          << QString::number(whole(m, "ClientState")) << account << QString::number(whole(m, "IsOpenMicro"));
    return cells;
}

QJsonObject SelectClientCheckOut::pickedRecord(const QStringList &cells)
{
    const auto cell = [&cells](int c) { return c < cells.size() ? cells.at(c) : QString(); };
    return QJsonObject{{QStringLiteral("ClientCode"), cell(ColCode)},
                       {QStringLiteral("ClientName"), cell(ColName)},
                       {QStringLiteral("ClientTel"), cell(ColTel)},
                       {QStringLiteral("TotalPoints"), cell(ColPoints).toDouble()},
                       {QStringLiteral("RankName"), cell(ColRank)},
                       {QStringLiteral("ClientId"), cell(ColId)},
                       {QStringLiteral("DiscountRate"), cell(ColDiscount).toDouble()},
                       {QStringLiteral("ClientRemark"), cell(ColRemark)},
                       {QStringLiteral("ClientBirth"), cell(ColBirth)},
                       {QStringLiteral("BirthType"), cell(ColBirthType).toInt()},
                       {QStringLiteral("PreAmt"), cell(ColPreAmt).toDouble()},
                       {QStringLiteral("IsOpenMicro"), cell(ColOpenMicro).toDouble()}};
}

void SelectClientCheckOut::queryClient(const QString &key)
{
    const QJsonObject reply = SelectClient::queryClientReply(key);
    if (!ServerReply::isSuccess(reply)) {
        Common::banner(3, QStringLiteral("获取会员信息失败"), this);
        qDebug() << Q_FUNC_INFO << "获取会员信息失败" << reply.value(QStringLiteral("Message")).toString();
        return;
    }
    const QJsonArray data = reply.value(QStringLiteral("Data")).toArray();
    if (data.isEmpty()) {
        ui->tx_search->setText(NoMatchText);
        QTimer::singleShot(500, this, &SelectClientCheckOut::noClientTip);
        return;
    }
    fillTable(data);
    ui->clientTableView->setFocus(Qt::OtherFocusReason);
}

void SelectClientCheckOut::fillTable(QJsonArray members)
{
    model->removeRows(0, model->rowCount());
    const QHash<QString, double> held = MemberAccount::heldByMember(PendingBills());
    // A disabled member gets no row and is not counted; of the others the first are listed
    // and the rest only counted: the first search asks for every member of the store.
    int count = 0;
    for (const QJsonValue &value : qAsConst(members)) {
        const QJsonObject member = value.toObject();
        if (whole(member, "ClientState") == 0)
            continue;
        const int i = count++;
        if (i >= LongList::MaxMembers)
            continue;
        if (model->rowCount() <= i)
            model->setRowCount(i + 1);
        const QStringList cells =
            rowCells(member, held.value(text(member, "ClientId").trimmed(), 0.0));
        for (int c = 0; c < Columns; ++c)
            model->setItem(i, c, new QStandardItem(QStringLiteral("%1").arg(cells.at(c))));
    }
    const int shown = qMin(count, LongList::MaxMembers);
    ui->clientNumber->setText(QString::number(count));
    LongList::fitCount(ui->clientNumber);
    LongList::noteUnder(ui->clientTableView, tableHeight, LongList::membersNote(shown, count));
    fillBlankRows(shown);
    ui->clientTableView->setCurrentIndex(model->index(0, 0));
}

void SelectClientCheckOut::fillBlankRows(int firstRow)
{
    for (int row = firstRow; row < MinimumRows; ++row) {
        if (model->rowCount() <= row)
            model->setRowCount(row + 1);
        for (int c = 0; c < Columns; ++c)
            model->setItem(row, c, new QStandardItem(QString()));
    }
}

void SelectClientCheckOut::tableDoubleClick(QModelIndex index)
{
    const int row = index.row();
    QStringList cells;
    for (int c = 0; c < Columns; ++c) {
        QStandardItem *item = row >= 0 ? model->item(row, c) : nullptr;
        cells << (item ? item->text() : QString());
    }
    if (cells.at(ColDiscount).isEmpty())
        return;   // a blank row, or none
    if (cells.at(ColState).toInt() == 0) {
        Common::banner(2, QStringLiteral("该会员已停用"), this);
        return;
    }
    QJsonObject member = pickedRecord(cells);
    emit sendClientInfo(&member);
    deleteLater();
}

void SelectClientCheckOut::on_addClient_clicked()
{
    tableDoubleClick(ui->clientTableView->currentIndex());
}

void SelectClientCheckOut::on_pb_Search_clicked()
{
    queryClient(ui->tx_search->text());
}

void SelectClientCheckOut::cancel()
{
    if (QWidget *opener = parentWidget())
        opener->setFocus(Qt::OtherFocusReason);
    emit cancelSelectClient();
    deleteLater();
}

void SelectClientCheckOut::on_cancle_btn_clicked()
{
    cancel();
}

void SelectClientCheckOut::on_close_clicked()
{
    cancel();
}

void SelectClientCheckOut::noClientTip()
{
    SelectClient::clearClientSearch(ui->tx_search);
}

bool SelectClientCheckOut::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        QTableView *table = ui->clientTableView;
        QWidget *focus = QApplication::focusWidget();
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Tab:
            if (focus == table)
                ui->addClient->setFocus(Qt::TabFocusReason);
            else if (focus == ui->cancle_btn)
                table->setFocus(Qt::TabFocusReason);
            break;
        case Qt::Key_Down:
            if (focus == ui->addClient || focus == ui->cancle_btn) {
                table->setFocus(Qt::OtherFocusReason);
                table->setCurrentIndex(model->index(table->currentIndex().row() + 1, 0));
            }
            break;
        case Qt::Key_Up:
            if (focus == ui->cancle_btn)
                table->setFocus(Qt::OtherFocusReason);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SelectClientCheckOut::keyPressEvent(QKeyEvent *event)
{
    QWidget *focus = QApplication::focusWidget();
    switch (event->key()) {
    case Qt::Key_Escape:
        cancel();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focus == ui->cancle_btn)
            cancel();
        else if (focus == ui->tx_search)
            queryClient(ui->tx_search->text());
        else
            tableDoubleClick(ui->clientTableView->currentIndex());
        break;
    case Qt::Key_Down:
    case Qt::Key_Up:
        // The list takes the keys, and this first press already moves its row: the cashier
        // who presses Down once to reach the second member must not pay from the first's
        // card. The typed text stays in the field.
        if (focus == ui->tx_search) {
            QTableView *table = ui->clientTableView;
            table->setFocus(Qt::OtherFocusReason);
            QKeyEvent press(event->type(), event->key(), event->modifiers(), event->text(),
                            event->isAutoRepeat(), ushort(event->count()));
            QCoreApplication::sendEvent(table, &press);
        }
        break;
    default:
        break;
    }
    event->accept();
}

void SelectClientCheckOut::mousePressEvent(QMouseEvent *)
{
}
