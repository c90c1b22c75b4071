// The selling window's keyboard against the scripted back office: the store's shortcut keys
// (exact modifiers, two entries on one key, a rebound key, the account set's state), the
// arrow keys through the cart, Tab, Return out of the discount and no-code fields, and the
// whole-bill discount locked for a user without the permission.
#include "AppProperty.h"
#include "Common.h"
#include "KeyBoard/ShortCutKeyTable.h"
#include "Sale/Sale.h"
#include "Sale/SaleEditProduct.h"
#include "SaleCounter.h"
#include "ScriptedDialogs.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <memory>

class TestSaleKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dispatcher_data();
    void dispatcher();
    void arrowsWrap();
    void tabAndReturn();
    void discountLockedWithoutPermission();
    void discountFieldTakesWhatItsModeTakes();

private:
    void scan(const QString &code) { SaleCounter::scan(m_sale.get(), code); }
    QWidget *widget(const QString &name) const { return WidgetDriver::findIn<QWidget>(m_sale.get(), name); }
    QTableView *table() const { return m_sale->findChild<QTableView *>("selectedProduct"); }
    int lines() const;

    std::unique_ptr<SaleCounter> m_counter;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Sale> m_sale;
};

void TestSaleKeys::init()
{
    m_counter.reset(new SaleCounter);
    m_dialogs.reset(new ScriptedDialogs);
    const QMap<QString, QJsonObject> catalogue{{"1001", SaleCounter::plainProduct("p1", "1001", 20.0)},
                                               {"1002", SaleCounter::plainProduct("p2", "1002", 5.0)},
                                               {"1003", SaleCounter::plainProduct("p3", "1003", 8.0)}};
    m_counter->office.onCall(wire::request::QueryProductByBarCode.method, [catalogue](const ScriptedBackOffice::Request &r) {
        const QJsonObject row = catalogue.value(r.paramsObject().value("BarCode").toString());
        return StringUtil::QJsonToQString(
            QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, QJsonArray{row}}, {wire::MessageKey, ""}});
    });
    m_counter->office.onSuccess(wire::request::QueryProductCanPointMain.method, true);
    AppProperty::IsAdmin = true;
    QVERIFY(SaleCounter::openSale(m_sale));
    scan("1001");
    scan("1002");
    scan("1003");
    QCOMPARE(lines(), 3);
}

void TestSaleKeys::cleanup()
{
    AppProperty::MainWin = nullptr;
    m_sale.reset();
    m_dialogs.reset();
    m_counter.reset();
    AppProperty::IsAdmin = false;
    AppProperty::userLoginInfo->SOBState = QStringLiteral("1");
}

int TestSaleKeys::lines() const
{
    int n = 0;
    while (!table()->model()->index(n, 10).data().toString().isEmpty())
        ++n;
    return n;
}

// A key pressed in a field with a current cart row (-1: none); what follows: the focused
// widget, the lines left and the field the line editor opened on ("" none).
void TestSaleKeys::dispatcher_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<QString>("rebind");   // "index:key" given to the table first, or ""
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("linesLeft");
    QTest::addColumn<QString>("editorField");
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("F2 to the barcode") << "scanClient" << int(Qt::Key_F2) << 0 << 0 << "" << "scanBarcode" << 3 << "";
    QTest::newRow("Ctrl+H to the member") << "scanBarcode" << int(Qt::Key_H) << ctrl << 0 << "" << "scanClient" << 3 << "";
    QTest::newRow("Ctrl+W to no-code") << "scanBarcode" << int(Qt::Key_W) << ctrl << 0 << "" << "noCodeCash" << 3 << "";
    QTest::newRow("Ctrl+S: quantity") << "scanBarcode" << int(Qt::Key_S) << ctrl << 1 << "" << "count" << 3 << "count";
    QTest::newRow("Ctrl+E: discount") << "scanBarcode" << int(Qt::Key_E) << ctrl << 1 << "" << "discount" << 3 << "discount";
    QTest::newRow("Ctrl+S, no current row") << "scanBarcode" << int(Qt::Key_S) << ctrl << -1 << "" << "scanBarcode" << 3 << "";
    QTest::newRow("Ctrl+E on a blank row") << "scanBarcode" << int(Qt::Key_E) << ctrl << 5 << "" << "scanBarcode" << 3 << "";
    QTest::newRow("Ctrl+Shift+S") << "scanBarcode" << int(Qt::Key_S) << int(Qt::ControlModifier | Qt::ShiftModifier) << 1
                                  << "" << "scanBarcode" << 3 << "";
    QTest::newRow("Delete in the barcode") << "scanBarcode" << int(Qt::Key_Delete) << 0 << 1 << "" << "scanBarcode" << 2 << "";
    QTest::newRow("Delete in the member") << "scanClient" << int(Qt::Key_Delete) << 0 << 1 << "" << "scanClient" << 3 << "";
    QTest::newRow("Delete on a blank row") << "scanBarcode" << int(Qt::Key_Delete) << 0 << 6 << "" << "scanBarcode" << 3 << "";
    QTest::newRow("Ctrl+Delete clears") << "scanBarcode" << int(Qt::Key_Delete) << ctrl << 1 << "" << "scanBarcode" << 0 << "";
    QTest::newRow("rebound key") << "scanClient" << int(Qt::Key_F11) << 0 << 0 << "0:F11" << "scanBarcode" << 3 << "";
    QTest::newRow("old key after the rebind") << "scanClient" << int(Qt::Key_F2) << 0 << 0 << "0:F11" << "scanClient" << 3 << "";
    QTest::newRow("two entries on one key, in order")
        << "noCodeCash" << int(Qt::Key_F2) << 0 << 0 << "1:F2" << "scanClient" << 3 << "";
}

void TestSaleKeys::dispatcher()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, currentRow);
    QFETCH(QString, rebind);
    QFETCH(QString, focused);
    QFETCH(int, linesLeft);
    QFETCH(QString, editorField);
    // The table as the settings page leaves it; the next row's window reads the store's rows.
    if (!rebind.isEmpty()) {
        const int index = rebind.section(':', 0, 0).toInt();
        AppProperty::mykey[index].modifier = 0;
        AppProperty::mykey[index].key = rebind.section(':', 1) == "F11" ? Qt::Key_F11 : Qt::Key_F2;
        AppProperty::mykey[index].name = rebind.section(':', 1);
    }
    table()->setCurrentIndex(currentRow < 0 ? QModelIndex() : table()->model()->index(currentRow, 0));
    QWidget *target = widget(field);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(lines(), linesLeft);
    auto *editor = m_sale->findChild<SaleEditProduct *>();
    QCOMPARE(editor != nullptr, !editorField.isEmpty());
    QWidget *owner = editor ? static_cast<QWidget *>(editor) : m_sale.get();
    QWidget *expected = WidgetDriver::findIn<QWidget>(owner, focused);
    QVERIFY(expected);
    QTRY_VERIFY(expected->hasFocus());
}

void TestSaleKeys::arrowsWrap()
{
    auto *field = qobject_cast<QLineEdit *>(widget("scanBarcode"));
    field->setFocus();
    table()->setCurrentIndex(table()->model()->index(0, 0));
    QTest::keyClick(field, Qt::Key_Up);
    QCOMPARE(table()->currentIndex().row(), 2);
    QTest::keyClick(field, Qt::Key_Down);
    QCOMPARE(table()->currentIndex().row(), 0);
    QTest::keyClick(field, Qt::Key_Down);
    QCOMPARE(table()->currentIndex().row(), 1);
    table()->setCurrentIndex(QModelIndex());
    QTest::keyClick(field, Qt::Key_Down);
    QCOMPARE(table()->currentIndex().row(), 0);
    // The account set in stocktaking: F12 (reprint) does nothing; open, it asks.
    AppProperty::userLoginInfo->SOBState = QStringLiteral("3");
    QTest::keyClick(field, Qt::Key_F12);
    QVERIFY(m_dialogs->banners.isEmpty());
    AppProperty::userLoginInfo->SOBState = QStringLiteral("1");
    QTest::keyClick(field, Qt::Key_F12);
    QVERIFY(!m_dialogs->banners.isEmpty());
}

void TestSaleKeys::tabAndReturn()
{
    QWidget *discount = widget("discountRateOrAmt");
    discount->setFocus();
    QTest::keyClick(discount, Qt::Key_Tab);
    QTRY_VERIFY(table()->hasFocus());
    QTest::keyClick(table(), Qt::Key_Tab);
    QTRY_VERIFY(widget("scanBarcode")->hasFocus());
    discount->setFocus();
    QTest::keyClick(discount, Qt::Key_Return);
    QTRY_VERIFY(widget("checkoutButton")->hasFocus());
    QWidget *noCode = widget("noCodeCash");
    noCode->setFocus();
    QTest::keyClick(noCode, Qt::Key_Return);
    QTRY_VERIFY(widget("scanBarcode")->hasFocus());
}

void TestSaleKeys::discountLockedWithoutPermission()
{
    AppProperty::IsAdmin = false;
    AppProperty::UserPerm = QJsonArray{"ModProductPrice"};
    auto *discount = qobject_cast<QLineEdit *>(widget("discountRateOrAmt"));
    QTest::mouseClick(discount, Qt::LeftButton);
    QVERIFY(discount->isReadOnly());
    QVERIFY(m_dialogs->hasBanner(2, "对不起，您无权进行该操作"));
    QVERIFY(!widget("Discount_Key")->isEnabled());
    QVERIFY(widget("scanBarcode")->hasFocus());
    AppProperty::UserPerm = QJsonArray();
}

// The whole-bill discount field in amount mode takes an amount, also after the store's price
// decimals changed under it: the same field in the same mode takes the same, whatever came before.
void TestSaleKeys::discountFieldTakesWhatItsModeTakes()
{
    auto *discount = qobject_cast<QLineEdit *>(widget("discountRateOrAmt"));
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(m_sale.get(), "billDiscount"), Qt::LeftButton);
    QCOMPARE(discount->placeholderText(), QStringLiteral("输入整单优惠"));
    const auto typed = [discount](const QString &keys) {
        discount->clear();
        discount->setFocus();
        QTest::keyClicks(discount, keys);
        return discount->text();
    };
    QCOMPARE(typed("12.5"), QStringLiteral("12.5"));
    QCOMPARE(typed("12345"), QStringLiteral("12345"));
    // The poll that finds the store's price decimals changed.
    AppProperty::PriceDecimalDigits = 3;
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "timerDown"));
    QCOMPARE(AppProperty::PriceDecimalDigits, 2);
    QCOMPARE(typed("12345"), QStringLiteral("12345"));
    QCOMPARE(typed("12.5"), QStringLiteral("12.5"));
    discount->clear();
}

QTEST_MAIN(TestSaleKeys)
#include "tst_sale_keys.moc"
