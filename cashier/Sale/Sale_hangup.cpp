// Parking the bill in progress ("挂单") and taking it back ("取单"): the back office keeps
// one parked bill per cashier and counter, its id and coupon cards wait in the local table
// (so the bill is taken back after a restart, a logout or a shift handover too). A
// hang-up never loses a bill: the cart is cleared only once the back office has given the
// parked bill's id and its cards are stored; a swap fetches the parked bill first and
// changes nothing when that fails, and keeps the cart when its own hang-up fails.
#include "Sale/Sale.h"
#include "ui_Sale.h"

#include "AppProperty.h"
#include "Client/MemberRules.h"
#include "Common.h"
#include "KolvarineConfirm.h"
#include "ReplyNumber.h"
#include "AuxiliaryScreen/CustomerDisplayFeed.h"
#include "Sale/HangUpRules.h"
#include "Sale/ParkedBill.h"
#include "Sale/ParkedCoupons.h"
#include "Sale/Promotion.h"
#include "Sale/RecalcGuard.h"
#include "Sale/TableModelFactory.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QDebug>
#include <QJsonArray>
#include <QPushButton>
#include <QSet>
#include <QStandardItemModel>

namespace C = CartModelColumns;

namespace {

// Said when the parked bill came back from the counter's copy: the back office's answer
// could not be used.
const char RestoredFromCopy[] = "取单数据异常，已按本机留存取回";
// Said when the back office parked the bill but the counter could not store it.
const char ParkedNotStored[] = "挂单已存后台，本机留存失败：请在关闭程序前取单";

} // namespace

ParkedBill Sale::parkedBill()
{
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    return ParkedBill(sysDb, user->UserId, user->DeviceId, user->ContactId);
}

QJsonObject Sale::copyOfParkedCart(const QJsonObject &posted) const
{
    QJsonObject copy = HangUpRules::detailOfPosted(posted);
    QJsonArray lines = copy.value(QStringLiteral("SaleDetails")).toArray();
    // The posted bill leaves out what the cart alone knows of a line: its barcode and unit as
    // shown (a no-code line has neither), stock and promotion keys. The lines are the cart's, in order.
    for (int row = 0; row < lines.size() && row < rowCount; ++row) {
        QJsonObject line = lines.at(row).toObject();
        if (line.value(QStringLiteral("ProductId")).toString() != cellText(row, C::ProductId))
            continue;
        const auto number = [&](int column) { return cellText(row, column).toDouble(); };
        line.insert(QStringLiteral("BarCode"), cellText(row, C::BarCode));
        line.insert(QStringLiteral("UnitName"), cellText(row, C::Unit));
        line.insert(QStringLiteral("MainUnitName"), cellText(row, C::MainUnitName));
        line.insert(QStringLiteral("UnitRatio"), number(C::UnitRatio));
        line.insert(QStringLiteral("CurStoreCount"), number(C::CurStoreCount));
        line.insert(QStringLiteral("ActivityGroup"), cellText(row, C::ActivityGroup));
        if (!cellText(row, C::ActivityId).isEmpty()) {
            line.insert(QStringLiteral("ProductType"), 2);
            line.insert(QStringLiteral("ActivityId"), cellText(row, C::ActivityId));
        } else if (!cellText(row, C::RelateActivityId).isEmpty()) {
            line.insert(QStringLiteral("ActivityId"), cellText(row, C::RelateActivityId));
        }
        line.insert(QStringLiteral("ActivityPriceType"), cellText(row, C::ActivityPriceType).toInt());
        line.insert(QStringLiteral("FullAmt"), number(C::FullAmt));
        line.insert(QStringLiteral("DisAmt"), number(C::DisAmt));
        line.insert(QStringLiteral("ActivityDiscountRate"), number(C::ActivityDiscountRate));
        line.insert(QStringLiteral("ClientPrice"), number(C::ClientPrice));
        line.insert(QStringLiteral("CouponId"), cellText(row, C::CouponId));
        line.insert(QStringLiteral("IsDouble"), cellText(row, C::FcrIsDouble).toInt());
        line.insert(QStringLiteral("isHaveClientPrice"), cellText(row, C::IsHaveClientPrice).toInt());
        line.insert(QStringLiteral("ActivityIsEffect"), cellText(row, C::ActivityIsEffect).toInt());
        line.insert(QStringLiteral("isMeetActivity"), cellText(row, C::IsMeetActivity).toInt());
        lines.replace(row, line);
    }
    copy.insert(QStringLiteral("SaleDetails"), lines);
    return copy;
}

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
    makeInfo(CustomerDisplay::BillParked,
             QJsonObject{{QStringLiteral("type"), 15}, {QStringLiteral("op"), QStringLiteral("guadan")}});
    QJsonObject record = getNeedSaveData();
    record.insert(QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId);
    const QJsonObject reply = ServerReply::post(wire::request::AddSaleHangUp, record);
    const QString id = HangUpRules::parkedBillId(reply);
    if (id.isEmpty()) {
        qDebug() << "挂单失败，原因：" << reply.value(QStringLiteral("Message")).toString();
        Common::banner(3, QStringLiteral("挂单失败"), this);
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // From here the back office holds the bill (and has dropped the one parked before): it
    // is parked, and F9 takes it back by its id, also when the counter could not store its
    // id, copy and cards. Those then stay in the window, and the cashier is told that the
    // bill does not outlive the program.
    const bool stored = hangupTicketList(id, record);
    parkedCardsHeld.reset();
    if (!stored) {
        parkedCardsHeld = AppProperty::TICKETLIST;
        // The copy of the bill parked before is of a bill the back office has just dropped.
        parkedBill().release();
    }
    ui->quDan->setProperty("SaleId", id);
    clearSaleData();
    resetClientInfo();
    AppProperty::TICKETLIST.clear();
    billPointsText.clear();
    ui->integral->clear();
    hasHungBill = true;
    ui->quDanRemind->show();
    // The parked bill's member left with it: the customer display draws the blank bill a
    // guest has (and goes back to its welcome page), not the last customer's name.
    makeInfo(CustomerDisplay::MemberLeft, QJsonObject());
    if (!stored)
        Common::banner(3, QString::fromUtf8(ParkedNotStored), this);
    return true;
}

bool Sale::hangupTicketList(const QString &saleId, const QJsonObject &posted)
{
    qDebug() << "挂单优惠券：" << AppProperty::TICKETLIST;
    return parkedBill().keep(saleId, copyOfParkedCart(posted), AppProperty::TICKETLIST);
}

void Sale::recallParkedBill()
{
    // The parked bill's row outlives the window: a bill parked before a restart, a logout or
    // a shift handover is still this cashier's to take back.
    const QString id = parkedBill().parkedId();
    if (id.isEmpty())
        return;
    ui->quDan->setProperty("SaleId", id);
    hasHungBill = true;
    ui->quDanRemind->show();
}

void Sale::restoreTicketList()
{
    // The table's rows are an earlier bill's when the last hang-up could not store its own.
    const QVector<QJsonObject> stored = ParkedCoupons::takeBack(sysDb, AppProperty::userLoginInfo->UserId);
    AppProperty::TICKETLIST = parkedCardsHeld ? *parkedCardsHeld : stored;
    parkedCardsHeld.reset();
}

QJsonObject Sale::queryHangUpDetail()
{
    return ServerReply::post(wire::request::QuerySaleHangUpDetail,
                             QJsonObject{{QStringLiteral("SaleId"), ui->quDan->property("SaleId").toString()},
                                         {QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId}});
}

bool Sale::queryProductIsAllowDisocunt(QJsonObject product)
{
    const QJsonObject params{{QStringLiteral("ProductId"), product.value(QStringLiteral("ProductId")).toString()},
                             {QStringLiteral("ClientId"), clientId},
                             {QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId},
                             {QStringLiteral("BarCode"), product.value(QStringLiteral("BarCode")).toString()}};
    const QJsonObject reply = ServerReply::post(wire::request::QueryProductDiscount,
                                                params);
    if (!ServerReply::isSuccess(reply)) {
        Common::banner(3, QStringLiteral("查询商品是否允许打折失败"), this);
        qDebug() << "查询商品是否允许打折失败，原因：" << reply.value(QStringLiteral("Message")).toString();
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return reply.value(QStringLiteral("Data")).toObject().value(QStringLiteral("IsAllowDiscount")).toBool();
}

void Sale::learnParkedPromotions(const QVector<QJsonObject> &detailLines)
{
    QMap<QString, QJsonObject> fresh;
    QSet<QString> asked;
    for (int row = 0; row < rowCount && row < detailLines.size(); ++row) {
        const int favType = cellText(row, C::FavType).toInt();
        const QString barCode = cellText(row, C::BarCode);
        // The gift activities, and the rule of a whole-bill reduction (the scan of such a
        // product sets it for the bill).
        if ((favType != 4 && favType != 5) || barCode.isEmpty() || asked.contains(barCode)
            || cellText(row, C::ProductId) == noCodeProductId)
            continue;
        asked.insert(barCode);
        QJsonObject product = HangUpRules::freshProduct(detailLines.at(row));
        // The flags as the retrieval asked them again for the line.
        product.insert(QStringLiteral("CanPoint"), cellText(row, C::CanPoint) == QLatin1String("1"));
        product.insert(QStringLiteral("IsAllowDiscount"), cellText(row, C::IsAllowDiscount) == QLatin1String("1"));
        product = queryDicountObj(product);
        if (product.value(QStringLiteral("QueryClientIsSuccess")).toInt() == 1
            || product.value(QStringLiteral("FavType")).toInt() != 4 || favType != 4)
            continue;
        product.insert(QStringLiteral("Count"), 1);
        fresh.insert(barCode, queryProductGift(product));
    }
    Promotion::Cart cart = promotionCart();
    Promotion::learnParkedLines(cart, fresh);
    storePromotionCart(cart);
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
    quDanFillData(queryHangUpDetail(), parkedBill().copyOf(ui->quDan->property("SaleId").toString()));
}

void Sale::swapQuDan()
{
    const QJsonObject reply = queryHangUpDetail();
    // The copy goes before the current bill is parked: keeping that one replaces it.
    const std::optional<QJsonObject> copy = parkedBill().copyOf(ui->quDan->property("SaleId").toString());
    const HangUpRules::Detail detail = HangUpRules::readDetail(reply);
    if (!detail.usable() && !(copy && HangUpRules::readDetail(*copy).usable())) {
        Common::banner(3, detail.notice, this);
        qDebug() << "取单失败，原因：" << detail.problem;
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The parked bill's cards, before the current bill's cards are stored in their place.
    const QVector<QJsonObject> cards =
        parkedCardsHeld ? *parkedCardsHeld : ParkedCoupons::stored(sysDb, AppProperty::userLoginInfo->UserId);
    if (!confirmGuaDan())
        return;
    swappingHungBill = true;
    quDanFillData(reply, copy);
    AppProperty::TICKETLIST = cards;
}

void Sale::quDanFillData(QJsonObject reply, const std::optional<QJsonObject> &counterCopy)
{
    // The whole reply is read before anything of the cart changes.
    HangUpRules::Detail detail = HangUpRules::readDetail(reply);
    bool fromCopy = false;
    if (!detail.usable() && counterCopy) {
        HangUpRules::Detail kept = HangUpRules::readDetail(*counterCopy);
        if (kept.usable()) {
            qWarning() << "取单：回复不可用，按本机留存取回：" << detail.problem;
            detail = kept;
            fromCopy = true;
        }
    }
    if (!detail.usable()) {
        Common::banner(3, detail.notice, this);
        qDebug() << "取单失败，原因：" << detail.problem;
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    const bool swapped = swappingHungBill;
    clearSaleData();
    resetClientInfo();
    checkMemberStoreLayout();
    const bool noCodeCanPoint =
        Common::getSysConfigValueByCode(QStringLiteral("IsAllowPointNoCode")).trimmed().toInt() == 1;
    const QVector<QJsonObject> lines =
        HangUpRules::cartLines(detail, [&](const QJsonObject &line) {
            HangUpRules::LineFlags flags;
            const QString productId = line.value(QStringLiteral("ProductId")).toString();
            flags.noCodeLine = !noCodeProductId.isEmpty() && productId == noCodeProductId;
            flags.canPoint = flags.noCodeLine
                                 ? noCodeCanPoint
                                 : queryProductCanPoint(productId, line.value(QStringLiteral("UnitId")).toString());
            flags.allowDiscount = flags.noCodeLine ? isAllowDiscount : queryProductIsAllowDisocunt(line);
            return flags;
        });
    {
        // The lines come as they were parked: written in one pass, no recalculation per line.
        const RecalcGuard guard(cartModel(), this, &Sale::tableDataChanged);
        for (const QJsonObject &line : lines)
            organizeData(line);
    }

    if (detail.discount.mode != billDiscountMode)
        switchBillDiscountMode();
    ui->discountRateOrAmt->setText(detail.discount.text);

    const QString points = QString::number(detail.points, 'g', 6);
    clientId = detail.clientId;
    if (!clientId.isEmpty()) {
        billPointsText = points;
        ui->integral->setText(points);
        const QJsonObject member =
            ServerReply::post(wire::request::GetClientInfoByClientId,
                              QJsonObject{{QStringLiteral("ClientId"), clientId},
                                          {QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId}});
        const QJsonObject info = member.value(QStringLiteral("Data")).toArray().at(0).toObject();
        // The balance and the points go on money labels: they must read.
        const std::optional<double> preAmt =
            ReplyNumber::field(info, QStringLiteral("PreAmt"), ReplyNumber::AnySign);
        const std::optional<double> memberPoints =
            ReplyNumber::optionalField(info, QStringLiteral("TotalPoints"), 0.0, ReplyNumber::AnySign);
        if (ServerReply::isSuccess(member) && preAmt && memberPoints) {
            ui->clientName->setText(info.value(QStringLiteral("ClientName")).toString());
            memberPointsText = QString::number(*memberPoints, 'g', 6);
            ui->allIntegral->setText(memberPointsText);
            memberCode = info.value(QStringLiteral("ClientCode")).toString();
            showBillMember();
            balanceType = *preAmt < 0.0 ? 2 : 1;
            ui->lbl_balance_title->setText(*preAmt < 0.0 ? QStringLiteral("欠款") : QStringLiteral("余额"));
            memberBalanceShown = Common::formatNumber(*preAmt < 0.0 ? -*preAmt : *preAmt);
            ui->lbl_balance->setText(memberBalanceShown);
            ui->lblBalanceType->setText(QString::number(balanceType));
            // The member's rate comes back too: the next line scanned, an edit on the card and
            // the member leaving all price from it.
            memberDiscountRate = MemberRules::rateOf(info, QStringLiteral("DiscountRate"));
            showMemberTopUp();
        } else {
            Common::banner(3, QStringLiteral("查询会员信息失败"), this);
            qDebug() << "查询会员信息失败，原因：" << member.value(QStringLiteral("Message")).toString()
                     << (ServerReply::isSuccess(member) ? "unreadable PreAmt or TotalPoints" : "");
            ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        }
    }
    learnParkedPromotions(detail.lines);
    refreshTotal();
    if (detail.points != 0.0) {
        billPointsText = points;
        ui->integral->setText(points);
    }

    if (swapped) {
        hasHungBill = true;
    } else {
        hasHungBill = false;
        ui->quDanRemind->hide();
        // The bill is back in the cart: the counter's copy has done its work. (A swap has
        // just kept the newly parked bill's copy in its place.)
        parkedBill().release();
    }
    swappingHungBill = false;
    AppProperty::TICKETLIST.clear();
    // A swap hands the retrieved bill the cards it had when it was parked (its caller);
    // the rows now hold the newly parked bill's.
    if (!swapped)
        restoreTicketList();
    makeInfo(CustomerDisplay::BillParked, QJsonObject{{QStringLiteral("type"), 15},
                                                      {QStringLiteral("op"), QStringLiteral("qudan")},
                                                      {QStringLiteral("content"), reply}});
    if (fromCopy)
        Common::banner(2, QString::fromUtf8(RestoredFromCopy), this);
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
}
