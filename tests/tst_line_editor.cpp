// The cart-line editor: its arithmetic and checks as tables, then the real editor over a
// plain window: what it opens on, its keypad typing through the key injector, the caps,
// the confirmation with its stock and whole-unit rules, and the ways it ends.
#include "AppProperty.h"
#include "KeyBoard/KeyInjector.h"
#include "KeySeam.h"
#include "Sale/EditLineRules.h"
#include "Sale/SaleEditProduct.h"
#include "ScriptedDialogs.h"
#include "Settle.h"
#include "TestHome.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>
#include <memory>

using namespace EditLine;

namespace {

QString written(const QVector<Write> &writes)
{
    static const char *names[] = {"-", "price", "discount", "after", "count", "total"};
    QStringList out;
    for (const Write &w : writes)
        out << QStringLiteral("%1=%2").arg(QLatin1String(names[w.field]), w.text);
    return out.join(QLatin1Char(' '));
}

QJsonObject saleLine(const QJsonObject &changes = {})
{
    QJsonObject line{{"Unit", "瓶"}, {"UnitRatio", 0}, {"MainUnitName", ""}, {"UnitName", "瓶"},
                     {"ProductName", "冰红茶 500ml"}, {"Count", "2.000"}, {"ProductSalePrice", 10},
                     {"Discount", "100.00"}, {"AfterDiscountAmt", "10.00"}, {"TotalAmt", "20.00"},
                     {"CurStoreCount", 96}, {"IsAllowNegativeInventory", 0}, {"SelectRow", "1"},
                     {"IsAllowDiscount", true}, {"BillType", 1}, {"UnitCount", 2},
                     {"NoCodeProductId", "00000000-0000-0000-0000-000000000000"},
                     {"DefaultProductEditSelect", 1}, {"ProductId", "tea"}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        line.insert(it.key(), it.value());
    return line;
}

} // namespace

class TestLineEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void recalc_data();
    void recalc();
    void caps_data();
    void caps();
    void access_data();
    void access();
    void problems_data();
    void problems();
    void stock_data();
    void stock();
    void opensWithoutRecalculating();
    void withoutPricePermission();
    void keypadTypesIntoTheField();
    void pricesFollowEachOther();
    void capsOnTheFields();
    void confirmSendsTheFigures();
    void secondUnitAndStock();
    void endings_data();
    void endings();
    void returnLine();
    void screenshot();

private:
    SaleEditProduct *open(const QJsonObject &line);
    QLineEdit *field(const char *name) { return m_editor->findChild<QLineEdit *>(QLatin1String(name)); }
    void click(const char *key) { QTest::mouseClick(m_editor->findChild<QPushButton *>(QLatin1String(key)), Qt::LeftButton); }

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QWidget> m_opener;
    QLineEdit *m_scan = nullptr;
    QPointer<SaleEditProduct> m_editor;
};

void TestLineEditor::initTestCase()
{
    m_home.reset(new TestHome);
    m_dialogs.reset(new ScriptedDialogs);
}

void TestLineEditor::init()
{
    AppProperty::CountPlace = 3;
    AppProperty::PriceDecimalDigits = 2;
    AppProperty::IsAdmin = true;
    AppProperty::IsManyStores = QStringLiteral("0");
    m_dialogs->clear();
    TestSeam<KeyInjector>::reset();
    m_opener.reset(new QWidget);
    m_opener->resize(1024, 768);
    m_scan = new QLineEdit(m_opener.get());
    m_scan->setObjectName("scanBarcode");
    m_opener->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_opener.get()));
    m_opener->activateWindow();
}

void TestLineEditor::cleanup()
{
    m_opener.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

SaleEditProduct *TestLineEditor::open(const QJsonObject &line)
{
    m_editor = new SaleEditProduct(line, m_opener.get());
    m_editor->show();
    QApplication::processEvents();
    return m_editor;
}

void TestLineEditor::recalc_data()
{
    QTest::addColumn<int>("focus");
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("d");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("q");
    QTest::addColumn<bool>("relate");
    QTest::addColumn<double>("original");
    QTest::addColumn<QString>("writes");
    QTest::newRow("after-discount price typed") << int(AfterPrice) << 10.0 << 100.0 << 8.0 << 3.0 << false << 0.0
                                                << "discount=80.00 total=24.00";
    QTest::newRow("list price 0 keeps the discount") << int(AfterPrice) << 0.0 << 100.0 << 8.0 << 2.0 << false << 0.0
                                                     << "total=16.00";
    QTest::newRow("discount typed") << int(Discount) << 20.0 << 85.0 << 20.0 << 1.0 << false << 0.0
                                    << "after=17.00 total=17.00";
    QTest::newRow("quantity typed") << int(Count) << 20.0 << 50.0 << 10.0 << 3.0 << false << 0.0
                                    << "after=10.00 total=30.00";
    // The total is the price the editor shows times the quantity, as the cart has it.
    QTest::newRow("discount onto a quantity") << int(Discount) << 15.9 << 95.0 << 15.9 << 7.0 << false << 0.0
                                              << "after=15.11 total=105.77";
    QTest::newRow("return above the sold price") << int(AfterPrice) << 20.0 << 90.0 << 18.0 << 1.0 << true << 15.0
                                                 << "after=15.00";
    QTest::newRow("return discount above the sold price") << int(Discount) << 20.0 << 100.0 << 20.0 << 1.0 << true
                                                          << 15.0 << "after=15.00 discount=75.00";
    QTest::newRow("return within the sold price") << int(Discount) << 20.0 << 50.0 << 20.0 << 2.0 << true << 15.0
                                                  << "after=10.00 total=20.00";
}

void TestLineEditor::recalc()
{
    QFETCH(int, focus);
    QFETCH(double, p);
    QFETCH(double, d);
    QFETCH(double, a);
    QFETCH(double, q);
    QFETCH(bool, relate);
    QFETCH(double, original);
    QFETCH(QString, writes);
    QCOMPARE(written(EditLine::recalc(Field(focus), p, d, a, q, relate, original)), writes);
}

void TestLineEditor::caps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a million, 3 places") << "1000000" << 3 << "999999.999";
    QTest::newRow("a million, 2 places") << "2000000.5" << 2 << "999999.99";
    QTest::newRow("a million, no places") << "1000000" << 0 << "999999.";
    QTest::newRow("below") << "999999" << 3 << "999999";
    QTest::newRow("empty") << "" << 3 << "";
}

void TestLineEditor::caps()
{
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(QString, shown);
    QCOMPARE(capped(text, decimals), shown);
}

void TestLineEditor::access_data()
{
    QTest::addColumn<bool>("permission");
    QTest::addColumn<QJsonValue>("allowDiscount");
    QTest::addColumn<int>("select");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<int>("focus");
    const QJsonValue yes(true), no(false), missing(QJsonValue::Undefined);
    QTest::newRow("permission, discountable, discount") << true << yes << 2 << true << int(Discount);
    QTest::newRow("permission, discountable, quantity") << true << yes << 1 << true << int(Count);
    QTest::newRow("permission, discountable, price") << true << yes << 3 << true << int(AfterPrice);
    QTest::newRow("permission, discountable, none") << true << yes << 0 << true << int(AfterPrice);
    QTest::newRow("permission, flag missing") << true << missing << 2 << true << int(Discount);
    // Read-only or not, the editor opens on the field asked for.
    QTest::newRow("permission, not discountable") << true << no << 2 << false << int(Discount);
    QTest::newRow("no permission, discount") << false << yes << 2 << false << int(Discount);
    QTest::newRow("no permission, price") << false << yes << 3 << false << int(AfterPrice);
    QTest::newRow("no permission, quantity") << false << no << 1 << false << int(Count);
}

void TestLineEditor::access()
{
    QFETCH(bool, permission);
    QFETCH(QJsonValue, allowDiscount);
    QFETCH(int, select);
    QFETCH(bool, editable);
    QFETCH(int, focus);
    const Access got = EditLine::access(permission, allowDiscount, select);
    QCOMPARE(got.pricesEditable, editable);
    QCOMPARE(int(got.focus), focus);
}

void TestLineEditor::problems_data()
{
    QTest::addColumn<int>("billType");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("after");
    QTest::addColumn<double>("noReturn");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("field");
    QTest::newRow("sale ok") << 1 << "2" << "10.00" << "100.00" << "10.00" << 0.0 << "" << int(NoField);
    QTest::newRow("sale, no quantity") << 1 << "" << "10.00" << "" << "" << 0.0 << "数量不能为空" << int(Count);
    QTest::newRow("sale, no discount") << 1 << "2" << "10.00" << "" << "" << 0.0 << "折扣不能为空" << int(Discount);
    QTest::newRow("sale, no price") << 1 << "2" << "10.00" << "90" << "" << 0.0 << "折后单价不能为空" << int(AfterPrice);
    QTest::newRow("return ok, no limit") << 2 << "40" << "10.00" << "" << "9.00" << -1.0 << "" << int(NoField);
    QTest::newRow("return, no list price") << 2 << "1" << "" << "" << "9.00" << -1.0 << "单价不能为空" << int(SalePrice);
    QTest::newRow("return, no amount") << 2 << "1" << "10.00" << "" << "" << -1.0 << "金额不能为空" << int(AfterPrice);
    QTest::newRow("return, quantity 0") << 2 << "0" << "10.00" << "" << "9.00" << -1.0 << "数量必须大于0" << int(Count);
    QTest::newRow("return above returnable") << 2 << "4" << "10.00" << "" << "9.00" << 3.0 << "退货数量大于未退货数量"
                                             << int(Count);
    QTest::newRow("return of all returnable") << 2 << "3" << "10.00" << "" << "9.00" << 3.0 << "" << int(NoField);
}

void TestLineEditor::problems()
{
    QFETCH(int, billType);
    QFETCH(QString, count);
    QFETCH(QString, price);
    QFETCH(QString, discount);
    QFETCH(QString, after);
    QFETCH(double, noReturn);
    QFETCH(QString, message);
    QFETCH(int, field);
    const Problem got = problem(billType, count, price, discount, after, noReturn);
    QCOMPARE(got.message, message);
    QCOMPARE(int(got.field), field);
}

void TestLineEditor::stock_data()
{
    QTest::addColumn<int>("billType");
    QTest::addColumn<double>("unitCount");
    QTest::addColumn<double>("oldCount");
    QTest::addColumn<double>("newCount");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<bool>("secondUnit");
    QTest::addColumn<double>("stock");
    QTest::addColumn<bool>("noCode");
    QTest::addColumn<int>("negative");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("most");
    // 10 on the bill, this line 4 of them, 12 in stock: 7 would make 13; the other lines
    // keep their 6, so this line may hold 6.
    QTest::newRow("over stock") << 1 << 10.0 << 4.0 << 7.0 << 1.0 << false << 12.0 << false << 0 << true << "6.000";
    QTest::newRow("up to stock") << 1 << 10.0 << 4.0 << 6.0 << 1.0 << false << 12.0 << false << 0 << false << "";
    QTest::newRow("no-code line") << 1 << 10.0 << 4.0 << 7.0 << 1.0 << false << 12.0 << true << 0 << false << "";
    QTest::newRow("below stock allowed") << 1 << 10.0 << 4.0 << 7.0 << 1.0 << false << 12.0 << false << 1 << false
                                         << "";
    QTest::newRow("return line") << 2 << 10.0 << 4.0 << 70.0 << 1.0 << false << 12.0 << false << 0 << false << "";
    // Two boxes of 12 on the bill, 30 pieces in stock: a third box would make 36; two fit.
    QTest::newRow("boxes over stock") << 1 << 24.0 << 2.0 << 3.0 << 12.0 << true << 30.0 << false << 0 << true << "2";
    QTest::newRow("boxes, other pieces on the bill") << 1 << 36.0 << 2.0 << 3.0 << 12.0 << true << 30.0 << false
                                                     << 0 << true << "1";
    QTest::newRow("nothing left") << 1 << 12.0 << 0.0 << 1.0 << 1.0 << false << 12.0 << false << 0 << true << "0.000";
}

void TestLineEditor::stock()
{
    QFETCH(int, billType);
    QFETCH(double, unitCount);
    QFETCH(double, oldCount);
    QFETCH(double, newCount);
    QFETCH(double, ratio);
    QFETCH(bool, secondUnit);
    QFETCH(double, stock);
    QFETCH(bool, noCode);
    QFETCH(int, negative);
    QFETCH(bool, refused);
    QFETCH(QString, most);
    const StockCheck got = checkStock(billType, unitCount, oldCount, newCount, ratio, secondUnit, stock, noCode,
                                      negative, 3);
    QCOMPARE(got.refused, refused);
    QCOMPARE(got.most, most);
    QCOMPARE(wholeSecondUnit(true, 2.5), QStringLiteral("2"));
    QCOMPARE(wholeSecondUnit(false, 2.5), QString());
    QCOMPARE(wholeSecondUnit(true, 3.0), QString());
}

void TestLineEditor::opensWithoutRecalculating()
{
    // A total that the figures would not give: opening must leave it.
    open(saleLine({{"TotalAmt", "19.99"}, {"DefaultProductEditSelect", 3}, {"Discount", "100"}}));
    QCOMPARE(field("salePrice")->text(), QStringLiteral("10.00"));
    QCOMPARE(field("discount")->text(), QStringLiteral("100.00"));
    QCOMPARE(field("afterDiscountPrice")->text(), QStringLiteral("10.00"));
    QCOMPARE(field("count")->text(), QStringLiteral("2.000"));
    QCOMPARE(field("totalAmt")->text(), QStringLiteral("19.99"));
    QCOMPARE(m_editor->findChild<QLabel *>("productName")->text(), QStringLiteral("冰红茶 500ml"));
    QCOMPARE(m_editor->findChild<QLabel *>("editProductTitle")->text(), QStringLiteral("销售商品"));
    QCOMPARE(QApplication::focusWidget(), field("afterDiscountPrice"));
    QCOMPARE(field("afterDiscountPrice")->selectedText(), QStringLiteral("10.00"));
    QCOMPARE(m_editor->geometry(), QRect(0, 0, 1024, 768));
    QCOMPARE(m_editor->findChild<QWidget *>("mainWidget")->pos(), QPoint(212, 159));
}

void TestLineEditor::withoutPricePermission()
{
    AppProperty::IsAdmin = false;
    AppProperty::UserPerm = QJsonArray{"Sale"};
    open(saleLine({{"DefaultProductEditSelect", 2}}));
    QVERIFY(field("discount")->isReadOnly());
    QVERIFY(field("afterDiscountPrice")->isReadOnly());
    QVERIFY(!field("count")->isReadOnly());
    QCOMPARE(field("discount")->styleSheet(), field("salePrice")->styleSheet());
    // Opened on the discount (Ctrl+E), the cashier stays there: digits typed by hand or on
    // the keypad change no field, a notice says why, and Return sends the line unchanged.
    QCOMPARE(QApplication::focusWidget(), field("discount"));
    QSignalSpy sent(m_editor.data(), &SaleEditProduct::sendEditProductInfo);
    QTest::keyClicks(QApplication::focusWidget(), "80");
    click("Number_5");
    QApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), field("discount"));
    QCOMPARE(field("discount")->text(), QStringLiteral("100.00"));
    QCOMPARE(field("count")->text(), QStringLiteral("2.000"));
    QCOMPARE(field("totalAmt")->text(), QStringLiteral("20.00"));
    QVERIFY(m_dialogs->hasBanner(2, QStringLiteral("对不起，您无权进行该操作")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toJsonObject().value("Count").toString(), QStringLiteral("2.000"));
    QCOMPARE(sent.at(0).at(0).toJsonObject().value("Discount").toString(), QStringLiteral("100.00"));
    delete m_editor;

    open(saleLine({{"DefaultProductEditSelect", 1}}));
    QCOMPARE(QApplication::focusWidget(), field("count"));
    // Tab still walks through the price fields.
    QTest::keyClick(field("count"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), field("discount"));
    QTest::keyClick(field("discount"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), field("afterDiscountPrice"));
    QTest::keyClick(field("afterDiscountPrice"), Qt::Key_Backspace);
    QCOMPARE(field("afterDiscountPrice")->text(), QStringLiteral("10.00"));
    QTest::keyClick(field("afterDiscountPrice"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), field("count"));
    QTest::keyClicks(field("count"), "3");
    QCOMPARE(field("totalAmt")->text(), QStringLiteral("30.00"));
    delete m_editor;

    // With the permission, goods that may not be discounted keep their price too.
    AppProperty::UserPerm = QJsonArray{"Sale", "ModProductPrice"};
    open(saleLine({{"DefaultProductEditSelect", 2}, {"IsAllowDiscount", false}}));
    QVERIFY(field("discount")->isReadOnly());
    QCOMPARE(QApplication::focusWidget(), field("discount"));
    delete m_editor;
    open(saleLine({{"DefaultProductEditSelect", 2}}));
    QVERIFY(!field("discount")->isReadOnly());
    QCOMPARE(QApplication::focusWidget(), field("discount"));
}

void TestLineEditor::keypadTypesIntoTheField()
{
    open(saleLine());
    QCOMPARE(QApplication::focusWidget(), field("count"));
    for (const char *key : {"Number_1", "Number_2", "Number_point", "Number_5"})
        click(key);
    QTRY_COMPARE(field("count")->text(), QStringLiteral("12.5"));
    QCOMPARE(field("totalAmt")->text(), QStringLiteral("125.00"));
    click("Number_del");
    QTRY_COMPARE(field("count")->text(), QStringLiteral("12."));
    // The keys never take the focus from the field.
    QCOMPARE(QApplication::focusWidget(), field("count"));
    for (QPushButton *key : m_editor->findChildren<QPushButton *>(QRegularExpression("^Number_")))
        QCOMPARE(key->focusPolicy(), Qt::NoFocus);
    QCOMPARE(m_editor->findChild<QPushButton *>("Number_0")->property("keyboardCode").toInt(), 96);
    QCOMPARE(m_editor->findChild<QPushButton *>("Number_point")->property("keyboardCode").toInt(), 110);
    QCOMPARE(m_editor->findChild<QPushButton *>("Number_del")->property("keyboardCode").toInt(), 8);
}

void TestLineEditor::pricesFollowEachOther()
{
    open(saleLine({{"DefaultProductEditSelect", 3}}));
    QTest::keyClick(field("afterDiscountPrice"), Qt::Key_8);
    QCOMPARE(field("afterDiscountPrice")->text(), QStringLiteral("8"));
    QCOMPARE(field("discount")->text(), QStringLiteral("80.00"));
    QCOMPARE(field("totalAmt")->text(), QStringLiteral("16.00"));
    QTest::keyClick(field("afterDiscountPrice"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), field("count"));
    QTest::keyClick(field("count"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), field("discount"));
    QCOMPARE(field("discount")->selectedText(), QStringLiteral("80.00"));
    QTest::keyClicks(field("discount"), "85");
    QCOMPARE(field("afterDiscountPrice")->text(), QStringLiteral("8.50"));
    QCOMPARE(field("totalAmt")->text(), QStringLiteral("17.00"));

    // A list price of 0: a typed price leaves the discount.
    delete m_editor;
    open(saleLine({{"DefaultProductEditSelect", 3}, {"ProductSalePrice", 0}, {"Discount", "100"}}));
    QTest::keyClick(field("afterDiscountPrice"), Qt::Key_5);
    QCOMPARE(field("discount")->text(), QStringLiteral("100.00"));
    QCOMPARE(field("totalAmt")->text(), QStringLiteral("10.00"));
}

void TestLineEditor::capsOnTheFields()
{
    open(saleLine());
    QTest::keyClicks(field("count"), "1000000");
    QTest::keyClick(field("count"), Qt::Key_Shift);
    QCOMPARE(field("count")->text(), QStringLiteral("999999.999"));
    delete m_editor;
    open(saleLine());
    QTest::keyClicks(field("count"), "999999");
    QTest::keyClick(field("count"), Qt::Key_Shift);
    QCOMPARE(field("count")->text(), QStringLiteral("999999"));
    delete m_editor;
    open(saleLine({{"DefaultProductEditSelect", 3}}));
    QTest::keyClicks(field("afterDiscountPrice"), "1000000");
    QTest::keyClick(field("afterDiscountPrice"), Qt::Key_Shift);
    QCOMPARE(field("afterDiscountPrice")->text(), QStringLiteral("999999.99"));
}

void TestLineEditor::confirmSendsTheFigures()
{
    open(saleLine({{"SelectRow", "3"}}));
    QSignalSpy sent(m_editor.data(), &SaleEditProduct::sendEditProductInfo);
    QTest::keyClicks(field("count"), "3");
    QTest::keyClick(field("count"), Qt::Key_Return);
    QCOMPARE(sent.count(), 1);
    const QJsonObject figures = sent.first().first().toJsonObject();
    QCOMPARE(figures, (QJsonObject{{"Count", "3.000"}, {"ProductSalePrice", "10.00"}, {"Discount", "100.00"},
                                   {"AfterDiscountAmt", "10.00"}, {"TotalAmt", "30.00"}, {"SelectRow", "3"}}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_editor);

    // A failed check sends nothing and keeps the editor.
    open(saleLine({{"DefaultProductEditSelect", 2}}));
    QSignalSpy none(m_editor.data(), &SaleEditProduct::sendEditProductInfo);
    field("discount")->clear();
    click("Number_confirm");
    QCOMPARE(none.count(), 0);
    QVERIFY(m_dialogs->hasBanner(2, "折扣不能为空"));
    QCOMPARE(QApplication::focusWidget(), field("discount"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_editor);
}

void TestLineEditor::secondUnitAndStock()
{
    // Two boxes of 12 on the bill, 30 pieces in stock.
    const QJsonObject boxes = saleLine({{"Unit", "箱"}, {"UnitRatio", 12}, {"MainUnitName", "瓶"}, {"UnitName", "箱"},
                                        {"ProductName", "可乐 550ml"}, {"Count", "2.000"}, {"UnitCount", 24},
                                        {"CurStoreCount", 30}, {"ProductSalePrice", 33}});
    open(boxes);
    QCOMPARE(m_editor->findChild<QLabel *>("productName")->text(), QStringLiteral("可乐 550ml(箱)"));
    QSignalSpy sent(m_editor.data(), &SaleEditProduct::sendEditProductInfo);
    QTest::keyClicks(field("count"), "2.5");
    click("Number_confirm");
    QVERIFY(m_dialogs->hasBanner(2, "当为副单位时，数量必须为整数"));
    QCOMPARE(field("count")->text(), QStringLiteral("2"));
    field("count")->selectAll();
    QTest::keyClicks(field("count"), "3");
    click("Number_confirm");
    QVERIFY(m_dialogs->hasBanner(2, "销售数量大于库存量，请重新输入"));
    QCOMPARE(field("count")->text(), QStringLiteral("2"));
    QCOMPARE(sent.count(), 0);
    click("Number_confirm");
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.first().first().toJsonObject().value("Count").toString(), QStringLiteral("2.000"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The same over stock on the no-code product, or where the store sells below stock.
    for (const QJsonObject &changes : {QJsonObject{{"ProductId", "00000000-0000-0000-0000-000000000000"}},
                                       QJsonObject{{"IsAllowNegativeInventory", 1}}}) {
        QJsonObject line = saleLine({{"UnitCount", 10}, {"Count", "4"}, {"CurStoreCount", 12}});
        for (auto it = changes.begin(); it != changes.end(); ++it)
            line.insert(it.key(), it.value());
        open(line);
        QSignalSpy passed(m_editor.data(), &SaleEditProduct::sendEditProductInfo);
        QTest::keyClicks(field("count"), "7");
        click("Number_confirm");
        QCOMPARE(passed.count(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void TestLineEditor::endings_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("取消") << "btn_cancel";
    QTest::newRow("close button") << "close";
    QTest::newRow("Esc") << "Esc";
}

void TestLineEditor::endings()
{
    QFETCH(QString, how);
    open(saleLine());
    QSignalSpy sent(m_editor.data(), &SaleEditProduct::sendEditProductInfo);
    QSignalSpy removed(m_editor.data(), &SaleEditProduct::removeProductRow);
    QTest::keyClicks(field("count"), "5");
    if (how == "Esc")
        QTest::keyClick(field("count"), Qt::Key_Escape);
    else
        QTest::mouseClick(m_editor->findChild<QPushButton *>(how), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_editor);
    QCOMPARE(sent.count() + removed.count(), 0);
    QCOMPARE(QApplication::focusWidget(), m_scan);

    // "移除该商品" asks nothing and names the line as it came, whatever was typed.
    open(saleLine({{"SelectRow", "4"}}));
    QSignalSpy removing(m_editor.data(), &SaleEditProduct::removeProductRow);
    QTest::keyClicks(field("count"), "9");
    QTest::mouseClick(m_editor->findChild<QPushButton *>("removeRow"), Qt::LeftButton);
    QCOMPARE(removing.count(), 1);
    QCOMPARE(removing.first().first().toString(), QStringLiteral("4"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_editor);
}

void TestLineEditor::returnLine()
{
    auto *returnField = new QLineEdit(m_opener.get());
    returnField->setObjectName("scanBarcodeOrBillNo");
    returnField->show();
    open(QJsonObject{{"ProductName", "可乐 550ml"}, {"Count", "1"}, {"ProductSalePrice", 20}, {"Discount", "100"},
                     {"AfterDiscountAmt", "20.00"}, {"TotalAmt", "20.00"}, {"SelectRow", "0"}, {"NoReturnCount", 3},
                     {"IsAllowDiscount", true}, {"BillType", 2}, {"OriginalSalePrice", 15}, {"isRelate", true},
                     {"DefaultProductEditSelect", 3}, {"Unit", "瓶"}, {"UnitRatio", 0}, {"MainUnitName", ""},
                     {"UnitName", "瓶"}});
    QCOMPARE(m_editor->findChild<QLabel *>("editProductTitle")->text(), QStringLiteral("退货商品"));
    // Never above what the goods were sold at.
    QTest::keyClicks(field("afterDiscountPrice"), "18");
    QCOMPARE(field("afterDiscountPrice")->text(), QStringLiteral("15.00"));
    QCOMPARE(field("discount")->text(), QStringLiteral("75.00"));
    QTest::keyClick(field("afterDiscountPrice"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), field("salePrice"));
    field("count")->setFocus();
    field("count")->selectAll();
    QTest::keyClicks(field("count"), "4");
    QSignalSpy sent(m_editor.data(), &SaleEditProduct::sendEditProductInfo);
    click("Number_confirm");
    QVERIFY(m_dialogs->hasBanner(2, "退货数量大于未退货数量"));
    QCOMPARE(sent.count(), 0);
    QTest::keyClick(field("count"), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(QApplication::focusWidget(), returnField);
}

void TestLineEditor::screenshot()
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("CASHIER_SHOTS_DIR not set");
    // A cart-like table under the editor, as the selling window shows its lines.
    auto *table = new QTableView(m_opener.get());
    auto *model = new QStandardItemModel(8, 6, table);
    model->setHorizontalHeaderLabels({"序号", "条形码", "商品名称", "单位", "数量", "小计"});
    const QStringList rows[] = {{"1", "6901234567892", "可乐 550ml", "瓶", "2.000", "6.00"},
                                {"2", "6903456789014", "冰红茶 500ml", "瓶", "2.000", "20.00"},
                                {"3", "6904567890125", "薯片 原味 70g", "袋", "1.000", "5.85"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c)
            model->setItem(r, c, new QStandardItem(rows[r].at(c)));
    table->setModel(model);
    table->setGeometry(0, 100, 1024, 500);
    table->show();
    for (const QString &edition : {QStringLiteral("0"), QStringLiteral("1")}) {
        AppProperty::IsManyStores = edition;
        open(saleLine({{"DefaultProductEditSelect", 2}}));
        QTest::keyClicks(field("discount"), "80");
        QVERIFY(settleRequests());   // answers in, layouts done, then the picture
        QVERIFY(m_opener->grab().save(dir + (edition == "1" ? QStringLiteral("/line_editor_chain.png")
                                                            : QStringLiteral("/line_editor.png"))));
        delete m_editor;
    }
}

QTEST_MAIN(TestLineEditor)
#include "tst_line_editor.moc"
