#pragma once

#include "PriceRule.h"
#include "SaleNotices.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

// The selling window's back-office requests for its rules. The rules (PriceRule, the gift
// activity, the receipt and the notices) say which request they need and what its reply
// means, as plain functions over data; only these functions post, each request once and
// in the order the window asks. Tests of a rule hand it replies as data; tests of these
// functions count what reaches the back office.
namespace SaleRequests {

// Prices a product entering the cart. A look-up row of "QueryType" 2 asks the back office
// for its rule first ("queryProductDiscountNew"); any other row is priced from the rule it
// already carries, without a request.
PriceRule::Outcome priceProduct(const QJsonObject &product, const PriceRule::Context &context,
                                PriceRule::BillFullReduce *bill);

// Asks the back office for the product's gift activity ("judgeProductIsGiving"), applies the
// reply and keeps the record per barcode.
QJsonObject giftActivity(const QJsonObject &product, QMap<QString, QJsonObject> &giftRecordByBarCode);

// "Sale/GetLastSaleDetail" for the logged-in user on this device; the reply as read.
QJsonObject lastSale();

// Hands each member notice, in order, to the one notice sender.
void sendNotices(const QList<SaleNotices::Notice> &notices);

} // namespace SaleRequests
