// Receipts from template to printer text: the template fetch, placeholders and conditional
// blocks, the fill steps of every bill type, mark-up, centring and line layout, checked
// against golden files, and the raster picture bytes.
#include "Print/EscPos.h"
#include "Print/Print.h"
#include "PrintFixture.h"
#include "ScriptedBackOffice.h"
#include "TestHome.h"
#include "Wire.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextCodec>
#include <QtTest>

using namespace PrintFixture;

class TestPrintReceipts : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void builtInTemplatesAreByteExact_data();
    void builtInTemplatesAreByteExact();
    void goldenReceipts_data();
    void goldenReceipts();
    void conditionalBlocks_data();
    void conditionalBlocks();
    void columnHelpers_data();
    void columnHelpers();
    void centring_data();
    void centring();
    void squeezingAndBlankLines_data();
    void squeezingAndBlankLines();
    void templateFetch_data();
    void templateFetch();
    void saleReceiptRules_data();
    void saleReceiptRules();
    void itemNameColumns_data();
    void itemNameColumns();
    void otherReceiptRules_data();
    void otherReceiptRules();
    void pictureLinesSplitTheReceipt();
    void rasterBands_data();
    void rasterBands();

private:
    TestHome *m_home = nullptr;
    ScriptedBackOffice *m_office = nullptr;
};

void TestPrintReceipts::init()
{
    m_home = new TestHome;
    m_office = new ScriptedBackOffice;
    m_office->install();
    noStoreTemplates(*m_office);
    logIn();
}

void TestPrintReceipts::cleanup()
{
    delete m_office;
    delete m_home;
}

// ---- the built-in templates ----

void TestPrintReceipts::builtInTemplatesAreByteExact_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("trailingBreaks");
    QTest::newRow("sale 58") << "t_sale_58" << 33 << 0;
    QTest::newRow("sale 80") << "t_sale_80" << 31 << 0;
    QTest::newRow("return 58") << "t_saleReturn_58" << 28 << 0;
    QTest::newRow("return 80") << "t_saleReturn_80" << 27 << 0;
    QTest::newRow("top-up 58") << "t_clientpay_58" << 15 << 0;
    QTest::newRow("top-up 80") << "t_clientpay_80" << 15 << 0;
    QTest::newRow("coupon 58") << "t_coupon_58" << 17 << 5;
    QTest::newRow("coupon 80") << "t_coupon_80" << 12 << 0;
    QTest::newRow("shift 58") << "t_shift_58" << 21 << 0;
    QTest::newRow("shift 80") << "t_shift_80" << 16 << 0;
}

void TestPrintReceipts::builtInTemplatesAreByteExact()
{
    QFETCH(QString, name);
    QFETCH(int, lines);
    QFETCH(int, trailingBreaks);
    QFile file(QStringLiteral(":/printTemplate/resource/printTemplate/") + name + QStringLiteral(".txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xef\xbb\xbf"));
    QCOMPARE(bytes.count("\r\n"), lines - 1);
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));   // no bare LF
    QVERIFY(bytes.endsWith(QByteArray("\r\n").repeated(trailingBreaks)));
    if (trailingBreaks == 0)
        QVERIFY(!bytes.endsWith('\n'));
    QVERIFY(!bytes.endsWith(QByteArray("\r\n").repeated(trailingBreaks + 1)));

    // What the print thread reads: the text without the mark.
    PrintProbe print;
    print.billType = QStringList{"", "t_sale", "t_saleReturn", "t_clientpay", "t_coupon", "t_shift"}
                         .indexOf(name.section(QLatin1Char('_'), 0, 1));
    print.printSet = printSet(name.endsWith(QLatin1String("80")) ? 2 : 1);
    QCOMPARE(print.localTemplatePath(), file.fileName());
    print.billType = 4;   // no request
    print.getPrintTemplateContent();
    QVERIFY(!print.content.startsWith(QChar(0xfeff)));
}

// ---- golden receipts ----

void TestPrintReceipts::goldenReceipts_data()
{
    QTest::addColumn<QJsonObject>("bill");
    QTest::addColumn<QString>("name");
    QTest::newRow("sale 58") << saleBill(1) << "sale_58";
    QTest::newRow("sale 80") << saleBill(2) << "sale_80";
    QTest::newRow("return 58") << returnBill(1) << "return_58";
    QTest::newRow("top-up 58") << topUpBill(1) << "topup_58";
    QTest::newRow("coupon 58") << couponBill(1) << "coupon_58";
    QTest::newRow("shift 80") << shiftBill(2) << "shift_80";
}

void TestPrintReceipts::goldenReceipts()
{
    QFETCH(QJsonObject, bill);
    QFETCH(QString, name);
    PrintProbe print;
    print.currentBill = bill;
    print.billType = bill.value("BillType").toInt();
    print.fillTemplate();
    QVERIFY(matchesGolden(print.content.toUtf8(), name + QStringLiteral(".fill.txt")));

    print.prepareReceipt(bill);
    // The barcode picture's name holds the time: the golden file holds a stand-in.
    QString laidOut = print.content;
    laidOut.replace(QRegularExpression(QStringLiteral("<img>[^<]*</img>")), QStringLiteral("<img>BARCODE</img>"));
    QVERIFY(matchesGolden(EscPos::text(laidOut), name + QStringLiteral(".bytes")));
    for (const QString &path : qAsConst(print.barcodeFiles))
        QFile::remove(path);
}

// ---- placeholders and conditional blocks ----

void TestPrintReceipts::conditionalBlocks_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    const QString twoLine = QStringLiteral("a\r\n<ifnotnull>余额：#{实时余额}\r\n(元)</ifnotnull>\r\nb");
    QTest::newRow("two-line block, empty") << twoLine << "" << "a\r\n\r\nb";
    QTest::newRow("two-line block, value") << twoLine << "5.00" << "a\r\n余额：5.00\r\n(元)\r\nb";
    QTest::newRow("outside a block, empty") << "单据号：#{实时余额}" << "" << "单据号：";
    QTest::newRow("outside a block, value") << "单据号：#{实时余额}" << "X1" << "单据号：X1";
    QTest::newRow("in a block and outside, empty")
        << "<ifnotnull>A#{实时余额}</ifnotnull>|#{实时余额}" << "" << "|#{实时余额}";
    QTest::newRow("in a block and outside, value")
        << "<ifnotnull>A#{实时余额}</ifnotnull>|#{实时余额}" << "7" << "A7|7";
    QTest::newRow("two halves of one line, first empty")
        << "<ifnotnull>X：#{实时余额}</ifnotnull>  <ifnotnull>Y：#{欠款}</ifnotnull>" << ""
        << "  <ifnotnull>Y：#{欠款}</ifnotnull>";
    QTest::newRow("placeholder absent") << "nothing here" << "" << "nothing here";
}

void TestPrintReceipts::conditionalBlocks()
{
    QFETCH(QString, templ);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    PrintProbe print;
    print.content = templ;
    print.conditionalBlocks = PrintProbe::regexCaptureAll(templ, QStringLiteral("<ifnotnull>.*</ifnotnull>"));
    print.replaceField(QStringLiteral("#{实时余额}"), value);
    QCOMPARE(print.content, expected);
}

// ---- column helpers ----

void TestPrintReceipts::columnHelpers_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("amount short") << PrintProbe::padAmount("12.50") << "12.50   ";
    QTest::newRow("amount full") << PrintProbe::padAmount("12345.00") << "12345.00 ";
    QTest::newRow("pad Chinese") << PrintProbe::padTo("可乐", 10) << QString("可乐") + QString(6, ' ');
    QTest::newRow("pad exact") << PrintProbe::padTo("0123456789", 10) << "0123456789 ";
    QTest::newRow("spaces for") << PrintProbe::spacesFor("茶a") << "   ";
    QTest::newRow("centre 58") << PrintProbe::centerLine("销售单", 29) << QString(11, ' ') + "销售单" + QString(11, ' ');
    QTest::newRow("centre n-1") << PrintProbe::centerLine(QString(28, 'x'), 29) << QString(28, 'x');
    QTest::newRow("centre n") << PrintProbe::centerLine(QString(29, 'x'), 29) << QString(29, 'x');
    QTest::newRow("centre n-2") << PrintProbe::centerLine(QString(27, 'x'), 29) << " " + QString(27, 'x') + " ";
    QTest::newRow("money") << PrintProbe::formatMoney(3) << "3.00";
    QTest::newRow("money half away") << PrintProbe::formatMoney(2.675) << "2.68";
    QTest::newRow("count whole") << PrintProbe::formatCount(1) << "1";
    QTest::newRow("count fraction") << PrintProbe::formatCount(2.5) << "2.5";
    QTest::newRow("count million") << PrintProbe::formatCount(1000000) << "1e+06";
    QTest::newRow("percent") << PrintProbe::formatPercent(100) << "100.00%";
}

void TestPrintReceipts::columnHelpers()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// ---- mark-up and layout ----

void TestPrintReceipts::centring_data()
{
    QTest::addColumn<int>("widthType");
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("expected");
    const QString bold = QStringLiteral("\x1c\x21\x08\x1b\x21\x10");
    const QString normal = QStringLiteral("\x1c\x21\x01\x1b\x21\x01");
    QTest::newRow("58") << 1 << "<center>销售单</center>" << QString(11, ' ') + "销售单" + QString(11, ' ') + "\n";
    QTest::newRow("80") << 2 << "<center>销售单</center>" << QString(21, ' ') + "销售单" + QString(21, ' ') + "\n";
    QTest::newRow("other width") << 0 << "<center>销售单</center>" << QString(11, ' ') + "销售单" + QString(11, ' ') + "\n";
    // The two six-byte commands count: (29 - 4 - 12) / 2 = 6.
    QTest::newRow("bold inside") << 1 << "<center><bold>活动</bold></center>"
                                 << QString(6, ' ') + bold + "活动" + normal + QString(6, ' ') + "\n";
    QTest::newRow("spaces only") << 1 << "x\r\n<center>   </center>\r\ny" << "x\r\ny\n";
    QTest::newRow("same text elsewhere") << 2 << "<center>AB</center>\r\nAB"
                                         << QString(23, ' ') + "AB" + QString(23, ' ') + "\r\n" + QString(23, ' ') + "AB" + QString(23, ' ') + "\n";
    QTest::newRow("leftover tags") << 1 << "<center>x<ifnotnull>y</ifnotnull>" << "xy\n";
    QTest::newRow("nbsp") << 1 << "a<&nbsp><&nbsp>b" << "a  b\n";
}

void TestPrintReceipts::centring()
{
    QFETCH(int, widthType);
    QFETCH(QString, templ);
    QFETCH(QString, expected);
    PrintProbe print;
    print.printSet = QJsonObject{{"WidthType", widthType}};
    print.content = templ;
    print.convertStyleTags();
    print.alignCenterTags();
    print.BeautifyTempcontent();
    QCOMPARE(print.content, expected);
}

void TestPrintReceipts::squeezingAndBlankLines_data()
{
    QTest::addColumn<int>("widthType");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    // 40 columns with runs of spaces: one space at a time until 31 columns fit.
    const QString forty = QStringLiteral("AB") + QString(10, ' ') + "CD" + QString(10, ' ') + "EF" + QString(13, ' ') + "G";
    QTest::newRow("58 squeezed to 31") << 1 << forty << "AB" + QString(1, ' ') + "CD" + QString(10, ' ') + "EF" + QString(13, ' ') + "G" + "\n";
    QTest::newRow("80 keeps 40") << 2 << forty << forty + "\n";
    QTest::newRow("no runs left")
        << 1 << QStringLiteral("a b c d e f g h i j k l m n o p q r s t") << "a b c d e f g h i j k l m n o p q r s t\n";
    QTest::newRow("leading spaces go first") << 1 << QString(4, ' ') + QString(29, 'x') + "  y"
                                             << " " + QString(29, 'x') + " y\n";
    QTest::newRow("blank and empty lines dropped") << 1 << "a\r\n   \r\n\r\n\nb" << "a\r\nb\n";
    QTest::newRow("kept blank line") << 1 << "a\r\n<br>\r\nb" << "a\r\n \r\nb\n";
    QTest::newRow("nbsp squeezed") << 1 << QString(20, 'x') + "<&nbsp><&nbsp><&nbsp>" + QString(10, 'y')
                                   << QString(20, 'x') + " " + QString(10, 'y') + "\n";
}

void TestPrintReceipts::squeezingAndBlankLines()
{
    QFETCH(int, widthType);
    QFETCH(QString, line);
    QFETCH(QString, expected);
    PrintProbe print;
    print.printSet = QJsonObject{{"WidthType", widthType}};
    print.content = line;
    print.convertStyleTags();
    print.alignCenterTags();
    print.BeautifyTempcontent();
    QCOMPARE(print.content, expected);
    QVERIFY(print.imageLines.isEmpty());
}

// ---- the template fetch ----

void TestPrintReceipts::templateFetch_data()
{
    QTest::addColumn<int>("billType");
    QTest::addColumn<QJsonValue>("widthType");
    QTest::addColumn<QString>("reply");    // "bool", "text", "failure", "unreachable", "no data"
    QTest::addColumn<int>("busiType");     // -1: left out; 0: no request at all
    QTest::addColumn<int>("askedWidth");
    QTest::addColumn<QString>("source");   // "server" or the built-in file
    QTest::newRow("sale 58, store template") << 1 << QJsonValue(1) << "bool" << 1 << 2 << "server";
    QTest::newRow("sale 80, text true") << 1 << QJsonValue(2) << "text" << 1 << 1 << "t_sale_80";
    QTest::newRow("return, failure") << 2 << QJsonValue(1) << "failure" << 2 << 2 << "t_saleReturn_58";
    QTest::newRow("top-up, unreachable") << 3 << QJsonValue(2) << "unreachable" << 4 << 1 << "t_clientpay_80";
    QTest::newRow("shift, no data") << 5 << QJsonValue(1) << "no data" << 3 << 2 << "t_shift_58";
    QTest::newRow("width as text") << 1 << QJsonValue("2") << "no data" << 1 << 1 << "t_sale_58";
    QTest::newRow("coupon never asks") << 4 << QJsonValue(2) << "bool" << 0 << 0 << "t_coupon_80";
    QTest::newRow("bill type 6") << 6 << QJsonValue(1) << "no data" << -1 << 2 << "";
}

void TestPrintReceipts::templateFetch()
{
    QFETCH(int, billType);
    QFETCH(QJsonValue, widthType);
    QFETCH(QString, reply);
    QFETCH(int, busiType);
    QFETCH(int, askedWidth);
    QFETCH(QString, source);

    const QJsonObject serverData{{"HasData", true},
                                 {"PrintData", QJsonObject{{"TempContent", "STORE #{小票标题}"},
                                                           {"TopTitle", ""},
                                                           {"BottomTitle", "再见"}}}};
    if (reply == "bool")
        m_office->on(wire::request::GetPrintTemplate.method, {{wire::SuccessKey, true}, {wire::DataKey, serverData}});
    else if (reply == "text")
        m_office->on(wire::request::GetPrintTemplate.method, {{wire::SuccessKey, "true"}, {wire::DataKey, serverData}});
    else if (reply == "failure")
        m_office->onFailure(wire::request::GetPrintTemplate.method, "模板查询失败");
    else if (reply == "unreachable")
        m_office->setReachable(false);

    PrintProbe print;
    print.billType = billType;
    print.printSet = QJsonObject{{"WidthType", widthType}, {"TopTitle", "T"}, {"BottomTitle", "B"}};
    print.getPrintTemplateContent();

    const auto requests = m_office->requestsFor(wire::request::GetPrintTemplate.method);
    if (busiType == 0) {
        QCOMPARE(requests.size(), 0);
    } else if (reply != "unreachable") {
        QCOMPARE(requests.size(), 1);
        const QJsonObject params = requests.first().paramsObject();
        QCOMPARE(requests.first().service, QString::fromLatin1(wire::request::GetPrintTemplate.service));
        QCOMPARE(requests.first().route, QString::fromLatin1(wire::request::GetPrintTemplate.route));
        QCOMPARE(params.value("ContactId").toString(), QString("c-001"));
        QCOMPARE(params.value("UserId").toString(), QString("u-1001"));
        QCOMPARE(params.contains("BusiType"), busiType > 0);
        if (busiType > 0)
            QCOMPARE(params.value("BusiType").toInt(), busiType);
        QCOMPARE(params.value("WidthType").toInt(), askedWidth);
    }
    if (source == "server") {
        QCOMPARE(print.content, QString("STORE #{小票标题}"));
        // The server's titles replace the receipt's, also when empty.
        QCOMPARE(print.printSet.value("TopTitle").toString(), QString());
        QCOMPARE(print.printSet.value("BottomTitle").toString(), QString("再见"));
    } else if (source.isEmpty()) {
        QCOMPARE(print.content, QString());
    } else {
        QFile file(":/printTemplate/resource/printTemplate/" + source + ".txt");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(print.content, QString::fromUtf8(file.readAll().mid(3)));
        QCOMPARE(print.printSet.value("TopTitle").toString(), QString("T"));
    }
}

// ---- fill rules ----

void TestPrintReceipts::saleReceiptRules_data()
{
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QJsonObject noMember{{"ClientCode", ""}};
    QTest::newRow("guest") << noMember << "0" << QStringList{"会员卡：来宾"}
                           << QStringList{"实时余额", "实时欠款", "本次积分", "剩余积分"};
    QTest::newRow("member, balance 0") << QJsonObject{{"ClientBalance", 0}} << "0"
                                       << QStringList{"实时余额：0.00", "本次积分：27", "剩余积分：1027"}
                                       << QStringList{"实时欠款"};
    QTest::newRow("member owes") << QJsonObject{{"ClientArrears", 5}} << "0" << QStringList{"实时欠款：5.00"}
                                 << QStringList{"实时余额"};
    QTest::newRow("chain edition") << QJsonObject{} << "1" << QStringList{"本次积分：27"}
                                   << QStringList{"实时余额", "实时欠款"};
    QTest::newRow("cash and stored value")
        << QJsonObject{{"payType", "13"}, {"CashAmt", 50}, {"GivechangeAmt", 3.5}, {"PreAmt", 20}} << "0"
        << QStringList{"实收(现金)：53.50", "实收(储值卡)：20.00", "找零：3.50"}
        << QStringList{"实收(银联卡)", "实收(支付宝)", "实收(微信)"};
    QTest::newRow("negative change") << QJsonObject{{"payType", "1"}, {"CashAmt", 25}, {"GivechangeAmt", -1}}
                                     << "0" << QStringList{"实收(现金)：25.00", "找零：0.00"} << QStringList{};
    QTest::newRow("no odd change") << QJsonObject{{"IsFraction", 0}} << "0" << QStringList{} << QStringList{"零头处理"};
    QTest::newRow("odd change 0") << QJsonObject{{"FractionAmt", 0}} << "0" << QStringList{"零头处理：0.00"}
                                  << QStringList{};
    QTest::newRow("reduction as text") << QJsonObject{{"FavAmt", "5.00"}} << "0" << QStringList{"整单优惠：5.00"}
                                       << QStringList{"整单折扣"};
    QTest::newRow("no reduction") << QJsonObject{{"FavAmt", "0.00"}} << "0" << QStringList{"整单折扣：100.00%"}
                                  << QStringList{"整单优惠"};
    QTest::newRow("reduction negative number") << QJsonObject{{"FavAmt", -2}} << "0"
                                               << QStringList{"整单优惠：-2.00"} << QStringList{"整单折扣"};
    QTest::newRow("full reduction") << QJsonObject{{"FullReduAmt", 10}} << "0" << QStringList{"满额减：10.00"}
                                    << QStringList{};
    QTest::newRow("no full reduction") << QJsonObject{} << "0" << QStringList{} << QStringList{"满额减"};
    QTest::newRow("empty lines") << QJsonObject{{"ProductList", QJsonArray{}}} << "0" << QStringList{"小票"}
                                 << QStringList{"<item>", "小计金额"};
    QTest::newRow("unreadable date") << QJsonObject{{"CreateDate", "soon"}} << "0" << QStringList{"下单时间：\r\n"}
                                     << QStringList{};
}

void TestPrintReceipts::saleReceiptRules()
{
    QFETCH(QJsonObject, changes);
    QFETCH(QString, edition);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    AppProperty::IsManyStores = edition;
    QJsonObject bill = saleBill(1);
    bill.insert("PrintSet", QJsonObject{{"WidthType", 1}, {"TopTitle", "小票"}});
    for (auto it = changes.begin(); it != changes.end(); ++it)
        bill.insert(it.key(), it.value());
    const QString text = PrintFixture::filledTemplate(bill);
    for (const QString &p : present)
        QVERIFY2(text.contains(p), qPrintable(p + " missing in\n" + text));
    for (const QString &a : absent)
        QVERIFY2(!text.contains(a), qPrintable(a + " found in\n" + text));
    QVERIFY(!text.contains("\r\n\r\n"));
}

void TestPrintReceipts::itemNameColumns_data()
{
    QTest::addColumn<int>("billType");
    QTest::addColumn<int>("widthType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expectedName");   // as it stands in the rows
    const QString crlf = "\r\n";
    QTest::newRow("58 sale, 9 columns") << 1 << 1 << "abcdefghi" << "abcdefghi ";
    QTest::newRow("58 sale, 10 columns wrap") << 1 << 1 << "abcdefghij" << "abcdefghij " + crlf + QString(12, ' ');
    QTest::newRow("58 sale, five Chinese") << 1 << 1 << "一二三四五" << "一二三四五 " + crlf + QString(12, ' ');
    QTest::newRow("80 sale, 15 columns") << 1 << 2 << "abcdefghijklmno" << "abcdefghijklmno ";
    QTest::newRow("80 sale, 16 columns wrap") << 1 << 2 << "abcdefghijklmnop" << "abcdefghijklmnop " + crlf + QString(16, ' ');
    QTest::newRow("58 return, wrap of 10") << 2 << 1 << "abcdefghij" << "abcdefghij " + crlf + QString(10, ' ');
    QTest::newRow("80 return, 12 columns") << 2 << 2 << "abcdefghijkl" << "abcdefghijkl ";
    QTest::newRow("80 return, 16 wrap") << 2 << 2 << "abcdefghijklmnop" << "abcdefghijklmnop " + crlf + QString(16, ' ');
}

void TestPrintReceipts::itemNameColumns()
{
    QFETCH(int, billType);
    QFETCH(int, widthType);
    QFETCH(QString, name);
    QFETCH(QString, expectedName);
    QJsonObject bill = billType == 1 ? saleBill(widthType) : returnBill(widthType);
    QJsonObject l = bill.value("ProductList").toArray().first().toObject();
    l.insert("ProductName", name);
    bill.insert("ProductList", QJsonArray{l});
    PrintProbe print;
    print.currentBill = bill;
    print.billType = billType;
    print.printSet = bill.value("PrintSet").toObject();
    print.content = "<item>\r\n#{商品名称}|\r\n</item>";
    if (billType == 1)
        print.fillSaleTemplate();
    else
        print.fillSaleReturnTemplate();
    QCOMPARE(print.content, "\r\n" + expectedName + "|\r\n");
}

void TestPrintReceipts::otherReceiptRules_data()
{
    QTest::addColumn<QJsonObject>("bill");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QJsonObject owes = topUpBill(1);
    owes.insert("RemainAmt", 0);
    owes.insert("RemainArrears", 30);
    QJsonObject even = topUpBill(2);
    even.insert("RemainAmt", 0);
    even.insert("AccountName", "");
    QTest::newRow("top-up balance") << topUpBill(1)
                                    << QStringList{"实时余额(元)：150.00", "赠送(元) ：0.00", "结算账户：现金", "项目类型：会员储值"}
                                    << QStringList{"实时欠款"};
    QTest::newRow("top-up owing") << owes << QStringList{"实时欠款(元)：30.00"} << QStringList{"实时余额"};
    QTest::newRow("top-up even, 80") << even << QStringList{"实时欠款(元)：0.00", "赠送(元) ：0.00"}
                                     << QStringList{"实时余额", "结算账户"};
    QJsonObject kept = topUpBill(1);
    kept.insert("AccountPending", true);
    kept.insert("ReceiveNo", "待上传，上传后生成");
    QTest::newRow("top-up kept unbooked") << kept << QStringList{"实时余额(元)：上传后更新", "待上传，上传后生成"}
                                          << QStringList{"150.00", "实时欠款"};
    QTest::newRow("coupon") << couponBill(1) << QStringList{"有效期：2016-03-01至2016-03-31", "<barcode>QJ20160301</barcode>"}
                            << QStringList{"\r\n\r\n"};
    QJsonObject plainStore = shiftBill(1);
    for (const char *key : {"Value", "Save", "Gift", "CashSave", "BankSave"})
        plainStore.insert(key, "");
    QTest::newRow("shift period") << shiftBill(1)
                                  << QStringList{"交班时间：03-01 08:00至03-01 17:30", "收银员工号：1001(张三)", "支付宝：50.00"}
                                  << QStringList{"微信支付"};
    QTest::newRow("shift, not a member store") << plainStore << QStringList{"现金：800.00"}
                                               << QStringList{"储值", "(储)"};
    QJsonObject returnGuest = returnBill(1);
    returnGuest.insert("ClientCode", "");
    QTest::newRow("return guest") << returnGuest << QStringList{"会员卡：来宾", "扣除积分：\r\n"}
                                  << QStringList{"实时余额", "剩余积分"};
    QTest::newRow("return member") << returnBill(1) << QStringList{"扣除积分：20", "剩余积分：100", "实退(现金)：3.00"}
                                   << QStringList{"实退(银联卡)", "实退(储值卡)"};
    QJsonObject returnOwes = returnBill(1);
    returnOwes.insert("ClientArrears", 5);
    QTest::newRow("return member owes") << returnOwes << QStringList{} << QStringList{"实时余额", "5.00"};
    QJsonObject unknown = saleBill(1);
    unknown.insert("BillType", "1");
    QTest::newRow("bill type as text") << unknown << QStringList{} << QStringList{"销售单", "#{"};
}

void TestPrintReceipts::otherReceiptRules()
{
    QFETCH(QJsonObject, bill);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const QString text = PrintFixture::filledTemplate(bill);
    for (const QString &p : present)
        QVERIFY2(text.contains(p), qPrintable(p + " missing in\n" + text));
    for (const QString &a : absent)
        QVERIFY2(!text.contains(a), qPrintable(a + " found in\n" + text));
}

void TestPrintReceipts::pictureLinesSplitTheReceipt()
{
    PrintProbe print;
    print.printSet = QJsonObject{{"WidthType", 1}};
    print.content = "head\r\n<center><barcode>AB12</barcode></center>\r\nmid\r\n<barcode>CD34</barcode>\r\ntail";
    print.convertStyleTags();
    print.alignCenterTags();
    print.BeautifyTempcontent();
    print.content += "\n\n";
    QCOMPARE(print.barcodeFiles.size(), 2);
    QVERIFY(print.barcodeFiles.at(0) != print.barcodeFiles.at(1));
    QCOMPARE(print.imageLines.size(), 2);
    const auto chunks = print.receiptChunks();
    QCOMPARE(chunks.size(), 6);
    QCOMPARE(chunks.at(0), qMakePair(QString("head\r\n"), 1));
    QCOMPARE(chunks.at(1), qMakePair(print.barcodeFiles.at(0), 2));
    QCOMPARE(chunks.at(2), qMakePair(QString("\nmid\r\n"), 1));
    QCOMPARE(chunks.at(3), qMakePair(print.barcodeFiles.at(1), 2));
    QCOMPARE(chunks.at(4), qMakePair(QString("\ntail\n\n\n"), 1));
    QCOMPARE(chunks.at(5), qMakePair(QString(), 3));
    for (const QString &path : qAsConst(print.barcodeFiles)) {
        QVERIFY(path.startsWith(AppProperty::HomeDir + "/temp/barcode_"));
        QVERIFY(QFile::exists(path));
    }
}

// ---- raster pictures ----

void TestPrintReceipts::rasterBands_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bands");
    QTest::newRow("300 x 60") << 300 << 60 << 3;
    QTest::newRow("48 high") << 48 << 48 << 3;
    QTest::newRow("1 x 1") << 1 << 1 << 1;
    QTest::newRow("unreadable") << 0 << 0 << 1;
}

void TestPrintReceipts::rasterBands()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bands);
    const QString path = m_home->filePath("pic.png");
    if (width > 0) {
        // Dark everywhere but column 1, whose red is 201; row 0 of column 0 has red exactly 200.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(qRgb(0, 0, 0));
        if (width > 1)
            for (int y = 0; y < height; ++y)
                image.setPixel(1, y, qRgb(201, 201, 201));
        image.setPixel(0, 0, qRgb(200, 200, 200));
        QVERIFY(image.save(path));
    }
    const QByteArray bytes = EscPos::raster(width > 0 ? path : m_home->filePath("missing.png"));
    QVERIFY(bytes.startsWith(QByteArray("\x1b\x33\x00\x1b\x61\x31", 6)));
    const int bandSize = 5 + 3 * width + 1;
    QCOMPARE(bytes.size(), 6 + bands * bandSize);
    for (int b = 0; b < bands; ++b) {
        const QByteArray band = bytes.mid(6 + b * bandSize, bandSize);
        QCOMPARE(band.left(5), QByteArray("\x1b\x2a\x21", 3) + char(width % 256) + char(width / 256));
        QCOMPARE(band.right(1), QByteArray("\n"));
        for (int x = 0; x < width; ++x) {
            const QByteArray column = band.mid(5 + 3 * x, 3);
            QByteArray expected(3, '\0');
            for (int k = 0; k < 24; ++k) {
                const int y = 24 * b + k;
                if (y < height && x != 1)
                    expected[k / 8] = char(uchar(expected[k / 8]) | (0x80 >> (k % 8)));
            }
            QCOMPARE(column, expected);
        }
    }
}

QTEST_MAIN(TestPrintReceipts)
#include "tst_print_receipts.moc"
