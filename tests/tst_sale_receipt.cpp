// After a sale is saved: the receipt job (with the coupon receipts, or the drawer alone), the
// member notices, and the reprint of the last bill from the back office's copy; then whole
// sales on the embedded back office whose first receipt and reprint print the same text.
#include "ActionURL.h"
#include "AppProperty.h"
#include "Common.h"
#include "EmbeddedOffice.h"
#include "FilePeek.h"
#include "MainControl.h"
#include "Print/Print.h"
#include "PrintFixture.h"
#include "Sale/CartLine.h"
#include "MoneyRules/CartMath.h"
#include "MoneyRules/CheckoutMath.h"
#include "Ledger/PendingBills.h"
#include "Sale/SaleBill.h"
#include "Sale/SaleNotices.h"
#include "Sale/SaleReceipt.h"
#include "Sale/SaleRequests.h"
#include "Sale/TableModelFactory.h"
#include "ScriptedBackOffice.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardItemModel>
#include <QtTest>
#include <memory>

namespace Col = CartModelColumns;

namespace {

const QJsonObject PrintSet{{"NowPrint", 1}, {"PrintName", ""}, {"PrintIP", ""}, {"WidthType", 1},
                           {"TopTitle", "示例便利店"}, {"BottomTitle", "欢迎再次光临"}};

QJsonObject coupon(const QString &code)
{
    return QJsonObject{{"BillType", 4}, {"CouponCode", code}, {"PrintSet", PrintSet}};
}

QJsonObject savedBill()
{
    return QJsonObject{{"Type", 2},           {"ContactId", "store-1"}, {"SOBId", "sob-1"},
                       {"UserId", "user-1"},  {"ClientId", "m-1"},      {"TotalPoints", 4.0},
                       {"AllIntegral", 124.0}, {"ClientBalance", 0},    {"ClientArrears", 20.0},
                       {"SaleNo", "XS202612120007"}, {"CreateDate", "2026-12-12T18:30:05"}};
}

QJsonObject saveReply()
{
    const QJsonObject booked{{wire::SaleDocument.idKey, "s-7"},
                             {wire::SaleDocument.numberKey, "XS202612120007"},
                             {"CreateDate", "2026-12-12T18:30:05"}};
    return QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, booked}};
}

QJsonObject merchant()
{
    QFile file(QStringLiteral(":/backoffice/demo_store.json"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object().value("Merchants").toArray().at(0).toObject();
}

const QString Cashier = QStringLiteral("a1e4c7d0-2b5f-4a8e-9c3d-6f0b1e4a7c01");

} // namespace

class TestSaleReceipt : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void saleJobs_data();
    void saleJobs();
    void keptBillReceipt();
    void memberStoreFlag_data();
    void memberStoreFlag();

    void notices_data();
    void notices();
    void noticesReachTheBackOffice();

    void reprintPayType_data();
    void reprintPayType();
    void reprintBalance_data();
    void reprintBalance();
    void reprintOnlyOnTextTrue_data();
    void reprintOnlyOnTextTrue();
    void reprintKeys();
    void reprintRefusesWhatCannotPrint_data();
    void reprintRefusesWhatCannotPrint();
    void reprintPrintsNumberTexts();

    void firstReceiptAndReprintAgree_data();
    void firstReceiptAndReprintAgree();
    void noLastSaleNoReprint();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestSaleReceipt::init()
{
    m_home.reset(new TestHome);
    AppProperty::IsManyStores = QStringLiteral("0");
}

void TestSaleReceipt::cleanup()
{
    m_home.reset();
}

// ---- the job of a saved sale ----

void TestSaleReceipt::saleJobs_data()
{
    QTest::addColumn<QJsonObject>("printSet");
    QTest::addColumn<bool>("isPrint");
    QTest::addColumn<QStringList>("coupons");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("printed");   // "sale" or a coupon code, in order
    QTest::newRow("no print settings, no coupons: drawer") << QJsonObject() << true << QStringList() << 2 << QStringList();
    QTest::newRow("printing off, no coupons: drawer") << PrintSet << false << QStringList() << 2 << QStringList();
    QTest::newRow("printing off, two coupons") << PrintSet << false << QStringList({"c1", "c2"}) << 1
                                               << QStringList({"c1", "c2"});
    QTest::newRow("printing, one coupon") << PrintSet << true << QStringList({"c1"}) << 1
                                          << QStringList({"sale", "c1"});
    QTest::newRow("printing") << PrintSet << true << QStringList() << 1 << QStringList({"sale"});
    QTest::newRow("no print settings, one coupon") << QJsonObject() << true << QStringList({"c1"}) << 1
                                                   << QStringList({"c1"});
}

void TestSaleReceipt::saleJobs()
{
    QFETCH(QJsonObject, printSet);
    QFETCH(bool, isPrint);
    QFETCH(QStringList, coupons);
    QFETCH(int, type);
    QFETCH(QStringList, printed);
    QJsonArray couponReceipts;
    for (const QString &code : coupons)
        couponReceipts.append(coupon(code));
    const QJsonObject payment{{"PrintSet", printSet}, {"IsPrint", isPrint}, {"Coupon", couponReceipts}};
    const SaleReceipt::Job job = SaleReceipt::saleJob(savedBill(), payment, 1);
    QCOMPARE(job.type, type);
    QStringList got;
    for (const QJsonValue &v : job.bills) {
        const QJsonObject bill = v.toObject();
        got.append(bill.value("BillType").toInt() == 1 ? QStringLiteral("sale") : bill.value("CouponCode").toString());
        if (bill.value("BillType").toInt() == 1) {
            QCOMPARE(bill.value("SaleNo").toString(), QStringLiteral("XS202612120007"));
            QCOMPARE(bill.value("IsFraction"), QJsonValue(1));
            QCOMPARE(bill.value("isOpenClientPayVal"), QJsonValue(1));
            QCOMPARE(bill.value("PrintSet").toObject(), printSet);
        }
    }
    QCOMPARE(got, printed);
}

void TestSaleReceipt::memberStoreFlag_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("flag");
    QTest::newRow("single, member store") << "0" << "1" << 1;
    QTest::newRow("single, not a member store") << "0" << "0" << 0;
    QTest::newRow("chain, member store") << "1" << "1" << 0;
}

void TestSaleReceipt::memberStoreFlag()
{
    QFETCH(QString, edition);
    QFETCH(QString, setting);
    QFETCH(int, flag);
    AppProperty::IsManyStores = edition;
    m_home->setStoreSettings(QJsonObject{{"IsMemberStore", setting}});
    QCOMPARE(SaleReceipt::memberStoreFlag(), flag);
}

// ---- member notices ----

void TestSaleReceipt::notices_data()
{
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<bool>("weChat");
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("guest") << "" << false << QStringList({ActionURL::SMSPUSHMESSAGE_ACTION});
    QTest::newRow("member") << "m-1" << false << QStringList({ActionURL::SMSPUSHMESSAGE_ACTION});
    QTest::newRow("WeChat member") << "m-1" << true
                                   << QStringList({ActionURL::PUSHMESSAGE_ACTION, ActionURL::SMSPUSHMESSAGE_ACTION});
}

void TestSaleReceipt::notices()
{
    QFETCH(QString, clientId);
    QFETCH(bool, weChat);
    QFETCH(QStringList, actions);
    QJsonObject bill = savedBill();
    bill["ClientId"] = clientId;
    const QJsonObject payment{{"FAReceAmt", 86.5}, {"RemainPreAmt", 0.0}, {"RemainArrears", 20.0}};
    const QList<SaleNotices::Notice> notices = SaleNotices::forSale(bill, saveReply(), payment, weChat);
    QStringList got;
    for (const SaleNotices::Notice &n : notices)
        got.append(n.action);
    QCOMPARE(got, actions);

    const QJsonObject sms = notices.last().data;
    const QJsonObject expectedSms{{"Type", 3},
                                  {"BusiDate", "2026-12-12 18:30:05"},
                                  {"ContactId", "store-1"},
                                  {"SOBId", "sob-1"},
                                  {"ClientId", clientId},
                                  {"UserId", "user-1"},
                                  {"Points", 4.0},
                                  {"TotalPoints", 124.0},
                                  {"Amt", 86.5},
                                  {"GivingAmt", 0},
                                  {"Balance", 0},
                                  {"ReturnCount", 0}};
    QCOMPARE(sms, expectedSms);
    if (weChat) {
        const QJsonObject expectedWeChat{{"Type", 1},
                                         {"BusinessId", "s-7"},
                                         {"BusinessNo", "XS202612120007"},
                                         {"ClientId", clientId},
                                         {"TotalPoints", 4.0},
                                         {"Amt", 86.5},
                                         {"GivingAmt", 0},
                                         {"RemainAmt", 0},
                                         {"RemainArrears", 20.0},
                                         {"RemainTotalPoints", 124.0}};
        QCOMPARE(notices.first().data, expectedWeChat);
    }
    QCOMPARE(SaleNotices::busiDate("2016-03-01T09:30:00"), QStringLiteral("2016-03-01 09:30:00"));
}

void TestSaleReceipt::noticesReachTheBackOffice()
{
    ScriptedBackOffice office;
    office.install();
    office.onSuccess(StandIn::SendMsg.method, QJsonValue(QString()));
    SaleRequests::sendNotices(SaleNotices::forSale(savedBill(), saveReply(), QJsonObject{{"FAReceAmt", 10.0}}, true));
    QTRY_COMPARE(office.count(StandIn::SendMsg.method), 2);
    QStringList actions;
    for (const ScriptedBackOffice::Request &r : office.requestsFor(StandIn::SendMsg.method)) {
        actions.append(r.paramsObject().value("Action").toString());
        QCOMPARE(r.paramsObject().value(wire::DataKey).toObject().value("Amt").toDouble(), 10.0);
    }
    actions.sort();
    QStringList both{ActionURL::PUSHMESSAGE_ACTION, ActionURL::SMSPUSHMESSAGE_ACTION};
    both.sort();
    QCOMPARE(actions, both);
}

// ---- reprint ----

void TestSaleReceipt::reprintPayType_data()
{
    QTest::addColumn<QStringList>("accounts");
    QTest::addColumn<QString>("payType");
    QTest::newRow("bank card and cash") << QStringList({"CashAccountId", "BankAccountId"}) << "21";
    QTest::newRow("no account") << QStringList() << "1";
    QTest::newRow("cash") << QStringList({"CashAccountId"}) << "1";
    QTest::newRow("bank card") << QStringList({"BankAccountId"}) << "2";
    QTest::newRow("stored value and Alipay") << QStringList({"AlipayAccountId", "PreAccountId"}) << "34";
    QTest::newRow("WeChat Pay and cash") << QStringList({"WeChatAccountId", "CashAccountId"}) << "51";
    QTest::newRow("all") << QStringList({"CashAccountId", "BankAccountId", "PreAccountId", "AlipayAccountId",
                                         "WeChatAccountId"}) << "23451";
}

void TestSaleReceipt::reprintPayType()
{
    QFETCH(QStringList, accounts);
    QFETCH(QString, payType);
    QJsonObject data{{"SaleNo", "XS1"}, {"CashAccountId", ""}, {"BankAccountId", ""}, {"PreAccountId", ""}};
    for (const QString &a : accounts)
        data.insert(a, "acc-" + a);
    QCOMPARE(SaleReceipt::payTypeOfAccounts(data), payType);
    QJsonObject job;
    QVERIFY(SaleReceipt::reprintReceipt(QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, data}},
                                        SaleReceipt::ReprintContext(), &job));
    QCOMPARE(job.value("payType").toString(), payType);
}

void TestSaleReceipt::reprintBalance_data()
{
    QTest::addColumn<QJsonValue>("balance");
    QTest::addColumn<QJsonValue>("clientBalance");
    QTest::addColumn<QJsonValue>("clientArrears");
    QTest::newRow("owes 15.5") << QJsonValue(-15.5) << QJsonValue(0) << QJsonValue(15.5);
    QTest::newRow("holds 20") << QJsonValue(20.004) << QJsonValue(20.0) << QJsonValue(0);
    QTest::newRow("nothing") << QJsonValue(0) << QJsonValue(0) << QJsonValue(0);
    QTest::newRow("less than a cent owed") << QJsonValue(-0.004) << QJsonValue(0) << QJsonValue(0);
    QTest::newRow("as text") << QJsonValue("-8.125") << QJsonValue(0) << QJsonValue(8.13);
    QTest::newRow("missing (a guest)") << QJsonValue(QJsonValue::Undefined) << QJsonValue(0) << QJsonValue(0);
}

void TestSaleReceipt::reprintBalance()
{
    QFETCH(QJsonValue, balance);
    QFETCH(QJsonValue, clientBalance);
    QFETCH(QJsonValue, clientArrears);
    QJsonObject data{{"SaleNo", "XS1"}};
    data.insert("Balance", balance);
    QJsonObject job;
    QVERIFY(SaleReceipt::reprintReceipt(QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, data}},
                                        SaleReceipt::ReprintContext(), &job));
    QCOMPARE(job.value("ClientBalance"), clientBalance);
    QCOMPARE(job.value("ClientArrears"), clientArrears);
}

void TestSaleReceipt::reprintOnlyOnTextTrue_data()
{
    QTest::addColumn<QString>("replyText");
    QTest::addColumn<bool>("prints");
    QTest::newRow("text true") << R"({"IsSuccess":"true","Data":{"SaleNo":"XS1"}})" << true;
    QTest::newRow("JSON true") << R"({"IsSuccess":true,"Data":{"SaleNo":"XS1"}})" << false;
    QTest::newRow("text false") << R"({"IsSuccess":"false","Message":"登录后还没有销售单"})" << false;
    QTest::newRow("unreadable") << "<html>502</html>" << false;
    QTest::newRow("empty") << "" << false;
}

void TestSaleReceipt::reprintOnlyOnTextTrue()
{
    QFETCH(QString, replyText);
    QFETCH(bool, prints);
    ScriptedBackOffice office;
    office.install();
    office.onText(wire::request::GetLastSaleDetail.method, replyText);
    AppProperty::userLoginInfo->UserId = "u-1";
    AppProperty::userLoginInfo->DeviceId = "d-1";
    AppProperty::userLoginInfo->ContactId = "c-1";
    QJsonObject job{{"untouched", true}};
    QCOMPARE(SaleReceipt::reprintReceipt(SaleRequests::lastSale(), SaleReceipt::ReprintContext(), &job), prints);
    QCOMPARE(job.contains("untouched"), !prints);
    QCOMPARE(office.count(wire::request::GetLastSaleDetail.method), 1);
    QCOMPARE(office.requestsFor(wire::request::GetLastSaleDetail.method).at(0).paramsObject(),
             QJsonObject({{"UserId", "u-1"}, {"DeviceId", "d-1"}, {"ContactId", "c-1"}}));
}

void TestSaleReceipt::reprintKeys()
{
    const QJsonArray lines{QJsonObject{{"ProductName", "可乐"}, {"SaleCount", 2}, {"NoReturnCount", 2}}};
    const QJsonObject data{{"SaleId", "s-1"},        {"SaleNo", "XS202612120003"}, {"ClientName", "张敏"},
                           {"ClientCode", "8800001"}, {"CreateDate", "2026-12-12T10:00:00"},
                           {"Points", 1234.0},       {"TotalPoints", 2514.0},      {"SaleAmt", 12345.67},
                           {"DiscountRate", 100.0},  {"FAReceAmt", "12345.67"},    {"FractionAmt", -0.07},
                           {"CashAmt", 345.67},      {"BankAmt", 12000.0},          {"GivechangeAmt", 0.0},
                           {"ProductCount", 42.5},   {"FullReduAmt", 10.0},         {"FavAmt", "5.00"},
                           {"CashAccountId", "c"},   {"BankAccountId", "b"},        {"Balance", 487.5},
                           {"ProductList", lines},   {"ReceAmt", 12345.67}};
    SaleReceipt::ReprintContext context;
    context.deviceId = "d-1";
    context.userId = "u-1";
    context.printSet = PrintSet;
    context.isOpenClientPayVal = 1;
    QJsonObject job;
    QVERIFY(SaleReceipt::reprintReceipt(QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, data}}, context, &job));
    const QJsonObject expected{{"SaleNo", "XS202612120003"}, {"ClientName", "张敏"}, {"ClientCode", "8800001"},
                               {"TotalPoints", 1234.0},      {"AllIntegral", 2514.0},
                               {"CreateDate", "2026-12-12T10:00:00"},
                               {"SaleAmt", 12345.67},        {"DiscountRate", 100.0}, {"FAReceAmt", 12345.67},
                               {"FractionAmt", -0.07},       {"CashAmt", 345.67},     {"BankAmt", 12000.0},
                               {"PreAmt", 0.0},              {"AlipayAmt", 0.0},      {"WeChatAmt", 0.0},
                               {"GivechangeAmt", 0.0},       {"ProductCount", 42.5},  {"FullReduAmt", 10.0},
                               {"FavAmt", "5.00"},           {"payType", "21"},       {"ProductList", lines},
                               {"DeviceId", "d-1"},          {"UserId", "u-1"},       {"PrintSet", PrintSet},
                               {"BillType", 1},              {"isOpenClientPayVal", 1}, {"IsFraction", 1},
                               {"ClientBalance", 487.5},     {"ClientArrears", 0}};
    QCOMPARE(job, expected);
    // The amounts print as the bill had them.
    AppProperty::userLoginInfo->UserName = QStringLiteral("张三");
    ScriptedBackOffice office;
    office.install();
    office.on(wire::request::GetPrintTemplate.method,
              QJsonObject{{wire::SuccessKey, true}, {wire::DataKey, QJsonObject{{"HasData", false}}}});
    const QString text = PrintFixture::filledTemplate(job);
    QVERIFY(text.contains("XS202612120003"));
    QVERIFY(text.contains("12345.67"));
    QVERIFY(text.contains("12000.00"));
}

// A kept bill's receipt: its number not given yet in the store's words, the time it was
// settled, the member's figures as on any receipt.
void TestSaleReceipt::keptBillReceipt()
{
    const QJsonObject posted{{wire::SaleDocument.keyName, "k-1"}, {wire::SettleTimeKey, "2026-12-13 10:05:07"},
                             {"ClientId", "m-1"},      {"SaleAmt", 30.0},
                             {wire::SaleDocument.amountKey, 30.0}, {"CashAmt", 30.0},
                             {"payType", "1"},         {"ProductCount", 10.0}};
    const QJsonObject payment{{"FAReceAmt", 30.0}, {"CashAmt", 30.0}, {"payType", "1"}, {"RemainArrears", 0.0},
                              {"PrintSet", PrintSet}, {"IsPrint", true}};
    const QJsonObject reply = SaleBill::withSaveReply(posted, SaleReceipt::keptBillReply(posted), payment, 80.0, "3",
                                                      "120", "8800004");
    QCOMPARE(reply.value("SaleNo").toString(), QStringLiteral("待上传，上传后生成"));
    QCOMPARE(reply.value("CreateDate").toString(), QStringLiteral("2026-12-13 10:05:07"));
    QCOMPARE(reply.value("ClientBalance").toDouble(), 80.0);
    QCOMPARE(reply.value("AllIntegral").toDouble(), 123.0);
    const SaleReceipt::Job job = SaleReceipt::saleJob(reply, payment, 1);
    QCOMPARE(job.type, 1);
    QCOMPARE(job.bills.size(), 1);

    ScriptedBackOffice office;
    office.install();
    office.on(wire::request::GetPrintTemplate.method,
              QJsonObject{{wire::SuccessKey, true}, {wire::DataKey, QJsonObject{{"HasData", false}}}});
    const QString text = PrintFixture::filledTemplate(job.bills.at(0).toObject());
    QVERIFY2(text.contains(QStringLiteral("单据号：待上传，上传后生成\r\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("下单时间：2026-12-13 10:05:07")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("会员卡：8800004")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("应收：30.00")), qPrintable(text));
}

void TestSaleReceipt::reprintRefusesWhatCannotPrint_data()
{
    QTest::addColumn<QString>("replyText");
    QTest::addColumn<QString>("notice");
    const QString noSale = QStringLiteral("登录后您还没有销售，无法打印");
    const QString unreadable = QStringLiteral("单据数据异常");
    const QString bill = R"({"IsSuccess":"true","Data":{"SaleNo":"XS1","SaleAmt":%1,"CashAmt":%2,)"
                         R"("ProductList":[{"ProductName":"可乐","SalePrice":%3,"SaleCount":%4,"SaleAmt":3}]}})";
    QTest::newRow("true without Data") << R"({"IsSuccess":"true"})" << noSale;
    QTest::newRow("Data null") << R"({"IsSuccess":"true","Data":null})" << noSale;
    QTest::newRow("Data a text") << R"({"IsSuccess":"true","Data":"XS1"})" << noSale;
    QTest::newRow("Data an array") << R"({"IsSuccess":"true","Data":[{"SaleNo":"XS1"}]})" << noSale;
    QTest::newRow("Data without a bill number") << R"({"IsSuccess":"true","Data":{"SaleAmt":3}})" << noSale;
    QTest::newRow("lines not an array") << R"({"IsSuccess":"true","Data":{"SaleNo":"XS1","ProductList":"x"}})"
                                        << noSale;
    QTest::newRow("amount 1e308") << bill.arg("1e308", "3", "3", "1") << unreadable;
    QTest::newRow("cash NaN") << bill.arg("3", R"("NaN")", "3", "1") << unreadable;
    QTest::newRow("amount a word") << bill.arg(R"("abc")", "3", "3", "1") << unreadable;
    QTest::newRow("line price 1e308") << bill.arg("3", "3", "1e308", "1") << unreadable;
    QTest::newRow("line price -1") << bill.arg("3", "3", "-1", "1") << unreadable;
    QTest::newRow("line count NaN") << bill.arg("3", "3", "3", R"("NaN")") << unreadable;
    QTest::newRow("line not a record") << R"({"IsSuccess":"true","Data":{"SaleNo":"XS1","ProductList":[1]}})"
                                       << unreadable;
    QTest::newRow("readable") << bill.arg("3", "3", "3", "1") << QString();
}

void TestSaleReceipt::reprintRefusesWhatCannotPrint()
{
    QFETCH(QString, replyText);
    QFETCH(QString, notice);
    QJsonObject job{{"untouched", true}};
    QString said;
    const bool prints = SaleReceipt::reprintReceipt(QJsonDocument::fromJson(replyText.toUtf8()).object(),
                                                    SaleReceipt::ReprintContext(), &job, &said);
    QCOMPARE(prints, notice.isEmpty());
    QCOMPARE(said, notice);
    QCOMPARE(job.contains("untouched"), !prints);
}

void TestSaleReceipt::reprintPrintsNumberTexts()
{
    const QJsonObject data{
        {"SaleNo", "XS202612120009"}, {"SaleAmt", "12.50"}, {"FAReceAmt", "12.50"}, {"CashAmt", "20.00"},
        {"GivechangeAmt", "7.50"}, {"CashAccountId", "c"},
        {"ProductList", QJsonArray{QJsonObject{{"ProductName", "薯片"}, {"BarCode", "6900000000001"},
                                               {"SalePrice", "6.25"}, {"SaleCount", "2.000"}, {"SaleAmt", "12.50"},
                                               {"DiscountRate", "100"}, {"DiscountPrice", "6.25"}}}}};
    QJsonObject job;
    QVERIFY(SaleReceipt::reprintReceipt(QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, data}},
                                        SaleReceipt::ReprintContext(), &job));
    QCOMPARE(job.value("SaleAmt"), QJsonValue(12.5));
    const QJsonObject line = job.value("ProductList").toArray().at(0).toObject();
    QCOMPARE(line.value("SalePrice"), QJsonValue(6.25));
    QCOMPARE(line.value("SaleCount"), QJsonValue(2));
    AppProperty::userLoginInfo->UserName = QStringLiteral("张三");
    ScriptedBackOffice office;
    office.install();
    office.on(wire::request::GetPrintTemplate.method,
              QJsonObject{{wire::SuccessKey, true}, {wire::DataKey, QJsonObject{{"HasData", false}}}});
    const QString text = PrintFixture::filledTemplate(job);
    // Cash paid prints with the change it gave.
    QVERIFY2(text.contains("6.25") && text.contains("12.50") && text.contains("27.50"), qPrintable(text));
    QVERIFY(!text.contains("inf", Qt::CaseInsensitive) && !text.contains("nan", Qt::CaseInsensitive));
}

// ---- whole sales on the embedded back office ----

void TestSaleReceipt::firstReceiptAndReprintAgree_data()
{
    QTest::addColumn<QString>("member");      // "" guest, "rich" 500 on the card, "owing" owes 30
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<double>("fullReduce");
    QTest::addColumn<double>("cash");
    QTest::addColumn<double>("bank");
    QTest::addColumn<QString>("balanceLine");  // what the receipt says of the member's money
    QTest::newRow("guest, cash and bank card, amount off, full reduction") << "" << 1 << "3.5" << 5.0 << 20.0
                                                                           << -1.0 << QString();
    QTest::newRow("member with stored value pays cash with change") << "rich" << 0 << "95" << 0.0 << 200.0 << 0.0
                                                                    << "实时余额：500.00";
    QTest::newRow("member owing pays cash with change") << "owing" << 0 << "" << 0.0 << 100.0 << 0.0 << "实时欠款：30.00";
    QTest::newRow("member owing pays 10 short") << "owing" << 0 << "" << 0.0 << -10.0 << 0.0 << "实时欠款：40.00";
}

// A sale from cart to receipt against the embedded back office: the bill the window builds,
// the payment the checkout makes, one save, the receipt it prints; then the reprint of that
// bill from the back office prints the same receipt.
void TestSaleReceipt::firstReceiptAndReprintAgree()
{
    QFETCH(QString, member);
    QFETCH(int, mode);
    QFETCH(QString, discount);
    QFETCH(double, fullReduce);
    QFETCH(double, cash);
    QFETCH(double, bank);
    QFETCH(QString, balanceLine);

    EmbeddedOffice office(m_home->path());
    const QJsonObject m = merchant();
    UserLoginInfo *user = AppProperty::userLoginInfo;
    user->ContactId = m.value("Store").toObject().value("ContactId").toString();
    user->SOBId = m.value("AccountSet").toObject().value("SOBId").toString();
    user->DeviceId = m.value("DeviceId").toString();
    user->UserId = Cashier;
    user->UserName = QStringLiteral("收银员");
    QVERIFY(ServerReply::isSuccess(ServerReply::post(
        wire::request::StartUserShiftInfo,
        {{"ContactId", user->ContactId}, {"UserId", Cashier}, {"DeviceId", user->DeviceId}, {"SOBId", user->SOBId},
         {"Type", 2}})));

    // The cart: three lines, one of them weighed.
    QObject owner;
    TableModelFactory factory;
    QStandardItemModel *cart = factory.createSaleModel(12, Col::ColumnCount, &owner);
    const QList<QJsonObject> records{
        {{"BarCode", "6901234567892"}, {"ProductName", "可乐 550ml"}, {"Count", 2}, {"ProductSalePrice", 3.0},
         {"DiscountRate", 100}, {"ProductId", "P-cola"}, {"UnitId", "U-cola-1"}, {"CanPoint", true}},
        {{"BarCode", "2100012003456"}, {"ProductName", "散装大米"}, {"Count", 2.345}, {"ProductSalePrice", 4.6},
         {"DiscountRate", 90}, {"ProductId", "P-rice"}, {"UnitId", "U-rice"}, {"CanPoint", true}},
        {{"BarCode", "6901234567809"}, {"ProductName", "可乐 整箱"}, {"Count", 1}, {"ProductSalePrice", 33.0},
         {"DiscountRate", 100}, {"ProductId", "P-cola"}, {"UnitId", "U-cola-2"}, {"CanPoint", false},
         {"UnitRatio", 12}, {"UnitName", "箱"}, {"MainUnitName", "瓶"}}};
    for (int row = 0; row < records.size(); ++row) {
        QVector<QString> cells = CartLine::cells(records.at(row), row, QString(), 100, 3).cells;
        for (int column = 0; column < Col::ColumnCount; ++column)
            cart->setData(cart->index(row, column), cells.at(column));
    }
    const CartMath::Totals sums = CartMath::sumLines(*cart, records.size());
    if (fullReduce > 0)
        for (int row = 0; row < records.size(); ++row)
            cart->setData(cart->index(row, Col::FullProporAmt),
                          Common::formatNumber(fullReduce * cart->index(row, Col::Subtotal).data().toDouble()
                                               / sums.amount));

    QString clientId, clientName = QStringLiteral("散客"), clientCode;
    double memberBalance = 0, pointsBefore = 0;
    FilePeek peek(office.office().databasePath());
    if (!member.isEmpty()) {
        clientId = member == "rich" ? QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d01")
                                    : QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d02");
        clientName = peek.value("SELECT client_name FROM client WHERE client_id = ?", {clientId}).toString();
        clientCode = peek.value("SELECT client_code FROM client WHERE client_id = ?", {clientId}).toString();
        pointsBefore = peek.value("SELECT total_points FROM client WHERE client_id = ?", {clientId}).toDouble();
        memberBalance = peek.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {clientId}).toDouble();
    }

    SaleBill::Inputs in = SaleBill::inputsFromLogin();
    in.cart = cart;
    in.lineCount = records.size();
    in.totalText = Common::formatNumber(sums.amount);
    in.discountText = discount;
    in.discountMode = mode;
    in.fullReduceTotal = fullReduce;
    in.amountDueText = Common::formatNumber(CartMath::amountDue(sums.amount - fullReduce, mode, discount));
    in.clientId = clientId;
    in.clientName = clientName;
    in.pointRule = 10;
    in.pointsText = clientId.isEmpty() ? QString()
                                       : CartMath::pointsText(*cart, records.size(), mode, discount, sums.amount, 10);
    const SaleBill::Built built = SaleBill::build(in);

    // The checkout: cash (and bank card) against the amount due; a negative cash figure pays
    // that much short.
    using namespace CheckoutMath;
    const double due = roundReceivable(in.amountDueText, 1).rounded;
    PaymentInputs pay;
    pay.row1 = {QStringLiteral("现金"), cash < 0 ? due + cash : cash, true};
    pay.ticked = QStringLiteral("1");
    if (bank < 0) {
        pay.row2 = {QStringLiteral("银联卡"), due - pay.row1.amount, true};
        pay.ticked = QStringLiteral("12");
    }
    pay.due = due;
    pay.memberBalance = memberBalance;
    pay.usableBalance = qMax(0.0, memberBalance);
    pay.isPrint = true;
    pay.printSet = PrintSet;
    QJsonObject payment = paymentRecord(pay);
    payment.insert("Coupon", QJsonArray());

    const QJsonObject posted = SaleBill::withPayment(built.bill, payment, Common::formatNumberByDigit(sums.count, 3),
                                                     fullReduce, user->ContactId, PendingBills::newClientKey());
    PendingBills store;
    QVERIFY(store.open(PendingBills::saleKind(), posted));
    const ServerReply::Posted sent = store.sendOpen(store.entry(posted.value(wire::SaleDocument.keyName).toString()));
    QVERIFY(sent.reach == ServerReply::Reach::Reached);
    const QJsonObject reply = sent.reply;
    QCOMPARE(store.count(), 0);
    const QJsonObject saved = SaleBill::withSaveReply(posted, reply, payment, memberBalance, in.pointsText,
                                                      QString::number(pointsBefore), clientCode);
    QVERIFY(saved.value("SaleNo").toString().startsWith(QLatin1String(wire::SaleDocument.prefix)));
    QVERIFY(saved.value("CreateDate").toString().contains('T'));

    // What the back office keeps is what was posted, and its lines add up to the amount due.
    const QJsonObject kept = QJsonDocument::fromJson(
        peek.value("SELECT bill_json FROM sale_bill WHERE sale_no = ?", {saved.value("SaleNo").toString()})
            .toString().toUtf8()).object();
    QCOMPARE(kept.value(wire::SaleDocument.keyName), posted.value(wire::SaleDocument.keyName));
    QCOMPARE(kept.value(wire::SaleDocument.amountKey).toDouble(), due);
    double lineSum = 0;
    for (const QJsonValue &v : kept.value("ProductList").toArray())
        lineSum += v.toObject().value("AfterAmt").toDouble();
    QVERIFY2(qAbs(lineSum - in.amountDueText.toDouble()) < 0.005, qPrintable(QString::number(lineSum)));

    const SaleReceipt::Job job = SaleReceipt::saleJob(saved, payment, 1);
    QCOMPARE(job.type, 1);
    QCOMPARE(job.bills.size(), 1);
    const QString first = PrintFixture::filledTemplate(job.bills.at(0).toObject());
    QVERIFY(first.contains(saved.value("SaleNo").toString()));
    if (!balanceLine.isEmpty())
        QVERIFY2(first.contains(balanceLine), qPrintable(first));

    SaleReceipt::ReprintContext context = SaleReceipt::reprintContext();
    context.printSet = PrintSet;
    context.isOpenClientPayVal = 1;
    QJsonObject again;
    QVERIFY(SaleReceipt::reprintReceipt(SaleRequests::lastSale(), context, &again));
    QCOMPARE(PrintFixture::filledTemplate(again), first);
}

void TestSaleReceipt::noLastSaleNoReprint()
{
    EmbeddedOffice office(m_home->path());
    AppProperty::userLoginInfo->UserId = Cashier;
    AppProperty::userLoginInfo->DeviceId = merchant().value("DeviceId").toString();
    AppProperty::userLoginInfo->ContactId = merchant().value("Store").toObject().value("ContactId").toString();
    QJsonObject job;
    QVERIFY(!SaleReceipt::reprintReceipt(SaleRequests::lastSale(), SaleReceipt::ReprintContext(), &job));
    QVERIFY(job.isEmpty());
}

QTEST_MAIN(TestSaleReceipt)
#include "tst_sale_receipt.moc"
