// The product query and the cart-line editor over the real selling window, after the real
// logins against the embedded back office: the window opened as the selling window opens
// it, the store's class tree and goods, a box of cola, the shared keyboard, and Esc back to
// the selling window's barcode field; the editor over the scanned cart, ended by "取消".
#include "AppProperty.h"
#include "CounterFixture.h"
#include "Product/queryproduct.h"
#include "Sale/Sale.h"
#include "Sale/SaleEditProduct.h"
#include "WidgetDriver.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

class TestE2eQuery : public QObject
{
    Q_OBJECT
private slots:
    void queryAndEditorOverTheSellingWindow_data();
    void queryAndEditorOverTheSellingWindow();

private:
    void shot(QWidget *window, const QString &name) const;

};

void TestE2eQuery::shot(QWidget *window, const QString &name) const
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (!dir.isEmpty())
        window->grab().save(dir + QLatin1Char('/') + name);
}

void TestE2eQuery::queryAndEditorOverTheSellingWindow_data()
{
    QTest::addColumn<QString>("account");
    QTest::newRow("single store") << "store001";
    QTest::newRow("chain branch") << "branch001";
}

void TestE2eQuery::queryAndEditorOverTheSellingWindow()
{
    QFETCH(QString, account);
    const bool chain = account == "branch001";
    CounterFixture till;
    Sale *sale = till.logIn(account);
    QVERIFY(sale);
    auto *scanField = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    for (const char *code : {"6901234567892", "6901234567892", "6903456789014"}) {
        scanField->setFocus();
        QTest::keyClicks(scanField, code);
        QTest::keyClick(scanField, Qt::Key_Return);
    }
    const QAbstractItemModel *cart = WidgetDriver::findIn<QTableView>(sale, "selectedProduct")->model();
    QCOMPARE(cart->index(0, 4).data().toString(), QStringLiteral("2.000"));

    // Opened as the selling window opens it: its child, given the focus.
    QPointer<queryproduct> query = new queryproduct(sale);
    query->setFocus();
    query->show();
    auto *tree = query->findChild<QTreeWidget *>("treeWidget");
    QCOMPARE(tree->topLevelItem(0)->childCount(), 4);
    QCOMPARE(query->findChild<QLabel *>("total_page_label")->text(), QStringLiteral("/2"));
    auto *table = query->findChild<QTableWidget *>("twproductList");
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("可乐 550ml"));
    QCOMPARE(table->isColumnHidden(3), chain);
    if (!chain) {
        auto *units = qobject_cast<QComboBox *>(table->cellWidget(0, 3));
        QVERIFY(units);
        units->setCurrentIndex(1);
        QCOMPARE(table->item(0, 4)->text(), QStringLiteral("20箱"));
    }
    tree->topLevelItem(0)->child(0)->setExpanded(true);
    QTest::mouseClick(query->findChild<QPushButton *>("stop_btn"), Qt::LeftButton);
    QTest::mouseClick(query->findChild<QPushButton *>("ScanProduct_Key"), Qt::LeftButton);
    QVERIFY(AppProperty::KeyBoard && AppProperty::KeyBoard->isVisible());
    shot(sale, chain ? "e2e_query_chain.png" : "e2e_query_single.png");
    QTest::mouseClick(query->findChild<QPushButton *>("stop_btn"), Qt::LeftButton);
    query->setFocus();
    QTest::keyClick(query.data(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!query);
    QCOMPARE(QApplication::focusWidget(), scanField);
    QVERIFY(AppProperty::KeyBoard->isHidden());
    QCOMPARE(cart->index(0, 4).data().toString(), QStringLiteral("2.000"));

    // The editor over the cart, with the first line as the selling window hands it over.
    const auto cell = [cart](int column) { return cart->index(0, column).data().toString(); };
    const QJsonObject line{{"Unit", cell(3)}, {"UnitRatio", cell(36).toDouble()}, {"MainUnitName", cell(34)},
                           {"UnitName", cell(35)}, {"ProductName", cell(2)}, {"Count", cell(4)},
                           {"ProductSalePrice", cell(5).toDouble()}, {"Discount", cell(6)},
                           {"AfterDiscountAmt", cell(7)}, {"TotalAmt", cell(8)}, {"CurStoreCount", cell(13).toDouble()},
                           {"IsAllowNegativeInventory", 0}, {"SelectRow", "0"}, {"IsAllowDiscount", cell(14) == "1"},
                           {"BillType", 1}, {"UnitCount", 2}, {"NoCodeProductId", ""}, {"DefaultProductEditSelect", 2},
                           {"ProductId", cell(10)}};
    QPointer<SaleEditProduct> editor = new SaleEditProduct(line, sale);
    QSignalSpy sent(editor.data(), &SaleEditProduct::sendEditProductInfo);
    editor->show();
    // The cashier of the demo store has no price permission: the editor opens on the
    // read-only discount, where typed digits change nothing; Tab twice reaches the quantity.
    auto *discount = editor->findChild<QLineEdit *>("discount");
    QCOMPARE(QApplication::focusWidget(), discount);
    const QString discountBefore = discount->text();
    QTest::keyClicks(QApplication::focusWidget(), "80");
    QCOMPARE(discount->text(), discountBefore);
    QCOMPARE(editor->findChild<QLineEdit *>("count")->text(), QStringLiteral("2.000"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), editor->findChild<QLineEdit *>("count"));
    QTest::keyClicks(editor->findChild<QLineEdit *>("count"), "3");
    QCOMPARE(editor->findChild<QLineEdit *>("totalAmt")->text(), QStringLiteral("9.00"));
    shot(sale, chain ? "e2e_line_editor_chain.png" : "e2e_line_editor.png");
    QTest::mouseClick(editor->findChild<QPushButton *>("btn_cancel"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);
    QCOMPARE(sent.count(), 0);
    QCOMPARE(QApplication::focusWidget(), scanField);
    QVERIFY(till.dialogs.alerts.isEmpty());
}

QTEST_MAIN(TestE2eQuery)
#include "tst_e2e_query.moc"
