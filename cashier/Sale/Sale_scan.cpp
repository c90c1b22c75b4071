// Barcode entry: the look-up of a scanned or typed code (label-scale codes decoded in the
// single-store edition), the routing of its answer to the cart, the product picker or the
// duplicate-code chooser, adding a product to the cart with its stock test, price rule and
// points flag, the no-code line, the keypad and the scan field's helpers.
#include "Sale/Sale.h"
#include "Sale/SaleRequests.h"
#include "Sale/SaleRules.h"
#include "ui_Sale.h"

#include "APPConstants.h"
#include "AppProperty.h"
#include "Common.h"
#include "Edition.h"
#include "KeyBoard/NumberKeyboard.h"
#include "MainControl.h"
#include "Product/SelectProduct.h"
#include "MoneyRules/CartMath.h"
#include "AuxiliaryScreen/CustomerDisplayFeed.h"
#include "Sale/EleScale.h"
#include "Sale/PriceRule.h"
#include "Sale/Promotion.h"
#include "Product/ProductLookUp.h"
#include "Sale/SaleTimers.h"
#include "Sale/ScaleCode.h"
#include "Sale/ScanBurst.h"
#include "ScanOnce.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QDebug>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

namespace C = CartModelColumns;

namespace {

const char NoStock[] = "库存不足，您可至后台开启负库存销售";

QJsonArray rowsOf(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("Data")).toArray();
}

// The stock and figures are read (ProductLookUp) before this is asked.
bool anyInStock(const QJsonArray &rows)
{
    for (const QJsonValue &row : rows)
        if (row.toObject().value(QStringLiteral("CurStoreCount")).toDouble() > 0.0)
            return true;
    return false;
}

double settingNumber(const char *code)
{
    return Common::getSysConfigValueByCode(QLatin1String(code)).trimmed().toDouble();
}

} // namespace

QString Sale::lookUpProduct(const QString &code) const
{
    const QJsonObject params{{QStringLiteral("BarCode"), code},
                             {QStringLiteral("ClientId"), clientId},
                             {QStringLiteral("Type"), QStringLiteral("1")},
                             {QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId}};
    return AppProperty::MainControlObj->Post(wire::request::QueryProductByBarCode,
                                             StringUtil::QJsonToQString(params));
}

void Sale::on_scanBarcode_returnPressed()
{
    const QString raw = ui->scanBarcode->text();
    if (!raw.isEmpty() && refuseWhileFixed()) {
        ui->scanBarcode->clear();
        return;
    }
    if (raw.isEmpty()) {
        if (rowCount > 0)
            ui->discountRateOrAmt->setFocus(Qt::OtherFocusReason);
        else
            ui->scanClient->setFocus(Qt::OtherFocusReason);
        return;
    }
    // One code, one look-up. The field shows a code Return took for a moment after it was
    // taken; a Return on it then (a bouncing or held key, a second press while the first was
    // answered) is the same code again, not a new scan. A new scan types the code anew.
    if (!scanOnce->take())
        return;

    Common::updateScaleConfig();
    const QString code = raw.trimmed();
    if (Edition::isChain() || !AppProperty::isOpenScale) {
        fillData(lookUpProduct(code));
        return;
    }

    const QJsonObject decoded = EleScale::getWEN(raw);
    const bool isScale = decoded.value(QStringLiteral("isScaleProduct")).toBool();
    const ProductLookUp::Reply plain = ProductLookUp::read(StringUtil::QStringToQJson(lookUpProduct(code)));
    pointRule = settingNumber("PointRule");
    const ProductLookUp::Reply label = ProductLookUp::read(StringUtil::QStringToQJson(
        lookUpProduct(isScale ? decoded.value(QStringLiteral("ProductCode")).toString() : code)));
    // A figure that does not read refuses the scan before any price or stock is taken from it.
    if (!plain.readable || !label.readable) {
        refuseUnreadableProduct();
        return;
    }
    QJsonObject byBarCode = plain.reply;
    QJsonObject byLabel =
        StringUtil::QStringToQJson(filterScaleProduct(StringUtil::QJsonToQString(label.reply), decoded));

    // Every row of both answers learns whether it earns points.
    for (QJsonObject *reply : {&byBarCode, &byLabel}) {
        QJsonArray rows = rowsOf(*reply);
        if (rows.isEmpty())
            continue;
        for (int i = 0; i < rows.size(); ++i) {
            QJsonObject row = rows.at(i).toObject();
            row.insert(QStringLiteral("CanPoint"),
                       queryProductCanPoint(row.value(QStringLiteral("ProductId")).toString(),
                                            row.value(QStringLiteral("UnitId")).toString()));
            rows.replace(i, row);
        }
        reply->insert(QStringLiteral("Data"), rows);
    }

    const QJsonArray plainRows = rowsOf(byBarCode);
    const QJsonArray labelRows = rowsOf(byLabel);
    if (allowNegativeInventory == 0 && (!plainRows.isEmpty() || !labelRows.isEmpty())
        && !anyInStock(plainRows) && !anyInStock(labelRows)) {
        Common::banner(2, QString::fromUtf8(NoStock), this);
        ui->scanBarcode->clear();
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }

    if (!plainRows.isEmpty() && !labelRows.isEmpty()) {
        // The whole code is also the plain barcode of a product: the cashier chooses.
        QJsonArray candidates = plainRows;
        candidates.append(labelRows.at(0));
        QJsonObject choice = byBarCode;
        choice.insert(QStringLiteral("Data"), candidates);
        auto *chooser = new EleScale(choice, this);
        chooser->show();
        chooser->setFocus(Qt::OtherFocusReason);
        connect(chooser, &EleScale::signal_fromEleScale, this, &Sale::slot_ProFromScaleWin);
        connect(chooser, &EleScale::signal_fromEleScale, ui->scanBarcode,
                [this] { ui->scanBarcode->setFocus(Qt::OtherFocusReason); });
        connect(chooser, &EleScale::signal_fromEleScale, chooser, &QObject::deleteLater);
        connect(chooser, &EleScale::signal_close, ui->scanBarcode, &QLineEdit::clear);
        connect(chooser, &EleScale::signal_close, ui->scanBarcode,
                [this] { ui->scanBarcode->setFocus(Qt::OtherFocusReason); });
        return;
    }
    fillData(StringUtil::QJsonToQString(isScale ? byLabel : byBarCode));
}

void Sale::refuseUnreadableProduct()
{
    Common::banner(3, ProductLookUp::unreadableNotice(), this);
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
    const QString started = ui->scanBarcode->text();
    SaleTimers::singleShot(SaleTimers::ScanFieldClear, this, [this, started] {
        if (ui->scanBarcode->text() == started)
            noProductTip();
    });
}

void Sale::fillData(QString reply)
{
    const QString started = ui->scanBarcode->text();
    // Every figure of every row reads, or nothing of the answer reaches the cart or a picker.
    const ProductLookUp::Reply read = ProductLookUp::read(StringUtil::QStringToQJson(reply));
    if (!read.readable) {
        refuseUnreadableProduct();
        return;
    }
    const QJsonObject answer = read.reply;
    if (!ServerReply::isSuccess(answer)) {
        Common::banner(3, SaleRules::productLookUpFailedText(answer), this);
        qDebug() << "获取商品信息失败" << answer.value(QStringLiteral("Message")).toString() << Q_FUNC_INFO
                 << __FILE__ << __LINE__;
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
    } else {
        QJsonArray rows = rowsOf(answer);
        if (rows.isEmpty()) {
            ui->scanBarcode->clear();
            Common::alert(QStringLiteral("未找到匹配商品"));
            ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        } else if (rows.size() == 1) {
            QJsonObject product = rows.at(0).toObject();
            product.insert(QStringLiteral("ProductRemark"), QString());
            product.insert(QStringLiteral("QueryType"),
                           product.value(QStringLiteral("isScaleProduct")).toBool(false) ? 2 : 1);
            confirmSelectProduct(product);
        } else {
            auto *picker = new SelectProduct(&rows, clientId, ui->scanBarcode->text(), QStringLiteral("sale"), this);
            picker->setFocus(Qt::OtherFocusReason);
            picker->show();
            connect(picker, &SelectProduct::sendProductInfo, this, &Sale::confirmSelectProduct);
            if (auto *table = picker->findChild<QTableView *>(QStringLiteral("productTableView")))
                table->setFocus(Qt::OtherFocusReason);
        }
    }
    // The field empties a moment later, unless the cashier has already started the next code.
    SaleTimers::singleShot(SaleTimers::ScanFieldClear, this, [this, started] {
        if (ui->scanBarcode->text() == started)
            noProductTip();
    });
}

void Sale::scanFromBurst(const QString &code)
{
    // A burst is a new scan, also of the code taken last.
    scanOnce->forget();
    ui->scanBarcode->setText(code);
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
    on_scanBarcode_returnPressed();
    scanReturnTime = scanBurst ? scanBurst->lastReturnTimestamp() : 0;
}

bool Sale::strayScanReturn(const QKeyEvent *event) const
{
    // Only a key the window system stamped can be told from the cashier's by its time.
    if (scanReturnTime == 0 || event->timestamp() == 0 || event->timestamp() < scanReturnTime)
        return false;
    if (event->timestamp() - scanReturnTime > ulong(ScanBurst::MaxGapMs))
        return false;
    return ui->scanBarcode->text().isEmpty() || scanOnce->showsTaken();
}

void Sale::slot_ProFromScaleWin(QString data)
{
    fillData(data);
}

void Sale::dealNumberBoardInput(QString text)
{
    QLineEdit *target = keypadTarget.data();
    if (!target)
        return;
    if (target == ui->discountRateOrAmt && (refuseWhileFixed() || refuseBillDiscount())) {
        keypadTarget = nullptr;
        return;
    }
    // A code confirmed on the keypad was typed anew: a new scan, also of the code taken last.
    if (target == ui->scanBarcode)
        scanOnce->forget();
    target->setText(text);
    if (target == ui->scanBarcode)
        on_scanBarcode_returnPressed();
    else if (target == ui->noCodeCash)
        on_noCodeCash_returnPressed();
    else if (target == ui->scanClient)
        on_scanClient_returnPressed();
}

void Sale::openKeypad(QLineEdit *target, const QString &title)
{
    numberKeyboard->resizeToParent(this);
    numberKeyboard->show();
    numberKeyboard->raise();
    if (auto *entry = numberKeyboard->findChild<QLineEdit *>(QStringLiteral("NumberLineEdit"))) {
        if (target == ui->noCodeCash)
            Common::setLineEditInputNumber(entry, 6);
        else if (target == ui->discountRateOrAmt && billDiscountMode == 0)
            Common::setCountLineEditNumber(entry, 4);
        else if (target == ui->discountRateOrAmt)
            Common::setLineEditInputNumber(entry, 9);
        entry->setFocus(Qt::OtherFocusReason);
    }
    keypadTarget = target;
    numberKeyboard->setTitle(title);
}

void Sale::on_ScanProduct_Key_clicked()
{
    openKeypad(ui->scanBarcode, QStringLiteral("扫描商品"));
}

void Sale::on_NoCodeCash_Key_clicked()
{
    openKeypad(ui->noCodeCash, QStringLiteral("无码收银"));
}

void Sale::on_Discount_Key_clicked()
{
    if (refuseBillDiscount())
        return;
    openKeypad(ui->discountRateOrAmt, QStringLiteral("折扣"));
}

void Sale::on_Client_Key_clicked()
{
    openKeypad(ui->scanClient, QStringLiteral("扫描会员"));
}

void Sale::confirmSelectProduct(QJsonObject product)
{
    if (refuseWhileFixed())
        return;
    QStandardItemModel *cart = cartModel();
    const QString productId = product.value(QStringLiteral("ProductId")).toString();
    const QMap<QString, double> inCart = getUnitCount();
    const int merged =
        CartMath::mergeRow(*cart, rowCount, productId, product.value(QStringLiteral("BarCode")).toString());
    double existing = 0.0;
    if (merged >= 0) {
        existing = CartMath::cellNumber(*cart, merged, C::Count);
        product.insert(QStringLiteral("FavType"), CartMath::cellText(*cart, merged, C::FavType).toInt());
    }
    const CartMath::StockCheck stock =
        CartMath::checkStock(product, inCart, getProductCountInCart(productId), merged >= 0);
    if (stock.shortOfStock()) {
        allowNegativeInventory = static_cast<int>(settingNumber("IsAllowNegativeInventory"));
        if (allowNegativeInventory == 0) {
            Common::banner(2, QString::fromUtf8(NoStock), this);
            ui->scanBarcode->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);

    if (merged >= 0) {
        // The cart's change notice recalculates the line (tableDataChanged).
        setCellText(merged, C::Count, Common::formatNumberByDigit(existing + stock.added, AppProperty::CountPlace));
        recalcActivityPrice();
        ui->selectedProduct->setCurrentIndex(cart->index(merged, 0));
    } else {
        product = queryDicountObj(product);
        if (product.value(QStringLiteral("QueryClientIsSuccess")).toInt() == 1)
            return;
        product.insert(QStringLiteral("Count"), stock.added);
        if (product.value(QStringLiteral("FavType")).toInt() == 4)
            product = queryProductGift(product);
        const int newRow = product.contains(QStringLiteral("InsertRow"))
                               ? product.value(QStringLiteral("InsertRow")).toInt()
                               : rowCount;
        organizeData(product);
        // A coupon applied at checkout before this line came covers it too.
        Promotion::Cart withCoupon = promotionCart();
        if (Promotion::takeAppliedCoupon(withCoupon, newRow))
            storePromotionCart(withCoupon);
        recalcActivityPrice();
    }
    if (product.value(QStringLiteral("FavType")).toInt() == 4)
        applyActivities();
    makeInfo(CustomerDisplay::ProductAdded, product);
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
    APPConstants::isOrdering = true;
}

QJsonObject Sale::queryDicountObj(QJsonObject product)
{
    PriceRule::BillFullReduce bill{billFullReduceType, billFullAmt, billDisAmt, billIsDouble};
    const PriceRule::Outcome outcome = SaleRequests::priceProduct(
        product, {clientId, memberDiscountRate, allowMemberFold, AppProperty::userLoginInfo->ContactId}, &bill);
    if (outcome.failed) {
        Common::banner(3, QStringLiteral("查询商品折扣失败"), this);
        qDebug() << "查询商品折扣失败，原因：" << outcome.message << Q_FUNC_INFO << __FILE__ << __LINE__;
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return outcome.product;
    }
    billFullReduceType = bill.type;
    billFullAmt = bill.fullAmt;
    billDisAmt = bill.disAmt;
    billIsDouble = bill.isDouble;
    return outcome.product;
}

bool Sale::queryProductCanPoint(QString productId, QString unitId)
{
    const QJsonObject reply =
        ServerReply::post(wire::request::QueryProductCanPointMain,
                          {{QStringLiteral("ProductId"), productId},
                           {QStringLiteral("UnitId"), unitId},
                           {QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId}});
    return ServerReply::isSuccess(reply) && reply.value(QStringLiteral("Data")) == QJsonValue(true);
}

QString Sale::filterScaleProduct(QString reply, QJsonObject decoded)
{
    return ScaleCode::filterReply(reply, decoded, AppProperty::CountPlace);
}

void Sale::on_noCodeCash_returnPressed()
{
    const QString amount = ui->noCodeCash->text();
    if (amount.isEmpty())
        return;
    if (refuseWhileFixed()) {
        ui->noCodeCash->clear();
        return;
    }
    // An amount typed before the start-up check has learnt the store's no-code product is
    // held until it is known: a line without its product could never be booked.
    if (noCodeProductId.isEmpty()) {
        noCodeProductId = Common::queryNoCodeProduct().value(QStringLiteral("ProductId")).toString();
        if (noCodeProductId.isEmpty())
            return;   // the start-up check restarts the program without it
    }
    const bool canPoint = static_cast<int>(settingNumber("IsAllowPointNoCode")) == 1;
    if (canPoint)
        pointRule = settingNumber("PointRule");
    const QJsonObject record =
        CartMath::noCodeRecord(amount, memberDiscountRate, noCodeProductId, canPoint, canPoint ? pointRule : 0.0);
    makeInfo(CustomerDisplay::ProductAdded, record);
    organizeData(record);
    ui->noCodeCash->clear();
    APPConstants::isOrdering = true;
}

void Sale::on_scanBarcode_textChanged(QString text)
{
    if (text.endsWith(QLatin1Char(' ')))
        ui->scanBarcode->setText(text.trimmed());
}

void Sale::noProductTip()
{
    ui->scanBarcode->setText(QString());
}

void Sale::threeButtonCancel()
{
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
}
