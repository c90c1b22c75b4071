// The product picker: the list of matches (count, grey rows without stock, unit and stock
// texts, edition), picking (the fourteen-key record, the points flag, the stock rule),
// searching again, its keys and where the focus goes when it closes.
#include "AppProperty.h"
#include "Common.h"
#include "Product/SelectProduct.h"
#include "ScriptedBackOffice.h"
#include "ScriptedDialogs.h"
#include "StringUtil.h"
#include "Settle.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QHeaderView>
#include <QScrollBar>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(QJsonObject)

namespace {

// The picker's two requests: whether a product earns points, and the search.
constexpr wire::KnownRequest CanPoint = wire::request::QueryProductCanPointMain;
constexpr wire::KnownRequest Search = wire::request::QueryProductByBarCode;

QJsonObject product(const QString &id, const QString &name, double stock, double price = 3.0,
                    const QString &unit = QStringLiteral("个"), const QString &mainUnit = QString(), double ratio = 0)
{
    return QJsonObject{{"ProductId", id},        {"UnitId", id + "-unit"},  {"BarCode", "690" + id},
                       {"ProductName", name},    {"UnitName", unit},        {"MainUnitName", mainUnit},
                       {"MainUnitId", id + "-main"}, {"UnitRatio", ratio},  {"ProductSalePrice", price},
                       {"CurStoreCount", stock}, {"CanPoint", true}};
}

} // namespace

class TestSelectProduct : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void matchCount_data();
    void matchCount();
    void greyRowsWithoutStock();
    void negativeStockAllowed();
    void stockTexts_data();
    void stockTexts();
    void chainEditionHidesTheUnit();
    void pickedRecordHasFourteenKeys();
    void pointsFlagOnlyOnJsonTrue_data();
    void pointsFlagOnlyOnJsonTrue();
    void pickOnEmptyTableDoesNothing();
    void searchAgain();
    void searchWithoutResultKeepsTheRows();
    void searchFailure();
    void searchReadsEveryFigure_data();
    void searchReadsEveryFigure();
    void keys();
    void returnWindowGetsTheFocusBack();
    void priceColumnBesideTheScrollBar();
    void screenshots();

private:
    SelectProduct *open(const QJsonArray &rows, const QString &mode = QStringLiteral("sale"),
                        QWidget *parent = nullptr);
    QStandardItemModel *model(SelectProduct *picker) const;
    QTableView *table(SelectProduct *picker) const;

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedBackOffice> m_office;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QWidget> m_sale;
    QString m_negative = QStringLiteral("0");
};

void TestSelectProduct::init()
{
    m_home.reset(new TestHome);
    m_office.reset(new ScriptedBackOffice);
    m_office->install();
    m_dialogs.reset(new ScriptedDialogs);
    m_negative = QStringLiteral("0");
    AppProperty::IsManyStores = QStringLiteral("0");
    AppProperty::userLoginInfo->ContactId = QStringLiteral("store-1");
    m_home->setStoreSettings({{"IsAllowNegativeInventory", m_negative}});
    m_office->onSuccess(CanPoint.method, true);

    // The selling window as far as the picker knows it: the main window with its scan field.
    m_sale.reset(new QWidget);
    m_sale->resize(1024, 768);
    auto *scan = new QLineEdit(m_sale.get());
    scan->setObjectName("scanBarcode");
    AppProperty::MainWin = m_sale.get();
    m_sale->show();
    QApplication::setActiveWindow(m_sale.get());
    QVERIFY(QTest::qWaitForWindowActive(m_sale.get()));
}

void TestSelectProduct::cleanup()
{
    AppProperty::MainWin = nullptr;
    m_sale.reset();
    m_dialogs.reset();
    m_office.reset();
    m_home.reset();
}

SelectProduct *TestSelectProduct::open(const QJsonArray &rows, const QString &mode, QWidget *parent)
{
    QJsonArray copy = rows;
    auto *picker = new SelectProduct(&copy, QStringLiteral("member-1"), QStringLiteral("690"), mode,
                                     parent ? parent : m_sale.get());
    picker->setFocus();
    picker->show();
    picker->findChild<QTableView *>("productTableView")->setFocus();
    return picker;
}

QStandardItemModel *TestSelectProduct::model(SelectProduct *picker) const
{
    return qobject_cast<QStandardItemModel *>(table(picker)->model());
}

QTableView *TestSelectProduct::table(SelectProduct *picker) const
{
    return picker->findChild<QTableView *>("productTableView");
}

void TestSelectProduct::matchCount_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("shown");
    QTest::newRow("2") << 2 << "2";
    QTest::newRow("49") << 49 << "49";
    QTest::newRow("50") << 50 << "50+";
    QTest::newRow("61") << 61 << "50+";
}

void TestSelectProduct::matchCount()
{
    QFETCH(int, rows);
    QFETCH(QString, shown);
    QJsonArray list;
    for (int i = 0; i < rows; ++i)
        list.append(product(QString::number(i), "纸杯" + QString::number(i), 5));
    SelectProduct *picker = open(list);
    QCOMPARE(picker->findChild<QLabel *>("productNumber")->text(), shown);
    QCOMPARE(picker->findChild<QLabel *>("label")->text(), QString("匹配到"));
    QCOMPARE(picker->findChild<QLabel *>("label_3")->text(), QString("个商品"));
    QCOMPARE(model(picker)->rowCount(), rows);           // every row is listed
    QCOMPARE(table(picker)->currentIndex().row(), 0);
    delete picker;
}

void TestSelectProduct::greyRowsWithoutStock()
{
    SelectProduct *picker = open({product("a", "纸杯 大号", 0), product("b", "纸杯 小号", 0.5),
                                  product("c", "纸杯 中号", -2)});
    QPointer<SelectProduct> alive(picker);
    QSignalSpy picked(picker, &SelectProduct::sendProductInfo);
    QStandardItemModel *m = model(picker);
    for (int row : {0, 2}) {
        for (int column = 0; column <= 4; ++column)
            QCOMPARE(m->item(row, column)->foreground().color(), QColor(178, 178, 178));
        auto *label = qobject_cast<QLabel *>(table(picker)->indexWidget(m->index(row, 1)));
        QVERIFY(label);
        QCOMPARE(label->text(), Common::HighLightWord(m->item(row, 11)->text(), "690", "#b2b2b2"));
    }
    QVERIFY(m->item(1, 0)->foreground().color() != QColor(178, 178, 178));
    auto *normal = qobject_cast<QLabel *>(table(picker)->indexWidget(m->index(1, 0)));
    QCOMPARE(normal->text(), Common::HighLightWord("690b", "690"));

    table(picker)->setCurrentIndex(m->index(0, 0));
    QTest::mouseClick(picker->findChild<QPushButton *>("addProduct"), Qt::LeftButton);
    QVERIFY(m_dialogs->hasBanner(2, "库存不足，您可至后台开启负库存销售"));
    QCOMPARE(picked.count(), 0);
    QCOMPARE(m_office->count(CanPoint.method), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive);
    QCOMPARE(QApplication::focusWidget(), table(picker));

    table(picker)->setCurrentIndex(m->index(1, 0));
    QTest::mouseClick(picker->findChild<QPushButton *>("addProduct"), Qt::LeftButton);
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).value<QJsonObject>().value("ProductId").toString(), QString("b"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);
}

void TestSelectProduct::negativeStockAllowed()
{
    m_negative = QStringLiteral("1");
    m_home->setStoreSettings({{"IsAllowNegativeInventory", m_negative}});
    SelectProduct *picker = open({product("a", "纸杯 大号", 0)});
    QSignalSpy picked(picker, &SelectProduct::sendProductInfo);
    QVERIFY(model(picker)->item(0, 0)->foreground().color() != QColor(178, 178, 178));
    QTest::mouseClick(picker->findChild<QPushButton *>("addProduct"), Qt::LeftButton);
    QCOMPARE(picked.count(), 1);
    QVERIFY(m_dialogs->banners.isEmpty());
}

void TestSelectProduct::stockTexts_data()
{
    QTest::addColumn<QJsonObject>("row");
    QTest::addColumn<QString>("stock");
    QTest::newRow("second unit") << product("a", "水", 50, 22, "箱", "瓶", 24) << Common::UnitMod(50, 24, "箱", "瓶");
    QTest::newRow("single unit, whole") << product("a", "水", 3) << "3";
    QTest::newRow("single unit, half") << product("a", "水", 2.5) << "2.5";
    QTest::newRow("single unit, three decimals") << product("a", "水", 12.345) << "12.35";
}

void TestSelectProduct::stockTexts()
{
    QFETCH(QJsonObject, row);
    QFETCH(QString, stock);
    SelectProduct *picker = open({row});
    QCOMPARE(model(picker)->item(0, 3)->text(), stock);
    QCOMPARE(model(picker)->item(0, 2)->text(), row.value("UnitName").toString());
    QCOMPARE(model(picker)->item(0, 4)->text(), Common::formatNumber(row.value("ProductSalePrice").toDouble()));
    delete picker;
}

void TestSelectProduct::chainEditionHidesTheUnit()
{
    AppProperty::IsManyStores = QStringLiteral("1");
    SelectProduct *picker = open({product("a", "水", 3)});
    QTableView *view = table(picker);
    const int w = view->width();
    QVERIFY(view->isColumnHidden(2));
    QCOMPARE(view->columnWidth(1), int(w * 0.3));
    for (int column = 5; column <= 12; ++column)
        QVERIFY(view->isColumnHidden(column));
    delete picker;

    AppProperty::IsManyStores = QStringLiteral("0");
    picker = open({product("a", "水", 3)});
    QVERIFY(!table(picker)->isColumnHidden(2));
    QCOMPARE(table(picker)->columnWidth(2), int(w * 0.15));
    delete picker;
}

void TestSelectProduct::pickedRecordHasFourteenKeys()
{
    SelectProduct *picker = open({product("a", "可乐", 12.345678, 3.456, "箱", "瓶", 12)});
    QSignalSpy picked(picker, &SelectProduct::sendProductInfo);
    const QPoint cell = table(picker)->visualRect(model(picker)->index(0, 3)).center();
    QTest::mouseClick(table(picker)->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(table(picker)->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(picked.count(), 1);
    const QJsonObject record = picked.at(0).at(0).value<QJsonObject>();
    const QJsonObject expected{{"MainUnitName", "瓶"},      {"MainUnitId", "a-main"}, {"UnitName", "箱"},
                               {"UnitRatio", 12},           {"UnitId", "a-unit"},     {"ProductId", "a"},
                               {"BarCode", "690a"},         {"ProductName", "可乐"},  {"ProductSalePrice", 3.46},
                               {"CurStoreCount", 12.345678}, {"Discount", ""},        {"ProductRemark", ""},
                               {"QueryType", 2},            {"CanPoint", true}};
    QCOMPARE(record, expected);

    const auto sent = m_office->requestsFor(CanPoint.method);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).service, QLatin1String(CanPoint.service));
    QCOMPARE(sent.at(0).route, QLatin1String(CanPoint.route));
    QCOMPARE(sent.at(0).paramsObject(),
             QJsonObject({{"ProductId", "a"}, {"UnitId", "a-unit"}, {"ContactId", "store-1"}}));
}

void TestSelectProduct::pointsFlagOnlyOnJsonTrue_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("canPoint");
    QTest::newRow("JSON true") << R"({"IsSuccess":"true","Data":true})" << true;
    QTest::newRow("JSON false") << R"({"IsSuccess":"true","Data":false})" << false;
    QTest::newRow("text true") << R"({"IsSuccess":"true","Data":"true"})" << false;
    QTest::newRow("number 1") << R"({"IsSuccess":"true","Data":1})" << false;
    QTest::newRow("no Data") << R"({"IsSuccess":"true"})" << false;
    QTest::newRow("success as JSON true") << R"({"IsSuccess":true,"Data":true})" << false;
    QTest::newRow("failure") << R"({"IsSuccess":"false","Data":true,"Message":"x"})" << false;
    QTest::newRow("not JSON") << "oops" << false;
}

void TestSelectProduct::pointsFlagOnlyOnJsonTrue()
{
    QFETCH(QString, reply);
    QFETCH(bool, canPoint);
    m_office->onText(CanPoint.method, reply);
    SelectProduct *picker = open({product("a", "可乐", 5)});
    QSignalSpy picked(picker, &SelectProduct::sendProductInfo);
    QTest::mouseClick(picker->findChild<QPushButton *>("addProduct"), Qt::LeftButton);
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).value<QJsonObject>().value("CanPoint"), QJsonValue(canPoint));
    QVERIFY(m_dialogs->banners.isEmpty());
}

void TestSelectProduct::pickOnEmptyTableDoesNothing()
{
    SelectProduct *picker = open({});
    QPointer<SelectProduct> alive(picker);
    QSignalSpy picked(picker, &SelectProduct::sendProductInfo);
    QCOMPARE(picker->findChild<QLabel *>("productNumber")->text(), QString("0"));
    QTest::mouseClick(picker->findChild<QPushButton *>("addProduct"), Qt::LeftButton);
    QTest::keyClick(table(picker), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(picked.count(), 0);
    QVERIFY(alive);
    QCOMPARE(m_office->requests().size(), m_office->count(StandIn::SysConfig.method));
    delete picker;
}

void TestSelectProduct::searchAgain()
{
    m_office->onSuccess(Search.method, QJsonArray{product("x", "矿泉水", 9), product("y", "矿泉水 大", 9),
                                                            product("z", "纯净水", 9)});
    SelectProduct *picker = open({product("a", "纸杯", 5), product("b", "纸杯 大", 5)});
    auto *search = picker->findChild<QLineEdit *>("tx_search");
    QCOMPARE(search->text(), QString("690"));
    search->setFocus();
    search->setText("  水 ");
    QTest::keyClick(search, Qt::Key_Return);

    const auto sent = m_office->requestsFor(Search.method);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).service, QLatin1String(Search.service));
    QCOMPARE(sent.at(0).route, QLatin1String(Search.route));
    QCOMPARE(sent.at(0).paramsObject(),
             QJsonObject({{"BarCode", "水"}, {"ClientId", "member-1"}, {"Type", "1"}, {"ContactId", "store-1"}}));
    QCOMPARE(model(picker)->rowCount(), 3);
    QCOMPARE(picker->findChild<QLabel *>("productNumber")->text(), QString("3"));
    QCOMPARE(QApplication::focusWidget(), table(picker));
    // The new key is highlighted.
    auto *label = qobject_cast<QLabel *>(table(picker)->indexWidget(model(picker)->index(2, 1)));
    QCOMPARE(label->text(), Common::HighLightWord("纯净水", "水"));
    delete picker;
}

void TestSelectProduct::searchWithoutResultKeepsTheRows()
{
    m_office->onSuccess(Search.method, QJsonArray());
    SelectProduct *picker = open({product("a", "纸杯", 5), product("b", "纸杯 大", 5)});
    QSignalSpy picked(picker, &SelectProduct::sendProductInfo);
    auto *search = picker->findChild<QLineEdit *>("tx_search");
    search->setText("无此商品");
    QTest::mouseClick(picker->findChild<QPushButton *>("pb_Search"), Qt::LeftButton);
    QCOMPARE(search->text(), QString("未找到匹配商品;"));
    QCOMPARE(model(picker)->rowCount(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(search->text(), QString(), 2000);

    // The old rows still pick, from the old list.
    table(picker)->setCurrentIndex(model(picker)->index(1, 0));
    QTest::mouseClick(picker->findChild<QPushButton *>("addProduct"), Qt::LeftButton);
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).value<QJsonObject>().value("ProductId").toString(), QString("b"));
}

void TestSelectProduct::searchFailure()
{
    m_office->onFailure(Search.method, "门店不存在");
    SelectProduct *picker = open({product("a", "纸杯", 5)});
    picker->queryProduct("纸杯");
    QVERIFY(m_dialogs->hasBanner(3, "获取商品信息失败"));
    QCOMPARE(model(picker)->rowCount(), 1);
    m_dialogs->clear();

    m_office->onText(Search.method, R"({"IsSuccess":true,"Data":[]})");
    picker->queryProduct("纸杯");
    QVERIFY(m_dialogs->hasBanner(3, "获取商品信息失败"));
    delete picker;
}

// The picker's own look-up: a figure that does not read refuses the whole answer (the
// listed goods stay); figures sent as text read as the numbers they are.
void TestSelectProduct::searchReadsEveryFigure_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<double>("read");
    QTest::newRow("stock as text") << "CurStoreCount" << QJsonValue("10.00") << false << 10.0;
    QTest::newRow("price as text") << "ProductSalePrice" << QJsonValue("3.50") << false << 3.5;
    QTest::newRow("ratio as text") << "UnitRatio" << QJsonValue("12") << false << 12.0;
    QTest::newRow("stock with blanks") << "CurStoreCount" << QJsonValue(" 7 ") << false << 7.0;
    QTest::newRow("price 1e308") << "ProductSalePrice" << QJsonValue(1e308) << true << 0.0;
    QTest::newRow("price -1") << "ProductSalePrice" << QJsonValue(-1) << true << 0.0;
    QTest::newRow("price NaN") << "ProductSalePrice" << QJsonValue("NaN") << true << 0.0;
    QTest::newRow("price missing") << "ProductSalePrice" << QJsonValue(QJsonValue::Undefined) << true << 0.0;
    QTest::newRow("price null") << "ProductSalePrice" << QJsonValue() << true << 0.0;
    QTest::newRow("stock a word") << "CurStoreCount" << QJsonValue("many") << true << 0.0;
    QTest::newRow("stock 1e308") << "CurStoreCount" << QJsonValue(1e308) << true << 0.0;
    QTest::newRow("ratio an object") << "UnitRatio" << QJsonValue(QJsonObject()) << true << 0.0;
}

void TestSelectProduct::searchReadsEveryFigure()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(bool, refused);
    QFETCH(double, read);
    QJsonObject odd = product("y", "矿泉水 大", 9, 2.0);
    odd.insert(key, value);
    m_office->onSuccess(Search.method, QJsonArray{product("x", "矿泉水", 9), odd});
    SelectProduct *picker = open({product("a", "纸杯", 5), product("b", "纸杯 大", 5)});
    QSignalSpy picked(picker, &SelectProduct::sendProductInfo);
    picker->queryProduct("水");
    QCOMPARE(m_dialogs->hasBanner(3, "商品数据异常"), refused);
    QCOMPARE(model(picker)->rowCount(), 2);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < model(picker)->columnCount(); ++column) {
            const QStandardItem *item = model(picker)->item(row, column);
            const QString text = item ? item->text() : QString();
            QVERIFY2(!text.contains("inf") && !text.contains("nan"), qPrintable(text));
        }
    table(picker)->setCurrentIndex(model(picker)->index(1, 0));
    QTest::mouseClick(picker->findChild<QPushButton *>("addProduct"), Qt::LeftButton);
    QCOMPARE(picked.count(), 1);
    const QJsonObject got = picked.at(0).at(0).value<QJsonObject>();
    if (refused) {
        // The listed goods stay and pick as before.
        QCOMPARE(got.value("ProductId").toString(), QString("b"));
    } else {
        QCOMPARE(got.value("ProductId").toString(), QString("y"));
        QCOMPARE(got.value(key).toDouble(), read);
    }
    delete picker;
}

void TestSelectProduct::keys()
{
    const QJsonArray rows{product("a", "纸杯", 5), product("b", "纸杯 大", 5), product("c", "纸杯 小", 5)};
    SelectProduct *picker = open(rows);
    QPointer<SelectProduct> alive(picker);
    QSignalSpy picked(picker, &SelectProduct::sendProductInfo);
    auto *add = picker->findChild<QPushButton *>("addProduct");
    auto *cancel = picker->findChild<QPushButton *>("cancle_btn");

    QCOMPARE(QApplication::focusWidget(), table(picker));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), add);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), table(picker));
    QCOMPARE(table(picker)->currentIndex().row(), 1);
    cancel->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), table(picker));
    cancel->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), table(picker));

    // Enter on "加入" picks the current row, once.
    add->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).value<QJsonObject>().value("ProductId").toString(), QString("b"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);

    // Enter on "取消" closes without a pick and gives the scan field the focus.
    picker = open(rows);
    alive = picker;
    QSignalSpy none(picker, &SelectProduct::sendProductInfo);
    picker->findChild<QPushButton *>("cancle_btn")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);
    QCOMPARE(none.count(), 0);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("scanBarcode"));

    // Escape in the table closes too; Enter in the table picks.
    picker = open(rows);
    alive = picker;
    QTest::keyClick(table(picker), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);
    picker = open(rows);
    QSignalSpy enter(picker, &SelectProduct::sendProductInfo);
    QTest::keyClick(table(picker), Qt::Key_Return);
    QCOMPARE(enter.count(), 1);
    QCOMPARE(m_office->count(CanPoint.method), 2);
}

void TestSelectProduct::returnWindowGetsTheFocusBack()
{
    // The return window: any window that is not the selling window, owning its search field.
    QWidget returns;
    returns.resize(1024, 768);
    auto *field = new QLineEdit(&returns);
    field->setObjectName("scanBarcodeOrBillNo");
    auto *other = new QLineEdit(&returns);
    returns.show();
    QApplication::setActiveWindow(&returns);
    QVERIFY(QTest::qWaitForWindowActive(&returns));

    SelectProduct *picker = open({product("a", "纸杯", -3), product("b", "纸杯 大", 0)}, "salereturn", &returns);
    QCOMPARE(picker->size(), returns.size());
    QVERIFY(model(picker)->item(0, 0)->foreground().color() != QColor(178, 178, 178));
    QSignalSpy picked(picker, &SelectProduct::sendProductInfo);
    QTest::mouseClick(picker->findChild<QPushButton *>("addProduct"), Qt::LeftButton);
    QCOMPARE(picked.count(), 1);
    QVERIFY(m_dialogs->banners.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    picker = open({product("a", "纸杯", -3)}, "salereturn", &returns);
    other->setFocus();
    QTest::mouseClick(picker->findChild<QPushButton *>("close"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(QApplication::focusWidget(), field);
}

// With more rows than the table shows, the vertical scroll bar takes its width from the
// price column, not from the price's last digit.
void TestSelectProduct::priceColumnBesideTheScrollBar()
{
    for (const QString &edition : {QStringLiteral("0"), QStringLiteral("1")}) {
        AppProperty::IsManyStores = edition;
        QJsonArray many;
        for (int i = 0; i < 12; ++i)
            many.append(product(QStringLiteral("10000000%1").arg(i + 20), QStringLiteral("纸杯 %1 号").arg(i + 1), 20,
                                7.5 + i));
        SelectProduct *picker = open(many);
        QTableView *view = table(picker);
        QTRY_VERIFY(view->verticalScrollBar()->isVisible());
        QHeaderView *header = view->horizontalHeader();
        const int priceColumn = 4;
        QTRY_VERIFY(header->sectionViewportPosition(priceColumn) + header->sectionSize(priceColumn)
                    <= view->viewport()->width());
        QVERIFY(header->sectionSize(priceColumn) >= view->fontMetrics().horizontalAdvance(QStringLiteral("18.50")));
        delete picker;
    }
}

void TestSelectProduct::screenshots()
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("CASHIER_SHOTS_DIR not set");
    m_sale->setObjectName("opener");
    m_sale->setStyleSheet(QStringLiteral("#opener{background:#e8eef5;}"));
    const QJsonArray rows{product("6910000000013", "一次性纸杯 大号 50只", 0, 7.5, "袋"),
                          product("6910000000014", "一次性纸杯 小号 50只", 30, 5.5, "袋"),
                          product("6902345678910", "矿泉水 550ml", 480, 22, "箱", "瓶", 24)};
    for (const QString &edition : {QStringLiteral("0"), QStringLiteral("1")}) {
        AppProperty::IsManyStores = edition;
        SelectProduct *picker = open(rows);
        QVERIFY(settleRequests());   // answers in, layouts done, then the picture
        QVERIFY(m_sale->grab().save(dir + (edition == "1" ? QStringLiteral("/picker_chain.png")
                                                          : QStringLiteral("/picker.png"))));
        delete picker;
    }
    // More rows than the table shows: the vertical scroll bar, the second row selected.
    AppProperty::IsManyStores = QStringLiteral("0");
    QJsonArray many = rows;
    for (int i = 0; i < 9; ++i)
        many.append(product(QStringLiteral("10000000%1").arg(i + 20), QStringLiteral("纸杯 %1 号").arg(i + 1), 20,
                            7.5 + i * 10.1, "袋"));
    SelectProduct *picker = open(many);
    table(picker)->selectRow(1);
    QVERIFY(settleRequests());   // answers in, layouts done, then the picture
    QVERIFY(m_sale->grab().save(dir + QStringLiteral("/picker_scrolling.png")));
    delete picker;
}

QTEST_MAIN(TestSelectProduct)
#include "tst_select_product.moc"
