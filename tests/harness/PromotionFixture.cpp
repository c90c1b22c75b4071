#include "PromotionFixture.h"

#include "Common.h"
#include "Sale/PriceRule.h"
#include "Wire.h"

#include <QJsonArray>

namespace PromotionFixture {

using namespace Promotion;

namespace {

struct Item
{
    const char *barCode;
    double price;
    QJsonObject rule;
};

QJsonObject rule(int type, const QString &activityId = QString(), int productType = 0)
{
    return QJsonObject{{"Type", type}, {"DiscountRate", 100}, {"ProductPrice", 0}, {"IsAllowDiscount", true},
                       {"ActivityId", activityId}, {"isBindCoupon", false}, {"isHaveClientPrice", 0},
                       {"ClientPrice", 0}, {"ActivityIsEffect", activityId.isEmpty() ? 0 : 1},
                       {"ProductType", productType}, {"DisType", 0}, {"FullAmt", 0}, {"DisAmt", 0},
                       {"IsDouble", 0}};
}

QJsonObject with(QJsonObject object, const QJsonObject &more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QJsonObject fullReduction(const QString &id, int disType, double fullAmt, double disAmt, int isDouble)
{
    return with(rule(5, id), {{"DisType", disType}, {"FullAmt", fullAmt}, {"DisAmt", disAmt}, {"IsDouble", isDouble}});
}

const QVector<Item> &items()
{
    static const QVector<Item> list{
        {"1001", 10.0, with(rule(4, "G-B2G1", 2), {{"isHaveClientPrice", 1}, {"ClientPrice", 8}})},
        {"2001", 20.0, rule(4, "G-SEP", 2)},
        {"2002", 15.0, rule(4, "G-REV", 2)},
        {"2101", 20.0, with(rule(4, "G-MP", 2), {{"isHaveClientPrice", 1}, {"ClientPrice", 16}})},
        {"3001", 3.0, with(rule(4, "G-SEP", 1), {{"isHaveClientPrice", 1}, {"ClientPrice", 2.5}})},
        {"4001", 5.0, with(rule(4, "G-CPN", 2), {{"isBindCoupon", true}, {"ActivityIsEffect", 0}})},
        {"6001", 10.0, rule(4, "A-2", 2)},
        {"6002", 4.0, rule(4, "A-1", 1)},
        {"6003", 10.0, rule(4, "A-1", 2)},
        {"6201", 10.0, rule(4, "B-1", 2)},
        {"6202", 10.0, rule(4, "B-2", 2)},
        {"6203", 4.0, rule(4, "B-1", 1)},
        {"7001", 30.0, fullReduction("F-1", 1, 100, 10, 0)},
        {"7004", 20.0, fullReduction("F-1", 1, 100, 10, 0)},
        {"7002", 25.0, fullReduction("F-2", 1, 50, 5, 1)},
        {"7003", 10.0, fullReduction("F-0", 1, 0, 2, 1)},
        {"8001", 40.0, fullReduction("F-W1", 2, 100, 10, 0)},
        {"8002", 25.0, fullReduction("F-W2", 2, 50, 5, 1)},
        {"8003", 10.0, fullReduction("F-W0", 2, 0, 3, 1)},
        {"7501", 20.0, with(rule(3, "T-CPN"), {{"DiscountRate", 80}, {"isBindCoupon", true}, {"ActivityIsEffect", 0}})},
        {"7502", 15.0, with(rule(3, "T-CPN"), {{"DiscountRate", 80}, {"isBindCoupon", true}, {"ActivityIsEffect", 0}})},
        {"9001", 12.5, rule(2)},
        {"9002", 10.0, with(rule(6), {{"ProductPrice", 9}})},
    };
    return list;
}

QJsonObject entry(const QString &barCode, double saleCount, int productType)
{
    return QJsonObject{{"BarCode", barCode}, {"SaleCount", saleCount}, {"ProductType", productType}};
}

QJsonObject activity(const QString &id, const QString &couponId, const QString &members, const QJsonArray &entries)
{
    return QJsonObject{{"ActivityId", id},
                       {"CouponId", couponId},
                       {"GiftList", QJsonArray{QJsonObject{{"GroupId", "g1"}, {"ProductList", members}, {"GroupName", "组1"}}}},
                       {"ProductList", QJsonObject{{"g1", entries}}}};
}

} // namespace

QJsonObject product(const QString &barCode)
{
    for (const Item &item : items()) {
        if (barCode != QLatin1String(item.barCode))
            continue;
        return QJsonObject{{"ProductId", "P-" + barCode}, {"UnitId", "U-" + barCode}, {"BarCode", barCode},
                           {"ProductName", "商品" + barCode}, {"UnitName", "个"}, {"MainUnitName", ""},
                           {"ProductSalePrice", item.price}, {"CurStoreCount", 1000}, {"CanPoint", true},
                           {"IsAllowDiscount", true}, {"UnitRatio", 0}, {"QueryType", 1}, {"DiscountRate", 100},
                           {"DiscountObj", item.rule}};
    }
    return QJsonObject();
}

QJsonObject giftActivity(const QString &barCode)
{
    const QString id = product(barCode).value("DiscountObj").toObject().value("ActivityId").toString();
    if (id == "G-B2G1")
        return activity(id, "", "1001", {entry("1001", 2, 1), entry("1001", 1, 2)});
    if (id == "G-SEP")
        return activity(id, "", "2001,3001", {entry("2001", 2, 1), entry("3001", 1, 2)});
    if (id == "B-1")
        return activity(id, "", "6201,6203", {entry("6201", 1, 1), entry("6203", 1, 2)});
    if (id == "B-2")
        return activity(id, "", "6202,6203", {entry("6202", 1, 1), entry("6203", 1, 2)});
    if (id == "G-MP")
        return activity(id, "", "2101,3001", {entry("2101", 2, 1), entry("3001", 1, 2)});
    if (id == "G-REV")
        return activity(id, "", "3001,2002", {entry("3001", 1, 2), entry("2002", 1, 1)});
    if (id == "G-CPN")
        return activity(id, "CPN-1", "4001", {entry("4001", 2, 1), entry("4001", 1, 2)});
    if (id == "A-1")
        return activity(id, "", "6003,6002", {entry("6003", 1, 1), entry("6002", 1, 2)});
    if (id == "A-2")
        return activity(id, "", "6001,6003", {entry("6001", 1, 1), entry("6003", 1, 2)});
    return QJsonObject();
}

void Bill::setMember(const QString &clientId, double rate)
{
    cart.state.clientId = clientId;
    cart.state.clientDiscountRate = clientId.isEmpty() ? 100.0 : rate;
}

void Bill::setFold(int fold)
{
    cart.state.allowMemberFold = fold;
}

void Bill::refresh()
{
    const FullReduction reduction = computeFullReduction(cart);
    const double total = billTotal(cart);
    totalAmt = Common::formatNumber(total);
    fareceAmt = QString::number(total - reduction.total, 'f', 2);
    fullReduceLabel = reduction.label;
}

void Bill::scan(const QString &barCode)
{
    QJsonObject item = product(barCode);
    int merge = -1;
    for (int row = 0; row < cart.lineCount(); ++row)
        if (cart.text(row, Col::ProductId) == item.value("ProductId").toString() && cart.text(row, Col::BarCode) == barCode)
            merge = row;
    int favType = 0;
    if (merge >= 0) {
        favType = cart.text(merge, Col::FavType).toInt();
        cart.write(merge, Col::Count,
                   Common::formatNumberByDigit(cart.number(merge, Col::Count) + 1, cart.state.countPlace));
        cart.currentRow = merge;
    } else {
        PriceRule::Context context{cart.state.clientId, cart.state.clientDiscountRate, cart.state.allowMemberFold,
                                   QStringLiteral("store")};
        item = PriceRule::apply(item, context, &cart.state.billRule);
        item.insert("Count", 1);
        favType = item.value("FavType").toInt();
        if (favType == 4) {
            // The gift reply as data: the demo's activity, or no answer for a product without one.
            const QJsonObject gift = giftActivity(barCode);
            const QJsonObject reply = gift.isEmpty() ? QJsonObject() : QJsonObject{{wire::SuccessKey, true}, {wire::DataKey, gift}};
            item = GiftActivity::fromReply(item, reply, cart.state.giftRecordByBarCode);
        }
        cart.insertLine(item);
        takeAppliedCoupon(cart, cart.lineCount() - 1);
        refresh();
    }
    recalcActivityPrice(cart);
    refresh();
    if (favType == 4) {
        applyActivities(cart);
        refresh();
    }
}

void Bill::coupon(const QString &activityId, int type)
{
    const bool gift = bindCoupon(cart, QJsonArray{QJsonObject{{"activityId", activityId}, {"type", type}}});
    recalcActivityPrice(cart);
    if (gift)
        applyActivities(cart);
    refresh();
}

void Bill::remove(int row)
{
    const int favType = cart.text(row, Col::FavType).toInt();
    cart.removeLine(row);
    if (cart.lineCount() == 0)
        cart.state.billRule = PriceRule::BillFullReduce();
    if (favType == 4)
        applyActivities(cart);
    cart.renumber();
    recalcActivityPrice(cart);
    refresh();
}

QString lineText(const Cart &cart, int row)
{
    QStringList fields;
    for (int column : {int(Col::BarCode), int(Col::Count), int(Col::AfterDiscountPrice), int(Col::Subtotal),
                       int(Col::Remark), int(Col::ActivityPriceType), int(Col::RelateActivityId),
                       int(Col::ActivityIsEffect), int(Col::IsMeetActivity), int(Col::FullProporAmt)})
        fields << cart.text(row, column);
    return fields.join(QLatin1Char('|'));
}

QStringList linesText(const Cart &cart)
{
    QStringList lines;
    for (int row = 0; row < cart.lineCount(); ++row)
        lines << lineText(cart, row);
    return lines;
}

void run(Bill &bill, const QString &step)
{
    const QString verb = step.section(QLatin1Char(' '), 0, 0);
    const QString arg = step.section(QLatin1Char(' '), 1);
    if (verb == "scan")
        bill.scan(arg);
    else if (verb == "coupon+")
        bill.coupon(arg, 1);
    else if (verb == "coupon-")
        bill.coupon(arg, 2);
    else if (verb == "remove")
        bill.remove(arg.toInt());
    else
        qFatal("unknown step %s", qPrintable(step));
}

} // namespace PromotionFixture
