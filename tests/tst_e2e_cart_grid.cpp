// The cart's grid with a few lines, in both editions, end to end on the embedded back office
// through the real login windows: two lines, three lines, a gift line the promotion splits
// off ("【赠品】"), a line removed and the cart cleared, in the restored window and maximised
// on a 1920 x 1080 desktop. The grid fills the table with whole blank rows and never shows a
// vertical scroll bar for lines that fit; a cart of more lines than fit scrolls.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "Sale/Sale.h"
#include "Seams.h"
#include "WidgetDriver.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

namespace {

const QString Water = QStringLiteral("6902345678903");
const QString Tea = QStringLiteral("6903456789014");
const QString Milk = QStringLiteral("6911000000010");   // buy 2 get 1

QTableView *cart()
{
    return WidgetDriver::findIn<QTableView>(AppProperty::MainWin, "selectedProduct");
}

int lineCount()
{
    const QAbstractItemModel *model = cart()->model();
    int lines = 0;
    while (lines < model->rowCount() && !model->index(lines, 10).data().toString().isEmpty())
        ++lines;
    return lines;
}

} // namespace

class TestE2eCartGrid : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fewLinesNeverScroll_data();
    void fewLinesNeverScroll();

private:
    // The grid as the cashier sees it: whole rows to the table's foot, the lines among them,
    // and a scroll bar only when the lines do not fit.
    void checkGrid(const QString &step);
    void shoot(const QString &name);

    std::unique_ptr<CounterFixture> m_till;
    Sale *m_sale = nullptr;
    QString m_edition;
};

void TestE2eCartGrid::init()
{
    m_till.reset(new CounterFixture);
    TestSeam<CounterScreens>::set({QRect(0, 0, 1920, 1080)});
}

void TestE2eCartGrid::cleanup()
{
    if (AppProperty::maxMinValue != 0 && m_sale)
        QVERIFY(WidgetDriver::click(m_sale, "maximun"));
    m_till->logOut();
    m_sale = nullptr;
    TestSeam<CounterScreens>::reset();
    m_till.reset();
}

void TestE2eCartGrid::checkGrid(const QString &step)
{
    QTableView *table = cart();
    const int lines = lineCount();
    const int fit = table->viewport()->height() / 41;
    const QByteArray where = (m_edition + ", " + step).toUtf8();
    QTRY_VERIFY2(table->model()->rowCount() == qMax(lines, fit), where.constData());
    QCoreApplication::processEvents();
    QVERIFY2(table->verticalScrollBar()->isVisible() == (lines > fit), where.constData());
    QVERIFY2(!table->horizontalScrollBar()->isVisible(), where.constData());
    // Every row but the last (which stretches) is a whole row of the grid.
    for (int row = 0; row + 1 < table->model()->rowCount(); ++row)
        QVERIFY2(table->rowHeight(row) <= 41, where.constData());
}

void TestE2eCartGrid::shoot(const QString &name)
{
    const QString shots = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (shots.isEmpty())
        return;
    QCoreApplication::processEvents();
    m_sale->grab().save(shots + QStringLiteral("/cart_%1_%2.png").arg(m_edition, name));
}

void TestE2eCartGrid::fewLinesNeverScroll_data()
{
    QTest::addColumn<QString>("account");
    QTest::newRow("single-store edition (store001)") << "store001";
    QTest::newRow("chain-store edition (branch001)") << "branch001";
}

void TestE2eCartGrid::fewLinesNeverScroll()
{
    QFETCH(QString, account);
    m_edition = account == "store001" ? QStringLiteral("single") : QStringLiteral("chain");
    m_sale = m_till->logIn(account);
    QVERIFY(m_sale);
    QTRY_VERIFY(cart()->viewport()->height() > 0);
    checkGrid("empty");
    QCOMPARE(cart()->model()->rowCount(), 10);

    SellingCounter::scan(Water);
    SellingCounter::scan(Tea);
    QCOMPARE(lineCount(), 2);
    checkGrid("two lines");
    shoot("2lines");
    SellingCounter::scan(Milk, 3);
    // Two boxes paid and the free one split off: four lines.
    QCOMPARE(lineCount(), 4);
    checkGrid("a gift line split off");
    shoot("gift");

    // Maximised: more blank rows, all whole.
    QVERIFY(WidgetDriver::click(m_sale, "maximun"));
    QTRY_VERIFY(AppProperty::maxMinValue == 1);
    // However tall the platform lets the window be: whole rows, no scroll bar.
    checkGrid("maximised");
    shoot("maximised");
    SellingCounter::scan(Milk, 3);   // five paid, one more free
    checkGrid("maximised, the gift line grows");
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(m_sale, "scanBarcode"), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(lineCount(), 0);
    checkGrid("maximised, cleared");

    // Restored: back to the ten rows of the window.
    QVERIFY(WidgetDriver::click(m_sale, "maximun"));
    QTRY_COMPARE(m_sale->size(), QSize(1024, 768));
    checkGrid("restored");
    QCOMPARE(cart()->model()->rowCount(), 10);
    SellingCounter::scan(Water);
    SellingCounter::scan(Tea);
    SellingCounter::scan(Milk, 3);
    checkGrid("restored, three lines and a gift");
    // A line removed (the tea).
    auto *table = cart();
    table->setCurrentIndex(table->model()->index(1, 0));
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(m_sale, "scanBarcode"), Qt::Key_Delete);
    QCOMPARE(lineCount(), 3);
    checkGrid("restored, a line removed");

    // Twelve lines do not fit: the grid scrolls, as it must.
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(m_sale, "scanBarcode"), Qt::Key_Delete, Qt::ControlModifier);
    auto *noCode = WidgetDriver::findIn<QLineEdit>(m_sale, "noCodeCash");
    for (int line = 1; line <= 12; ++line) {
        noCode->setFocus();
        QTest::keyClicks(noCode, QString::number(line));
        QTest::keyClick(noCode, Qt::Key_Return);
    }
    QCOMPARE(lineCount(), 12);
    checkGrid("more lines than fit");
}

QTEST_MAIN(TestE2eCartGrid)
#include "tst_e2e_cart_grid.moc"
