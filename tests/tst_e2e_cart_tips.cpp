// The cart's long texts can be read whole: a member's folded remark
// ("【会员折扣…%】【限时折扣90.00%】"), elided in its column, and the product name show their whole
// text as the tip of their cell; an empty cell shows none. End to end on the embedded back
// office (store001), a member and a discounted line scanned through the real windows.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "Sale/CartTipDelegate.h"
#include "Sale/Sale.h"
#include "Sale/TableModelFactory.h"
#include "WidgetDriver.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QTableView>
#include <QToolTip>
#include <QtTest>

namespace {

const QString Chips = QStringLiteral("6904567890125");   // 6.50 at 90 %

// The tip the cell shows when the pointer rests on it (empty: none).
QString tipOf(QTableView *table, int row, int column)
{
    QToolTip::hideText();
    QCoreApplication::processEvents();
    const QRect cell = table->visualRect(table->model()->index(row, column));
    QHelpEvent help(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(table->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

class TestE2eCartTips : public QObject
{
    Q_OBJECT
private slots:
    void longTextsReadWhole();
};

void TestE2eCartTips::longTextsReadWhole()
{
    CounterFixture till;
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    sale->show();
    QVERIFY(QTest::qWaitForWindowExposed(sale));
    auto *member = WidgetDriver::findIn<QLineEdit>(sale, "scanClient");
    member->setFocus();
    member->setText("8800004");
    QTest::keyClick(member, Qt::Key_Return);
    QTRY_VERIFY(!WidgetDriver::findIn<QWidget>(sale, "lbl_balance")->property("text").toString().isEmpty());
    till.scan(Chips);

    auto *table = WidgetDriver::findIn<QTableView>(sale, "selectedProduct");
    QVERIFY(qobject_cast<CartTipDelegate *>(table->itemDelegateForColumn(CartModelColumns::Remark)));
    const QString remark = table->model()->index(0, CartModelColumns::Remark).data().toString();
    QCOMPARE(remark, QStringLiteral("【会员折扣95.00%】【限时折扣90.00%】"));
    // Too long for its column: the cell elides it.
    QVERIFY(table->fontMetrics().horizontalAdvance(remark) > table->columnWidth(CartModelColumns::Remark));
    QCOMPARE(tipOf(table, 0, CartModelColumns::Remark), remark);
    QCOMPARE(tipOf(table, 0, CartModelColumns::ProductName),
             table->model()->index(0, CartModelColumns::ProductName).data().toString());
    // A blank row has nothing to say.
    const QModelIndex blank = table->model()->index(3, CartModelColumns::Remark);
    const QRect cell = table->visualRect(blank);
    QHelpEvent help(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
    QStyleOptionViewItem option;
    option.initFrom(table->viewport());
    QVERIFY(!table->itemDelegateForColumn(CartModelColumns::Remark)->helpEvent(&help, table, option, blank));
}

QTEST_MAIN(TestE2eCartTips)
#include "tst_e2e_cart_tips.moc"
