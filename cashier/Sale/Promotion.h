#pragma once

#include "PriceRule.h"
#include "TableModelFactory.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>

class QAbstractItemModel;
class QStandardItemModel;

// The store's promotions over the cart, as plain functions over a cart record: the gift
// activities (buy these, get those free), the member pricing of their lines, the
// full-reduction re-pricing, the full reduction itself and the coupon swap of a line's two
// price states. The selling window copies its cart and bill state into a Cart, runs these,
// and writes the result back into its model (readCart / writeCart); tests and the
// benchmark run them without a window.
namespace Promotion {

namespace Col = CartModelColumns;

// What the cart knows of the bill beyond its lines. Lives as long as the bill: clearBill
// empties it when the cart is cleared or a bill is saved.
struct BillState
{
    // The member on the bill (empty: a guest) and the member's rate in percent.
    QString clientId;
    double clientDiscountRate = 100.0;
    // Store setting "IsAllowMemberFold": 1 member discounts stack on promotions, 0 they
    // don't; other values apply no member discount to promotion units.
    int allowMemberFold = 0;
    int countPlace = 3;
    QString noCodeProductId;
    // The whole-bill full-reduction rule (type 2 = whole bill).
    PriceRule::BillFullReduce billRule;
    // Gift activities whose coupon the cashier applied (each id followed by ","; the same
    // id once per line of the activity), and the coupon-tied gift activities the last
    // engine run found met.
    QString boundCouponActivities;
    QString metCouponActivities;
    // Activities whose coupon is applied to the bill: a second "apply" or a "withdraw" of a
    // coupon that is not applied changes nothing.
    QSet<QString> appliedCoupons;
    // The after-discount price last written per barcode, and the record of the last
    // gift-activity product looked up per barcode (the engine makes new lines from it).
    QMap<QString, double> afterPriceByBarCode;
    QMap<QString, QJsonObject> giftRecordByBarCode;
    // The whole-bill discount input ("discountRateOrAmt"): parked at "0" while the gift
    // engine runs.
    QString wholeBillDiscountText;
};

// Empties what a bill leaves behind: gift records, prices per barcode, both id lists, the
// applied coupons and the whole-bill rule. The member and store settings stay.
void clearBill(BillState &state);

// A comma list of ids, each followed by ",". Ids match only whole.
bool listContains(const QString &list, const QString &id);
// Every occurrence of the id taken out; the separating commas stay.
QString listRemove(const QString &list, const QString &id);

// One structural change of the cart, in the order it happened, so that the window's model
// can follow it (a removed line leaves a blank row at the end; an inserted one grows it).
struct RowChange
{
    enum Kind { Insert, Remove } kind;
    int row;
};

struct Cart
{
    // The cart's lines (rows 0 to lineCount() - 1), 37 texts each.
    QVector<QVector<QString>> lines;
    BillState state;
    // The table's current row (moved as the window moves it on inserts and removals).
    int currentRow = -1;
    // Structural changes since the cart was read (see writeCart).
    QVector<RowChange> changes;
    // Called wherever the window would refresh its totals after a line's recalculation.
    std::function<void(const Cart &)> onRecalculated;

    int lineCount() const { return lines.size(); }
    const QString &text(int row, int column) const { return lines.at(row).at(column); }
    double number(int row, int column) const { return text(row, column).toDouble(); }

    // Writes one cell as the cart's model does with the line recalculation connected: a
    // changed quantity (4), discount (6) or after-discount price (7) recomputes the line's
    // figures and its "【有改动】" mark, also when the cell already held that text.
    void write(int row, int column, const QString &text);
    // Writes one cell with the recalculation disconnected.
    void writeQuiet(int row, int column, const QString &text) { lines[row][column] = text; }

    // A new line from its record, at "InsertRow" when the record has it (an empty row is
    // inserted there first), else at the end; remembers its after-discount price.
    void insertLine(QJsonObject record);
    // Removes a line; the current row moves up when it was at or below it.
    void removeLine(int row);
    // Column 0 becomes 1 to n.
    void renumber();
};

Cart makeCart(const BillState &state);
// A line's 37 texts from its record, as the cart writes a new line.
QVector<QString> lineCells(const QJsonObject &record, int row, const BillState &state);

// The cart of a model's first lineCount rows.
Cart readCart(const QAbstractItemModel &model, int lineCount, const BillState &state);
// Brings the model in line with the cart: replays its row changes (a removal appends a
// blank row, so the table keeps its height) and writes every text that differs. Call it
// with the model's own recalculation disconnected: the cart has already recalculated.
// held, when given, is what the model's cells hold (the lines the cart was read from); with
// no row changes only the cells that differ from it are compared against the model.
void writeCart(const Cart &cart, QStandardItemModel *model, const QVector<QVector<QString>> *held = nullptr);

// ---- the gift engine ----

// Works out the gift activities over the whole cart: merges back what an earlier run split
// off, matches the lines to each activity's gift groups, makes the gift lines, marks the
// lines that take part and prices the units left over for the member. Running it twice in
// a row changes nothing the second time.
void applyActivities(Cart &cart);

// A bill taken back from parking (F9) comes back as it was shown, but what the engine
// learnt of its products while it was entered went with the cart. fresh holds, per
// barcode, the product of a gift-activity line priced again as a scan prices it (the
// rule, then the gift activity). Each line of such a barcode takes the activity again
// (group, activity id, coupon), a line the engine had given away is a gift line again, and
// the bill knows again what a unit of each barcode costs when no activity gives it away
// and whence to make new lines of it. A barcode not in fresh costs what its paid line
// costs, or its list price when every line of it was given away.
void learnParkedLines(Cart &cart, const QMap<QString, QJsonObject> &fresh);

// ---- full reductions ----

// The bill's total before reductions and discounts, as the total label shows it.
double billTotal(const Cart &cart);
// Whether the whole-bill rule's threshold is reached: at least the threshold.
bool wholeBillMet(const Cart &cart);

// Re-prices the lines for the full-reduction activities and the member on the bill.
void recalcActivityPrice(Cart &cart);

struct FullReduction
{
    double total = 0.0;   // taken off the bill; 0 when none
    QString label;        // "已减…元" when total > 0, else empty (the label is hidden)
};
// The bill's full reduction on the cart as it stands; writes every line's share into
// column 33 (cleared first on all lines).
FullReduction computeFullReduction(Cart &cart);

// ---- coupons ----

// Swaps the two price states of every line of each changed activity
// ({"activityId", "type": 1 apply, else withdraw}) with the recalculation disconnected.
// Returns whether a gift activity changed (the gift engine must run again).
bool bindCoupon(Cart &cart, const QJsonArray &changes);
// A line just added to the cart whose activity's coupon is already applied to the bill takes
// the coupon as the lines there when it was applied did. False when the line is not such a
// line (no coupon-tied price waiting, another activity, a gift activity).
bool takeAppliedCoupon(Cart &cart, int row);

// ---- gift activity record ----

namespace GiftActivity {
// The gift request's parameters, in order: "ProductId", "UnitId".
QString requestParams(const QJsonObject &product);
// The product record with the reply's activity: "ActivityId", "ActivityGroup" (compact
// text of {"GiftList", "ProductList"}) and "CouponId". Only the JSON boolean true in
// "IsSuccess" is success; on failure the record comes back unchanged.
QJsonObject applyReply(QJsonObject product, const QJsonObject &reply);
// applyReply, and the result kept per barcode (the engine makes further lines from it,
// whatever the reply said).
QJsonObject fromReply(QJsonObject product, const QJsonObject &reply, QMap<QString, QJsonObject> &giftRecordByBarCode);
} // namespace GiftActivity

} // namespace Promotion
