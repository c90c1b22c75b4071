// The bill's promotions in the selling window: the gift record of a product, the activity
// re-pricing, the gift engine, the full reduction beside the checkout button and the
// coupons applied at checkout. The work itself is Promotion's, on a copy of the cart: each
// member reads the cart and the bill's promotion state, runs the plain function and writes
// the result back with the line recalculation held off (the cart record has already
// recalculated every line it changed), then refreshes the totals so the reduction shown is
// the one of the cart as it now stands.
#include "Sale/Sale.h"
#include "Sale/SaleRequests.h"
#include "ui_Sale.h"

#include "AppProperty.h"
#include "Sale/Promotion.h"
#include "Sale/RecalcGuard.h"

#include <QDebug>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace {

const char NoReductionStyle[] = "background-color:transparent;border:none;";
const char ReductionStyle[] = "background:transparent url(:/images/resource/images/fullreduamticon.png) no-repeat "
                              "right right;border:none;";

// The whole-bill discount field reads "0" while the gift engine moves units between lines,
// and gets its text back however the run ends. Its signals stay quiet both ways: the
// refresh after the run computes the amount due with the text put back.
class ParkedDiscountField
{
public:
    explicit ParkedDiscountField(QLineEdit *field) : m_field(field), m_kept(field->text())
    {
        const QSignalBlocker quiet(m_field);
        m_field->setText(QStringLiteral("0"));
    }
    ~ParkedDiscountField()
    {
        const QSignalBlocker quiet(m_field);
        m_field->setText(m_kept);
    }
    ParkedDiscountField(const ParkedDiscountField &) = delete;
    ParkedDiscountField &operator=(const ParkedDiscountField &) = delete;

private:
    QLineEdit *m_field;
    QString m_kept;
};

} // namespace

Promotion::Cart Sale::promotionCart() const
{
    Promotion::BillState state;
    state.clientId = clientId;
    state.clientDiscountRate = memberDiscountRate;
    state.allowMemberFold = allowMemberFold;
    state.countPlace = AppProperty::CountPlace;
    state.noCodeProductId = noCodeProductId;
    state.billRule = PriceRule::BillFullReduce{billFullReduceType, billFullAmt, billDisAmt, billIsDouble};
    state.boundCouponActivities = couponGiftActivityIds;
    state.metCouponActivities = metGiftActivityIds;
    state.appliedCoupons = appliedCouponActivities;
    state.afterPriceByBarCode = afterPriceByBarCode;
    state.giftRecordByBarCode = giftRecordByBarCode;
    state.wholeBillDiscountText = ui->discountRateOrAmt->text();
    Promotion::Cart cart;
    if (promotionLinesHeld && promotionLines.size() == qBound(0, rowCount, saleModel->rowCount())) {
        cart = Promotion::makeCart(state);
        cart.lines = promotionLines;
    } else {
        cart = Promotion::readCart(*saleModel, rowCount, state);
        promotionLines = cart.lines;
        promotionLinesHeld = true;
    }
    cart.currentRow = ui->selectedProduct->currentIndex().row();
    return cart;
}

void Sale::storePromotionCart(const Promotion::Cart &cart)
{
    {
        const RecalcGuard guard(saleModel, this, &Sale::tableDataChanged);
        // The lines the cart was read from, still what the model holds: only the cells that
        // differ from them are compared against the model's items.
        Promotion::writeCart(cart, cartModel(), promotionLinesHeld ? &promotionLines : nullptr);
    }
    rowCount = cart.lineCount();
    // A gift line split off takes a blank row's place, one merged back leaves one.
    if (!cart.changes.isEmpty())
        fitCartRows();
    promotionLines = cart.lines;
    promotionLinesHeld = true;
    couponGiftActivityIds = cart.state.boundCouponActivities;
    metGiftActivityIds = cart.state.metCouponActivities;
    appliedCouponActivities = cart.state.appliedCoupons;
    afterPriceByBarCode = cart.state.afterPriceByBarCode;
    giftRecordByBarCode = cart.state.giftRecordByBarCode;
    // Lines split off or merged back move the selection as the cart moved it.
    if (!cart.changes.isEmpty() && cart.currentRow >= 0 && cart.currentRow < rowCount)
        ui->selectedProduct->setCurrentIndex(saleModel->index(cart.currentRow, 0));
}

void Sale::clearPromotions()
{
    giftRecordByBarCode.clear();
    afterPriceByBarCode.clear();
    couponGiftActivityIds.clear();
    metGiftActivityIds.clear();
    appliedCouponActivities.clear();
    billFullReduceType = 0;
    billFullAmt = 0.0;
    billDisAmt = 0.0;
    billIsDouble = 0.0;
}

QJsonObject Sale::queryProductGift(QJsonObject product)
{
    return SaleRequests::giftActivity(product, giftRecordByBarCode);
}

void Sale::recalcActivityPrice()
{
    Promotion::Cart cart = promotionCart();
    Promotion::recalcActivityPrice(cart);
    storePromotionCart(cart);
    refreshTotal();
}

void Sale::applyActivities()
{
    {
        const ParkedDiscountField parked(ui->discountRateOrAmt);
        Promotion::Cart cart = promotionCart();
        Promotion::applyActivities(cart);
        storePromotionCart(cart);
    }
    refreshTotal();
}

void Sale::showFullReduceInfo()
{
    Promotion::Cart cart = promotionCart();
    const Promotion::FullReduction reduction = Promotion::computeFullReduction(cart);
    {
        // Only the lines' shares change here; the totals refresh runs this on every change,
        // so the rest of the cart is not compared again.
        const RecalcGuard guard(saleModel, this, &Sale::tableDataChanged);
        for (int row = 0; row < cart.lineCount(); ++row) {
            const QString &share = cart.text(row, Promotion::Col::FullProporAmt);
            if (cellText(row, Promotion::Col::FullProporAmt) != share)
                setCellText(row, Promotion::Col::FullProporAmt, share);
        }
    }
    // The model now holds the cart as computed: the next step of the scan starts from it.
    promotionLines = cart.lines;
    promotionLinesHeld = true;
    fullReduceAmt = reduction.total;
    if (reduction.total > 0.0) {
        const QSize area = ui->checkOutAmtArea->size();
        ui->checkoutButton->setGeometry(QRect(QPoint(0, -2), QSize(area.width() + 2, area.height() + 2)));
        ui->checkoutButton->setStyleSheet(QLatin1String(ReductionStyle));
        ui->lblfcrshow->setText(reduction.label);
        ui->lblfcrshow->adjustSize();
        ui->lblfcrshow->show();
    } else {
        ui->checkoutButton->setStyleSheet(QLatin1String(NoReductionStyle));
        ui->lblfcrshow->hide();
    }
}

void Sale::slot_bindCoupon(QJsonArray activityList)
{
    if (refuseWhileFixed())
        return;
    Promotion::Cart cart = promotionCart();
    const bool giftChanged = Promotion::bindCoupon(cart, activityList);
    storePromotionCart(cart);
    recalcActivityPrice();
    if (giftChanged)
        applyActivities();
    refreshTotal();
}
