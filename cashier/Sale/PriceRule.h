#pragma once

#include <QJsonObject>
#include <QString>

// The favour a product enters the cart with: which price rule the back office grants it,
// the price and rate the line starts at, its remark tag, and the member's rate folded on
// top where the store allows it.
namespace PriceRule {

// What the selling window knows of the bill when a product is priced.
struct Context
{
    QString clientId;            // member on the bill; empty for a guest
    double memberRate = 100.0;   // the member's discount rate in percent
    int allowMemberFold = 0;     // store setting "IsAllowMemberFold"
    QString contactId;           // the store, sent with the rule request
};

// The whole-bill full-reduction rule; the last full-reduction product added decides it.
struct BillFullReduce
{
    int type = 0;
    double fullAmt = 0.0;
    double disAmt = 0.0;
    double isDouble = 0.0;
};

// The rule request's parameters as text, keys in the order the back office reads them:
// "ProductId", "ClientId", "ContactId", "BarCode", "UnitId".
QString requestParams(const QJsonObject &product, const Context &context);

// Steps without a request: reads "DiscountObj" of the product (an absent or non-object
// rule is "no favour") and writes the favour keys. A rate the record does not carry reads
// 100, so an unknown favour type never makes a line free.
QJsonObject apply(QJsonObject product, const Context &context, BillFullReduce *bill);

struct Outcome
{
    QJsonObject product;   // priced; on failure only "QueryClientIsSuccess" = 1 was added
    bool failed = false;
    QString message;       // the reply's "Message" on failure
};

// Whether the product's rule must be asked of the back office first: a look-up row of
// "QueryType" 2 ("queryProductDiscountNew", parameters from requestParams). Any other row
// carries its rule under "DiscountObj" already and is priced by apply alone.
bool needsRequest(const QJsonObject &product);

// Prices a product whose rule it carries under "DiscountObj" (after a rule reply, or as the
// look-up row brought it). A rule figure that does not read fails the product like a refused
// rule request.
Outcome priced(QJsonObject product, const Context &context, BillFullReduce *bill);

// What the rule reply means: success only on the text "true", whose "Data" becomes the
// product's "DiscountObj" before apply; any other reply (refused, JSON true, unreadable,
// none) fails with its "Message" and only "QueryClientIsSuccess" = 1 added to the product.
Outcome fromReply(QJsonObject product, const Context &context, BillFullReduce *bill, const QJsonObject &reply);


} // namespace PriceRule
