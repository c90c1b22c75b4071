// Free return: a barcode or product code in the scan box (a scale label decoded first in the
// single-store edition), the chooser for several matches, a product already on the list
// only counted up, and a typed price on the store's no-code product.
#include "SaleReturn/AddSaleReturnBySale.h"
#include "ui_AddSaleReturnBySale.h"

#include "AppProperty.h"
#include "Common.h"
#include "MainControl.h"
#include "Product/SelectProduct.h"
#include "Sale/EleScale.h"
#include "Sale/SaleRules.h"
#include "SaleReturn/SaleReturnRules.h"
#include "ScanOnce.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QJsonDocument>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QtDebug>

namespace {

enum Col { BarCode = 1, Count = 4, ProductId = 10 };

QString lookUpText(const QString &barCode, const QString &clientId)
{
    return AppProperty::MainControlObj->Post(
        wire::request::QueryProductByBarCode,
        StringUtil::QJsonToQString(QJsonObject{{QStringLiteral("BarCode"), barCode},
                                               {QStringLiteral("ClientId"), clientId},
                                               {QStringLiteral("Type"), QStringLiteral("1")},
                                               {QStringLiteral("ContactId"),
                                                AppProperty::userLoginInfo->getContactId()}}));
}

QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

void AddSaleReturnBySale::freeScan()
{
    Common::updateScaleConfig();
    if (AppProperty::IsManyStores != QLatin1String("0") || !AppProperty::isOpenScale) {
        fillData(lookUpText(ui->scanBarcodeOrBillNo->text(), clientId));
        return;
    }
    const QString code = ui->scanBarcodeOrBillNo->text().trimmed();
    const QJsonObject scale = EleScale::getWEN(code);
    QJsonObject plain = StringUtil::QStringToQJson(lookUpText(code, clientId));
    const bool isScale = scale.value(QStringLiteral("isScaleProduct")).toBool();
    QJsonObject scaled = StringUtil::QStringToQJson(
        preciseSearch(lookUpText(isScale ? scale.value(QStringLiteral("ProductCode")).toString() : code, clientId), scale));
    for (QJsonObject *reply : {&plain, &scaled}) {
        QJsonArray data = reply->value(QStringLiteral("Data")).toArray();
        if (data.isEmpty())
            continue;
        for (int i = 0; i < data.size(); ++i) {
            QJsonObject product = data.at(i).toObject();
            product.insert(QStringLiteral("CanPoint"),
                           queryProductCanPoint(product.value(QStringLiteral("ProductId")).toVariant().toString(),
                                                product.value(QStringLiteral("UnitId")).toVariant().toString()));
            data[i] = product;
        }
        reply->insert(QStringLiteral("Data"), data);
    }
    const QJsonArray plainData = plain.value(QStringLiteral("Data")).toArray();
    const QJsonArray scaleData = scaled.value(QStringLiteral("Data")).toArray();
    if (!plainData.isEmpty() && !scaleData.isEmpty()) {
        QJsonObject both = plain;
        QJsonArray listed = plainData;
        listed.append(scaleData.first());
        both.insert(QStringLiteral("Data"), listed);
        auto *chooser = new EleScale(both, this);
        connect(chooser, &EleScale::signal_fromEleScale, this, [this](const QString &reply) { slot_ProFromScaleWin(reply); });
        connect(chooser, &EleScale::signal_fromEleScale, ui->scanBarcodeOrBillNo, [this] { ui->scanBarcodeOrBillNo->setFocus(); });
        connect(chooser, &EleScale::signal_fromEleScale, chooser, &QObject::deleteLater);
        connect(chooser, &EleScale::signal_close, ui->scanBarcodeOrBillNo, &QLineEdit::clear);
        connect(chooser, &EleScale::signal_close, ui->scanBarcodeOrBillNo, [this] { ui->scanBarcodeOrBillNo->setFocus(); });
        chooser->show();
        chooser->setFocus(Qt::OtherFocusReason);
        return;
    }
    fillData(compact(isScale ? scaled : plain));
}

QString AddSaleReturnBySale::preciseSearch(QString reply, QJsonObject scale)
{
    QJsonObject answer = StringUtil::QStringToQJson(reply);
    QJsonArray exact;
    for (const QJsonValue &v : answer.value(QStringLiteral("Data")).toArray()) {
        QJsonObject product = v.toObject();
        if (product.value(QStringLiteral("BarCode")).toString() != scale.value(QStringLiteral("ProductCode")).toString())
            continue;
        product.insert(QStringLiteral("isScaleProduct"), scale.value(QStringLiteral("isScaleProduct")).toBool());
        product.insert(QStringLiteral("ProductWeight"), scale.value(QStringLiteral("ProductWeight")).toDouble());
        product.insert(QStringLiteral("ProductPrice"), scale.value(QStringLiteral("ProductAmt")).toDouble());
        exact.append(product);
        break;
    }
    answer.insert(QStringLiteral("Data"), exact);
    return compact(answer);
}

void AddSaleReturnBySale::slot_ProFromScaleWin(QString reply)
{
    fillData(reply);
}

void AddSaleReturnBySale::fillData(QString reply)
{
    const QJsonObject answer = StringUtil::QStringToQJson(reply);
    if (!ServerReply::isSuccess(answer)) {
        Common::banner(3, SaleRules::productLookUpFailedText(answer), this);
        qDebug() << "获取商品信息失败" << answer.value(QStringLiteral("Message")).toString();
    } else {
        QJsonArray data = answer.value(QStringLiteral("Data")).toArray();
        if (data.isEmpty()) {
            scanOnce->showAnswer(QStringLiteral("未找到匹配商品;"));
            ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
        } else if (data.size() == 1) {
            QJsonObject product = data.first().toObject();
            product.insert(QStringLiteral("QueryType"), product.value(QStringLiteral("isScaleProduct")).toBool() ? 2 : 1);
            confirmSelectProduct(product);
        } else {
            auto *chooser = new SelectProduct(&data, clientId, ui->scanBarcodeOrBillNo->text(),
                                              QStringLiteral("salereturn"), this);
            chooser->show();
            connect(chooser, &SelectProduct::sendProductInfo, this, &AddSaleReturnBySale::confirmSelectProduct);
            if (auto *table = chooser->findChild<QTableView *>(QStringLiteral("productTableView")))
                table->setFocus(Qt::OtherFocusReason);
        }
    }
    clearScanBoxLater();
}

void AddSaleReturnBySale::clearScanBoxLater()
{
    // Unless the cashier has already started the next code: a scanner's next code may come
    // before the moment is over.
    const QString shown = ui->scanBarcodeOrBillNo->text();
    QTimer::singleShot(500, this, [this, shown] {
        if (ui->scanBarcodeOrBillNo->text() == shown)
            noProductTip();
    });
}

void AddSaleReturnBySale::noProductTip()
{
    // A bill number that found nothing leaves the loaded bill's lines, and its number, as they were.
    if (isRelate && lineCount > 0)
        showLoadedBillNumber();
    else
        ui->scanBarcodeOrBillNo->clear();
}

void AddSaleReturnBySale::confirmSelectProduct(QJsonObject product)
{
    const bool scaleProduct = product.value(QStringLiteral("isScaleProduct")).toBool();
    const double qty = scaleProduct ? product.value(QStringLiteral("ProductWeight")).toDouble() : 1.0;
    const QString productId = product.value(QStringLiteral("ProductId")).toVariant().toString();
    const QString barCode = product.value(QStringLiteral("BarCode")).toString();
    for (int r = 0; r < lineCount; ++r) {
        if (cell(r, ProductId) == productId && cell(r, BarCode) == barCode) {
            setCell(r, Count, SaleReturnRules::countText(cellNumber(r, Count) + qty));
            ui->selectedProduct->setCurrentIndex(model->index(r, 0));
            ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QJsonObject price = queryDicountObj(product);
    price.insert(QStringLiteral("Count"), qty);
    price.insert(QStringLiteral("DiscountRate"), 100);
    if (!isRelate && price.value(QStringLiteral("IsAllowDiscount")).toBool()) {
        if (price.value(QStringLiteral("Type")).toInt() == 6) {
            const double salePrice = price.value(QStringLiteral("ProductSalePrice")).toDouble();
            if (salePrice != 0)
                price.insert(QStringLiteral("DiscountRate"),
                             Common::formatNumber(price.value(QStringLiteral("ProductPrice")).toDouble() / salePrice * 100)
                                 .toDouble());
        } else {
            price.insert(QStringLiteral("DiscountRate"), clientDiscountRate);
        }
    }
    if (cell(lineCount, ProductId).isEmpty())
        organizeSaleReturnData(price);
    ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
}

bool AddSaleReturnBySale::queryProductCanPoint(QString productId, QString unitId)
{
    const QJsonObject reply = ServerReply::post(
        wire::request::QueryProductCanPointMain,
        QJsonObject{{QStringLiteral("ProductId"), productId},
                    {QStringLiteral("ContactId"), AppProperty::userLoginInfo->getContactId()},
                    {QStringLiteral("UnitId"), unitId}});
    return ServerReply::isSuccess(reply) && reply.value(QStringLiteral("Data")).toBool();
}

void AddSaleReturnBySale::on_noCodeCash_returnPressed()
{
    if (ui->noCodeCash->text().isEmpty()) {
        ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QJsonObject line{
        {QStringLiteral("BarCode"), QString()},
        {QStringLiteral("ProductName"), QStringLiteral("无码退货")},
        {QStringLiteral("Count"), 1},
        {QStringLiteral("ProductSalePrice"), SaleReturnRules::readNumber(ui->noCodeCash->text())},
        {QStringLiteral("DiscountRate"), clientDiscountRate},
        {QStringLiteral("ProductId"), noCodeProductId},
        {QStringLiteral("UnitId"), QStringLiteral("00000000-0000-0000-0000-000000000000")},
        {QStringLiteral("Id"), QString()},
        {QStringLiteral("IsAllowDiscount"), true},
        {QStringLiteral("CanPoint"), Common::getSysConfigValueByCode(QStringLiteral("IsAllowPointNoCode")).toInt() == 1}};
    organizeSaleReturnData(line);
    ui->noCodeCash->clear();
    ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
}
