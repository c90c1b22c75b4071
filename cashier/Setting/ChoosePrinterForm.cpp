#include "ChoosePrinterForm.h"
#include "ui_ChoosePrinterForm.h"

#include "Print/DriverPrint.h"
#include "StringUtil.h"

#include <QGraphicsDropShadowEffect>
#include <QHeaderView>
#include <QLineEdit>
#include <QtDebug>

namespace {
constexpr int BoxWidth = 601;
constexpr int BoxHeight = 281;
} // namespace

ChoosePrinterForm::ChoosePrinterForm(QWidget *parent)
    : QWidget(parent), ui(new Ui::ChoosePrinterForm)
{
    ui->setupUi(this);
    const QSize size = parent ? parent->size() : QSize(1024, 768);
    resize(size);
    ui->mainForm->resize(size);
    ui->mainForm->setGraphicsEffect(StringUtil::createQGDSE(8, QStringLiteral("#7d7d7d"), 8));
    ui->content_area->move((size.width() - BoxWidth) / 2, (size.height() - BoxHeight) / 2);
    if (parent)
        m_pageName = parent->findChild<QLineEdit *>(QStringLiteral("txPrintName"));
    fillPrinterTable();
    connect(ui->tbprinter, &QTableWidget::cellClicked, this, &ChoosePrinterForm::chooseItem);
}

ChoosePrinterForm::~ChoosePrinterForm()
{
    delete ui;
}

QStringList ChoosePrinterForm::listPrinters() const
{
    return Spooler::instance()->printerNames();
}

void ChoosePrinterForm::fillPrinterTable()
{
    const QStringList printers = listPrinters();
    const int n = printers.size();
    QTableWidget *table = ui->tbprinter;
    table->setColumnCount(2);
    table->setRowCount(n);
    table->setAlternatingRowColors(true);
    table->horizontalHeader()->setVisible(false);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(40);
    table->setColumnWidth(0, 526);
    table->setColumnWidth(1, 53);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    table->setGeometry(10, 5, 581, qMin(qMax(0, 41 * n - 2), table->maximumHeight()));

    const QString current = m_pageName ? m_pageName->text() : QString();
    const QIcon chosen(QStringLiteral(":/images/resource/images/radiochoose.png"));
    const QIcon notChosen(QStringLiteral(":/images/resource/images/radionochoose.png"));
    for (int i = 0; i < n; ++i) {
        const QString &name = printers.at(i);
        auto *nameItem = new QTableWidgetItem(name);
        nameItem->setData(Qt::UserRole, QStringList{name});
        auto *markItem = new QTableWidgetItem;
        markItem->setIcon(name == current ? chosen : notChosen);
        markItem->setData(Qt::UserRole, QStringList{name});
        table->setItem(i, 0, nameItem);
        table->setItem(i, 1, markItem);
    }
}

void ChoosePrinterForm::chooseItem(int row, int column)
{
    const QTableWidgetItem *item = ui->tbprinter->item(row, column);
    if (!item)
        return;
    QString name = item->data(Qt::UserRole).toStringList().value(0);
    if (parentWidget() && parentWidget()->parentWidget())
        parentWidget()->parentWidget()->setFocus(Qt::OtherFocusReason);
    close();
    emit choosePrinter(&name);
    deleteLater();
}

void ChoosePrinterForm::on_pbclose_clicked()
{
    deleteLater();
}

void ChoosePrinterForm::mousePressEvent(QMouseEvent *)
{
    // Presses on the backdrop reach nothing underneath.
}
