#include "Sale/SaleEditProduct.h"
#include "ui_SaleEditProduct.h"

#include "AppProperty.h"
#include "Common.h"
#include "KeyBoard/KeyInjector.h"
#include "Popup.h"
#include "Sale/EditLineRules.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

QString textOf(const QJsonObject &line, const char *key)
{
    const QJsonValue value = line.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

double numberOf(const QJsonObject &line, const char *key)
{
    return line.value(QLatin1String(key)).toDouble(0.0);
}

} // namespace

SaleEditProduct::SaleEditProduct(QJsonObject lineObject, QWidget *parent)
    : QWidget(parent), ui(new Ui::SaleEditProduct), line(lineObject)
{
    ui->setupUi(this);
    if (parent)
        resize(parent->size());
    ui->BG->setGeometry(rect());
    loadStyleSheet();
    ui->mainWidget->move((width() - 600) / 2, (height() - 450) / 2);

    keyButtons = {ui->Number_1, ui->Number_2, ui->Number_3, ui->Number_4, ui->Number_5, ui->Number_6, ui->Number_7,
                  ui->Number_8, ui->Number_9, ui->Number_0, ui->Number_del, ui->Number_point, ui->Number_confirm};
    for (QWidget *key : keyButtons) {
        auto *button = static_cast<QPushButton *>(key);
        connect(button, &QPushButton::pressed, &pressMapper, QOverload<>::of(&QSignalMapper::map));
        connect(button, &QPushButton::released, &releaseMapper, QOverload<>::of(&QSignalMapper::map));
        pressMapper.setMapping(button, key);
        releaseMapper.setMapping(button, key);
    }
    connect(&pressMapper, &QSignalMapper::mappedWidget, this, &SaleEditProduct::buttonPressed);
    connect(&releaseMapper, &QSignalMapper::mappedWidget, this, &SaleEditProduct::buttonReleased);
    // "取消" ends the editor as the close button does: a merely hidden editor would stay
    // over the window and keep its keys.
    connect(ui->btn_cancel, &QPushButton::clicked, this, &SaleEditProduct::on_close_clicked);

    const double ratio = numberOf(line, "UnitRatio");
    if (ratio > 0.0) {
        ui->productName->setText(textOf(line, "ProductName") + QStringLiteral("(") + textOf(line, "Unit")
                                 + QStringLiteral(")"));
        if (!textOf(line, "MainUnitName").isEmpty()) {
            isSecondUnit = true;
            unitRatio = ratio;
        }
    } else {
        ui->productName->setText(textOf(line, "ProductName"));
    }

    ui->removeRow->setProperty("rowValue", textOf(line, "SelectRow"));
    billType = line.value(QStringLiteral("BillType")).toInt(0);
    isRelate = line.value(QStringLiteral("isRelate")).toBool(false);
    const int defaultSelect = line.value(QStringLiteral("DefaultProductEditSelect")).toInt(0);
    if (billType == 2)
        ui->editProductTitle->setText(QStringLiteral("退货商品"));

    ui->salePrice->setText(Common::formatNumber(numberOf(line, "ProductSalePrice")));
    ui->discount->setText(Common::formatNumberByDigit(textOf(line, "Discount").toDouble(), 2));
    ui->count->setText(Common::formatNumberByDigit(textOf(line, "Count").toDouble(), AppProperty::CountPlace));
    ui->afterDiscountPrice->setText(textOf(line, "AfterDiscountAmt"));
    ui->totalAmt->setText(textOf(line, "TotalAmt"));
    for (QLineEdit *field : {ui->salePrice, ui->discount, ui->afterDiscountPrice, ui->count})
        connect(field, &QLineEdit::textChanged, this, &SaleEditProduct::calAmt);

    Common::setLineEditInputNumber(ui->afterDiscountPrice, 7);
    // A rate in percent with cents, and a quantity with the store's decimals.
    Common::setLineEditInputNumber(ui->discount, 9);
    Common::setCountLineEditNumber(ui->count, 9);

    storeCount = numberOf(line, "CurStoreCount");
    allowNegativeInventory = line.value(QStringLiteral("IsAllowNegativeInventory")).toInt(0);
    productId = textOf(line, "ProductId");
    noCodeProductId = textOf(line, "NoCodeProductId");

    const EditLine::Access access = EditLine::access(Common::isPermByCode(AppProperty::ModProductPrice),
                                                     line.value(QStringLiteral("IsAllowDiscount")), defaultSelect);
    QLineEdit *first = access.focus == EditLine::Discount ? ui->discount
                       : access.focus == EditLine::Count  ? ui->count
                                                          : ui->afterDiscountPrice;
    first->selectAll();
    first->setFocus();
    if (!access.pricesEditable) {
        for (QLineEdit *field : {ui->discount, ui->afterDiscountPrice}) {
            field->setReadOnly(true);
            field->setStyleSheet(ui->salePrice->styleSheet());
        }
    }

    for (QLineEdit *field : {ui->salePrice, ui->count, ui->discount, ui->afterDiscountPrice, ui->totalAmt})
        field->installEventFilter(this);
}

SaleEditProduct::~SaleEditProduct()
{
    delete ui;
}

void SaleEditProduct::loadStyleSheet()
{
    QFile keys(QStringLiteral(":/qss/resource/qss/keyboard/key.qss"));
    const QString keySheet = keys.open(QFile::ReadOnly) ? QString::fromUtf8(keys.readAll()) : QString();
    for (QWidget *key : {ui->Number_0, ui->Number_1, ui->Number_2, ui->Number_3, ui->Number_4, ui->Number_5,
                         ui->Number_6, ui->Number_7, ui->Number_8, ui->Number_9, ui->Number_point})
        key->setStyleSheet(keySheet);
    setStyleSheet(Popup::editionStyleSheet(QStringLiteral("popup"), QStringLiteral("打开样式表失败，软件将关闭")));
}

void SaleEditProduct::buttonPressed(QWidget *)
{
}

void SaleEditProduct::buttonReleased(QWidget *w)
{
    const int code = w ? w->property("keyboardCode").toInt() : 0;
    if (code != 0)
        KeyInjector::sendVirtualKey(code & 0xFF);
}

void SaleEditProduct::on_removeRow_clicked()
{
    emit removeProductRow(ui->removeRow->property("rowValue").toString());
    deleteLater();
}

void SaleEditProduct::calAmt(QString)
{
    QWidget *focus = QApplication::focusWidget();
    const EditLine::Field focused = focus == ui->afterDiscountPrice ? EditLine::AfterPrice
                                    : focus == ui->discount         ? EditLine::Discount
                                    : focus == ui->count            ? EditLine::Count
                                    : focus == ui->salePrice        ? EditLine::SalePrice
                                                                    : EditLine::NoField;
    const QVector<EditLine::Write> writes = EditLine::recalc(
        focused, ui->salePrice->text().toDouble(), ui->discount->text().toDouble(),
        ui->afterDiscountPrice->text().toDouble(), ui->count->text().toDouble(), billType == 2 && isRelate,
        numberOf(line, "OriginalSalePrice"));
    // Each write runs this again before the next one, as the cashier's own typing would.
    for (const EditLine::Write &write : writes) {
        QLineEdit *field = write.field == EditLine::Discount     ? ui->discount
                           : write.field == EditLine::AfterPrice ? ui->afterDiscountPrice
                                                                 : ui->totalAmt;
        field->setText(write.text);
    }
}

void SaleEditProduct::on_Number_confirm_clicked()
{
    const EditLine::Problem problem =
        EditLine::problem(billType, ui->count->text(), ui->salePrice->text(), ui->discount->text(),
                          ui->afterDiscountPrice->text(), numberOf(line, "NoReturnCount"));
    if (!problem.message.isEmpty()) {
        Common::banner(2, problem.message, this);
        QLineEdit *field = problem.field == EditLine::Discount     ? ui->discount
                           : problem.field == EditLine::AfterPrice ? ui->afterDiscountPrice
                           : problem.field == EditLine::SalePrice  ? ui->salePrice
                                                                   : ui->count;
        field->setFocus();
        return;
    }
    const double q = ui->count->text().toDouble();
    const QString whole = EditLine::wholeSecondUnit(isSecondUnit, q);
    if (!whole.isEmpty()) {
        Common::banner(2, QStringLiteral("当为副单位时，数量必须为整数"), parentWidget());
        ui->count->setText(whole);
        ui->count->setFocus();
        return;
    }
    const EditLine::StockCheck stock = EditLine::checkStock(
        billType, numberOf(line, "UnitCount"), textOf(line, "Count").toDouble(), q, unitRatio, isSecondUnit,
        storeCount, productId == noCodeProductId, allowNegativeInventory, AppProperty::CountPlace);
    if (stock.refused) {
        Common::banner(2, QStringLiteral("销售数量大于库存量，请重新输入"), this);
        ui->count->setText(stock.most);
        ui->count->setFocus();
        return;
    }
    QJsonObject figures;
    figures.insert(QStringLiteral("Count"), Common::formatNumberByDigit(q, AppProperty::CountPlace));
    figures.insert(QStringLiteral("ProductSalePrice"), ui->salePrice->text());
    figures.insert(QStringLiteral("Discount"), ui->discount->text());
    figures.insert(QStringLiteral("AfterDiscountAmt"), ui->afterDiscountPrice->text());
    figures.insert(QStringLiteral("TotalAmt"), ui->totalAmt->text());
    figures.insert(QStringLiteral("SelectRow"), ui->removeRow->property("rowValue").toString());
    emit sendEditProductInfo(figures);
    deleteLater();
}

void SaleEditProduct::on_close_clicked()
{
    const QString field = billType == 1 ? QStringLiteral("scanBarcode") : QStringLiteral("scanBarcodeOrBillNo");
    if (QWidget *opener = parentWidget())
        if (auto *edit = opener->findChild<QLineEdit *>(field))
            edit->setFocus(Qt::OtherFocusReason);
    deleteLater();
}

void SaleEditProduct::applyCaps(QObject *watched)
{
    if (watched == ui->count) {
        const QString capped = EditLine::capped(ui->count->text(), AppProperty::CountPlace);
        if (capped != ui->count->text())
            ui->count->setText(capped);
    } else if (watched == ui->afterDiscountPrice) {
        const QString capped = EditLine::capped(ui->afterDiscountPrice->text(), AppProperty::PriceDecimalDigits);
        if (capped != ui->afterDiscountPrice->text())
            ui->afterDiscountPrice->setText(capped);
    }
}

bool SaleEditProduct::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
        QLineEdit *next = nullptr;
        if (watched == ui->salePrice)
            next = ui->discount;
        else if (watched == ui->discount)
            next = ui->afterDiscountPrice;
        else if (watched == ui->afterDiscountPrice)
            next = billType == 1 ? ui->count : ui->salePrice;
        else if (watched == ui->count)
            next = ui->discount;
        if (next) {
            next->setFocus(Qt::TabFocusReason);
            next->selectAll();
        }
        return true;
    }
    if (event->type() == QEvent::KeyPress && refusesTyping(watched, static_cast<QKeyEvent *>(event)))
        return true;
    applyCaps(watched);
    return QWidget::eventFilter(watched, event);
}

bool SaleEditProduct::refusesTyping(QObject *watched, QKeyEvent *event)
{
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (!field || !field->isReadOnly() || (field != ui->discount && field != ui->afterDiscountPrice))
        return false;
    const bool edits = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete
                       || (!event->text().isEmpty() && event->text().at(0).isPrint());
    if (!edits)
        return false;
    // A price the cashier may not change: say so rather than letting the digits vanish.
    Common::banner(2, QStringLiteral("对不起，您无权进行该操作"), this);
    return true;
}

void SaleEditProduct::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        on_close_clicked();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        on_Number_confirm_clicked();
        break;
    default:
        break;
    }
    // Keys typed in the editor never reach the window beneath.
    event->accept();
}
