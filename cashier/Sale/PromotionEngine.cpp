// The gift engine: buy-these-get-those activities over the whole cart, and the member
// pricing of the units an activity did not use.
//
// Every run starts from scratch: what an earlier run split off is merged back and the
// prices it changed are restored, so the outcome depends only on the cart's lines and the
// bill's state. Activities, barcodes and groups are walked in ascending text order, which
// decides which activity uses a shared product's units first.
#include "Promotion.h"

#include "Common.h"
#include "StringUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cmath>

namespace Promotion {

namespace {

const QString GiftMark = QStringLiteral("【赠品】");
const QString MemberPriceMark = QStringLiteral("【会员价】");
const QString MemberDiscountMark = QStringLiteral("【会员折扣】");

// Puts the whole-bill discount input back however the run ends.
class ParkedDiscount
{
public:
    explicit ParkedDiscount(BillState &state) : m_state(state), m_kept(state.wholeBillDiscountText)
    {
        m_state.wholeBillDiscountText = QStringLiteral("0");
    }
    ~ParkedDiscount() { m_state.wholeBillDiscountText = m_kept; }
    ParkedDiscount(const ParkedDiscount &) = delete;
    ParkedDiscount &operator=(const ParkedDiscount &) = delete;

private:
    BillState &m_state;
    QString m_kept;
};

struct Entry
{
    QString barCode;
    double saleCount = 0.0;
    bool gift = false;              // "ProductType" 2
    bool ordinaryAndGift = false;   // a gift entry whose barcode is also bought in the group
};

// One group as stored: its id and the barcodes of the activity's anchor lines in it.
struct MatchedGroup
{
    QString groupId;
    QStringList barCodes;
};

// What one run keeps; all maps walk their keys in ascending order.
struct Run
{
    QMap<QString, QString> priceType1;   // barcode -> column 7 of a former type-1 line
    QMap<QString, QString> priceType2;   // barcode -> column 7 of a former type-2 line
    QMap<QString, double> count;         // barcode -> units not yet used
    QMap<QString, int> row;              // barcode -> its line
    QMap<QString, QString> coupon;       // activity -> its coupon
    QMap<QString, QVector<int>> anchors; // activity -> the lines that bring it in
    QMap<QString, QVector<MatchedGroup>> groups;

    // Rows from `from` down move by `by` after a line was inserted or removed.
    void shiftRows(int from, int by)
    {
        for (auto it = row.begin(); it != row.end(); ++it)
            if (it.value() >= from)
                it.value() += by;
    }
};

QJsonObject groupObject(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The gift group's product list: a text naming the barcodes (an array is read as its text).
QString productListText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QString();
}

QVector<Entry> groupEntries(const QString &groupText, const QString &groupId)
{
    QVector<Entry> entries;
    const QJsonArray list =
        groupObject(groupText).value(QStringLiteral("ProductList")).toObject().value(groupId).toArray();
    for (const QJsonValue &value : list) {
        const QJsonObject object = value.toObject();
        Entry entry;
        entry.barCode = object.value(QStringLiteral("BarCode")).toString();
        entry.saleCount = object.value(QStringLiteral("SaleCount")).toDouble();
        entry.gift = object.value(QStringLiteral("ProductType")).toInt() == 2;
        entries.append(entry);
    }
    return entries;
}

// Quantities are money-like decimals: compare whole sets with a little slack.
constexpr double Slack = 1e-9;

double floorDiv(double n, double s)
{
    return std::floor(n / s + Slack);
}

double ceilDiv(double n, double s)
{
    return std::ceil(n / s - Slack);
}

constexpr double NoLimit = 100000.0;

// How many complete sets of the group the cart holds; marks the entries that are both
// bought and given. 0: the group is not met.
double countSets(QVector<Entry> &entries, const QMap<QString, double> &count)
{
    double sets = NoLimit;
    int gifts = 0;
    QMap<QString, int> purchaseAt;
    for (int k = 0; k < entries.size(); ++k) {
        Entry &entry = entries[k];
        // Products sold under another favour type are absent here.
        const double n = count.value(entry.barCode, -1.0);
        const double s = entry.saleCount;
        if (!entry.gift) {
            purchaseAt.insert(entry.barCode, k);
            if (n == -1.0 || n == 0.0)
                return 0.0;
            if (s > 0.0)
                sets = qMin(sets, floorDiv(n, s));
        } else if (purchaseAt.contains(entry.barCode)) {
            entry.ordinaryAndGift = true;
            const double p = entries.at(purchaseAt.value(entry.barCode)).saleCount;
            if (n == p && gifts == 0) {
                sets = 0.0;
            } else if (p + s > 0.0) {
                // The largest k >= 1 with k bought sets and k - 1 gifts fitting into n:
                // k * p + (k - 1) * s <= n.
                sets = qMin(sets, qMax(0.0, floorDiv(n + s, p + s)));
            }
            ++gifts;
        } else {
            if (n == -1.0 || n == 0.0)
                continue;
            if (s > 0.0)
                sets = qMin(sets, ceilDiv(n, s));
            ++gifts;
        }
    }
    return sets == NoLimit ? 0.0 : sets;
}

bool hasMember(const Cart &cart)
{
    return !cart.state.clientId.isEmpty();
}

bool allowsDiscount(const Cart &cart, int row)
{
    return cart.text(row, Col::IsAllowDiscount) == QLatin1String("1");
}

QString money(double value)
{
    return Common::formatNumber(value);
}

QString quantity(const Cart &cart, double value)
{
    return Common::formatNumberByDigit(value, cart.state.countPlace);
}

// The member's price or discount on a line the reset pass just handled.
void priceForMember(Cart &cart, int row)
{
    const double memberPrice = cart.number(row, Col::ClientPrice);
    if (memberPrice > 0.0) {
        cart.write(row, Col::AfterDiscountPrice, money(memberPrice));
        cart.write(row, Col::Remark, MemberPriceMark);
    } else if (allowsDiscount(cart, row)) {
        cart.write(row, Col::Discount, money(cart.state.clientDiscountRate));
        if (cart.state.clientDiscountRate != 100.0)
            cart.write(row, Col::Remark, MemberDiscountMark);
    }
}

// What a unit of the line's product costs when no activity gives it away: the price the
// cart last gave a line of the barcode as a scan would (a fresh line, or one the engine
// made from the product's record). A barcode the bill never priced that way (a line taken
// back from a parked bill whose prices were not learnt again) costs its list price: a line
// is free only where an activity makes it free, never for want of a price.
QString paidPrice(const Cart &cart, int row)
{
    const auto known = cart.state.afterPriceByBarCode.constFind(cart.text(row, Col::BarCode));
    return money(known != cart.state.afterPriceByBarCode.cend() ? known.value() : cart.number(row, Col::Price));
}

// A line's product as a record a new line is made from, for a barcode whose record the
// bill does not hold: the line's own product, units, flags and activity at its paid price.
// Without it the units split off would make a line without a product.
QJsonObject recordOfLine(const Cart &cart, int row)
{
    const auto text = [&](int column) { return cart.text(row, column); };
    const auto number = [&](int column) { return cart.number(row, column); };
    QJsonObject record;
    record.insert(QStringLiteral("MainUnitName"), text(Col::MainUnitName));
    record.insert(QStringLiteral("UnitName"), text(Col::UnitName));
    record.insert(QStringLiteral("UnitRatio"), number(Col::UnitRatio));
    record.insert(QStringLiteral("BarCode"), text(Col::BarCode));
    record.insert(QStringLiteral("ProductName"), text(Col::ProductName));
    const double listPrice = number(Col::Price);
    const double paid = paidPrice(cart, row).toDouble();
    record.insert(QStringLiteral("ProductSalePrice"), listPrice);
    record.insert(QStringLiteral("DiscountRate"), listPrice > 0.0 ? money(paid / listPrice * 100.0).toDouble() : 100.0);
    record.insert(QStringLiteral("AfterDicountPrice"), paid);
    record.insert(QStringLiteral("ProductRemark"), QString());
    record.insert(QStringLiteral("ProductId"), text(Col::ProductId));
    record.insert(QStringLiteral("UnitId"), text(Col::UnitId));
    record.insert(QStringLiteral("CanPoint"), text(Col::CanPoint) == QLatin1String("1"));
    record.insert(QStringLiteral("CurStoreCount"), number(Col::CurStoreCount));
    record.insert(QStringLiteral("IsAllowDiscount"), allowsDiscount(cart, row));
    record.insert(QStringLiteral("ActivityGroup"), text(Col::ActivityGroup));
    if (!text(Col::ActivityId).isEmpty()) {
        record.insert(QStringLiteral("ProductType"), 2);
        record.insert(QStringLiteral("ActivityId"), text(Col::ActivityId));
    }
    record.insert(QStringLiteral("FullAmt"), number(Col::FullAmt));
    record.insert(QStringLiteral("DisAmt"), number(Col::DisAmt));
    record.insert(QStringLiteral("FavType"), number(Col::FavType));
    record.insert(QStringLiteral("ActivityDiscountRate"), number(Col::ActivityDiscountRate));
    record.insert(QStringLiteral("ClientPrice"), number(Col::ClientPrice));
    record.insert(QStringLiteral("CouponId"), text(Col::CouponId));
    record.insert(QStringLiteral("IsDouble"), text(Col::FcrIsDouble).toInt());
    record.insert(QStringLiteral("isHaveClientPrice"), text(Col::IsHaveClientPrice).toInt());
    return record;
}

// Step 1: undo the previous run and collect the activities the cart brings in.
int resetPass(Cart &cart, Run &run)
{
    int activities = 0;
    QString previousBarCode;
    int runStart = -1;        // first line of the current run of equal barcodes
    int previousTaking = -1;  // the last line that took part
    for (int i = 0; i < cart.lineCount(); ++i) {
        const QString barCode = cart.text(i, Col::BarCode);
        if (barCode.isEmpty() || barCode == cart.state.noCodeProductId || cart.number(i, Col::FavType) != 4.0)
            continue;
        const QString priceType = cart.text(i, Col::ActivityPriceType);
        const bool wasGift = priceType == QLatin1String("3");
        if (priceType == QLatin1String("1"))
            run.priceType1.insert(barCode, cart.text(i, Col::AfterDiscountPrice));
        else if (priceType == QLatin1String("2"))
            run.priceType2.insert(barCode, cart.text(i, Col::AfterDiscountPrice));
        cart.write(i, Col::ActivityPriceType, QString());
        const QString activityId = cart.text(i, Col::ActivityId);

        int handled = i;
        // A line an earlier run split off sits right below the line it came from.
        const bool merge = barCode == previousBarCode && previousTaking == i - 1 && runStart >= 0;
        if (merge) {
            const double sum = cart.number(runStart, Col::Count) + cart.number(i, Col::Count);
            cart.write(runStart, Col::Count, quantity(cart, sum));
            cart.write(runStart, Col::Subtotal, QStringLiteral("0"));
            cart.write(runStart, Col::AfterDiscountPrice, paidPrice(cart, runStart));
            cart.removeLine(i);
            cart.renumber();
            run.shiftRows(i + 1, -1);
            --i;
            run.count.insert(barCode, sum);
            handled = runStart;
            previousTaking = runStart;
        } else {
            cart.write(i, Col::ActivityIsEffect, QStringLiteral("0"));
            cart.write(i, Col::RelateActivityId, QString());
            cart.write(i, Col::IsMeetActivity, QStringLiteral("0"));
            // A former gift line goes back to its price; a group that still uses it makes
            // it a gift again below.
            if (!activityId.isEmpty() || wasGift) {
                cart.write(i, Col::AfterDiscountPrice, paidPrice(cart, i));
                cart.write(i, Col::Remark, QString());
            }
        }

        if (hasMember(cart))
            priceForMember(cart, handled);

        if (!merge) {
            if (!activityId.isEmpty()) {
                run.coupon.insert(activityId, cart.text(i, Col::CouponId));
                ++activities;
                run.anchors[activityId].append(i);
            }
            run.row.insert(barCode, i);
            previousBarCode = barCode;
            runStart = i;
            previousTaking = i;
            run.count.insert(barCode, cart.number(i, Col::Count));
        }
    }
    return activities;
}

// Step 2: the gift groups of each activity that the activity's own lines fall into.
void matchGroups(const Cart &cart, Run &run)
{
    for (auto it = run.anchors.cbegin(); it != run.anchors.cend(); ++it) {
        const QJsonArray giftList =
            groupObject(cart.text(it.value().first(), Col::ActivityGroup)).value(QStringLiteral("GiftList")).toArray();
        for (const QJsonValue &value : giftList) {
            const QJsonObject group = value.toObject();
            const QString members = productListText(group.value(QStringLiteral("ProductList")));
            MatchedGroup matched;
            matched.groupId = group.value(QStringLiteral("GroupId")).toString();
            for (int row : it.value()) {
                const QString barCode = cart.text(row, Col::BarCode);
                if (members.contains(barCode))
                    matched.barCodes.append(barCode);
            }
            if (!matched.barCodes.isEmpty())
                run.groups[it.key()].append(matched);
        }
    }
}

// A gift entry's units become a zero-priced gift line; the rest of the line stays in a
// line of its own above it. The rest is what the line holds beyond the units given, not
// what the count map has left: units an earlier activity bought stay on the line and must
// not become gifts. The rest line belongs to the activity as the gift line does: its coupon,
// the bill's activities and a removal of the line find it by the activity id.
void makeGiftLine(Cart &cart, Run &run, const QString &activity, const Entry &entry, int r, double used)
{
    cart.write(r, Col::ActivityIsEffect, QStringLiteral("1"));
    cart.write(r, Col::AfterDiscountPrice, money(0.0));
    cart.write(r, Col::Remark, GiftMark);
    cart.write(r, Col::ActivityPriceType, QStringLiteral("3"));
    cart.write(r, Col::Subtotal, money(0.0));
    const double left = cart.number(r, Col::Count) - used;
    if (left <= 0.0)
        return;
    cart.write(r, Col::Count, quantity(cart, used));
    const auto stored = cart.state.giftRecordByBarCode.constFind(entry.barCode);
    QJsonObject record = stored == cart.state.giftRecordByBarCode.cend() ? recordOfLine(cart, r) : stored.value();
    record.insert(QStringLiteral("Count"), left);
    record.insert(QStringLiteral("InsertRow"), r);
    record.insert(QStringLiteral("ActivityPriceType"), 1);
    record.insert(QStringLiteral("ActivityIsEffect"), 1);
    if (run.priceType1.contains(entry.barCode))
        record.insert(QStringLiteral("AfterDicountPrice"), run.priceType1.value(entry.barCode).toDouble());
    cart.insertLine(record);
    cart.write(r, Col::RelateActivityId, activity);
    if (entry.ordinaryAndGift) {
        cart.write(r, Col::Discount, money(100.0));
        cart.write(r, Col::Remark, QString());
    }
    cart.renumber();
    run.shiftRows(r, 1);
}

// A gift entry on a line this run already made a gift line: it takes more units from the
// line above it, which goes once it has none left (units it holds for another activity's
// purchase stay).
void growGiftLine(Cart &cart, Run &run, const Entry &entry, int r, double used)
{
    cart.write(r, Col::Count, quantity(cart, cart.number(r, Col::Count) + used));
    cart.write(r, Col::ActivityIsEffect, QStringLiteral("1"));
    const int above = r - 1;
    if (above < 0 || cart.text(above, Col::BarCode) != entry.barCode)
        return;
    const double rest = cart.number(above, Col::Count) - used;
    if (rest > Slack) {
        cart.write(above, Col::Count, quantity(cart, rest));
        return;
    }
    cart.removeLine(above);
    cart.renumber();
    run.shiftRows(above, -1);
}

struct ActivityLists
{
    QString purchase;
    QString gift;
};

// Step 3 for one group of activity A, entered from one of its barcodes.
void applyGroup(Cart &cart, Run &run, const QString &activity, const QString &groupId, const QString &barCode,
                ActivityLists &lists)
{
    const int groupRow = run.row.value(barCode, -1);
    if (groupRow < 0)
        return;
    QVector<Entry> entries = groupEntries(cart.text(groupRow, Col::ActivityGroup), groupId);
    const double sets = countSets(entries, run.count);
    if (sets <= 0.0)
        return;

    // The group's mark goes to the first entry that has a line.
    int r0 = -1;
    for (const Entry &entry : entries) {
        if (run.row.contains(entry.barCode)) {
            r0 = run.row.value(entry.barCode);
            break;
        }
    }
    if (r0 < 0)
        return;
    cart.write(r0, Col::RelateActivityId, activity);
    const QString coupon = run.coupon.value(activity);
    if (!coupon.isEmpty()) {
        cart.state.metCouponActivities += activity + QLatin1Char(',');
        cart.write(r0, Col::IsMeetActivity, QStringLiteral("1"));
        if (!listContains(cart.state.boundCouponActivities, activity))
            return;
    }
    cart.write(r0, Col::IsHaveClientPrice, QStringLiteral("1"));

    for (const Entry &entry : entries) {
        if (!run.row.contains(entry.barCode))
            continue;
        const int r = run.row.value(entry.barCode);
        cart.write(r, Col::RelateActivityId, activity);
        cart.write(r, Col::IsMeetActivity, QStringLiteral("1"));
        const double n = run.count.value(entry.barCode);
        if (n <= 0.0)
            continue;
        const double used = qMin(n, sets * entry.saleCount);
        const double left = n - used;
        run.count.insert(entry.barCode, left);
        if (!entry.gift) {
            lists.purchase += entry.barCode + QLatin1Char(',');
            if (!cart.text(r, Col::Remark).contains(QStringLiteral("赠品"))) {
                cart.write(r, Col::Discount, money(100.0));
                cart.write(r, Col::Remark, QString());
            }
            cart.write(r, Col::ActivityIsEffect, QStringLiteral("1"));
            continue;
        }
        if (cart.text(r, Col::ActivityPriceType) == QLatin1String("3"))
            growGiftLine(cart, run, entry, r, used);
        else
            makeGiftLine(cart, run, activity, entry, r, used);
        lists.gift += entry.barCode + QLatin1Char(',');
    }
}

// The member stage for activity A: the units A did not use get the member's price.
void priceLeftoverForMember(Cart &cart, Run &run, const QString &activity, const ActivityLists &lists)
{
    if (!hasMember(cart))
        return;
    if (!run.coupon.value(activity).isEmpty() && !listContains(cart.state.boundCouponActivities, activity))
        return;
    const BillState &state = cart.state;
    const QStringList barCodes = run.row.keys();
    for (const QString &q : barCodes) {
        const bool bought = listContains(lists.purchase, q);
        const bool given = listContains(lists.gift, q);
        if (!bought && !given)
            continue;
        const bool giftOnly = given && !bought;
        const bool both = given && bought;
        const int r = run.row.value(q);
        const double f = run.count.value(q, 0.0);
        const bool d = allowsDiscount(cart, r);
        const double e = cart.number(r, Col::ClientPrice);

        enum { Nothing, PriceInPlace, Discount, Split } action = Nothing;
        if (f > 0.0 && e > 0.0)
            action = giftOnly ? PriceInPlace : Split;
        else if (f > 0.0)
            action = !d ? Nothing : state.allowMemberFold != 0 ? Discount : giftOnly ? Discount : Split;
        else
            action = Discount;

        if (action == PriceInPlace) {
            // The line above holds the gift product's units beyond the gifts.
            if (r > 0 && cart.text(r - 1, Col::BarCode) == q) {
                cart.write(r - 1, Col::AfterDiscountPrice, money(e));
                cart.write(r - 1, Col::Remark, MemberPriceMark);
            }
        } else if (action == Discount) {
            if (!d)
                continue;
            const int target = r > 0 && cart.text(r - 1, Col::BarCode) == q ? r - 1 : r;
            const bool applies = state.allowMemberFold == 1 || (state.allowMemberFold == 0 && giftOnly);
            if (applies && !cart.text(target, Col::Remark).contains(QStringLiteral("赠品"))) {
                cart.write(target, Col::Discount, money(state.clientDiscountRate));
                cart.write(target, Col::Remark, MemberDiscountMark);
            }
        } else if (action == Split) {
            const auto stored = state.giftRecordByBarCode.constFind(q);
            if (stored == state.giftRecordByBarCode.cend())
                continue;   // nothing to make the member's line from
            QJsonObject record = stored.value();
            record.insert(QStringLiteral("Count"), f);
            record.insert(QStringLiteral("InsertRow"), r);
            if (e > 0.0)
                record.insert(QStringLiteral("ProductRemark"), MemberPriceMark);
            record.insert(QStringLiteral("ActivityPriceType"), 2);
            if (run.priceType2.contains(q))
                record.insert(QStringLiteral("AfterDicountPrice"), run.priceType2.value(q).toDouble());
            record.insert(QStringLiteral("ActivityIsEffect"), 1);
            cart.insertLine(record);
            if (e > 0.0) {
                cart.write(r, Col::AfterDiscountPrice, money(e));
                cart.write(r, Col::Remark, MemberPriceMark);
            } else {
                cart.write(r, Col::Discount, money(state.clientDiscountRate));
                cart.write(r, Col::Remark, MemberDiscountMark);
            }
            // The units come off the line they were counted on.
            const int source = both ? r - 1 : r + 1;
            if (source >= 0 && source < cart.lineCount() && cart.text(source, Col::BarCode) == q)
                cart.write(source, Col::Count, quantity(cart, cart.number(source, Col::Count) - f));
            cart.renumber();
            run.shiftRows(r, 1);
        }
    }
}

} // namespace

void learnParkedLines(Cart &cart, const QMap<QString, QJsonObject> &fresh)
{
    QMap<QString, double> paid;
    for (int row = 0; row < cart.lineCount(); ++row) {
        const QString barCode = cart.text(row, Col::BarCode);
        if (barCode.isEmpty() || barCode == cart.state.noCodeProductId)
            continue;
        // A line is a gift only as the engine made it: of a gift activity, at nothing.
        const bool gift = cart.number(row, Col::FavType) == 4.0 && cart.text(row, Col::Remark).contains(GiftMark)
                          && cart.number(row, Col::AfterDiscountPrice) == 0.0;
        if (gift)
            cart.writeQuiet(row, Col::ActivityPriceType, QStringLiteral("3"));
        else if (!paid.contains(barCode))
            paid.insert(barCode, cart.number(row, Col::AfterDiscountPrice));
        const auto product = fresh.constFind(barCode);
        if (product == fresh.cend() || cart.number(row, Col::FavType) != 4.0)
            continue;
        const QJsonObject &record = product.value();
        cart.writeQuiet(row, Col::ActivityGroup, record.value(QStringLiteral("ActivityGroup")).toString());
        cart.writeQuiet(row, Col::ActivityId, record.value(QStringLiteral("ProductType")).toInt() == 2
                                                  ? record.value(QStringLiteral("ActivityId")).toString()
                                                  : QString());
        cart.writeQuiet(row, Col::CouponId, record.value(QStringLiteral("CouponId")).toString());
    }
    QMap<QString, double> &prices = cart.state.afterPriceByBarCode;
    prices.clear();
    for (auto it = paid.cbegin(); it != paid.cend(); ++it)
        prices.insert(it.key(), it.value());
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        prices.insert(it.key(), lineCells(it.value(), 0, cart.state).at(Col::AfterDiscountPrice).toDouble());
        cart.state.giftRecordByBarCode.insert(it.key(), it.value());
    }
}

void applyActivities(Cart &cart)
{
    cart.state.metCouponActivities.clear();
    const ParkedDiscount parked(cart.state);

    Run run;
    if (resetPass(cart, run) == 0)
        return;
    matchGroups(cart, run);

    for (auto it = run.groups.cbegin(); it != run.groups.cend(); ++it) {
        ActivityLists lists;
        for (const MatchedGroup &group : it.value())
            for (const QString &barCode : group.barCodes)
                applyGroup(cart, run, it.key(), group.groupId, barCode, lists);
        priceLeftoverForMember(cart, run, it.key(), lists);
    }
}

} // namespace Promotion
