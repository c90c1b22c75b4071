#include "SaleListItemControl.h"
#include "ui_SaleListItemControl.h"
#include "ui_saleDetailItemControl.h"

#include "AppProperty.h"
#include "Common.h"

#include <QDebug>

namespace {

bool chainStore()
{
    return AppProperty::IsManyStores == QLatin1String("1");
}

} // namespace

SaleListItemControl::SaleListItemControl(QStringList *texts, QWidget *parent)
    : QWidget(parent), ui(new Ui::SaleListItemControl)
{
    ui->setupUi(this);
    const QStringList &t = *texts;
    ui->lblBusiNo->setText(t.value(0));
    if (t.value(1) == QLatin1String("2")) {
        ui->lblBusiType->show();
        ui->label_4->setText(QStringLiteral("应退："));
        ui->label_6->setText(QStringLiteral("实退："));
    } else {
        ui->lblBusiType->hide();
    }
    ui->lblBusiTime->setText(t.value(2));
    if (!t.value(3).isEmpty()) {
        ui->lblCSName->setText(t.value(3));
        ui->lblCSType->show();
    } else {
        ui->lblCSType->hide();
    }
    ui->lblyingshou->setText(t.value(4) + QStringLiteral("元"));
    ui->lblshouyin->setText(t.value(5) + QStringLiteral("元"));
    if (t.value(6) == QLatin1String("1")) {
        ui->lblWriteback->show();
        const QString grey = QStringLiteral("color:#b2b2b2;font:12px '微软雅黑','宋体';");
        ui->lblBusiNo->setStyleSheet(QStringLiteral("color:#b2b2b2;font:14px '微软雅黑','宋体';"));
        ui->lblBusiTime->setStyleSheet(grey);
        const QList<QLabel *> labels = ui->widget_2->findChildren<QLabel *>();
        for (QLabel *label : labels)
            label->setStyleSheet(grey);
        qDebug() << "void bill row labels" << labels.size();
    } else {
        ui->lblWriteback->hide();
    }
    if (t.value(7) == QLatin1String("1")) {
        ui->lblBillState->show();
        ui->lblBillState->setStyleSheet(
            QStringLiteral("background-color:#FF9933;color:#fff;font-size:12px; border-radius:3px;"));
        ui->lblBillState->setText(QStringLiteral("部分退货"));
    } else if (t.value(7) == QLatin1String("2")) {
        ui->lblBillState->show();
    } else {
        ui->lblBillState->hide();
    }
    if (chainStore())
        ui->lblBusiTime->setStyleSheet(QStringLiteral("color:#6ed9f4;font-size:12px;"));
}

SaleListItemControl::~SaleListItemControl()
{
    delete ui;
}

saleDetailItemControl::saleDetailItemControl(QStringList *texts, QWidget *parent)
    : QWidget(parent), ui(new Ui::saleDetailItemControl)
{
    ui->setupUi(this);
    const QStringList &t = *texts;
    if (AppProperty::maxMinValue == 1 && parent) {
        resize(parent->size());
        setLayout(ui->horizontalLayout);
    }
    ui->lblbarcode->setText(t.value(0));
    ui->lblbarcode->adjustSize();
    ui->lblproductname->setText(t.value(8).isEmpty() || chainStore()
                                    ? t.value(1)
                                    : t.value(1) + QStringLiteral(" (") + t.value(8) + QLatin1Char(')'));
    if (t.value(0).isEmpty()) {
        ui->lblbarcode->hide();
        ui->label_2->hide();
    }
    ui->lblproductname->adjustSize();
    ui->lblsalecount->setText(Common::formatNumberByDigit(t.value(2).toDouble(), AppProperty::CountPlace));
    ui->lblsaleprice->setText(t.value(3) + QStringLiteral("元"));
    const QString rate = t.value(4) + QLatin1Char('%');
    ui->lbldiscountrate->setText(rate);
    if (rate.length() > 6)
        ui->lbldiscountrate->setStyleSheet(QStringLiteral("color:#7d7d7d;font-size:12px;"));
    ui->lbldiscountamt->setText(t.value(5) + QStringLiteral("元"));
    ui->lblremark->setText(t.value(6));
    const QString amount = t.value(7);
    ui->lblSaleAmt->setText(amount);
    if (amount.length() > 3) {
        const int n = amount.length();
        ui->lblSaleAmt->setGeometry(40, 32, 6 * n + 13, 16);
        ui->lblSaleAmt_2->setGeometry(6 * n + 51, 32, 21, 16);
    }
    if (t.value(9) == QLatin1String("2")) {
        ui->label_12->hide();
        ui->lblremark->hide();
    }
    if (chainStore())
        ui->lblSaleAmt->setStyleSheet(QStringLiteral("font-size:14px;color:rgb(104, 217, 245);"));
}

saleDetailItemControl::~saleDetailItemControl()
{
    delete ui;
}
