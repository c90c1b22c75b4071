// The store's promotions on a cart without a window: gift activities (splits, merges,
// shared products, coupon-tied ones), member pricing under each fold setting, full
// reductions per activity and for the whole bill, and the coupon swap.
#include "PromotionFixture.h"
#include "Sale/SaleRequests.h"
#include "ScriptedBackOffice.h"
#include "Wire.h"

#include <QStandardItemModel>
#include <QtTest>

using namespace PromotionFixture;

class TestPromotion : public QObject
{
    Q_OBJECT
private slots:
    void table_data();
    void table();
    void parkedCartJoinsAsFresh_data();
    void parkedCartJoinsAsFresh();
    void giftReply_data();
    void giftReply();
    void giftRecordKeptPerBarCode();
    void giftRequest();
    void discountFieldParkedWhileRunning();
    void idListsMatchWholeIds();
    void clearingDropsTheWholeBillRule();
    void reductionIsTheCurrentCarts();
    void couponTiedActivityMetButNotBound();
    void modelFollowsSplitsAndMerges();
};

namespace {

struct Case
{
    const char *name;
    QStringList steps;
    QString member;     // "" guest, else "rate"
    int fold;
    QStringList lines;
    QString totals;     // "totalAmt|fareceAmt|label"
};

} // namespace

void TestPromotion::table_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("fold");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("totals");

    const auto scans = [](const QString &barCode, int times) {
        QStringList steps;
        for (int i = 0; i < times; ++i)
            steps << "scan " + barCode;
        return steps;
    };
    const QVector<Case> cases{
        // name, steps, member rate ("" a guest), fold setting; the lines as
        // "barcode|quantity|c7|c8|c9|c18|c28|c31|c32|c33"; "totalAmt|fareceAmt|lblfcrshow".
        {"b2g1 x2", scans("1001", 2), "", 0,
            {"1001|2.000|10.00|20.00||||0|0|"},
            "20.00|20.00|"},
        {"b2g1 x3", scans("1001", 3), "", 0,
            {"1001|2.000|10.00|20.00||1|G-B2G1|1|1|",
             "1001|1.000|0.00|0.00|【赠品】|3|G-B2G1|1|1|"},
            "20.00|20.00|"},
        {"b2g1 x4", scans("1001", 4), "", 0,
            {"1001|3.000|10.00|30.00||1|G-B2G1|1|1|",
             "1001|1.000|0.00|0.00|【赠品】|3|G-B2G1|1|1|"},
            "30.00|30.00|"},
        {"b2g1 x5", scans("1001", 5), "", 0,
            {"1001|4.000|10.00|40.00||1|G-B2G1|1|1|",
             "1001|1.000|0.00|0.00|【赠品】|3|G-B2G1|1|1|"},
            "40.00|40.00|"},
        {"b2g1 x6", scans("1001", 6), "", 0,
            {"1001|4.000|10.00|40.00||1|G-B2G1|1|1|",
             "1001|2.000|0.00|0.00|【赠品】|3|G-B2G1|1|1|"},
            "40.00|40.00|"},
        {"b2g1 x7", scans("1001", 7), "", 0,
            {"1001|5.000|10.00|50.00||1|G-B2G1|1|1|",
             "1001|2.000|0.00|0.00|【赠品】|3|G-B2G1|1|1|"},
            "50.00|50.00|"},
        {"b2g1 x8", scans("1001", 8), "", 0,
            {"1001|6.000|10.00|60.00||1|G-B2G1|1|1|",
             "1001|2.000|0.00|0.00|【赠品】|3|G-B2G1|1|1|"},
            "60.00|60.00|"},
        {"b2g1 x9", scans("1001", 9), "", 0,
            {"1001|6.000|10.00|60.00||1|G-B2G1|1|1|",
             "1001|3.000|0.00|0.00|【赠品】|3|G-B2G1|1|1|"},
            "60.00|60.00|"},
        {"group mark on first entry with a line", QStringList{"scan 9001", "scan 2002"}, "", 0,
            {"9001|1.000|12.50|12.50||0||0|0|",
             "2002|1.000|15.00|15.00|||G-REV|1|1|"},
            "27.50|27.50|"},
        {"group mark gift scanned", QStringList{"scan 9001", "scan 2002", "scan 3001"}, "", 0,
            {"9001|1.000|12.50|12.50||0||0|0|",
             "2002|1.000|15.00|15.00|||G-REV|1|1|",
             "3001|1.000|0.00|0.00|【赠品】|3|G-REV|1|1|"},
            "27.50|27.50|"},
        {"separate gift absent", scans("2001", 2), "", 0,
            {"2001|2.000|20.00|40.00|||G-SEP|1|1|"},
            "40.00|40.00|"},
        {"separate gift scanned", scans("2001", 2) + QStringList{"scan 3001"}, "", 0,
            {"2001|2.000|20.00|40.00|||G-SEP|1|1|",
             "3001|1.000|0.00|0.00|【赠品】|3|G-SEP|1|1|"},
            "40.00|40.00|"},
        {"separate gift more than sets", scans("2001", 2) + scans("3001", 3), "", 0,
            {"2001|2.000|20.00|40.00|||G-SEP|1|1|",
             "3001|2.000|3.00|6.00||1|G-SEP|1|1|",
             "3001|1.000|0.00|0.00|【赠品】|3|G-SEP|1|1|"},
            "46.00|46.00|"},
        {"separate gift then purchase removed", scans("2001", 2) + QStringList{"scan 3001", "remove 0"}, "", 0,
            {"3001|1.000|3.00|3.00||||0|0|"},
            "3.00|3.00|"},
        {"gift only member price fold 0", scans("2001", 2) + scans("3001", 3), "90", 0,
            {"2001|2.000|20.00|40.00|||G-SEP|1|1|",
             "3001|2.000|2.50|5.00|【会员价】|1|G-SEP|1|1|",
             "3001|1.000|0.00|0.00|【赠品】|3|G-SEP|1|1|"},
            "45.00|45.00|"},
        {"b2g1 x5 member price fold 0", scans("1001", 5), "90", 0,
            {"1001|4.000|10.00|40.00||1|G-B2G1|1|1|",
             "1001|1.000|0.00|0.00|【赠品】|3|G-B2G1|1|1|"},
            "40.00|40.00|"},
        {"b2g1 x5 member price fold 1", scans("1001", 5), "90", 1,
            {"1001|4.000|9.00|36.00|【会员折扣】|1|G-B2G1|1|1|",
             "1001|1.000|0.00|0.00|【赠品】|3|G-B2G1|1|1|"},
            "36.00|36.00|"},
        {"b2g1 x5 member price fold 2", scans("1001", 5), "90", 2,
            {"1001|4.000|10.00|40.00||1|G-B2G1|1|1|",
             "1001|1.000|0.00|0.00|【赠品】|3|G-B2G1|1|1|"},
            "40.00|40.00|"},
        {"separate x5 member fold 0", scans("2001", 5) + QStringList{"scan 3001"}, "90", 0,
            {"2001|3.000|18.00|54.00|【会员折扣】|2||1|1|",
             "2001|2.000|20.00|40.00|||G-SEP|1|1|",
             "3001|1.000|0.00|0.00|【赠品】|3|G-SEP|1|1|"},
            "94.00|94.00|"},
        {"separate x5 member fold 1", scans("2001", 5) + QStringList{"scan 3001"}, "90", 1,
            {"2001|5.000|18.00|90.00|【会员折扣】||G-SEP|1|1|",
             "3001|1.000|0.00|0.00|【赠品】|3|G-SEP|1|1|"},
            "90.00|90.00|"},
        {"separate x5 member fold 2", scans("2001", 5) + QStringList{"scan 3001"}, "90", 2,
            {"2001|5.000|20.00|100.00|||G-SEP|1|1|",
             "3001|1.000|0.00|0.00|【赠品】|3|G-SEP|1|1|"},
            "100.00|100.00|"},
        {"purchase member price split fold 0", scans("2101", 5), "90", 0,
            {"2101|1.000|16.00|16.00|【会员价】|2||1|1|",
             "2101|4.000|20.00|80.00|||G-MP|1|1|"},
            "96.00|96.00|"},
        {"purchase member price fold 1", scans("2101", 5), "90", 1,
            {"2101|1.000|16.00|16.00|【会员价】|2||1|1|",
             "2101|4.000|20.00|80.00|||G-MP|1|1|"},
            "96.00|96.00|"},
        {"shared product id order", QStringList{"scan 6001", "scan 6003"}, "", 0,
            {"6001|1.000|10.00|10.00|||A-2|1|1|",
             "6003|1.000|10.00|10.00|||A-2|1|1|"},
            "20.00|20.00|"},
        {"shared product both used", QStringList{"scan 6001", "scan 6003", "scan 6003", "scan 6002"}, "", 0,
            {"6001|1.000|10.00|10.00|||A-2|1|1|",
             "6003|1.000|10.00|10.00||1|A-2|1|1|",
             "6003|1.000|0.00|0.00|【赠品】|3|A-2|1|1|",
             "6002|1.000|0.00|0.00|【赠品】|3|A-1|1|1|"},
            "20.00|20.00|"},
        {"two activities give one product, rest left", QStringList{"scan 6201", "scan 6202"} + scans("6203", 3), "", 0,
            {"6201|1.000|10.00|10.00|||B-1|1|1|",
             "6202|1.000|10.00|10.00|||B-2|1|1|",
             "6203|1.000|4.00|4.00||1|B-1|1|1|",
             "6203|2.000|0.00|0.00|【赠品】|3|B-2|1|1|"},
            "24.00|24.00|"},
        {"two activities give one product, all given", QStringList{"scan 6201", "scan 6202"} + scans("6203", 2), "", 0,
            {"6201|1.000|10.00|10.00|||B-1|1|1|",
             "6202|1.000|10.00|10.00|||B-2|1|1|",
             "6203|2.000|0.00|0.00|【赠品】|3|B-2|1|1|"},
            "20.00|20.00|"},
        {"coupon gift unbound", scans("4001", 3), "", 0,
            {"4001|3.000|5.00|15.00|||G-CPN|0|1|"},
            "15.00|15.00|"},
        {"coupon gift bound", scans("4001", 3) + QStringList{"coupon+ G-CPN"}, "", 0,
            {"4001|2.000|5.00|10.00||1|G-CPN|1|1|",
             "4001|1.000|0.00|0.00|【赠品】|3|G-CPN|1|1|"},
            "10.00|10.00|"},
        {"coupon gift bound twice", scans("4001", 3) + QStringList{"coupon+ G-CPN", "coupon+ G-CPN"}, "", 0,
            {"4001|2.000|5.00|10.00||1|G-CPN|1|1|",
             "4001|1.000|0.00|0.00|【赠品】|3|G-CPN|1|1|"},
            "10.00|10.00|"},
        {"coupon gift withdrawn", scans("4001", 3) + QStringList{"coupon+ G-CPN", "coupon- G-CPN"}, "", 0,
            {"4001|3.000|5.00|15.00|||G-CPN|0|1|"},
            "15.00|15.00|"},
        {"coupon gift withdrawn unapplied", scans("4001", 3) + QStringList{"coupon- G-CPN"}, "", 0,
            {"4001|3.000|5.00|15.00|||G-CPN|0|1|"},
            "15.00|15.00|"},
        {"activity below", scans("7001", 3), "", 0,
            {"7001|3.000|30.00|90.00||0|F-1|1|0|0.00"},
            "90.00|90.00|"},
        {"activity equal", QStringList{"scan 7001", "scan 7004", "scan 7001", "scan 7004"}, "", 0,
            {"7001|2.000|30.00|60.00||0|F-1|1|1|6.00",
             "7004|2.000|20.00|40.00||0|F-1|1|1|4.00"},
            "100.00|90.00|已减10.00元"},
        {"activities interleaved", QStringList{"scan 7001", "scan 7002", "scan 7004", "scan 7001", "scan 7002", "scan 7001"}, "", 0,
            {"7001|3.000|30.00|90.00||0|F-1|1|1|8.18",
             "7002|2.000|25.00|50.00||0|F-2|1|1|5.00",
             "7004|1.000|20.00|20.00||0|F-1|1|1|1.82"},
            "160.00|145.00|已减15.00元"},
        {"activity equal 4x25", scans("7002", 2), "", 0,
            {"7002|2.000|25.00|50.00||0|F-2|1|1|5.00"},
            "50.00|45.00|已减5.00元"},
        {"activity repeating 3x25", scans("7002", 3), "", 0,
            {"7002|3.000|25.00|75.00||0|F-2|1|1|5.00"},
            "75.00|70.00|已减5.00元"},
        {"activity repeating 4x25", scans("7002", 4), "", 0,
            {"7002|4.000|25.00|100.00||0|F-2|1|1|10.00"},
            "100.00|90.00|已减10.00元"},
        {"activity repeating below", scans("7002", 1), "", 0,
            {"7002|1.000|25.00|25.00||0|F-2|1|0|0.00"},
            "25.00|25.00|"},
        {"two activities", scans("7001", 4) + scans("7002", 2), "", 0,
            {"7001|4.000|30.00|120.00||0|F-1|1|1|10.00",
             "7002|2.000|25.00|50.00||0|F-2|1|1|5.00"},
            "170.00|155.00|已减15.00元"},
        {"activity zero threshold", scans("7003", 3), "", 0,
            {"7003|3.000|10.00|30.00||0|F-0|1|1|2.00"},
            "30.00|28.00|已减2.00元"},
        {"activity member fold 0 below", scans("7001", 3), "90", 0,
            {"7001|3.000|27.00|81.00|【会员折扣】|0|F-1|1|0|0.00"},
            "81.00|81.00|"},
        {"activity member fold 0 met", scans("7001", 4), "90", 0,
            {"7001|4.000|30.00|120.00||0|F-1|1|1|10.00"},
            "120.00|110.00|已减10.00元"},
        {"activity member fold 1 met", scans("7001", 4), "90", 1,
            {"7001|4.000|27.00|108.00|【会员折扣】|0|F-1|1|1|10.00"},
            "108.00|98.00|已减10.00元"},
        {"whole bill below", scans("8001", 2), "", 0,
            {"8001|2.000|40.00|80.00||0|F-W1|1|0|"},
            "80.00|80.00|"},
        {"whole bill equal", scans("8001", 2) + scans("9002", 2), "", 0,
            {"8001|2.000|40.00|80.00||0|F-W1|1|1|8.00",
             "9002|2.000|10.00|20.00||0||1|1|2.00"},
            "100.00|90.00|已减10.00元"},
        {"whole bill just above", scans("8001", 2) + QStringList{"scan 9001", "scan 9002"}, "", 0,
            {"8001|2.000|40.00|80.00||0|F-W1|1|1|7.80",
             "9001|1.000|12.50|12.50||0||1|1|1.22",
             "9002|1.000|10.00|10.00||0||1|1|0.98"},
            "102.50|92.50|已减10.00元"},
        {"whole bill repeating multiple", scans("8002", 4), "", 0,
            {"8002|4.000|25.00|100.00||0|F-W2|1|1|10.00"},
            "100.00|90.00|已减10.00元"},
        {"whole bill repeating between", scans("8002", 5), "", 0,
            {"8002|5.000|25.00|125.00||0|F-W2|1|1|10.00"},
            "125.00|115.00|已减10.00元"},
        {"whole bill zero threshold", scans("8003", 2), "", 0,
            {"8003|2.000|10.00|20.00||0|F-W0|1|1|3.00"},
            "20.00|17.00|已减3.00元"},
        {"whole bill member fold 0", scans("8001", 3) + QStringList{"scan 9002"}, "90", 0,
            {"8001|3.000|40.00|120.00||0|F-W1|1|1|9.23",
             "9002|1.000|10.00|10.00||0||1|1|0.77"},
            "130.00|120.00|已减10.00元"},
        {"whole bill member fold 1", scans("8001", 3) + QStringList{"scan 9002"}, "90", 1,
            {"8001|3.000|36.00|108.00|【会员折扣】|0|F-W1|1|1|9.23",
             "9002|1.000|9.00|9.00|【会员折扣】|0||1|1|0.77"},
            "117.00|107.00|已减10.00元"},
        {"whole bill member below", QStringList{"scan 8001", "scan 9002", "scan 9001"}, "90", 1,
            {"8001|1.000|36.00|36.00|【会员折扣】|0|F-W1|1|0|",
             "9002|1.000|9.00|9.00|【会员价】|0||0|0|",
             "9001|1.000|11.25|11.25|【会员折扣】|0||0|0|"},
            "56.25|56.25|"},
        {"whole bill met then below clears shares", scans("8001", 2) + scans("9002", 2) + QStringList{"remove 1"}, "", 0,
            {"8001|2.000|40.00|80.00||0|F-W1|1|1|"},
            "80.00|80.00|"},
        {"whole bill guest fold 1 keeps tags off", scans("8001", 2) + scans("9002", 2), "", 1,
            {"8001|2.000|40.00|80.00||0|F-W1|1|1|8.00",
             "9002|2.000|10.00|20.00||0||1|1|2.00"},
            "100.00|90.00|已减10.00元"},
        {"member price only above zero", QStringList{"scan 2001", "scan 2001", "scan 8001"}, "90", 0,
            {"2001|2.000|18.00|36.00|【会员折扣】||G-SEP|1|1|",
             "8001|1.000|36.00|36.00|【会员折扣】|0|F-W1|1|0|"},
            "72.00|72.00|"},
        {"time-limited coupon guest", QStringList{"scan 7501", "coupon+ T-CPN"}, "", 0,
            {"7501|1.000|16.00|16.00|【限时折扣】|0|T-CPN|1|1|"},
            "16.00|16.00|"},
        {"time-limited coupon twice", QStringList{"scan 7501", "coupon+ T-CPN", "coupon+ T-CPN"}, "", 0,
            {"7501|1.000|16.00|16.00|【限时折扣】|0|T-CPN|1|1|"},
            "16.00|16.00|"},
        {"time-limited coupon member fold", QStringList{"scan 7501", "coupon+ T-CPN"}, "95", 1,
            {"7501|1.000|15.20|15.20|【会员折扣95.00%】【限时折扣80.00%】|0|T-CPN|1|1|"},
            "15.20|15.20|"},
        {"time-limited coupon member withdrawn", QStringList{"scan 7501", "coupon+ T-CPN", "coupon- T-CPN"}, "95", 1,
            {"7501|1.000|19.00|19.00|【会员折扣】|0|T-CPN|0|1|"},
            "19.00|19.00|"},
        // A line of the activity scanned after its coupon was applied takes the coupon too; a
        // withdrawal then takes it from both.
        {"time-limited coupon, later line", QStringList{"scan 7501", "coupon+ T-CPN", "scan 7502"}, "", 0,
            {"7501|1.000|16.00|16.00|【限时折扣】|0|T-CPN|1|1|",
             "7502|1.000|12.00|12.00|【限时折扣】|0|T-CPN|1|1|"},
            "28.00|28.00|"},
        {"time-limited coupon, later line withdrawn", QStringList{"scan 7501", "coupon+ T-CPN", "scan 7502", "coupon- T-CPN"}, "", 0,
            {"7501|1.000|20.00|20.00||0|T-CPN|0|1|",
             "7502|1.000|15.00|15.00||0|T-CPN|0|1|"},
            "35.00|35.00|"},
        {"time-limited coupon, later line member fold", QStringList{"scan 7501", "coupon+ T-CPN", "scan 7502"}, "95", 1,
            {"7501|1.000|15.20|15.20|【会员折扣95.00%】【限时折扣80.00%】|0|T-CPN|1|1|",
             "7502|1.000|11.40|11.40|【会员折扣95.00%】【限时折扣80.00%】|0|T-CPN|1|1|"},
            "26.60|26.60|"},
        {"time-limited coupon, later line, none applied", QStringList{"scan 7501", "scan 7502"}, "", 0,
            {"7501|1.000|20.00|20.00||0|T-CPN|0|1|",
             "7502|1.000|15.00|15.00||0|T-CPN|0|1|"},
            "35.00|35.00|"},
    };
    for (const Case &c : cases)
        QTest::newRow(c.name) << c.steps << c.member << c.fold << c.lines << c.totals;
    Q_UNUSED(scans)
}

void TestPromotion::table()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, member);
    QFETCH(int, fold);
    QFETCH(QStringList, lines);
    QFETCH(QString, totals);

    Bill bill;
    bill.setFold(fold);
    if (!member.isEmpty())
        bill.setMember(QStringLiteral("M1"), member.toDouble());
    for (const QString &step : steps)
        run(bill, step);
    const QStringList got = linesText(bill.cart);
    const QString gotTotals = bill.totalAmt + "|" + bill.fareceAmt + "|" + bill.fullReduceLabel;
    if (qEnvironmentVariableIsSet("PROMO_PRINT")) {
        qInfo().noquote() << QTest::currentDataTag();
        for (const QString &l : got)
            qInfo().noquote() << "   " << l;
        qInfo().noquote() << "   =" << gotTotals;
    }
    QCOMPARE(got, lines);
    QCOMPARE(gotTotals, totals);

    // A second run of the engine and the re-pricing changes nothing.
    Promotion::applyActivities(bill.cart);
    Promotion::recalcActivityPrice(bill.cart);
    bill.refresh();
    QCOMPARE(linesText(bill.cart), lines);
    QCOMPARE(bill.totalAmt + "|" + bill.fareceAmt + "|" + bill.fullReduceLabel, totals);
}

namespace {

// The cart as the selling window writes it back from a parked bill the back office hands
// over: each line as it was shown, but without what only the engine knew of it (the group
// of its activity, the gift mark, the met flags, the activity's id on a line whose product
// is only given), and the bill without its records; the price last written per barcode is
// the last line's, a gift's nothing when the gift line came last.
Promotion::Cart parkedAndTakenBack(const Promotion::Cart &entered)
{
    namespace Col = CartModelColumns;
    Promotion::BillState state = entered.state;
    Promotion::clearBill(state);
    Promotion::Cart back = Promotion::makeCart(state);
    for (QVector<QString> line : entered.lines) {
        line[Col::ActivityGroup].clear();
        line[Col::ActivityPriceType] = QStringLiteral("0");
        line[Col::RelateActivityId].clear();
        line[Col::IsMeetActivity] = QStringLiteral("0");
        back.state.afterPriceByBarCode.insert(line.at(Col::BarCode), line.at(Col::AfterDiscountPrice).toDouble());
        back.lines.append(line);
    }
    return back;
}

} // namespace

void TestPromotion::parkedCartJoinsAsFresh_data()
{
    QTest::addColumn<QStringList>("before");    // scanned before the bill is parked
    QTest::addColumn<bool>("learnt");           // the gift activities were asked again at F9
    QTest::addColumn<QStringList>("after");     // steps once it is back
    QTest::addColumn<QStringList>("lines");

    const QString gift = QStringLiteral("|0.00|0.00|【赠品】|3|");
    for (const bool learnt : {true, false}) {
        const auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(QStringLiteral("%1%2").arg(QLatin1String(name),
                                                                       learnt ? "" : ", not learnt")));
        };
        *row("b2g1, a fourth") << QStringList{"scan 1001", "scan 1001", "scan 1001"} << learnt
                               << QStringList{"scan 1001"}
                               << QStringList{"1001|3.000|10.00|30.00||1|G-B2G1|1|1|", "1001|1.000" + gift + "G-B2G1|1|1|"};
        // The gift of another product: a second one is paid, split off above the gift.
        *row("separate gift, one more")
            << QStringList{"scan 2001", "scan 2001", "scan 3001"} << learnt << QStringList{"scan 3001"}
            << QStringList{"2001|2.000|20.00|40.00|||G-SEP|1|1|", "3001|1.000|3.00|3.00||1|G-SEP|1|1|",
                           "3001|1.000" + gift + "G-SEP|1|1|"};
        // The purchase goes: the gift is paid again, at its price.
        *row("separate gift, purchase removed") << QStringList{"scan 2001", "scan 2001", "scan 3001"} << learnt
                                                << QStringList{"remove 0", "scan 2001"}
                                                << QStringList{"3001|1.000|3.00|3.00||||0|0|",
                                                               "2001|1.000|20.00|20.00||||0|0|"};
    }
}

void TestPromotion::parkedCartJoinsAsFresh()
{
    QFETCH(QStringList, before);
    QFETCH(bool, learnt);
    QFETCH(QStringList, after);
    QFETCH(QStringList, lines);

    Bill entered;
    for (const QString &step : before)
        run(entered, step);
    Bill bill;
    bill.cart = parkedAndTakenBack(entered.cart);
    QMap<QString, QJsonObject> fresh;
    if (learnt)
        fresh = entered.cart.state.giftRecordByBarCode;
    Promotion::learnParkedLines(bill.cart, fresh);
    // Back as it was shown.
    QCOMPARE(bill.cart.lines.size(), entered.cart.lines.size());
    for (int row = 0; row < bill.cart.lineCount(); ++row)
        for (int column : {1, 4, 7, 8, 9})
            QCOMPARE(bill.cart.text(row, column), entered.cart.text(row, column));

    for (const QString &step : after)
        run(bill, step);
    const QStringList got = linesText(bill.cart);
    if (learnt) {
        QCOMPARE(got, lines);
        return;
    }
    // Without the activities (their request failed) nothing is given away anew, and no
    // line is without its product: every unit that is no gift costs its price.
    for (int row = 0; row < bill.cart.lineCount(); ++row) {
        QVERIFY2(!bill.cart.text(row, CartModelColumns::ProductId).isEmpty(), qPrintable(got.join(" / ")));
        const bool isGift = bill.cart.text(row, CartModelColumns::Remark).contains("赠品");
        QVERIFY2(isGift || bill.cart.number(row, CartModelColumns::AfterDiscountPrice) > 0.0, qPrintable(got.join(" / ")));
    }
    double gifts = 0.0;
    double shownGifts = 0.0;
    for (const QString &line : lines)
        if (line.contains("赠品"))
            gifts += line.section('|', 1, 1).toDouble();
    for (int row = 0; row < bill.cart.lineCount(); ++row)
        if (bill.cart.text(row, CartModelColumns::Remark).contains("赠品"))
            shownGifts += bill.cart.number(row, CartModelColumns::Count);
    QVERIFY2(shownGifts <= gifts, qPrintable(got.join(" / ")));
}

void TestPromotion::giftReply_data()
{
    QTest::addColumn<QJsonValue>("isSuccess");
    QTest::addColumn<bool>("applied");
    QTest::newRow("boolean true") << QJsonValue(true) << true;
    QTest::newRow("text true") << QJsonValue(QStringLiteral("true")) << false;
    QTest::newRow("boolean false") << QJsonValue(false) << false;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
}

void TestPromotion::giftReply()
{
    QFETCH(QJsonValue, isSuccess);
    QFETCH(bool, applied);
    QJsonObject reply{{wire::DataKey, giftActivity("1001")}};
    if (!isSuccess.isUndefined())
        reply.insert(wire::SuccessKey, isSuccess);

    QJsonObject record = product("1001");
    record.insert("ActivityId", "from-rule");
    QMap<QString, QJsonObject> gifts;
    const QJsonObject result = Promotion::GiftActivity::fromReply(record, reply, gifts);

    // Kept per barcode in every case: the engine makes further lines from it.
    QCOMPARE(gifts.value("1001"), result);
    if (applied) {
        QCOMPARE(result.value("ActivityId").toString(), QStringLiteral("G-B2G1"));
        QCOMPARE(result.value("CouponId").toString(), QString());
        const QJsonObject group = QJsonDocument::fromJson(result.value("ActivityGroup").toString().toUtf8()).object();
        QCOMPARE(group.keys(), (QStringList{"GiftList", "ProductList"}));
        QCOMPARE(group.value("GiftList"), giftActivity("1001").value("GiftList"));
    } else {
        QCOMPARE(result.value("ActivityId").toString(), QStringLiteral("from-rule"));
        QVERIFY(!result.contains("ActivityGroup"));
        QVERIFY(!result.contains("CouponId"));
    }
}

void TestPromotion::giftRecordKeptPerBarCode()
{
    QMap<QString, QJsonObject> gifts;
    const QJsonObject reply{{wire::SuccessKey, true}, {wire::DataKey, giftActivity("1001")}};
    QJsonObject first = product("1001");
    first.insert("Count", 1);
    Promotion::GiftActivity::fromReply(first, reply, gifts);
    QJsonObject later = product("1001");
    later.insert("Count", 7);
    Promotion::GiftActivity::fromReply(later, reply, gifts);
    QCOMPARE(gifts.size(), 1);
    QCOMPARE(gifts.value("1001").value("Count").toInt(), 7);
}

// The selling window's gift request: one per asked product, keys in the order the back
// office reads them; the reply applied and kept as above.
void TestPromotion::giftRequest()
{
    ScriptedBackOffice office;
    office.install();
    office.on(wire::request::JudgeProductIsGiving.method,
              QJsonObject{{wire::SuccessKey, true}, {wire::DataKey, giftActivity("1001")}});
    QMap<QString, QJsonObject> gifts;
    const QJsonObject result = SaleRequests::giftActivity(product("1001"), gifts);

    QCOMPARE(office.requests().size(), 1);
    const auto request = office.requestsFor(wire::request::JudgeProductIsGiving.method).first();
    QCOMPARE(request.service, QLatin1String(wire::request::JudgeProductIsGiving.service));
    QCOMPARE(request.route, QLatin1String(wire::request::JudgeProductIsGiving.route));
    QCOMPARE(request.params, Promotion::GiftActivity::requestParams(product("1001")));
    QCOMPARE(request.params, QStringLiteral("{\"ProductId\":\"P-1001\",\"UnitId\":\"U-1001\"}"));
    QCOMPARE(result.value("ActivityId").toString(), QStringLiteral("G-B2G1"));
    QCOMPARE(gifts.value("1001"), result);
}

void TestPromotion::discountFieldParkedWhileRunning()
{
    Bill bill;
    bill.cart.state.wholeBillDiscountText = QStringLiteral("85");
    run(bill, "scan 1001");
    run(bill, "scan 1001");
    QStringList seen;
    bill.cart.onRecalculated = [&](const Promotion::Cart &cart) { seen << cart.state.wholeBillDiscountText; };
    bill.cart.write(0, Promotion::Col::Count, QStringLiteral("3.000"));
    Promotion::applyActivities(bill.cart);
    QVERIFY(seen.size() > 2);
    QCOMPARE(seen.first(), QStringLiteral("85"));
    QCOMPARE(seen.mid(1).removeDuplicates(), seen.size() - 2);
    QCOMPARE(seen.last(), QStringLiteral("0"));
    QCOMPARE(bill.cart.state.wholeBillDiscountText, QStringLiteral("85"));

    // Also when the cart brings no activity in.
    Bill plain;
    plain.cart.state.wholeBillDiscountText = QStringLiteral("12");
    run(plain, "scan 9001");
    Promotion::applyActivities(plain.cart);
    QCOMPARE(plain.cart.state.wholeBillDiscountText, QStringLiteral("12"));
}

void TestPromotion::idListsMatchWholeIds()
{
    QVERIFY(Promotion::listContains("A-1,A-10,", "A-10"));
    QVERIFY(!Promotion::listContains("A-10,", "A-1"));
    QVERIFY(!Promotion::listContains("", ""));
    QCOMPARE(Promotion::listRemove("A-1,A-10,A-1,", "A-1"), QStringLiteral(",A-10,,"));

    // Two lines of one gift activity: applied twice into the list, withdrawn together.
    Bill bill;
    bill.cart.state.boundCouponActivities = QStringLiteral("X,");
    QJsonObject line = product("4001");
    line.insert("Count", 1);
    line.insert("FavType", 4);
    line.insert("ActivityId", "G-CPN");
    bill.cart.insertLine(line);
    bill.cart.insertLine(line);
    for (int row = 0; row < 2; ++row)
        bill.cart.writeQuiet(row, Promotion::Col::RelateActivityId, "G-CPN");
    QVERIFY(Promotion::bindCoupon(bill.cart, QJsonArray{QJsonObject{{"activityId", "G-CPN"}, {"type", 1}}}));
    QCOMPARE(bill.cart.state.boundCouponActivities, QStringLiteral("X,G-CPN,G-CPN,"));
    QVERIFY(!Promotion::bindCoupon(bill.cart, QJsonArray{QJsonObject{{"activityId", "G-CPN"}, {"type", 1}}}));
    QCOMPARE(bill.cart.state.boundCouponActivities, QStringLiteral("X,G-CPN,G-CPN,"));
    QVERIFY(Promotion::bindCoupon(bill.cart, QJsonArray{QJsonObject{{"activityId", "G-CPN"}, {"type", 2}}}));
    QCOMPARE(bill.cart.state.boundCouponActivities, QStringLiteral("X,,,"));
}

void TestPromotion::clearingDropsTheWholeBillRule()
{
    Bill bill;
    run(bill, "scan 8001");
    run(bill, "scan 1001");
    QCOMPARE(bill.cart.state.billRule.type, 2);
    QVERIFY(!bill.cart.state.giftRecordByBarCode.isEmpty());
    Promotion::clearBill(bill.cart.state);
    QCOMPARE(bill.cart.state.billRule.type, 0);
    QCOMPARE(bill.cart.state.billRule.fullAmt, 0.0);
    QVERIFY(bill.cart.state.giftRecordByBarCode.isEmpty());
    QVERIFY(bill.cart.state.afterPriceByBarCode.isEmpty());
}

void TestPromotion::reductionIsTheCurrentCarts()
{
    Bill bill;
    for (int i = 0; i < 3; ++i)
        run(bill, "scan 8001");
    QCOMPARE(bill.fullReduceLabel, QStringLiteral("已减10.00元"));
    QCOMPARE(bill.cart.text(0, Promotion::Col::FullProporAmt), QStringLiteral("10.00"));
    // A line whose activity is not in force keeps the whole bill out: no reduction now, and
    // no share left over from the call before.
    bill.cart.writeQuiet(0, Promotion::Col::ActivityIsEffect, QStringLiteral("0"));
    const Promotion::FullReduction now = Promotion::computeFullReduction(bill.cart);
    QCOMPARE(now.total, 0.0);
    QCOMPARE(now.label, QString());
    QCOMPARE(bill.cart.text(0, Promotion::Col::FullProporAmt), QString());
}

void TestPromotion::couponTiedActivityMetButNotBound()
{
    Bill bill;
    for (int i = 0; i < 3; ++i)
        run(bill, "scan 4001");
    QCOMPARE(bill.cart.state.metCouponActivities, QStringLiteral("G-CPN,"));
    QCOMPARE(bill.cart.state.boundCouponActivities, QString());
    run(bill, "coupon+ G-CPN");
    QCOMPARE(bill.cart.state.boundCouponActivities, QStringLiteral("G-CPN,"));
    QCOMPARE(bill.cart.state.metCouponActivities, QStringLiteral("G-CPN,"));
    run(bill, "remove 1");
    run(bill, "remove 0");
    QCOMPARE(bill.cart.state.metCouponActivities, QString());
}

void TestPromotion::modelFollowsSplitsAndMerges()
{
    QStandardItemModel model(10, Promotion::Col::ColumnCount);
    Bill bill;
    run(bill, "scan 1001");
    bill.cart.changes.clear();
    Promotion::writeCart(bill.cart, &model);
    QCOMPARE(model.rowCount(), 10);

    // Three units: the engine splits the line (the model grows by the inserted row).
    Promotion::Cart cart = Promotion::readCart(model, 1, bill.cart.state);
    cart.write(0, Promotion::Col::Count, QStringLiteral("3.000"));
    Promotion::applyActivities(cart);
    QCOMPARE(cart.lineCount(), 2);
    Promotion::writeCart(cart, &model);
    QCOMPARE(model.rowCount(), 11);
    QCOMPARE(Promotion::readCart(model, 2, cart.state).lines, cart.lines);
    QCOMPARE(model.item(1, Promotion::Col::Count)->textAlignment(), Qt::AlignCenter);

    // Back to two units: the lines merge; a blank row keeps the table's height.
    Promotion::Cart back = Promotion::readCart(model, 2, cart.state);
    back.write(0, Promotion::Col::Count, QStringLiteral("1.000"));
    Promotion::applyActivities(back);
    QCOMPARE(back.lineCount(), 1);
    Promotion::writeCart(back, &model);
    QCOMPARE(model.rowCount(), 11);
    QCOMPARE(Promotion::readCart(model, 1, back.state).lines, back.lines);
    QCOMPARE(model.data(model.index(1, Promotion::Col::BarCode)).toString(), QString());
    QCOMPARE(back.text(0, Promotion::Col::Count), QStringLiteral("2.000"));
}

QTEST_GUILESS_MAIN(TestPromotion)
#include "tst_promotion.moc"
