// Replies the back office gets wrong, through the real windows on the embedded back office
// with one reply replaced: a scan whose figures do not read adds nothing (figures sent as
// text do read); a parked bill whose detail reply cannot be used comes back from the
// counter's own copy, once; a detail too long for the cart is refused at once and changes
// nothing; a reprint without a bill prints nothing.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "MainControl.h"
#include "OneReplyReplaced.h"
#include "Sale/ParkedBill.h"
#include "Sale/Sale.h"
#include "StringUtil.h"
#include "SysDataDBHelper.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <functional>

namespace {

const QString Water = QStringLiteral("6902345678903");   // 矿泉水 550ml, 2.00
const QString Tea = QStringLiteral("6903456789014");     // 冰红茶 500ml, 2.50 at its special price

QJsonObject parse(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Every product row of a look-up answer with key set to value (an undefined value: removed).
Rewrite everyProduct(const QString &key, const QJsonValue &value)
{
    return [key, value](const QString &reply) {
        QJsonObject answer = parse(reply);
        QJsonArray rows = answer.value(wire::DataKey).toArray();
        for (int i = 0; i < rows.size(); ++i) {
            QJsonObject row = rows.at(i).toObject();
            if (value.isUndefined())
                row.remove(key);
            else
                row.insert(key, value);
            rows.replace(i, row);
        }
        answer.insert(wire::DataKey, rows);
        return compact(answer);
    };
}

QStringList cartLines(QWidget *sale)
{
    const QAbstractItemModel *model = WidgetDriver::findIn<QTableView>(sale, "selectedProduct")->model();
    QStringList out;
    for (int row = 0; !model->index(row, 10).data().toString().isEmpty(); ++row) {
        QStringList cells;
        for (int column = 1; column <= 9; ++column)
            cells << model->index(row, column).data().toString();
        out << cells.join('|');
    }
    return out;
}

void press(Qt::Key k)
{
    auto *field = WidgetDriver::findIn<QLineEdit>(AppProperty::MainWin, "scanBarcode");
    field->setFocus();
    QTest::keyClick(field, k);
}

// Logs the counter out when a test ends, after a failed check too: a session left open
// would keep the next test from logging in. Declared after the home and the back office,
// it ends before them.
struct LogOutAtEnd {
    SellingCounter &counter;
    ~LogOutAtEnd() { counter.logOut(); }
};

ParkedBill counterCopy()
{
    static SysDataDBHelper db;
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    return ParkedBill(db, user->UserId, user->DeviceId, user->ContactId);
}

} // namespace

class TestE2eBadReplies : public QObject
{
    Q_OBJECT
private slots:
    void scanFigures_data();
    void scanFigures();
    void parkedBillFromTheCountersCopy();
    void reprintWithoutABill();

private:
};

void TestE2eBadReplies::scanFigures_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("line");   // empty: the scan is refused
    // branch001 looks the code up once; store001 (label scale on) twice, decoding first.
    const QString line = Water + "|矿泉水 550ml|瓶|1.000|2.00|100.00|2.00|2.00|";
    for (const char *account : {"branch001", "store001"}) {
        QTest::addRow("%s price 1e308", account) << account << "ProductSalePrice" << QJsonValue(1e308) << QString();
        QTest::addRow("%s price -1", account) << account << "ProductSalePrice" << QJsonValue(-1) << QString();
        QTest::addRow("%s price NaN", account) << account << "ProductSalePrice" << QJsonValue("NaN") << QString();
        QTest::addRow("%s price missing", account)
            << account << "ProductSalePrice" << QJsonValue(QJsonValue::Undefined) << QString();
        QTest::addRow("%s stock 1e308", account) << account << "CurStoreCount" << QJsonValue(1e308) << QString();
        QTest::addRow("%s price as text", account) << account << "ProductSalePrice" << QJsonValue("2.00") << line;
        QTest::addRow("%s stock as text", account) << account << "CurStoreCount" << QJsonValue("10.00") << line;
    }
}

void TestE2eBadReplies::scanFigures()
{
    QFETCH(QString, account);
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, line);

    CounterFixture till;
    OneReplyReplaced replies(till.backOffice());
    LogOutAtEnd logOutAtEnd{till.counter};
    Sale *sale = till.logIn(account, 0);
    QVERIFY(sale);
    replies.replace(wire::request::QueryProductByBarCode.method, everyProduct(key, value));

    till.scan(Water);
    QStringList expected;
    if (line.isEmpty())
        QVERIFY(till.dialogs.hasBanner(3, "商品数据异常"));
    else
        expected << line;
    QCOMPARE(cartLines(sale), expected);
    QVERIFY(till.dialogs.alerts.isEmpty());
    QVERIFY(!till.dialogs.hasBanner(2, "库存不足，您可至后台开启负库存销售"));
}

void TestE2eBadReplies::parkedBillFromTheCountersCopy()
{
    CounterFixture till;
    OneReplyReplaced replies(till.backOffice());
    LogOutAtEnd logOutAtEnd{till.counter};
    Sale *sale = till.logIn("branch001");
    QVERIFY(sale);
    auto *remind = WidgetDriver::findIn<QLabel>(sale, "quDanRemind");
    auto *quDan = WidgetDriver::findIn<QPushButton>(sale, "quDan");

    till.scan(Water, 2);
    till.scan(Tea);
    QVERIFY(WidgetDriver::typeInto(sale, "noCodeCash", "12.5"));
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(sale, "noCodeCash"), Qt::Key_Return);
    const QStringList cart = cartLines(sale);
    const QString due = WidgetDriver::findIn<QWidget>(sale, "fareceAmt")->property("text").toString();
    QCOMPARE(cart.size(), 3);
    QVERIFY(cart.at(2).startsWith("|无码收银||1.000|12.50|"));

    // The back office's own answer: the no-code line keeps its empty unit.
    press(Qt::Key_F8);
    QVERIFY(cartLines(sale).isEmpty());
    press(Qt::Key_F9);
    QCOMPARE(cartLines(sale), cart);
    QVERIFY(!counterCopy().copyOf(quDan->property("SaleId").toString()));

    // The detail reply is a gateway's page: the bill comes back from the counter's copy,
    // with a word to the cashier; the back office has handed it over, so a second F9 finds
    // nothing.
    press(Qt::Key_F8);
    QVERIFY(remind->isVisible());
    replies.replace(wire::request::QuerySaleHangUpDetail.method,
                    [](const QString &) { return QStringLiteral("<html>502 Bad Gateway</html>"); });
    till.dialogs.clear();
    press(Qt::Key_F9);
    QCOMPARE(cartLines(sale), cart);
    QCOMPARE(WidgetDriver::findIn<QWidget>(sale, "fareceAmt")->property("text").toString(), due);
    QVERIFY(till.dialogs.hasBanner(2, "取单数据异常，已按本机留存取回"));
    QVERIFY(!remind->isVisible());
    till.dialogs.clear();
    press(Qt::Key_F9);
    QVERIFY(till.dialogs.hasBanner(2, "您还没有挂单"));
    QCOMPARE(cartLines(sale), cart);

    // A bill this counter keeps no copy of (parked before it kept copies): an unusable reply
    // changes nothing and the bill stays parked for the next F9. A detail of 10,000 lines
    // is refused at once, in a swap before the current bill is parked.
    press(Qt::Key_F8);
    counterCopy().release();
    till.scan(Tea);
    const QStringList current = cartLines(sale);
    const QString saleId = quDan->property("SaleId").toString();
    // The long answer is made here, before the window is asked for it.
    const wire::KnownRequest &detail = wire::request::QuerySaleHangUpDetail;
    QJsonObject answer = parse(till.backOffice().post(
        detail.service, detail.method,
        compact({{"SaleId", saleId}, {"ContactId", AppProperty::userLoginInfo->ContactId}}), detail.route));
    QJsonObject data = answer.value(wire::DataKey).toObject();
    const QJsonObject first = data.value("SaleDetails").toArray().at(0).toObject();
    QVERIFY(!first.isEmpty());
    QJsonArray many;
    for (int i = 0; i < 10000; ++i)
        many.append(first);
    data.insert("SaleDetails", many);
    answer.insert(wire::DataKey, data);
    const QString tooLong = compact(answer);
    replies.replace(wire::request::QuerySaleHangUpDetail.method, [tooLong](const QString &) { return tooLong; });
    till.dialogs.clear();
    // Refused before any line was filled: the cart's model does not change at all (a
    // detail filled and then taken back would show here, however fast the machine).
    const QAbstractItemModel *model = WidgetDriver::findIn<QTableView>(sale, "selectedProduct")->model();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QVERIFY(QMetaObject::invokeMethod(sale, "swapQuDan"));
    QCOMPARE(changed.count() + inserted.count() + removed.count() + reset.count(), 0);
    QVERIFY(till.dialogs.hasBanner(3, "单据数据异常"));
    QCOMPARE(cartLines(sale), current);
    QVERIFY(remind->isVisible());
    QCOMPARE(quDan->property("SaleId").toString(), saleId);

    replies.replace(wire::request::QuerySaleHangUpDetail.method, [](const QString &) { return QStringLiteral("null"); });
    till.dialogs.clear();
    QVERIFY(QMetaObject::invokeMethod(sale, "directQuDan"));
    QVERIFY(till.dialogs.hasBanner(3, "取单失败"));
    QCOMPARE(cartLines(sale), current);
    QVERIFY(remind->isVisible());

    // Once the back office answers again, the bill is there.
    replies.restore();
    QVERIFY(QMetaObject::invokeMethod(sale, "directQuDan"));
    QCOMPARE(cartLines(sale), cart);
    QVERIFY(!remind->isVisible());
    till.logOut();
    AppProperty::TICKETLIST.clear();
}

void TestE2eBadReplies::reprintWithoutABill()
{
    CounterFixture till;
    OneReplyReplaced replies(till.backOffice());
    LogOutAtEnd logOutAtEnd{till.counter};
    Sale *sale = till.logIn("branch001", 0);
    QVERIFY(sale);
    replies.replace(wire::request::GetLastSaleDetail.method,
                    [](const QString &) { return QStringLiteral("{\"IsSuccess\":\"true\"}"); });
    press(Qt::Key_F12);
    QVERIFY(till.dialogs.hasBanner(2, "登录后您还没有销售，无法打印"));
    QVERIFY(!till.dialogs.hasBanner(1, "已提交打印"));
}

QTEST_MAIN(TestE2eBadReplies)
#include "tst_e2e_bad_replies.moc"
