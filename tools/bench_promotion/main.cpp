// One scan's promotion work on a large cart, timed without the selling window: 200 lines,
// 15 gift activities (buy 2, get 1 of another product, several split into paid and gift
// lines) and 5 full reductions per activity, a member on the bill with member discounts
// kept off promotions (the setting that splits most lines).
//
// Three kinds of scan, each from the same starting cart:
//   - a product of a gift activity that joins its line: re-pricing, the whole gift engine
//     and the full reduction;
//   - a new gift-activity product (its line written first);
//   - a new plain product: re-pricing and the full reduction only.
// Each is timed on the cart record alone, and again with the cart read from and written
// back into a table model shown by an offscreen QTableView, repainted once (what the window
// adds around it, without its labels and the customer display).
//
//   bench_promotion [samples per case, default 51]
#include "Common.h"
#include "Sale/PriceRule.h"
#include "Sale/Promotion.h"
#include "Sale/TableModelFactory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

using namespace Promotion;

namespace {

constexpr int GiftActivities = 15;
constexpr int ReductionActivities = 5;
constexpr int Lines = 200;

QString code(int kind, int i)
{
    return QStringLiteral("69%1%2").arg(kind).arg(i, 10, 10, QLatin1Char('0'));
}

QJsonObject rule(int type, const QString &activityId, int productType)
{
    return QJsonObject{{"Type", type}, {"DiscountRate", 100}, {"ProductPrice", 0}, {"IsAllowDiscount", true},
                       {"ActivityId", activityId}, {"isBindCoupon", false}, {"isHaveClientPrice", 0},
                       {"ClientPrice", 0}, {"ActivityIsEffect", activityId.isEmpty() ? 0 : 1},
                       {"ProductType", productType}, {"DisType", 1}, {"FullAmt", 50}, {"DisAmt", 5},
                       {"IsDouble", 1}};
}

QJsonObject product(const QString &barCode, double price, const QJsonObject &priceRule)
{
    return QJsonObject{{"ProductId", "P" + barCode}, {"UnitId", "U" + barCode}, {"BarCode", barCode},
                       {"ProductName", "商品" + barCode}, {"UnitName", "个"}, {"MainUnitName", ""},
                       {"ProductSalePrice", price}, {"CurStoreCount", 100000}, {"CanPoint", true},
                       {"IsAllowDiscount", true}, {"UnitRatio", 0}, {"QueryType", 1}, {"DiscountRate", 100},
                       {"DiscountObj", priceRule}};
}

QString giftId(int a)
{
    return QStringLiteral("GIFT-%1").arg(a, 2, 10, QLatin1Char('0'));
}

QJsonObject giftData(int a)
{
    const QString buy = code(1, a);
    const QString get = code(2, a);
    return QJsonObject{{"ActivityId", giftId(a)},
                       {"CouponId", ""},
                       {"GiftList", QJsonArray{QJsonObject{{"GroupId", "g1"}, {"ProductList", buy + "," + get}}}},
                       {"ProductList", QJsonObject{{"g1", QJsonArray{QJsonObject{{"BarCode", buy}, {"SaleCount", 2}, {"ProductType", 1}},
                                                                      QJsonObject{{"BarCode", get}, {"SaleCount", 1}, {"ProductType", 2}}}}}}};
}

QJsonObject catalogue(const QString &barCode)
{
    const int kind = barCode.mid(2, 1).toInt();
    const int i = barCode.mid(3).toInt();
    switch (kind) {
    case 1: return product(barCode, 8.0 + i, rule(4, giftId(i), 2));
    case 2: return product(barCode, 3.0 + i, rule(4, giftId(i), 1));
    case 3: return product(barCode, 12.0, rule(5, QStringLiteral("FULL-%1").arg(i % ReductionActivities), 0));
    default: return product(barCode, 2.5 + (i % 7), rule(2, QString(), 0));
    }
}

// The selling window's order of calls for one scan, on the cart record.
void scan(Cart &cart, const QString &barCode)
{
    QJsonObject item = catalogue(barCode);
    int merge = -1;
    for (int row = 0; row < cart.lineCount(); ++row)
        if (cart.text(row, Col::ProductId) == item.value("ProductId").toString() && cart.text(row, Col::BarCode) == barCode)
            merge = row;
    int favType = 0;
    if (merge >= 0) {
        favType = cart.text(merge, Col::FavType).toInt();
        cart.write(merge, Col::Count, Common::formatNumberByDigit(cart.number(merge, Col::Count) + 1, cart.state.countPlace));
    } else {
        const PriceRule::Context context{cart.state.clientId, cart.state.clientDiscountRate, cart.state.allowMemberFold,
                                         QStringLiteral("store")};
        item = PriceRule::apply(item, context, &cart.state.billRule);
        item.insert("Count", 1);
        favType = item.value("FavType").toInt();
        if (favType == 4) {
            item = GiftActivity::applyReply(item, QJsonObject{{"IsSuccess", true}, {"Data", giftData(barCode.mid(3).toInt())}});
            cart.state.giftRecordByBarCode.insert(barCode, item);
        }
        cart.insertLine(item);
    }
    recalcActivityPrice(cart);
    if (favType == 4)
        applyActivities(cart);
    computeFullReduction(cart);
}

Cart startingCart()
{
    Cart cart;
    cart.state.clientId = QStringLiteral("member");
    cart.state.clientDiscountRate = 90.0;
    cart.state.allowMemberFold = 0;
    for (int a = 0; a < GiftActivities; ++a) {
        for (int k = 0; k < 5; ++k)
            scan(cart, code(1, a));
        for (int k = 0; k < 3; ++k)
            scan(cart, code(2, a));
    }
    for (int i = 0; cart.lineCount() < 80; ++i)
        for (int k = 0; k < 4; ++k)
            scan(cart, code(3, i));
    for (int i = 0; cart.lineCount() < Lines; ++i)
        scan(cart, code(4, i));
    cart.changes.clear();
    return cart;
}

struct Figures
{
    double median = 0.0;
    double p90 = 0.0;
    double max = 0.0;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return Figures{ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back()};
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    const int samples = argc > 1 ? qMax(3, QString::fromLocal8Bit(argv[1]).toInt()) : 51;
    QTextStream out(stdout);

    const Cart start = startingCart();
    int giftLines = 0;
    for (int row = 0; row < start.lineCount(); ++row)
        giftLines += start.text(row, Col::Remark).contains(QStringLiteral("赠品")) ? 1 : 0;
    out << "cart: " << start.lineCount() << " lines, " << giftLines << " gift lines, "
        << GiftActivities << " gift activities, " << ReductionActivities << " full reductions\n";

    TableModelFactory factory;
    QTableView view;
    view.resize(1000, 600);
    view.show();

    const QVector<QPair<QString, QString>> cases{
        {QStringLiteral("gift product joining its line"), code(1, 7)},
        {QStringLiteral("new gift-activity product"), code(1, 40)},
        {QStringLiteral("new plain product"), code(4, 900)}};

    out << "| scan | cart record alone: median | p90 | max | with model and repaint: median | p90 | max |\n";
    out << "|---|---|---|---|---|---|---|\n";
    for (const auto &c : cases) {
        std::vector<double> alone;
        std::vector<double> withModel;
        for (int s = 0; s < samples; ++s) {
            Cart cart = start;
            QElapsedTimer timer;
            timer.start();
            scan(cart, c.second);
            alone.push_back(timer.nsecsElapsed() / 1e6);

            QStandardItemModel *model = factory.createSaleModel(Lines + 10, Col::ColumnCount, &view);
            writeCart(start, model);
            view.setModel(model);
            timer.restart();
            Cart fromModel = readCart(*model, start.lineCount(), start.state);
            scan(fromModel, c.second);
            writeCart(fromModel, model);
            view.viewport()->repaint();
            withModel.push_back(timer.nsecsElapsed() / 1e6);
            view.setModel(nullptr);
            delete model;
        }
        const Figures a = figures(alone);
        const Figures m = figures(withModel);
        out << "| " << c.first << " | " << QString::number(a.median, 'f', 2) << " ms | "
            << QString::number(a.p90, 'f', 2) << " ms | " << QString::number(a.max, 'f', 2) << " ms | "
            << QString::number(m.median, 'f', 2) << " ms | " << QString::number(m.p90, 'f', 2) << " ms | "
            << QString::number(m.max, 'f', 2) << " ms |\n";
    }
    return 0;
}
