#include "Sale/ChainTenderPanel.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QWidget>

QWidget *buildChainTenderPanel(QWidget *payWayWidget, QWidget *formGrid, const ChainTenderButtons &buttons)
{
    auto *panel = new QWidget(payWayWidget);
    panel->setObjectName(QStringLiteral("chainPayPanel"));
    panel->setFixedSize(230, 267);
    panel->setStyleSheet(QStringLiteral("#chainPayPanel{border-radius:6px;background:#C4DBEC;}"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(10, 8, 9, 8);
    column->setSpacing(8);
    for (QPushButton *b : {buttons.cash, buttons.bank, buttons.groupPay, buttons.valueCard}) {
        b->setFixedSize(211, 75);
        column->addWidget(b);
    }
    column->addStretch();
    buttons.valueCard->hide();
    delete formGrid;

    auto *outer = qobject_cast<QBoxLayout *>(payWayWidget->layout());
    if (!outer)
        outer = new QVBoxLayout(payWayWidget);
    outer->setContentsMargins(0, 15, 0, 0);
    outer->addWidget(panel, 0, Qt::AlignLeft | Qt::AlignTop);
    outer->addStretch();
    buttons.bank->setText(QStringLiteral("               银联卡"));
    buttons.groupPay->setText(QStringLiteral("                  组合支付"));
    panel->show();
    return panel;
}
