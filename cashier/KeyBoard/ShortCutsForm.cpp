#include "KeyBoard/ShortCutsForm.h"
#include "ui_ShortCutsForm.h"

#include "AppProperty.h"
#include "Edition.h"
#include "KeyBoard/ShortCutKeyTable.h"
#include "Popup.h"
#include "StringUtil.h"

#include <QGraphicsDropShadowEffect>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>

ShortCutsForm::ShortCutsForm(QWidget *parent)
    : QWidget(parent), ui(new Ui::ShortCutsForm)
{
    ui->setupUi(this);
    ui->SCF_tips->setText(footerText(AppProperty::mykey.value(ShortCutKeyTable::HelpEntry).name));

    const QString colour = Edition::isChain() ? QStringLiteral("#23c499") : QStringLiteral("#337cc9");
    ui->TitleWidget1->setAttribute(Qt::WA_StyledBackground, true);
    ui->TitleWidget1->setStyleSheet(
        QStringLiteral("#TitleWidget1{background:%1;border-top-right-radius:6px;border-top-left-radius:6px;}").arg(colour));
    ui->pbclose->setStyleSheet(Popup::closeButtonSheet(colour));
    ui->widget_2->setAttribute(Qt::WA_StyledBackground, true);

    if (parent)
        resize(parent->size());
    ui->verticalWidget->move((width() - ui->verticalWidget->width()) / 2,
                             (height() - ui->verticalWidget->height()) / 2);
    setGraphicsEffect(StringUtil::createQGDSE(9, QStringLiteral("#7d7d7d"), 10));

    keyModel1 = new QStandardItemModel(this);
    keyModel2 = new QStandardItemModel(this);
    initTables();
    fillKeyTables();
    ui->pbclose->setFocus();
}

ShortCutsForm::~ShortCutsForm()
{
    delete ui;
}

int ShortCutsForm::entryAt(int table, int row)
{
    return (table == 0 ? 0 : 11) + row - 1;
}

QString ShortCutsForm::footerText(const QString &helpKeyName)
{
    if (helpKeyName == ShortCutKeyTable::unassignedName())
        return QString();
    return QStringLiteral("按任意键退出,按") + helpKeyName + QStringLiteral("键重新打开");
}

void ShortCutsForm::initTables()
{
    const QList<QPair<QTableView *, QStandardItemModel *>> tables = {{ui->tbkey1, keyModel1},
                                                                    {ui->tbkey2, keyModel2}};
    for (const auto &t : tables) {
        QTableView *view = t.first;
        view->setModel(t.second);
        view->setSelectionMode(QAbstractItemView::NoSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setFocusPolicy(Qt::NoFocus);
        view->setShowGrid(false);
        view->setAlternatingRowColors(true);
        view->horizontalHeader()->setStretchLastSection(true);
        view->horizontalHeader()->hide();
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(29);
        view->verticalHeader()->setMinimumSectionSize(29);
    }
}

void ShortCutsForm::fillKeyTables()
{
    QFont heading;
    heading.setFamilies({QStringLiteral("'微软雅黑'"), QStringLiteral("'宋体'")});
    heading.setPointSize(10);
    heading.setWeight(87);
    heading.setItalic(false);

    const QList<QStandardItemModel *> models = {keyModel1, keyModel2};
    for (int table = 0; table < 2; ++table) {
        QStandardItemModel *model = models[table];
        model->setRowCount(12);
        model->setColumnCount(2);
        auto *function = new QStandardItem(QStringLiteral("功能"));
        auto *key = new QStandardItem(QStringLiteral("快捷键"));
        function->setFont(heading);
        key->setFont(heading);
        model->setItem(0, 0, function);
        model->setItem(0, 1, key);
        for (int row = 1; row <= 11; ++row) {
            const int entry = entryAt(table, row);
            model->setItem(row, 0, new QStandardItem(ShortCutKeyTable::caption(entry)));
            model->setItem(row, 1, new QStandardItem(ShortCutKeyTable::displayName(entry)));
        }
        for (int row = 0; row < 12; ++row)
            model->item(row, 1)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    for (QTableView *view : {ui->tbkey1, ui->tbkey2}) {
        view->setColumnWidth(0, 104);
        view->setColumnWidth(1, 94);
    }
}

void ShortCutsForm::closePage()
{
    deleteLater();
    emit formIsClose();
}

void ShortCutsForm::keyPressEvent(QKeyEvent *event)
{
    // Any key ends the page and goes no further: not to the selling window's shortcuts.
    event->accept();
    closePage();
}

void ShortCutsForm::on_pbclose_clicked()
{
    closePage();
}
