#include "AuxiliaryScreen/SaleInfo.h"

#include "AuxiliaryScreen/Code2D.h"
#include "AuxiliaryScreen/DisplayRules.h"
#include "AuxiliaryScreen/PayCode.h"
#include "AuxiliaryScreen/settlement.h"
#include "AuxiliaryScreen/topup.h"
#include "Common.h"
#include "ui_SaleInfo.h"

#include <QDebug>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTableWidgetItem>

SaleInfo::SaleInfo(QWidget *parent) : QWidget(parent), ui(new Ui::SaleInfo)
{
    ui->setupUi(this);
    if (parent) {
        setFixedSize(parent->size());
        screenWidth = parent->width();
        screenHeight = parent->height();
    } else {
        screenWidth = width();
        screenHeight = height();
    }
    setFocusPolicy(Qt::NoFocus);
    initTable();
}

SaleInfo::~SaleInfo()
{
    delete ui;
}

void SaleInfo::initTable()
{
    QTableWidget *table = ui->tableWidget;
    table->setColumnCount(5);
    table->setHorizontalHeaderLabels({QStringLiteral(" 商品名称"), QStringLiteral("单位"), QStringLiteral("数量"),
                                      QStringLiteral("单价(元)"), QStringLiteral("小计(元)")});
    table->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->setShowGrid(false);
    table->horizontalHeader()->setFixedHeight(50);
    table->horizontalHeader()->setHighlightSections(false);
    const QVector<int> widths = DisplayRules::saleColumnWidths(screenWidth);
    for (int column = 0; column < widths.size(); ++column)
        table->setColumnWidth(column, widths.at(column));
    table->setStyleSheet(QStringLiteral("selection-background-color:#FA7E5D;background:#ffffff;font:25px "
                                        "\"微软雅黑\",\"宋体\";color:rgba(0,0,0,0.6);border:0px"));
    table->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section{background:#ffffff;border:0px;}"));
}

void SaleInfo::loadData(QJsonObject message)
{
    qDebug() << "副屏接收数据 Screen Recieve data:" << message;
    switch (DisplayRules::messageType(message)) {
    case 4: clear(message); break;
    case 5: card(message); break;
    case 7: showSettlement(); break;
    case 9: mobilePay(message); break;
    case 10: code2dPath(message); break;
    case 11: closeMobilePay(); break;
    case 13: closeSettlement(); break;
    case 14: break;
    case -1: checkoutquit(); break;
    default: refresh(message); break;
    }
}

void SaleInfo::refresh(QJsonObject message)
{
    qDebug() << "副屏refresh:" << message;
    const int lines = message.value(QStringLiteral("Row")).toInt();
    const QString name = message.value(QStringLiteral("ClientName")).toString();
    clientName = name;
    clientCode = message.value(QStringLiteral("ClientCode")).toString();
    totalAmt = message.value(QStringLiteral("TotalAmt")).toDouble();
    totalCount = message.value(QStringLiteral("TotalCount")).toDouble();
    memberMasked = name != DisplayRules::GuestName;
    const QString shownName = DisplayRules::saleScreenMember(name);

    // A blank bill with nothing laid over it ends the sale screen.
    if (!memberMasked && totalAmt == 0 && totalCount == 0 && !topupUp() && !qrUp() && !payCodeUp()
        && !settlementUp()) {
        emit signal_return();
        return;
    }

    ui->nameLabel->setText(shownName);
    ui->countLabel->setText(DisplayRules::shortCount(totalCount));
    ui->totalLabel->setText(DisplayRules::money(totalAmt));
    for (QLabel *label : {ui->nameLabel, ui->countLabel, ui->totalLabel})
        label->setAlignment(Qt::AlignCenter);

    QTableWidget *table = ui->tableWidget;
    table->setRowCount(lines);
    const QJsonArray sale = message.value(QStringLiteral("sale")).toArray();
    for (int index = 0; index < lines; ++index) {
        const QJsonObject line = sale.at(index).toObject();
        qDebug() << "saleinfo::refresh :" << line;
        const int row = line.value(QStringLiteral("Row")).toInt();
        const auto cell = [table, row](int column, const QString &text, bool centred) {
            // setItem neither shows nor takes an item outside the table: none is made.
            if (row < 0 || row >= table->rowCount())
                return;
            auto *item = new QTableWidgetItem(text);
            if (centred)
                item->setTextAlignment(Qt::AlignCenter);
            table->setItem(row, column, item);
        };
        // A line whose row lies outside the table is not shown.
        cell(0, DisplayRules::saleScreenProductName(line), false);
        cell(1, line.value(QStringLiteral("UnitName")).toString(), true);
        cell(2, Common::formatNumber(line.value(QStringLiteral("Count")).toDouble()), true);
        cell(3, Common::formatNumber(line.value(QStringLiteral("AfterPrice")).toDouble()), true);
        cell(4, Common::formatNumber(line.value(QStringLiteral("Amt")).toDouble()), true);
        if (row >= 0 && row < lines) {
            table->setRowHeight(row, 50);
            table->selectRow(row);
        }
        table->setFocus();
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    discountTotal = DisplayRules::billSaving(sale, lines);
    if (settlementUp())
        settlementPanel->setAmounts(totalAmt, totalCount, discountTotal);
}

void SaleInfo::clear(QJsonObject message)
{
    const QJsonValue force = message.value(QStringLiteral("force"));
    const bool forced = force.isBool() && force.toBool();
    qDebug() << "清空列表" << memberMasked << topupShown << settlementShown;
    if (forced && memberMasked) {
        qDebug() << "副屏：清空列表（针对Ctrl+Delete强制清空）";
        ui->tableWidget->setRowCount(0);
        totalCount = 0;
        totalAmt = 0;
        ui->countLabel->setText(QStringLiteral("数量"));
        ui->totalLabel->setText(DisplayRules::money(0));
        return;
    }
    if (memberMasked && !settlementUp()) {
        qDebug() << "副屏：清空列表（针对会员登入状态下，清空列表，继续消费）";
        return;
    }
    if (topupUp()) {
        topupPanel->close();
        delete topupPanel;
        topupShown = false;
        ui->tableWidget->setRowCount(0);
        emit signal_return();
    } else if (settlementUp()) {
        return;
    } else {
        topupShown = false;
        ui->tableWidget->setRowCount(0);
        emit signal_return();
    }
}
