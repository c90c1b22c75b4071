// Scanning in the selling window against the scripted back office, counting its requests:
// the look-up and its routes (plain, scale label, both), the picker and the chooser, adding
// to the cart (merge, stock, price rule, coupon-bound line), the no-code line, a line's
// recalculation, the totals and the whole-bill discount, fast scans and the keypad.
#include "AppProperty.h"
#include "Common.h"
#include "Product/SelectProduct.h"
#include "Sale/EleScale.h"
#include "Sale/Sale.h"
#include "SaleCounter.h"
#include "ScriptedDialogs.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

// What a scan asks the office: the rows of a code, a row's price rule, whether it earns points.
constexpr const wire::KnownRequest &ByBarCode = wire::request::QueryProductByBarCode;
constexpr const wire::KnownRequest &PriceRule = wire::request::QueryProductDiscountNew;
constexpr const wire::KnownRequest &PointFlag = wire::request::QueryProductCanPointMain;

const QString Apple = QStringLiteral("00321");
const QString AppleLabel = QStringLiteral("200032100500004904");      // 0.500 kg, 4.90
const QString AppleOnlyLabel = QStringLiteral("200032101250012256");  // 1.250 kg, 12.25

QJsonObject rule(int type, double rate = 100, double price = 0, bool bindCoupon = false)
{
    return QJsonObject{{"Type", type},
                       {"DiscountRate", rate},
                       {"ProductPrice", price},
                       {"IsAllowDiscount", true},
                       {"ActivityId", type == 3 ? "act-3" : ""},
                       {"isBindCoupon", bindCoupon},
                       {"isHaveClientPrice", 0},
                       {"ClientPrice", 0},
                       {"ActivityIsEffect", 1},
                       {"ProductType", 0},
                       {"DisType", 0},
                       {"FullAmt", 0},
                       {"DisAmt", 0},
                       {"IsDouble", 0}};
}

QJsonObject product(const QString &id, const QString &barCode, const QString &name, double price, double stock,
                    const QJsonObject &favour = rule(2))
{
    return QJsonObject{{"ProductId", id},
                       {"UnitId", id + "-u"},
                       {"BarCode", barCode},
                       {"ProductName", name},
                       {"UnitName", "个"},
                       {"MainUnitName", ""},
                       {"MainUnitId", id + "-u"},
                       {"UnitRatio", 0},
                       {"ProductSalePrice", price},
                       {"CurStoreCount", stock},
                       {"CanPoint", true},
                       {"IsAllowDiscount", true},
                       {"DiscountObj", favour},
                       {"DiscountRate", 100}};
}

QString reply(const QJsonArray &rows)
{
    return StringUtil::QJsonToQString(
        QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, rows}, {wire::MessageKey, ""}});
}

const QJsonObject ScaleOn{{"ScaleNO", "20"}, {"RuleCode", "NNNNNEEEEE"}, {"AmtPlace", 2}, {"CountPlace", 3},
                          {"IsOpenScale", true}};

} // namespace

class TestSaleScan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void emptyReturnMovesOn();
    void failedOrEmptyLookUp_data();
    void failedOrEmptyLookUp();
    void chainEditionDoesNotDecode();
    void scaleLabelOfOneProduct();
    void amountOnlyLabel();
    void plainCodeInScaleMode();
    void pointsFlagOfScaleRows_data();
    void pointsFlagOfScaleRows();
    void chooserClickZeroThenOneAndConfirm();
    void chooserConfirmWithoutChoice();
    void chooserEscapeClearsTheField();
    void scaleStockPreCheck();
    void pickerCount_data();
    void pickerCount();
    void pickerGreyRowAndPickedRecord();
    void pickerPointsFlagOnlyOnJsonTrue_data();
    void pickerPointsFlagOnlyOnJsonTrue();
    void sameCodeTwiceMerges();
    void specialPriceMergedIsMarked();
    void scaleLabelsOfOneProductMerge();
    void stockOnScan();
    void couponBoundLine();
    void failedPriceRuleAddsNothing();
    void twoCodesBackToBack();
    void delayedClearSparesTheNextCode();
    void noCodeLine();
    void editedLineIsRecalculated();
    void editedLineIsChecked_data();
    void editedLineIsChecked();
    void totalsAndWholeBillDiscount();
    void rateAboveHundredFromTheKeypad();
    void keypadTargets();

private:
    void scan(const QString &code) { SaleCounter::scan(m_sale.get(), code); }
    QString cellText(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    QString text(const char *objectName) const;
    int lines() const;
    void setStoreSetting(const QString &code, const QString &value);

    std::unique_ptr<SaleCounter> m_counter;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Sale> m_sale;
    QMap<QString, QJsonArray> m_catalogue;   // look-up answers by code
    QJsonObject m_rule = rule(2);
};

void TestSaleScan::init()
{
    m_counter.reset(new SaleCounter);
    m_dialogs.reset(new ScriptedDialogs);
    // The whole-bill discount is given here too: a cashier with the right to it.
    AppProperty::UserPerm = QJsonArray{AppProperty::Sale, AppProperty::BillDiscount};
    m_catalogue.clear();
    m_rule = rule(2);
    ScriptedBackOffice &office = m_counter->office;
    office.onCall(ByBarCode.method, [this](const ScriptedBackOffice::Request &r) {
        return reply(m_catalogue.value(r.paramsObject().value("BarCode").toString()));
    });
    office.onCall(PriceRule.method, [this](const ScriptedBackOffice::Request &) {
        return StringUtil::QJsonToQString(QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, m_rule}});
    });
    office.onSuccess(PointFlag.method, true);
    office.onSuccess(StandIn::ScaleConfig.method, ScaleOn);
    QVERIFY(SaleCounter::openSale(m_sale));
    office.clearRequests();
}

void TestSaleScan::cleanup()
{
    AppProperty::MainWin = nullptr;
    m_sale.reset();
    m_dialogs.reset();
    m_counter.reset();
    AppProperty::IsManyStores = QStringLiteral("0");
}

QString TestSaleScan::cellText(int row, int column) const
{
    const QAbstractItemModel *model = m_sale->findChild<QTableView *>("selectedProduct")->model();
    return model->index(row, column).data().toString();
}

void TestSaleScan::setCell(int row, int column, const QString &text)
{
    auto *model = qobject_cast<QStandardItemModel *>(m_sale->findChild<QTableView *>("selectedProduct")->model());
    model->item(row, column)->setText(text);
}

QString TestSaleScan::text(const char *objectName) const
{
    return m_sale->findChild<QWidget *>(objectName)->property("text").toString();
}

int TestSaleScan::lines() const
{
    int n = 0;
    while (!cellText(n, 10).isEmpty() || !cellText(n, 2).isEmpty())
        ++n;
    return n;
}

void TestSaleScan::setStoreSetting(const QString &code, const QString &value)
{
    m_counter->settings.insert(code, value);
    m_counter->writeStoreData();
}

void TestSaleScan::emptyReturnMovesOn()
{
    scan(QString());
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("scanClient"));
    m_catalogue.insert("6901234567892", {product("cola", "6901234567892", "可乐", 3, 50)});
    scan("6901234567892");
    QCOMPARE(lines(), 1);
    m_counter->office.clearRequests();
    scan(QString());
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("discountRateOrAmt"));
    QCOMPARE(m_counter->office.requests().size(), 0);
}

void TestSaleScan::failedOrEmptyLookUp_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("alert");
    QTest::newRow("text false") << R"({"IsSuccess":"false","Message":"down"})" << "获取商品信息失败：down" << "";
    QTest::newRow("JSON true is a failure") << R"({"IsSuccess":true,"Data":[]})" << "获取商品信息失败" << "";
    QTest::newRow("unreadable") << "<html>" << "获取商品信息失败" << "";
    QTest::newRow("no product") << R"({"IsSuccess":"true","Data":[]})" << "" << "未找到匹配商品";
}

void TestSaleScan::failedOrEmptyLookUp()
{
    QFETCH(QString, answer);
    QFETCH(QString, banner);
    QFETCH(QString, alert);
    AppProperty::IsManyStores = "1";
    m_counter->office.onText(ByBarCode.method, answer);
    scan("6901234567892");
    QCOMPARE(m_counter->office.count(ByBarCode.method), 1);
    QCOMPARE(lines(), 0);
    if (!banner.isEmpty()) {
        QVERIFY(m_dialogs->hasBanner(3, banner));
        QCOMPARE(m_dialogs->alerts, QStringList());
    }
    if (!alert.isEmpty()) {
        QCOMPARE(m_dialogs->alerts, QStringList{alert});
        QCOMPARE(text("scanBarcode"), QString());
    }
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("scanBarcode"));
    QTRY_COMPARE(text("scanBarcode"), QString());
}

void TestSaleScan::chainEditionDoesNotDecode()
{
    AppProperty::IsManyStores = "1";
    m_catalogue.insert(AppleLabel, {product("chips", AppleLabel, "苹果脆片", 8.8, 20)});
    m_catalogue.insert(Apple, {product("apple", Apple, "红富士苹果", 9.8, 80)});
    scan(AppleLabel);
    const auto sent = m_counter->office.requestsFor(ByBarCode.method);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).paramsObject(),
             QJsonObject({{"BarCode", AppleLabel}, {"ClientId", ""}, {"Type", "1"}, {"ContactId", "c-1"}}));
    QCOMPARE(sent.at(0).route, QString(ByBarCode.route));
    QCOMPARE(m_counter->office.count(PointFlag.method), 0);
    QCOMPARE(m_counter->office.count(PriceRule.method), 0);   // the look-up row's own rule
    QCOMPARE(lines(), 1);
    QCOMPARE(cellText(0, 2), QString("苹果脆片"));
    QCOMPARE(cellText(0, 4), QString("1.000"));
}

void TestSaleScan::scaleLabelOfOneProduct()
{
    m_catalogue.insert(Apple, {product("apple", Apple, "红富士苹果", 9.8, 80)});
    scan(" " + AppleOnlyLabel);   // decoded untrimmed: a blank in front is no scale label
    QCOMPARE(lines(), 0);
    m_counter->office.clearRequests();
    m_dialogs->clear();

    scan(AppleOnlyLabel);
    const auto sent = m_counter->office.requestsFor(ByBarCode.method);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).paramsObject().value("BarCode").toString(), AppleOnlyLabel);
    QCOMPARE(sent.at(1).paramsObject().value("BarCode").toString(), Apple);
    QCOMPARE(m_counter->office.count(PointFlag.method), 1);
    const auto priced = m_counter->office.requestsFor(PriceRule.method);   // "QueryType" 2
    QCOMPARE(priced.size(), 1);
    QCOMPARE(priced.at(0).params, QString(R"({"ProductId":"apple","ClientId":"","ContactId":"c-1","BarCode":"00321","UnitId":"apple-u"})"));
    QCOMPARE(lines(), 1);
    QCOMPARE(cellText(0, 4), QString("1.250"));
    QCOMPARE(cellText(0, 8), QString("12.25"));
    QCOMPARE(text("totalAmt"), QString("12.25"));
    QCOMPARE(text("totalCount"), QString("1.250"));
}

void TestSaleScan::amountOnlyLabel()
{
    m_counter->office.onSuccess(StandIn::ScaleConfig.method, QJsonObject{{"ScaleNO", "20"}, {"RuleCode", "XXXXXEEEEE"},
                                                              {"AmtPlace", 2}, {"CountPlace", 3}, {"IsOpenScale", true}});
    m_catalogue.insert(Apple, {product("apple", Apple, "红富士苹果", 9.8, 80)});
    scan(AppleLabel);   // amount 4.90 at 9.80 a kilogram, no weight printed
    QCOMPARE(lines(), 1);
    QCOMPARE(cellText(0, 4), QString("0.500"));
    QCOMPARE(cellText(0, 8), QString("4.90"));

    // The stock test sees what leaves the shelf: 0.5 kg of 0.4 kg is refused.
    m_catalogue.insert(Apple, {product("pear", Apple, "梨", 9.8, 0.4)});
    scan(AppleLabel);
    QVERIFY(m_dialogs->hasBanner(2, "库存不足，您可至后台开启负库存销售"));
    QCOMPARE(lines(), 1);
}

void TestSaleScan::plainCodeInScaleMode()
{
    m_catalogue.insert("6901234567892", {product("cola", "6901234567892", "可乐", 3, 50)});
    scan("6901234567892");
    const auto sent = m_counter->office.requestsFor(ByBarCode.method);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).params, sent.at(1).params);
    QCOMPARE(m_counter->office.count(PointFlag.method), 1);
    QCOMPARE(m_counter->office.count(PriceRule.method), 0);   // "QueryType" 1
    QCOMPARE(lines(), 1);
    QCOMPARE(cellText(0, 12), QString("1"));
}

void TestSaleScan::pointsFlagOfScaleRows_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("canPoint");
    QTest::newRow("JSON true") << R"({"IsSuccess":"true","Data":true})" << "1";
    QTest::newRow("text true in Data") << R"({"IsSuccess":"true","Data":"true"})" << "0";
    QTest::newRow("JSON true success") << R"({"IsSuccess":true,"Data":true})" << "0";
    QTest::newRow("no Data") << R"({"IsSuccess":"true"})" << "0";
    QTest::newRow("failure") << R"({"IsSuccess":"false","Message":"x"})" << "0";
}

void TestSaleScan::pointsFlagOfScaleRows()
{
    QFETCH(QString, answer);
    QFETCH(QString, canPoint);
    m_counter->office.onText(PointFlag.method, answer);
    m_catalogue.insert(Apple, {product("apple", Apple, "红富士苹果", 9.8, 80)});
    scan(AppleOnlyLabel);
    const auto asked = m_counter->office.requestsFor(PointFlag.method);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).paramsObject(),
             QJsonObject({{"ProductId", "apple"}, {"UnitId", "apple-u"}, {"ContactId", "c-1"}}));
    QCOMPARE(asked.at(0).route, QString(PointFlag.route));
    QCOMPARE(cellText(0, 12), canPoint);
    QCOMPARE(m_dialogs->banners.size(), 0);   // a failed points query shows nothing
}

void TestSaleScan::chooserClickZeroThenOneAndConfirm()
{
    m_catalogue.insert(AppleLabel, {product("chips", AppleLabel, "苹果脆片", 8.8, 20)});
    m_catalogue.insert(Apple, {product("apple", Apple, "红富士苹果", 9.8, 80)});
    scan(AppleLabel);
    QCOMPARE(m_counter->office.count(ByBarCode.method), 2);
    QCOMPARE(m_counter->office.count(PointFlag.method), 2);   // one per row of each answer
    auto *chooser = m_sale->findChild<EleScale *>();
    QVERIFY(chooser);
    QVERIFY(chooser->isVisible());
    QPointer<EleScale> alive(chooser);
    auto *table = chooser->findChild<QTableWidget *>("tableWidget");
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QString("  苹果脆片"));
    QCOMPARE(table->item(0, 4)->text(), QString("计数"));
    QCOMPARE(table->item(1, 4)->text(), QString("计重"));
    QCOMPARE(lines(), 0);

    for (int row : {0, 1})
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, 5)).center());
    QTest::mouseClick(chooser->findChild<QPushButton *>("confirm"), Qt::LeftButton);
    QTRY_VERIFY(!alive);
    QCOMPARE(lines(), 1);
    QCOMPARE(cellText(0, 2), QString("红富士苹果"));
    QCOMPARE(cellText(0, 4), QString("0.500"));
    QCOMPARE(cellText(0, 8), QString("4.90"));
    QCOMPARE(m_counter->office.count(PriceRule.method), 1);   // the label row: "QueryType" 2
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("scanBarcode"));
    QTRY_COMPARE(text("scanBarcode"), QString());
}

void TestSaleScan::chooserConfirmWithoutChoice()
{
    m_catalogue.insert(AppleLabel, {product("chips", AppleLabel, "苹果脆片", 8.8, 20)});
    m_catalogue.insert(Apple, {product("apple", Apple, "红富士苹果", 9.8, 80)});
    scan(AppleLabel);
    auto *chooser = m_sale->findChild<EleScale *>();
    QVERIFY(chooser);
    QTest::mouseClick(chooser->findChild<QPushButton *>("confirm"), Qt::LeftButton);
    QVERIFY(m_dialogs->hasBanner(2, "请选择商品"));
    QVERIFY(m_sale->findChild<EleScale *>());
    QCOMPARE(lines(), 0);
}

void TestSaleScan::chooserEscapeClearsTheField()
{
    m_catalogue.insert(AppleLabel, {product("chips", AppleLabel, "苹果脆片", 8.8, 20)});
    m_catalogue.insert(Apple, {product("apple", Apple, "红富士苹果", 9.8, 80)});
    scan(AppleLabel);
    QPointer<EleScale> chooser = m_sale->findChild<EleScale *>();
    QVERIFY(chooser);
    QTest::keyClick(chooser, Qt::Key_Escape);
    QCOMPARE(text("scanBarcode"), QString());
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("scanBarcode"));
    QTRY_VERIFY(!chooser);
    QCOMPARE(lines(), 0);
}

void TestSaleScan::scaleStockPreCheck()
{
    m_catalogue.insert(AppleLabel, {product("chips", AppleLabel, "苹果脆片", 8.8, 0)});
    m_catalogue.insert(Apple, {product("apple", Apple, "红富士苹果", 9.8, 0)});
    scan(AppleLabel);
    QVERIFY(m_dialogs->hasBanner(2, "库存不足，您可至后台开启负库存销售"));
    QVERIFY(!m_sale->findChild<EleScale *>());
    QCOMPARE(lines(), 0);
    QCOMPARE(text("scanBarcode"), QString());
    QCOMPARE(m_counter->office.count(PriceRule.method), 0);

    // Selling below stock allowed: the label goes on to the cart (whose own test reads the
    // setting again and lets it pass).
    setStoreSetting("IsAllowNegativeInventory", "1");
    m_sale.reset(new Sale);   // the window reads the setting when it starts
    AppProperty::MainWin = m_sale.get();
    m_sale->show();
    m_dialogs->clear();
    scan(AppleOnlyLabel);
    QCOMPARE(lines(), 1);
    QCOMPARE(cellText(0, 4), QString("1.250"));
    QVERIFY(m_dialogs->banners.isEmpty());
}

void TestSaleScan::pickerCount_data()
{
    QTest::addColumn<int>("matches");
    QTest::addColumn<QString>("shown");
    QTest::newRow("49") << 49 << "49";
    QTest::newRow("50") << 50 << "50+";
}

void TestSaleScan::pickerCount()
{
    QFETCH(int, matches);
    QFETCH(QString, shown);
    AppProperty::IsManyStores = "1";
    QJsonArray rows;
    for (int i = 0; i < matches; ++i)
        rows.append(product(QString("p%1").arg(i), "690", QString("商品%1").arg(i), 1, 5));
    m_catalogue.insert("690", rows);
    scan("690");
    auto *picker = m_sale->findChild<SelectProduct *>();
    QVERIFY(picker);
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->findChild<QLabel *>("productNumber")->text(), shown);
    QCOMPARE(picker->findChild<QTableView *>("productTableView")->model()->rowCount(), matches);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("productTableView"));
    QCOMPARE(lines(), 0);
}

void TestSaleScan::pickerGreyRowAndPickedRecord()
{
    AppProperty::IsManyStores = "1";
    m_catalogue.insert("6910000000013", {product("large", "6910000000013", "纸杯 大号", 7.5, 0),
                                         product("small", "6910000000013", "纸杯 小号", 5.5, 30)});
    scan("6910000000013");
    auto *picker = m_sale->findChild<SelectProduct *>();
    QVERIFY(picker);
    auto *view = picker->findChild<QTableView *>("productTableView");
    auto *model = qobject_cast<QStandardItemModel *>(view->model());
    QCOMPARE(model->item(0, 4)->foreground().color(), QColor(178, 178, 178));
    QCOMPARE(model->item(1, 4)->foreground().color() == QColor(178, 178, 178), false);

    // The grey row is refused and the picker stays.
    QTest::mouseClick(picker->findChild<QPushButton *>("addProduct"), Qt::LeftButton);
    QVERIFY(m_dialogs->hasBanner(2, "库存不足，您可至后台开启负库存销售"));
    QVERIFY(m_sale->findChild<SelectProduct *>());
    QCOMPARE(lines(), 0);

    QPointer<SelectProduct> alive(picker);
    view->setCurrentIndex(model->index(1, 0));
    QTest::mouseClick(picker->findChild<QPushButton *>("addProduct"), Qt::LeftButton);
    QTRY_VERIFY(!alive);
    QCOMPARE(lines(), 1);
    QCOMPARE(cellText(0, 2), QString("纸杯 小号"));
    QCOMPARE(cellText(0, 5), QString("5.50"));
    QCOMPARE(cellText(0, 12), QString("1"));
    // The fourteen-key record asks for its rule ("QueryType" 2) with its own ids.
    const auto priced = m_counter->office.requestsFor(PriceRule.method);
    QCOMPARE(priced.size(), 1);
    QCOMPARE(priced.at(0).paramsObject(), QJsonObject({{"ProductId", "small"}, {"ClientId", ""}, {"ContactId", "c-1"},
                                                       {"BarCode", "6910000000013"}, {"UnitId", "small-u"}}));
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("scanBarcode"));
}

void TestSaleScan::pickerPointsFlagOnlyOnJsonTrue_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("canPoint");
    QTest::newRow("JSON true") << R"({"IsSuccess":"true","Data":true})" << "1";
    QTest::newRow("text true") << R"({"IsSuccess":"true","Data":"true"})" << "0";
    QTest::newRow("failure") << R"({"IsSuccess":"false"})" << "0";
}

void TestSaleScan::pickerPointsFlagOnlyOnJsonTrue()
{
    QFETCH(QString, answer);
    QFETCH(QString, canPoint);
    AppProperty::IsManyStores = "1";
    m_counter->office.onText(PointFlag.method, answer);
    m_catalogue.insert("6910000000013", {product("large", "6910000000013", "纸杯 大号", 7.5, 10),
                                         product("small", "6910000000013", "纸杯 小号", 5.5, 30)});
    scan("6910000000013");
    auto *picker = m_sale->findChild<SelectProduct *>();
    QVERIFY(picker);
    QTest::keyClick(picker->findChild<QTableView *>("productTableView"), Qt::Key_Return);
    QTRY_COMPARE(lines(), 1);
    QCOMPARE(m_counter->office.count(PointFlag.method), 1);
    QCOMPARE(cellText(0, 12), canPoint);
}

void TestSaleScan::sameCodeTwiceMerges()
{
    m_catalogue.insert("6901234567892", {product("cola", "6901234567892", "可乐", 3, 50)});
    m_catalogue.insert("6901234567809", {product("cola", "6901234567809", "可乐 箱", 33, 50)});
    scan("6901234567892");
    m_counter->office.clearRequests();
    scan("6901234567892");
    QCOMPARE(lines(), 1);
    QCOMPARE(cellText(0, 4), QString("2.000"));
    QCOMPARE(cellText(0, 8), QString("6.00"));
    QCOMPARE(cellText(0, 9), QString());
    QCOMPARE(text("totalAmt"), QString("6.00"));
    QCOMPARE(text("totalCount"), QString("2.000"));
    QCOMPARE(m_counter->office.count(PriceRule.method), 0);   // a merge asks for no rule
    scan("6901234567809");   // the same product under another barcode: a line of its own
    QCOMPARE(lines(), 2);
    QCOMPARE(cellText(1, 0), QString("2"));
}

void TestSaleScan::specialPriceMergedIsMarked()
{
    m_catalogue.insert("6903456789014", {product("tea", "6903456789014", "冰红茶", 20, 50, rule(1, 100, 15))});
    scan("6903456789014");
    QCOMPARE(cellText(0, 6), QString("75.00"));
    QCOMPARE(cellText(0, 7), QString("15.00"));
    QCOMPARE(cellText(0, 9), QString("【特价】"));
    QCOMPARE(cellText(0, 24), QString("1"));
    scan("6903456789014");
    QCOMPARE(cellText(0, 4), QString("2.000"));
    QCOMPARE(cellText(0, 8), QString("30.00"));
    QCOMPARE(cellText(0, 9), QString("【特价】【有改动】"));
}

void TestSaleScan::scaleLabelsOfOneProductMerge()
{
    m_catalogue.insert(Apple, {product("apple", Apple, "红富士苹果", 9.8, 80)});
    scan(AppleOnlyLabel);
    scan(AppleOnlyLabel);
    QCOMPARE(lines(), 1);
    QCOMPARE(cellText(0, 4), QString("2.500"));
    QCOMPARE(cellText(0, 8), QString("24.50"));
}

void TestSaleScan::stockOnScan()
{
    // Stock 1, one already in the cart: the second is refused while the store forbids
    // selling below stock; the setting is read again when stock runs short.
    m_catalogue.insert("6901234567892", {product("cola", "6901234567892", "可乐", 3, 1)});
    scan("6901234567892");
    scan("6901234567892");
    QVERIFY(m_dialogs->hasBanner(2, "库存不足，您可至后台开启负库存销售"));
    QCOMPARE(cellText(0, 4), QString("1.000"));
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("scanBarcode"));

    setStoreSetting("IsAllowNegativeInventory", "1");
    m_dialogs->clear();
    scan("6901234567892");
    QCOMPARE(cellText(0, 4), QString("2.000"));
    QVERIFY(!m_dialogs->hasBanner(2, "库存不足，您可至后台开启负库存销售"));

    // A second unit of ratio 12 with stock 10 is refused on its own.
    setStoreSetting("IsAllowNegativeInventory", "0");
    QJsonObject box = product("water", "6902345678910", "矿泉水 箱", 22, 10);
    box.insert("UnitRatio", 12);
    box.insert("MainUnitName", "瓶");
    m_catalogue.insert("6902345678910", {box});
    scan("6902345678910");
    QVERIFY(m_dialogs->hasBanner(2, "库存不足，您可至后台开启负库存销售"));
    QCOMPARE(lines(), 1);
}

void TestSaleScan::couponBoundLine()
{
    AppProperty::IsManyStores = "1";
    m_catalogue.insert("6905678901236",
                       {product("biscuit", "6905678901236", "苏打饼干", 12.8, 35, rule(3, 80, 0, true))});
    scan("6905678901236");
    QCOMPARE(cellText(0, 6), QString("100.00"));
    QCOMPARE(cellText(0, 7), QString("12.80"));
    QCOMPARE(cellText(0, 8), QString("12.80"));
    QCOMPARE(cellText(0, 9), QString());
    QCOMPARE(cellText(0, 19), QString("12.80"));
    QCOMPARE(cellText(0, 20), QString("80.00"));
    QCOMPARE(cellText(0, 21), QString("【限时折扣】"));
    QCOMPARE(cellText(0, 24), QString("3"));
    QCOMPARE(cellText(0, 28), QString("act-3"));

    // The coupon applied at checkout, the checkout left; a second product of the activity
    // scanned then takes the coupon as well, and both go back with it.
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "slot_bindCoupon",
                                      Q_ARG(QJsonArray, (QJsonArray{QJsonObject{{"activityId", "act-3"}, {"type", 1}}}))));
    QCOMPARE(cellText(0, 7), QString("10.24"));
    m_catalogue.insert("6905678901243",
                       {product("biscuit2", "6905678901243", "葱油饼干", 10.0, 35, rule(3, 80, 0, true))});
    scan("6905678901243");
    QCOMPARE(lines(), 2);
    QCOMPARE(cellText(1, 6), QString("80.00"));
    QCOMPARE(cellText(1, 7), QString("8.00"));
    QCOMPARE(cellText(1, 9), QString("【限时折扣】"));
    QCOMPARE(cellText(1, 31), QString("1"));
    QCOMPARE(m_sale->findChild<QLineEdit *>("fareceAmt")->text(), QString("18.24"));
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "slot_bindCoupon",
                                      Q_ARG(QJsonArray, (QJsonArray{QJsonObject{{"activityId", "act-3"}, {"type", 2}}}))));
    QCOMPARE(cellText(0, 7), QString("12.80"));
    QCOMPARE(cellText(1, 7), QString("10.00"));
    QCOMPARE(cellText(1, 31), QString("0"));
    QCOMPARE(m_sale->findChild<QLineEdit *>("fareceAmt")->text(), QString("22.80"));
}

void TestSaleScan::failedPriceRuleAddsNothing()
{
    m_counter->office.onFailure(PriceRule.method, "无此商品");
    m_catalogue.insert(Apple, {product("apple", Apple, "红富士苹果", 9.8, 80)});
    scan(AppleOnlyLabel);
    QVERIFY(m_dialogs->hasBanner(3, "查询商品折扣失败"));
    QCOMPARE(lines(), 0);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("scanBarcode"));
}

void TestSaleScan::twoCodesBackToBack()
{
    AppProperty::IsManyStores = "1";
    m_catalogue.insert("6901234567892", {product("cola", "6901234567892", "可乐", 3, 50)});
    m_catalogue.insert("6902345678903", {product("water", "6902345678903", "矿泉水", 2, 50)});
    auto *field = m_sale->findChild<QLineEdit *>("scanBarcode");
    field->setFocus();
    QTest::keyClicks(field, "6901234567892");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(field->text(), QString("6901234567892"));   // still shown for a moment
    QTest::keyClicks(field, "6902345678903");
    QCOMPARE(field->text(), QString("6902345678903"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(lines(), 2);
    QCOMPARE(cellText(0, 2), QString("可乐"));
    QCOMPARE(cellText(1, 2), QString("矿泉水"));
    const auto sent = m_counter->office.requestsFor(ByBarCode.method);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(1).paramsObject().value("BarCode").toString(), QString("6902345678903"));
    QTRY_COMPARE(field->text(), QString());
}

void TestSaleScan::delayedClearSparesTheNextCode()
{
    // The second code is still being typed when the first one's clear comes due.
    AppProperty::IsManyStores = "1";
    m_catalogue.insert("6901234567892", {product("cola", "6901234567892", "可乐", 3, 50)});
    TestSeam<SaleTimers>::hold(SaleTimers::ScanFieldClear);
    auto *field = m_sale->findChild<QLineEdit *>("scanBarcode");
    field->setFocus();
    QTest::keyClicks(field, "6901234567892");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(SaleTimers::interval(SaleTimers::ScanFieldClear), 500);
    QCOMPARE(TestSeam<SaleTimers>::pending(SaleTimers::ScanFieldClear), 1);
    QTest::keyClicks(field, "69023");
    QCOMPARE(TestSeam<SaleTimers>::step(SaleTimers::ScanFieldClear), 1);
    QCOMPARE(field->text(), QString("69023"));
}

void TestSaleScan::noCodeLine()
{
    // The store's no-code product, as the window learns it a second after it opened.
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "slot_FunCheckNocash"));
    auto *noCode = m_sale->findChild<QLineEdit *>("noCodeCash");
    for (int i = 0; i < 2; ++i) {
        noCode->setFocus();
        QTest::keyClicks(noCode, "12.5");
        QTest::keyClick(noCode, Qt::Key_Return);
    }
    QCOMPARE(lines(), 2);
    QStringList shown;
    for (int column = 0; column <= 9; ++column)
        shown << cellText(0, column);
    QCOMPARE(shown, QStringList({"1", "", "无码收银", "", "1.000", "12.50", "100.00", "12.50", "12.50", ""}));
    QCOMPARE(cellText(0, 10), QString("p-nocode"));
    QCOMPARE(cellText(0, 11), QString("00000000-0000-0000-0000-000000000000"));
    QCOMPARE(cellText(0, 12), QString("0"));
    QCOMPARE(cellText(0, 13), QString("-1"));
    QCOMPARE(cellText(0, 14), QString("1"));
    QCOMPARE(noCode->text(), QString());
    QCOMPARE(text("totalAmt"), QString("25.00"));
    QCOMPARE(m_counter->office.requests().size(), 0);   // no look-up, no price rule

    // Points only where the store allows them for goods without a barcode.
    setStoreSetting("IsAllowPointNoCode", "1");
    noCode->setFocus();
    QTest::keyClicks(noCode, "3");
    QTest::keyClick(noCode, Qt::Key_Return);
    QCOMPARE(cellText(2, 12), QString("1"));
    // An empty amount adds nothing.
    QTest::keyClick(noCode, Qt::Key_Return);
    QCOMPARE(lines(), 3);
}

void TestSaleScan::editedLineIsRecalculated()
{
    AppProperty::IsManyStores = "1";
    m_catalogue.insert("a", {product("a", "a", "甲", 20, 5)});
    scan("a");
    setCell(0, 6, "50");
    QCOMPARE(cellText(0, 7), QString("10.00"));
    QCOMPARE(cellText(0, 8), QString("10.00"));
    QCOMPARE(cellText(0, 9), QString("【有改动】"));
    QCOMPARE(text("totalAmt"), QString("10.00"));
    setCell(0, 7, "20");
    QCOMPARE(cellText(0, 6), QString("100.00"));
    QCOMPARE(cellText(0, 9), QString());
    // Above the stock column: a warning, the quantity stays.
    setCell(0, 4, "6");
    QVERIFY(m_dialogs->hasBanner(2, "库存不足，您可至后台开启负库存销售"));
    QCOMPARE(cellText(0, 4), QString("6"));
    QCOMPARE(cellText(0, 8), QString("120.00"));
    QCOMPARE(text("totalAmt"), QString("120.00"));
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("scanBarcode"));
}

void TestSaleScan::editedLineIsChecked_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("banner");
    QTest::newRow("quantity empty") << 4 << "" << "数量不能为空";
    QTest::newRow("quantity 0") << 4 << "0" << "数量必须大于0小于10亿";
    QTest::newRow("quantity -1") << 4 << "-1" << "数量必须大于0小于10亿";
    QTest::newRow("quantity 1000000001") << 4 << "1000000001" << "数量必须大于0小于10亿";
    QTest::newRow("discount empty") << 6 << "" << "折扣不能为空";
    QTest::newRow("price empty") << 7 << "" << "折后单价不能为空";
}

void TestSaleScan::editedLineIsChecked()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QString, banner);
    AppProperty::IsManyStores = "1";
    m_catalogue.insert("a", {product("a", "a", "甲", 20, 5)});
    scan("a");
    setCell(0, column, value);
    QVERIFY(m_dialogs->hasBanner(2, banner));
    QCOMPARE(cellText(0, column), value);
    QCOMPARE(cellText(0, 8), QString("20.00"));
    QCOMPARE(text("totalAmt"), QString("20.00"));
    // The recalculation is connected again: a good value recomputes.
    setCell(0, 4, "2");
    QCOMPARE(cellText(0, 8), column == 4 ? QString("40.00") : cellText(0, 8));
}

void TestSaleScan::totalsAndWholeBillDiscount()
{
    AppProperty::IsManyStores = "1";
    m_catalogue.insert("a", {product("a", "a", "甲", 30, 50)});
    m_catalogue.insert("b", {product("b", "b", "乙", 20, 50)});
    scan("a");
    scan("b");
    auto *discount = m_sale->findChild<QLineEdit *>("discountRateOrAmt");
    QCOMPARE(text("totalAmt"), QString("50.00"));
    QCOMPARE(text("totalCount"), QString("2.000"));
    QCOMPARE(text("fareceAmt"), QString("50.00"));
    QVERIFY(WidgetDriver::typeInto(m_sale.get(), "discountRateOrAmt", "90"));
    QCOMPARE(text("fareceAmt"), QString("45.00"));
    QTest::keyClick(discount, Qt::Key_5);   // 905 %: refused, 90 stays
    QCOMPARE(discount->text(), QString("90"));
    QCOMPARE(text("fareceAmt"), QString("45.00"));
    discount->setText("100");
    QCOMPARE(text("fareceAmt"), QString("50.00"));
    discount->clear();
    QCOMPARE(text("fareceAmt"), QString("50.00"));

    QVERIFY(WidgetDriver::click(m_sale.get(), "billDiscount"));
    QCOMPARE(text("discountChar"), QString("元"));
    QCOMPARE(discount->placeholderText(), QString("输入整单优惠"));
    QCOMPARE(QApplication::focusWidget(), discount);
    QVERIFY(WidgetDriver::typeInto(m_sale.get(), "discountRateOrAmt", "60"));
    QVERIFY(m_dialogs->hasBanner(2, "优惠金额不能大于总计金额"));
    QCOMPARE(text("fareceAmt"), QString("-10.00"));
    QVERIFY(WidgetDriver::typeInto(m_sale.get(), "discountRateOrAmt", "13"));
    QCOMPARE(text("fareceAmt"), QString("37.00"));
    // A new line keeps the discount on the new total.
    scan("a");
    QCOMPARE(text("totalAmt"), QString("80.00"));
    QCOMPARE(text("fareceAmt"), QString("67.00"));

    QVERIFY(WidgetDriver::click(m_sale.get(), "billDiscount"));
    QCOMPARE(text("discountChar"), QString());
    QCOMPARE(discount->text(), QString());
    QCOMPARE(text("fareceAmt"), QString("80.00"));
}

void TestSaleScan::rateAboveHundredFromTheKeypad()
{
    AppProperty::IsManyStores = "1";
    m_catalogue.insert("a", {product("a", "a", "甲", 30, 50)});
    scan("a");
    QVERIFY(WidgetDriver::typeInto(m_sale.get(), "discountRateOrAmt", "80"));
    QVERIFY(WidgetDriver::click(m_sale.get(), "Discount_Key"));
    auto *entry = m_sale->findChild<QLineEdit *>("NumberLineEdit");
    QVERIFY(entry->isVisible());
    QCOMPARE(QApplication::focusWidget(), entry);
    QTest::keyClicks(entry, "150");
    QVERIFY(WidgetDriver::click(m_sale.get(), "Number_confirm"));
    QCOMPARE(text("discountRateOrAmt"), QString("80"));
    QCOMPARE(text("fareceAmt"), QString("24.00"));

    QVERIFY(WidgetDriver::click(m_sale.get(), "Discount_Key"));
    QTest::keyClicks(m_sale->findChild<QLineEdit *>("NumberLineEdit"), "50");
    QVERIFY(WidgetDriver::click(m_sale.get(), "Number_confirm"));
    QCOMPARE(text("discountRateOrAmt"), QString("50"));
    QCOMPARE(text("fareceAmt"), QString("15.00"));
}

void TestSaleScan::keypadTargets()
{
    // The barcode keypad runs the scan; the no-code keypad adds the line.
    AppProperty::IsManyStores = "1";
    m_catalogue.insert("6901234567892", {product("cola", "6901234567892", "可乐", 3, 50)});
    QVERIFY(WidgetDriver::click(m_sale.get(), "ScanProduct_Key"));
    QTest::keyClicks(m_sale->findChild<QLineEdit *>("NumberLineEdit"), "6901234567892");
    QVERIFY(WidgetDriver::click(m_sale.get(), "Number_confirm"));
    QCOMPARE(lines(), 1);
    QCOMPARE(cellText(0, 2), QString("可乐"));

    QVERIFY(WidgetDriver::click(m_sale.get(), "NoCodeCash_Key"));
    QTest::keyClicks(m_sale->findChild<QLineEdit *>("NumberLineEdit"), "8");
    QVERIFY(WidgetDriver::click(m_sale.get(), "Number_confirm"));
    QCOMPARE(lines(), 2);
    QCOMPARE(cellText(1, 2), QString("无码收银"));
    QCOMPARE(cellText(1, 5), QString("8.00"));
    QVERIFY(!m_sale->findChild<QLineEdit *>("NumberLineEdit")->isVisible());
}

QTEST_MAIN(TestSaleScan)
#include "tst_sale_scan.moc"
