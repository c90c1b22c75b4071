#include "EleScale.h"
#include "ui_EleScale.h"

#include "Common.h"
#include "ScaleCode.h"
#include "StringUtil.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QKeyEvent>
#include <QScrollBar>

namespace {

const char UnchosenStyle[] =
    "background:url(:/images/resource/images/clientranknochoose.png) center rgba(0,0,0,0);margin:16px;";
const char ChosenStyle[] =
    "background:url(:/images/resource/images/clientrankchoose.png) center rgba(0,0,0,0);margin:16px;";
const int RowHeight = 60;
// Rows the panel shows; more candidates scroll inside the table.
const int VisibleRows = 3;

} // namespace

EleScale::EleScale(QJsonObject reply, QWidget *parent) : QWidget(parent), ui(new Ui::EleScale), reply(reply)
{
    ui->setupUi(this);

    if (parent) {
        resize(parent->size());
        ui->BG->resize(parent->size());
    }
    ui->window->move((ui->BG->width() - ui->window->width()) / 2, (ui->BG->height() - ui->window->height()) / 2);

    QTableWidget *table = ui->tableWidget;
    table->setColumnCount(6);
    const int widths[] = {190, 175, 55, 55, 65, 60};
    for (int i = 0; i < 6; ++i)
        table->setColumnWidth(i, widths[i]);
    table->setShowGrid(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setVisible(false);
    table->verticalHeader()->setVisible(false);
    table->horizontalScrollBar()->setFixedSize(0, 0);
    table->verticalScrollBar()->setFixedSize(0, 0);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    connect(ui->close, &QPushButton::clicked, this, &EleScale::slot_close);
    connect(ui->confirm, &QPushButton::clicked, this, &EleScale::slot_confirm);

    const QJsonArray products = reply.value(QStringLiteral("Data")).toArray();
    table->setRowCount(products.size());
    for (const QJsonValue &product : products)
        addRow(product.toObject());

    connect(table, &QTableWidget::cellClicked, this, &EleScale::slot_rowClick);

    // Keyboard first: the chooser itself takes the keys (Up/Down, Space, Return, Escape),
    // so neither the table nor a button may take the focus from it.
    table->setFocusPolicy(Qt::NoFocus);
    ui->confirm->setFocusPolicy(Qt::NoFocus);
    ui->close->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    if (rowCount > 0)
        table->setCurrentCell(0, 0);
}

void EleScale::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

EleScale::~EleScale()
{
    delete ui;
}

QJsonObject EleScale::getWEN(QString barcode)
{
    return ScaleCode::decode(barcode, ScaleCode::currentLayout());
}

void EleScale::addRow(const QJsonObject &product)
{
    QTableWidget *table = ui->tableWidget;
    const int row = rowCount;
    table->setRowHeight(row, RowHeight);

    auto *name = new QTableWidgetItem(QStringLiteral("  ") + product.value(QStringLiteral("ProductName")).toString());
    name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->setItem(row, 0, name);
    const QString texts[] = {
        product.value(QStringLiteral("BarCode")).toString(),
        QStringLiteral("%1").arg(product.value(QStringLiteral("ProductSalePrice")).toDouble()),
        product.value(QStringLiteral("UnitName")).toString(),
        product.value(QStringLiteral("isScaleProduct")).toBool(false) ? QStringLiteral("计重") : QStringLiteral("计数")};
    for (int column = 1; column <= 4; ++column) {
        auto *item = new QTableWidgetItem(texts[column - 1]);
        item->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, column, item);
    }
    auto *mark = new QWidget;
    mark->setFixedSize(60, 60);
    mark->setStyleSheet(QLatin1String(UnchosenStyle));
    // A click on the mark is a click on its row.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    table->setCellWidget(row, 5, mark);
    chooseCells.append(mark);

    ++rowCount;
    // The table grows with its rows up to what the panel shows; beyond that it scrolls.
    table->setFixedHeight(RowHeight * qMin(rowCount, VisibleRows));
    rowProducts.insert(row, product);
}

void EleScale::slot_rowClick(int r, int)
{
    if (r < 0 || r >= chooseCells.size())
        return;
    if (chosenRow >= 0 && chosenRow != r)
        chooseCells.at(chosenRow)->setStyleSheet(QLatin1String(UnchosenStyle));
    chooseCells.at(r)->setStyleSheet(QLatin1String(ChosenStyle));
    chosenRow = r;
}

void EleScale::slot_confirm()
{
    if (chosenRow < 0) {
        Common::banner(2, QStringLiteral("请选择商品"), parentWidget());
        return;
    }
    reply.insert(QStringLiteral("Data"), QJsonArray{rowProducts.value(chosenRow)});
    emit signal_fromEleScale(StringUtil::QJsonToQString(reply));
}

void EleScale::slot_close()
{
    emit signal_close();
    close();
    deleteLater();
}

void EleScale::keyPressEvent(QKeyEvent *event)
{
    QTableWidget *table = ui->tableWidget;
    switch (event->key()) {
    case Qt::Key_Escape:
        slot_close();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (rowCount > 0) {
            const int step = event->key() == Qt::Key_Up ? -1 : 1;
            const int row = qBound(0, table->currentRow() + step, rowCount - 1);
            table->setCurrentCell(row, 0);
            table->scrollToItem(table->item(row, 0));
        }
        break;
    case Qt::Key_Space:
        // Ticks the row under the cursor, as a click on it does.
        if (table->currentRow() >= 0)
            slot_rowClick(table->currentRow(), 0);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        slot_confirm();
        break;
    default:
        break;
    }
    // Every key stays here: the window beneath must not act while the choice is open.
    event->accept();
}
