// Parking the bill in progress ("挂单") and taking it back ("取单"): the back office keeps
// one parked bill per cashier and counter, its coupon cards wait in the local table. A
// hang-up never loses a bill: the cart is cleared only once the back office has given the
// parked bill's id and its cards are stored; a swap fetches the parked bill first and
// changes nothing when that fails, and keeps the cart when its own hang-up fails.
#include "Sale/Sale.h"
#include "ui_Sale.h"

#include "AppProperty.h"
#include "Common.h"
#include "KolvarineConfirm.h"
#include "Sale/HangUpRules.h"
#include "Sale/ParkedCoupons.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QDebug>
#include <QJsonArray>
#include <QPushButton>

void Sale::on_guaDan_clicked()
{
    if (!Common::isPermByCode(AppProperty::Sale)) {
        Common::banner(2, QStringLiteral("对不起，您无权进行该操作"), this);
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (rowCount == 0) {
        Common::banner(2, QStringLiteral("请选择商品"), this);
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A bill whose save did not get through is parked only once it is voided: a kept one is
    // sold and leaves the cart.
    if (billFixed() && letGoOfFixedBill() != FixedBill::Voided) {
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    const int answer =
        hasHungBill ? Common::confirm(QStringLiteral("您现在有一挂单未处理，再次挂单会将上一挂单删除。是否继续挂单？"),
                                      QStringLiteral("确定"), QStringLiteral("取消"))
                    : Common::confirm(QStringLiteral("确定进行挂单操作吗？"));
    if (answer == 1)
        confirmGuaDan();
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
}

bool Sale::confirmGuaDan()
{
    makeInfo(15, QJsonObject{{QStringLiteral("type"), 15}, {QStringLiteral("op"), QStringLiteral("guadan")}});
    QJsonObject record = getNeedSaveData();
    record.insert(QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId);
    const QJsonObject reply = ServerReply::post(QStringLiteral("WSSale"), QStringLiteral("addSaleHangUp"), record,
                                                QStringLiteral("Sale/AddSaleHangUp"));
    const QString id = HangUpRules::parkedBillId(reply);
    if (id.isEmpty() || !hangupTicketList()) {
        qDebug() << "挂单失败，原因：" << reply.value(QStringLiteral("Message")).toString();
        Common::banner(3, QStringLiteral("挂单失败"), this);
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return false;
    }
    ui->quDan->setProperty("SaleId", id);
    clearSaleData();
    resetClientInfo();
    AppProperty::TICKETLIST.clear();
    ui->integral->clear();
    hasHungBill = true;
    ui->quDanRemind->show();
    return true;
}

bool Sale::hangupTicketList()
{
    qDebug() << "挂单优惠券：" << AppProperty::TICKETLIST;
    return ParkedCoupons::park(sysDb, AppProperty::userLoginInfo->UserId, AppProperty::TICKETLIST);
}

void Sale::restoreTicketList()
{
    AppProperty::TICKETLIST = ParkedCoupons::takeBack(sysDb, AppProperty::userLoginInfo->UserId);
}

QJsonObject Sale::queryHangUpDetail()
{
    return ServerReply::post(QStringLiteral("WSSale"), QStringLiteral("querySaleHangUpDetail"),
                             QJsonObject{{QStringLiteral("SaleId"), ui->quDan->property("SaleId").toString()},
                                         {QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId}},
                             QStringLiteral("Sale/QuerySaleHangUpDetail"));
}

bool Sale::queryProductIsAllowDisocunt(QJsonObject product)
{
    const QJsonObject params{{QStringLiteral("ProductId"), product.value(QStringLiteral("ProductId")).toString()},
                             {QStringLiteral("ClientId"), clientId},
                             {QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId},
                             {QStringLiteral("BarCode"), product.value(QStringLiteral("BarCode")).toString()}};
    const QJsonObject reply = ServerReply::post(QStringLiteral("WSProduct"), QStringLiteral("queryProductDiscount"),
                                                params, QStringLiteral("Product/QueryProductDiscount"));
    if (!ServerReply::isSuccess(reply)) {
        Common::banner(3, QStringLiteral("查询商品是否允许打折失败"), this);
        qDebug() << "查询商品是否允许打折失败，原因：" << reply.value(QStringLiteral("Message")).toString();
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return reply.value(QStringLiteral("Data")).toObject().value(QStringLiteral("IsAllowDiscount")).toBool();
}

void Sale::on_quDan_clicked()
{
    if (refuseWhileFixed())
        return;
    if (!hasHungBill) {
        Common::banner(2, QStringLiteral("您还没有挂单"), this);
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!Common::isPermByCode(AppProperty::Sale)) {
        Common::banner(2, QStringLiteral("对不起，您无权进行该操作"), this);
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (ui->quDan->property("SaleId").toString().isEmpty())
        return;
    if (rowCount == 0) {
        directQuDan();
        return;
    }
    KolvarineConfirm *question = Common::confirm4class(QStringLiteral("当前单据还未结算，确定取单吗？"),
                                                       QStringLiteral("调换取单"), QStringLiteral("直接取单"));
    if (!question)
        return;
    connect(question, &KolvarineConfirm::ok_sig, this, &Sale::swapQuDan);
    connect(question, &KolvarineConfirm::cancel_sig, this, &Sale::directQuDan);
    question->show();
    if (auto *button = question->findChild<QPushButton *>(QStringLiteral("confirm_btn")))
        button->setFocus(Qt::OtherFocusReason);
}

void Sale::directQuDan()
{
    quDanFillData(queryHangUpDetail());
}

void Sale::swapQuDan()
{
    const QJsonObject reply = queryHangUpDetail();
    if (!ServerReply::isSuccess(reply)) {
        Common::banner(3, QStringLiteral("取单失败"), this);
        qDebug() << "取单失败，原因：" << reply.value(QStringLiteral("Message")).toString();
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The parked bill's cards, before the current bill's cards are stored in their place.
    const QVector<QJsonObject> cards = ParkedCoupons::stored(sysDb, AppProperty::userLoginInfo->UserId);
    if (!confirmGuaDan())
        return;
    swappingHungBill = true;
    quDanFillData(reply);
    AppProperty::TICKETLIST = cards;
}

void Sale::quDanFillData(QJsonObject reply)
{
    if (!ServerReply::isSuccess(reply)) {
        Common::banner(3, QStringLiteral("取单失败"), this);
        qDebug() << "取单失败，原因：" << reply.value(QStringLiteral("Message")).toString();
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    const bool swapped = swappingHungBill;
    clearSaleData();
    resetClientInfo();
    const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
    const bool noCodeCanPoint =
        Common::getSysConfigValueByCode(QStringLiteral("IsAllowPointNoCode")).trimmed().toInt() == 1;
    for (const QJsonValue &value : data.value(QStringLiteral("SaleDetails")).toArray()) {
        const QJsonObject detail = value.toObject();
        const QString productId = detail.value(QStringLiteral("ProductId")).toString();
        const bool noCode = productId == noCodeProductId;
        const bool canPoint =
            noCode ? noCodeCanPoint
                   : queryProductCanPoint(productId, detail.value(QStringLiteral("UnitId")).toString());
        const bool allowDiscount = noCode ? isAllowDiscount : queryProductIsAllowDisocunt(detail);
        organizeData(HangUpRules::cartLine(detail, canPoint, allowDiscount));
    }

    const HangUpRules::BillDiscount discount = HangUpRules::billDiscount(data);
    if (discount.mode != billDiscountMode)
        on_billDiscount_clicked();
    ui->discountRateOrAmt->setText(discount.text);

    const QString points = QString::number(data.value(QStringLiteral("TotalPoints")).toDouble(), 'g', 6);
    clientId = data.value(QStringLiteral("ClientId")).toString();
    if (!clientId.isEmpty()) {
        ui->integral->setText(points);
        const QJsonObject member =
            ServerReply::post(QStringLiteral("WSClient"), QStringLiteral("getClientInfoByClientId"),
                              QJsonObject{{QStringLiteral("ClientId"), clientId},
                                          {QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId}},
                              QStringLiteral("Client/GetClientInfoByClientId"));
        if (ServerReply::isSuccess(member)) {
            const QJsonObject info = member.value(QStringLiteral("Data")).toArray().at(0).toObject();
            ui->clientName->setText(info.value(QStringLiteral("ClientName")).toString());
            ui->allIntegral->setText(QString::number(info.value(QStringLiteral("TotalPoints")).toDouble(), 'g', 6));
            ui->scanClient->setText(info.value(QStringLiteral("ClientCode")).toString());
            const double preAmt = info.value(QStringLiteral("PreAmt")).toDouble();
            balanceType = preAmt < 0.0 ? 2 : 1;
            ui->lbl_balance_title->setText(preAmt < 0.0 ? QStringLiteral("欠款") : QStringLiteral("余额"));
            ui->lbl_balance->setText(Common::formatNumber(preAmt < 0.0 ? -preAmt : preAmt));
            ui->lblBalanceType->setText(QString::number(balanceType));
        } else {
            Common::banner(3, QStringLiteral("查询会员信息失败"), this);
            qDebug() << "查询会员信息失败，原因：" << member.value(QStringLiteral("Message")).toString();
            ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        }
    }
    refreshTotal();
    if (data.value(QStringLiteral("TotalPoints")).toDouble() != 0.0)
        ui->integral->setText(points);

    if (swapped) {
        hasHungBill = true;
    } else {
        hasHungBill = false;
        ui->quDanRemind->hide();
    }
    swappingHungBill = false;
    AppProperty::TICKETLIST.clear();
    // A swap hands the retrieved bill the cards it had when it was parked (its caller);
    // the rows now hold the newly parked bill's.
    if (!swapped)
        restoreTicketList();
    makeInfo(15, QJsonObject{{QStringLiteral("type"), 15}, {QStringLiteral("op"), QStringLiteral("qudan")},
                             {QStringLiteral("content"), reply}});
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
}

void Sale::resetClientInfo()
{
    // Putting a member on the bill comes with its own work; a parked or retrieved bill
    // leaves the window with a guest.
    clientId.clear();
    memberDiscountRate = 100.0;
    ui->scanClient->clear();
    ui->integral->clear();
    ui->allIntegral->clear();
}
