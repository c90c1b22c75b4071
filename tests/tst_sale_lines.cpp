// Cart lines after they were written, in the real selling window against the scripted back
// office: clicks on the cart that open the line editor (second click on one row, the field
// preselected by column and permission), the editor's answer with its change mark, a line
// that failed its check and is then edited well, removing lines (the current row, the
// emptied bill, the delete button) and the coupon cards of a lapsed activity.
#include "AppProperty.h"
#include "Common.h"
#include "Sale/Sale.h"
#include "Sale/SaleEditProduct.h"
#include "SaleCounter.h"
#include "ScriptedDialogs.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>
#include <memory>

class TestSaleLines : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void clickSequences_data();
    void clickSequences();
    void editorAnswerAndMark_data();
    void editorAnswerAndMark();
    void failedCheckThenGoodEdit();
    void removals_data();
    void removals();
    void removingTheOnlyLine();
    void deleteButtonOnBlankRow();
    void lapsedActivityTakesItsCards();

private:
    void scan(const QString &code) { SaleCounter::scan(m_sale.get(), code); }
    QString cell(int row, int column) const;
    QStandardItemModel *model() const;
    QTableView *table() const;
    void click(int row, int column);
    SaleEditProduct *editor() const { return m_sale->findChild<SaleEditProduct *>(); }
    void answer(int row, const QString &count, const QString &price, const QString &discount, const QString &after,
                const QString &total);

    std::unique_ptr<SaleCounter> m_counter;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Sale> m_sale;
    QMap<QString, QJsonObject> m_catalogue;
};

void TestSaleLines::init()
{
    m_counter.reset(new SaleCounter);
    m_dialogs.reset(new ScriptedDialogs);
    m_catalogue = {{"1001", SaleCounter::plainProduct("p1", "1001", 20.0)},
                   {"1002", SaleCounter::plainProduct("p2", "1002", 5.0)},
                   {"1003", SaleCounter::plainProduct("p3", "1003", 8.0, false)}};
    ScriptedBackOffice &office = m_counter->office;
    office.onCall(wire::request::QueryProductByBarCode.method, [this](const ScriptedBackOffice::Request &r) {
        const QJsonObject row = m_catalogue.value(r.paramsObject().value("BarCode").toString());
        return StringUtil::QJsonToQString(
            QJsonObject{{wire::SuccessKey, "true"},
                        {wire::DataKey, row.isEmpty() ? QJsonArray() : QJsonArray{row}},
                        {wire::MessageKey, ""}});
    });
    office.onCall(wire::request::QueryProductDiscountNew.method, [](const ScriptedBackOffice::Request &) {
        return StringUtil::QJsonToQString(
            QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, SaleCounter::plainRule()}});
    });
    office.onSuccess(wire::request::QueryProductCanPointMain.method, true);
    AppProperty::IsAdmin = true;
    AppProperty::TICKETLIST.clear();
    QVERIFY(SaleCounter::openSale(m_sale));
}

void TestSaleLines::cleanup()
{
    AppProperty::MainWin = nullptr;
    m_sale.reset();
    m_dialogs.reset();
    m_counter.reset();
    AppProperty::IsAdmin = false;
    AppProperty::UserPerm = QJsonArray();
    AppProperty::TICKETLIST.clear();
}

QTableView *TestSaleLines::table() const
{
    return m_sale->findChild<QTableView *>("selectedProduct");
}

QStandardItemModel *TestSaleLines::model() const
{
    return qobject_cast<QStandardItemModel *>(table()->model());
}

QString TestSaleLines::cell(int row, int column) const
{
    return model()->index(row, column).data().toString();
}

void TestSaleLines::click(int row, int column)
{
    const QModelIndex index = model()->index(row, column);
    table()->scrollTo(index);
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, table()->visualRect(index).center());
}

void TestSaleLines::answer(int row, const QString &count, const QString &price, const QString &discount,
                           const QString &after, const QString &total)
{
    QVERIFY(QMetaObject::invokeMethod(
        m_sale.get(), "confirmEditProductSaleInfo",
        Q_ARG(QJsonObject, (QJsonObject{{"Count", count},
                                        {"ProductSalePrice", price},
                                        {"Discount", discount},
                                        {"AfterDiscountAmt", after},
                                        {"TotalAmt", total},
                                        {"SelectRow", QString::number(row)}}))));
}

// Clicks as "row:column" in order; the editor's row and the field it opens on, or "" when
// none opens. Line 2 (product p3) may not be discounted.
void TestSaleLines::clickSequences_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("pricePermission");
    QTest::addColumn<QString>("opened");
    QTest::newRow("one click") << QStringList{"1:2"} << true << "";
    QTest::newRow("same row twice") << QStringList{"1:2", "1:2"} << true << "1 sel 1";
    QTest::newRow("1, 0, 0") << QStringList{"1:2", "0:3", "0:3"} << true << "0 sel 1";
    QTest::newRow("discount column") << QStringList{"0:6", "0:6"} << true << "0 sel 2";
    QTest::newRow("price column") << QStringList{"0:7", "0:7"} << true << "0 sel 3";
    QTest::newRow("no permission") << QStringList{"0:6", "0:6"} << false << "0 sel 1";
    QTest::newRow("line without discounts") << QStringList{"2:7", "2:7"} << true << "2 sel 1";
    QTest::newRow("two rows") << QStringList{"0:2", "1:2"} << true << "";
}

void TestSaleLines::clickSequences()
{
    QFETCH(QStringList, clicks);
    QFETCH(bool, pricePermission);
    QFETCH(QString, opened);
    AppProperty::IsAdmin = pricePermission;
    scan("1001");
    scan("1002");
    scan("1003");
    for (const QString &c : clicks)
        click(c.section(':', 0, 0).toInt(), c.section(':', 1, 1).toInt());
    SaleEditProduct *e = editor();
    if (opened.isEmpty()) {
        QVERIFY(!e);
        return;
    }
    QVERIFY(e);
    QCOMPARE(m_sale->findChildren<SaleEditProduct *>().size(), 1);
    const int row = opened.section(' ', 0, 0).toInt();
    QCOMPARE(e->findChild<QLabel *>("productName")->text().startsWith("商品p" + QString::number(row + 1)), true);
    const int select = opened.section(' ', 2, 2).toInt();
    QLineEdit *focus = select == 2   ? e->findChild<QLineEdit *>("discount")
                       : select == 3 ? e->findChild<QLineEdit *>("afterDiscountPrice")
                                     : e->findChild<QLineEdit *>("count");
    QVERIFY(QTest::qWaitFor([focus] { return focus->hasFocus(); }, 1000));
}

// A line of 20.00 for a guest, edited: the figures written and the change mark.
void TestSaleLines::editorAnswerAndMark_data()
{
    QTest::addColumn<QStringList>("edits");   // "count price discount after total" per edit
    QTest::addColumn<QStringList>("line");    // columns 4, 6, 7, 8, 9 after the last edit
    QTest::addColumn<QString>("total");
    QTest::newRow("quantity only") << QStringList{"3 20.00 100 20 60"}
                                   << QStringList{"3.000", "100.00", "20.00", "60.00", ""} << "60.00";
    QTest::newRow("discount 50") << QStringList{"1 20.00 50 10 10"}
                                 << QStringList{"1.000", "50.00", "10.00", "10.00", "【有改动】"} << "10.00";
    QTest::newRow("discount back to 100 keeps the mark")
        << QStringList{"1 20.00 50 10 10", "1 20.00 100 20 20"}
        << QStringList{"1.000", "100.00", "20.00", "20.00", "【有改动】"} << "20.00";
    QTest::newRow("an edit leaving the discount drops it")
        << QStringList{"1 20.00 50 10 10", "2 20.00 50 10 20"}
        << QStringList{"2.000", "50.00", "10.00", "20.00", ""} << "20.00";
}

void TestSaleLines::editorAnswerAndMark()
{
    QFETCH(QStringList, edits);
    QFETCH(QStringList, line);
    QFETCH(QString, total);
    scan("1001");
    for (const QString &edit : edits) {
        const QStringList f = edit.split(' ');
        answer(0, f[0], f[1], f[2], f[3], f[4]);
    }
    QCOMPARE((QStringList{cell(0, 4), cell(0, 6), cell(0, 7), cell(0, 8), cell(0, 9)}), line);
    QCOMPARE(m_sale->findChild<QLabel *>("totalAmt")->text(), total);
    QCOMPARE(m_sale->findChild<QLineEdit *>("fareceAmt")->text(), total);
    QVERIFY(m_sale->findChild<QLineEdit *>("scanBarcode")->hasFocus());
}

void TestSaleLines::failedCheckThenGoodEdit()
{
    scan("1001");
    model()->item(0, 4)->setText("0");
    QVERIFY(m_dialogs->hasBanner(2, "数量必须大于0小于10亿"));
    QCOMPARE(cell(0, 8), QString("20.00"));
    // The recalculation is connected again: a good quantity recomputes the line.
    model()->item(0, 4)->setText("2");
    QCOMPARE(cell(0, 8), QString("40.00"));
    // And so after an editor answer, whose writes went in with the recalculation off.
    answer(0, "1", "20.00", "100", "20", "20");
    model()->item(0, 6)->setText("50");
    QCOMPARE(cell(0, 7), QString("10.00"));
    QCOMPARE(cell(0, 8), QString("10.00"));
}

void TestSaleLines::removals_data()
{
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("last of three") << 2 << 1 << QStringList{"1:1001", "2:1002"};
    QTest::newRow("first of three") << 0 << 0 << QStringList{"1:1002", "2:1003"};
    QTest::newRow("middle") << 1 << 1 << QStringList{"1:1001", "2:1003"};
}

void TestSaleLines::removals()
{
    QFETCH(int, removed);
    QFETCH(int, current);
    QFETCH(QStringList, left);
    scan("1001");
    scan("1002");
    scan("1003");
    const int rows = model()->rowCount();
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "removeSelectedRow", Q_ARG(QString, QString::number(removed))));
    QStringList lines;
    for (int row = 0; !cell(row, 10).isEmpty(); ++row)
        lines << cell(row, 0) + ":" + cell(row, 1);
    QCOMPARE(lines, left);
    QCOMPARE(table()->currentIndex().row(), current);
    QCOMPARE(model()->rowCount(), rows);
    QCOMPARE(m_sale->findChild<QLabel *>("totalCount")->text(), QString("2.000"));
    QVERIFY(m_sale->findChild<QPushButton *>("deleteSelectBtn")->isEnabled());
}

void TestSaleLines::removingTheOnlyLine()
{
    scan("1001");
    auto *discount = m_sale->findChild<QLineEdit *>("discountRateOrAmt");
    discount->setText("90");
    QCOMPARE(m_sale->findChild<QLineEdit *>("fareceAmt")->text(), QString("18.00"));
    table()->setCurrentIndex(model()->index(0, 0));
    QVERIFY(WidgetDriver::click(m_sale.get(), "deleteSelectBtn"));
    QVERIFY(cell(0, 10).isEmpty());
    QCOMPARE(discount->text(), QString());
    QCOMPARE(m_sale->findChild<QLineEdit *>("fareceAmt")->text(), QString("0.00"));
    QVERIFY(!m_sale->findChild<QPushButton *>("deleteSelectBtn")->isEnabled());
    QVERIFY(m_sale->findChild<QLabel *>("lblfcrshow")->isHidden());
}

void TestSaleLines::deleteButtonOnBlankRow()
{
    scan("1001");
    AppProperty::TICKETLIST = {QJsonObject{{"ActivityId", "A"}, {"NO", 0}}};
    table()->setCurrentIndex(model()->index(4, 0));
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "on_deleteSelectBtn_clicked"));
    QCOMPARE(cell(0, 1), QString("1001"));
    QCOMPARE(AppProperty::TICKETLIST.size(), 1);
    // With nothing left on the bill the cards go as well.
    table()->setCurrentIndex(model()->index(0, 0));
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "on_deleteSelectBtn_clicked"));
    QVERIFY(AppProperty::TICKETLIST.isEmpty());
}

void TestSaleLines::lapsedActivityTakesItsCards()
{
    scan("1001");
    scan("1002");
    // Line 0 belongs to a full reduction "A" whose coupon cards are on the bill.
    model()->item(0, 24)->setText("5");
    model()->item(0, 28)->setText("A");
    model()->item(1, 27)->setText("A");
    model()->item(1, 31)->setText("1");
    AppProperty::TICKETLIST = {QJsonObject{{"ActivityId", "B"}, {"NO", 0}, {"chose", true}},
                               QJsonObject{{"ActivityId", "A"}, {"NO", 1}, {"chose", true}},
                               QJsonObject{{"ActivityId", "A"}, {"NO", 2}, {"chose", false}},
                               QJsonObject{{"ActivityId", "C"}, {"NO", 3}, {"chose", false}}};
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "removeSelectedRow", Q_ARG(QString, "0")));
    QCOMPARE(AppProperty::TICKETLIST.size(), 2);
    QCOMPARE(AppProperty::TICKETLIST.at(0).value("ActivityId").toString(), QString("B"));
    QCOMPARE(AppProperty::TICKETLIST.at(0).value("NO").toInt(), 0);
    QCOMPARE(AppProperty::TICKETLIST.at(1).value("ActivityId").toString(), QString("C"));
    QCOMPARE(AppProperty::TICKETLIST.at(1).value("NO").toInt(), 1);
    // The remaining line tied to the activity's coupon is no longer in effect.
    QCOMPARE(cell(0, 31), QString("0"));
    QCOMPARE(cell(0, 8), QString("5.00"));
}

QTEST_MAIN(TestSaleLines)
#include "tst_sale_lines.moc"
