#include "Client/ChooseClientRank.h"
#include "ui_ChooseClientRank.h"

#include "AppProperty.h"
#include "Client/MemberRules.h"
#include "Popup.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QDebug>
#include <QHeaderView>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPixmap>
#include <QScrollBar>

namespace {

const QString TableStyle = QStringLiteral(
    "QTableWidget{font:14px \"微软雅黑\";color:#7d7d7d;background:#fff;border:none;}"
    "QTableWidget::item{border-bottom:1px solid #d7d7d7;}"
    "QTableWidget::item:selected,QTableWidget::item:selected:!active{color:#337CC9;background:#D5E5F4;}");

const QString ScrollStyle = QStringLiteral(
    "QScrollBar:vertical{width:8px;background:rgba(0,0,0,0%);margin:0px;}"
    "QScrollBar::handle:vertical{width:8px;background:rgba(0,0,0,25%);border-radius:4px;min-height:20px;}"
    "QScrollBar::handle:vertical:hover{background:rgba(0,0,0,50%);}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:rgba(0,0,0,10%);border-radius:4px;}"
    "QScrollBar::sub-line:vertical{height:0px;image:url(:/images/a/1.png);}"
    "QScrollBar::add-line:vertical{height:0px;image:url(:/images/a/3.png);}"
    "QScrollBar::sub-line:vertical:hover{image:url(:/images/a/2.png);}"
    "QScrollBar::add-line:vertical:hover{image:url(:/images/a/4.png);}");

QIcon rankIcon(bool chosen)
{
    const QPixmap picture(chosen ? QStringLiteral(":/images/resource/images/clientrankchoose.png")
                                 : QStringLiteral(":/images/resource/images/clientranknochoose.png"));
    return QIcon(picture.scaled(28, 28, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

} // namespace

ChooseClientRank::ChooseClientRank(QWidget *parent, QString currentRankId)
    : QWidget(parent), ui(new Ui::ChooseClientRank), currentRankId(currentRankId)
{
    ui->setupUi(this);
    if (parent) {
        resize(parent->size());
        ui->mainForm->resize(parent->width(), parent->height());
        ui->content_area->move((parent->width() - 600) / 2, (parent->height() - 350) / 2);
    }
    initUi();
    connect(ui->tbrank, &QTableWidget::cellClicked, this, &ChooseClientRank::chooseItem);
    connect(ui->pbclose, &QPushButton::clicked, this, &QWidget::close);
    initTableView();
}

ChooseClientRank::~ChooseClientRank()
{
    delete ui;
}

void ChooseClientRank::initUi()
{
    QTableWidget *table = ui->tbrank;
    table->setColumnCount(3);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->verticalHeader()->setDefaultSectionSize(40);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setStyleSheet(TableStyle);
    table->verticalScrollBar()->setStyleSheet(ScrollStyle);

    const QString colour = Popup::editionTitleColour();
    ui->widget->setStyleSheet(QStringLiteral("#widget{background:%1;border-bottom:1px solid rgba(255,255,255,0.1);"
                                             "border-top-left-radius:5px;border-top-right-radius:5px;}")
                                  .arg(colour));
    ui->widget_4->setStyleSheet(QStringLiteral("background:%1;border:none;border-radius:0px;").arg(colour));
    ui->pbclose->setStyleSheet(Popup::closeButtonSheet(colour));
}

void ChooseClientRank::initTableView()
{
    const QJsonObject params{{QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId}};
    const QJsonObject reply = ServerReply::post(wire::request::GetRankList, params);
    qDebug() << Q_FUNC_INFO << reply;
    if (!ServerReply::isSuccess(reply)) {
        qDebug() << Q_FUNC_INFO << "获取会员等级列表失败" << reply.value(QStringLiteral("Message")).toString();
        return;
    }
    ranks = reply.value(QStringLiteral("Data")).toArray();
    if (ranks.isEmpty())
        return;
    QTableWidget *table = ui->tbrank;
    table->setFocus(Qt::OtherFocusReason);
    table->setRowCount(ranks.size());
    if (ranks.size() <= 6) {
        table->setColumnWidth(0, 229);
        table->setColumnWidth(1, 269);
        table->setColumnWidth(2, 102);
    } else {
        // 41 % in whole pixels (246 of 600; the floating product falls just short of it).
        table->setColumnWidth(0, table->width() * 41 / 100);
        table->setColumnWidth(1, table->width() * 41 / 100);
        table->setColumnWidth(2, 90);
    }
    table->setIconSize(QSize(28, 28));
    for (int i = 0; i < ranks.size(); ++i) {
        const QJsonObject rank = ranks.at(i).toObject();
        auto *name = new QTableWidgetItem(rank.value(QStringLiteral("RankName")).toString());
        name->setTextAlignment(Qt::AlignCenter);
        table->setItem(i, 0, name);
        table->setItem(i, 1, new QTableWidgetItem(rank.value(QStringLiteral("DiscountRateStr")).toString()));
        const bool chosen = rank.value(QStringLiteral("RankId")).toString() == currentRankId;
        auto *mark = new QTableWidgetItem;
        mark->setIcon(rankIcon(chosen));
        table->setItem(i, 2, mark);
        if (chosen)
            table->selectRow(i);
    }
    if (currentRankId.isEmpty())
        table->selectRow(0);
}

void ChooseClientRank::chooseItem(int row, int)
{
    const QJsonObject rank = ranks.at(row).toObject();
    QString id = rank.value(QStringLiteral("RankId")).toString();
    QString name = rank.value(QStringLiteral("RankName")).toString();
    // Sent as a number text or as a number; a rate that does not read is handed on empty.
    QString rate = MemberRules::rankRateText(rank);
    deleteLater();
    emit chooseRank(&id, &name, &rate);
}

void ChooseClientRank::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        deleteLater();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        chooseItem(ui->tbrank->currentRow(), 0);
        break;
    default:
        break;
    }
    event->accept();
}

void ChooseClientRank::mousePressEvent(QMouseEvent *)
{
}
