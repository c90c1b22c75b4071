#pragma once

#include <QJsonObject>
#include <QString>

// Label-scale barcodes: a store prefix, five characters of product code, a value part laid
// out by the rule code ("E" amount digit, "N" weight digit, anything else unread) and one
// check character.
namespace ScaleCode {

struct Layout
{
    QString prefix;       // AppProperty::ScaleNO
    QString ruleCode;     // AppProperty::RuleCode
    int amountPlaces = 2; // AppProperty::AmtPlace
    int weightPlaces = 3; // AppProperty::CountPlace
};

// The store's layout as Common::updateScaleConfig last left it.
Layout currentLayout();

// {"isScaleProduct", "ProductCode", "ProductAmt", "ProductWeight"}; anything that is not a
// scale code of this layout comes back with "isScaleProduct" false, "" and zeros.
QJsonObject decode(const QString &code, const Layout &layout);

// The look-up reply text reduced to the rows whose "BarCode" is the decoded product code,
// each marked with the label's weight and amount ("isScaleProduct", "ProductWeight",
// "ProductPrice"). A label that carries only an amount gets the quantity that amount buys
// at the row's sale price (weightPlaces decimals), so the line is sellable and the stock
// test sees what leaves the shelf. Every other key of the reply stays as it was.
QString filterReply(const QString &replyText, const QJsonObject &decoded, int weightPlaces);

} // namespace ScaleCode
