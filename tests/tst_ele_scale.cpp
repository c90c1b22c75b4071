// The duplicate-code chooser: its rows, the choice marks, confirming a choice, confirming
// without one, closing; and its static decoding entry.
#include "AppProperty.h"
#include "Sale/EleScale.h"
#include "ScriptedDialogs.h"
#include "StringUtil.h"
#include "TestHome.h"
#include "Wire.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

QJsonObject candidate(const QString &id, const QString &name, double price, bool scale)
{
    QJsonObject row{{"ProductId", id}, {"ProductName", name}, {"BarCode", scale ? "00321" : "200032100500004904"},
                    {"ProductSalePrice", price}, {"UnitName", scale ? "千克" : "袋"}};
    if (scale)
        row.insert("isScaleProduct", true);
    return row;
}

QJsonObject reply()
{
    return QJsonObject{{wire::SuccessKey, "true"}, {wire::MessageKey, ""},
                       {wire::DataKey, QJsonArray{candidate("chips", "苹果脆片 100g", 8.8, false),
                                           candidate("apple", "红富士苹果", 9.8, true)}}};
}

QString markStyle(EleScale *chooser, int row)
{
    return chooser->findChild<QTableWidget *>("tableWidget")->cellWidget(row, 5)->styleSheet();
}

void clickRow(EleScale *chooser, int row, int column)
{
    auto *table = chooser->findChild<QTableWidget *>("tableWidget");
    const QRect cell = table->visualRect(table->model()->index(row, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

class TestEleScale : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rows();
    void chooseAndConfirm();
    void sameRowTwiceStaysChosen();
    void confirmWithoutChoice();
    void closeAndEscape();
    void keyboardOnly();
    void manyCandidatesScroll();
    void decodesByTheStoreLayout();
    void screenshot();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QWidget> m_opener;
};

void TestEleScale::init()
{
    m_home.reset(new TestHome);
    m_dialogs.reset(new ScriptedDialogs);
    m_opener.reset(new QWidget);
    m_opener->resize(1024, 768);
    m_opener->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_opener.get()));
}

void TestEleScale::cleanup()
{
    m_opener.reset();
    m_dialogs.reset();
    m_home.reset();
}

void TestEleScale::rows()
{
    auto *chooser = new EleScale(reply(), m_opener.get());
    chooser->show();
    QCOMPARE(chooser->size(), m_opener->size());
    QWidget *panel = chooser->findChild<QWidget *>("window");
    QCOMPARE(panel->geometry().center(), chooser->findChild<QWidget *>("BG")->rect().center());
    auto *table = chooser->findChild<QTableWidget *>("tableWidget");
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->columnCount(), 6);
    const int widths[] = {190, 175, 55, 55, 65, 60};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(table->columnWidth(i), widths[i]);
    QCOMPARE(table->height(), 120);
    QCOMPARE(table->rowHeight(1), 60);
    QCOMPARE(table->item(0, 0)->text(), QString("  苹果脆片 100g"));
    QCOMPARE(table->item(0, 1)->text(), QString("200032100500004904"));
    QCOMPARE(table->item(0, 2)->text(), QString("8.8"));
    QCOMPARE(table->item(0, 3)->text(), QString("袋"));
    QCOMPARE(table->item(0, 4)->text(), QString("计数"));
    QCOMPARE(table->item(1, 4)->text(), QString("计重"));
    QCOMPARE(table->item(1, 2)->text(), QString("9.8"));
    QVERIFY(markStyle(chooser, 0).contains("clientranknochoose.png"));
    QVERIFY(markStyle(chooser, 1).contains("clientranknochoose.png"));
    delete chooser;
}

void TestEleScale::chooseAndConfirm()
{
    auto *chooser = new EleScale(reply(), m_opener.get());
    chooser->show();
    QSignalSpy chosen(chooser, &EleScale::signal_fromEleScale);
    clickRow(chooser, 0, 1);
    QVERIFY(markStyle(chooser, 0).contains("clientrankchoose.png"));
    clickRow(chooser, 1, 5);
    QVERIFY(markStyle(chooser, 1).contains("clientrankchoose.png"));
    QVERIFY(markStyle(chooser, 0).contains("clientranknochoose.png"));
    QTest::mouseClick(chooser->findChild<QPushButton *>("confirm"), Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    const QJsonObject sent = StringUtil::QStringToQJson(chosen.at(0).at(0).toString());
    QCOMPARE(sent.value(wire::SuccessKey).toString(), QString("true"));
    QCOMPARE(sent.value(wire::DataKey).toArray(), QJsonArray{candidate("apple", "红富士苹果", 9.8, true)});
    // The opener deletes it; it does not go by itself.
    QPointer<EleScale> alive(chooser);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive);
    delete chooser;
}

void TestEleScale::sameRowTwiceStaysChosen()
{
    auto *chooser = new EleScale(reply(), m_opener.get());
    chooser->show();
    QSignalSpy chosen(chooser, &EleScale::signal_fromEleScale);
    chooser->slot_rowClick(0, 5);
    chooser->slot_rowClick(0, 2);
    QVERIFY(markStyle(chooser, 0).contains("clientrankchoose.png"));
    chooser->slot_confirm();
    QCOMPARE(StringUtil::QStringToQJson(chosen.at(0).at(0).toString()).value(wire::DataKey).toArray().at(0).toObject()
                 .value("ProductId").toString(),
             QString("chips"));
    delete chooser;
}

void TestEleScale::confirmWithoutChoice()
{
    auto *chooser = new EleScale(reply(), m_opener.get());
    chooser->show();
    QSignalSpy chosen(chooser, &EleScale::signal_fromEleScale);
    QTest::mouseClick(chooser->findChild<QPushButton *>("confirm"), Qt::LeftButton);
    QCOMPARE(chosen.count(), 0);
    QVERIFY(m_dialogs->hasBanner(2, "请选择商品"));
    QVERIFY(chooser->isVisible());
    delete chooser;
}

void TestEleScale::closeAndEscape()
{
    auto *chooser = new EleScale(reply(), m_opener.get());
    chooser->show();
    QPointer<EleScale> alive(chooser);
    QSignalSpy closed(chooser, &EleScale::signal_close);
    QSignalSpy chosen(chooser, &EleScale::signal_fromEleScale);
    QTest::keyClick(chooser, Qt::Key_A);     // swallowed
    QVERIFY(alive && chooser->isVisible());
    QTest::keyClick(chooser, Qt::Key_Escape);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(chosen.count(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);

    chooser = new EleScale(reply(), m_opener.get());
    chooser->show();
    alive = chooser;
    QSignalSpy closedByButton(chooser, &EleScale::signal_close);
    QTest::mouseClick(chooser->findChild<QPushButton *>("close"), Qt::LeftButton);
    QCOMPARE(closedByButton.count(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);
}

// Opened by a scan, the chooser has the keyboard: Up/Down move, Space ticks, Return
// confirms, with the keys sent where a keyboard sends them (the focus widget).
void TestEleScale::keyboardOnly()
{
    auto *scan = new QLineEdit(m_opener.get());
    scan->setFocus();
    QJsonObject three = reply();
    QJsonArray rows = three.value(wire::DataKey).toArray();
    rows.append(candidate("pear", "香梨", 6.5, true));
    three.insert(wire::DataKey, rows);
    auto *chooser = new EleScale(three, m_opener.get());
    chooser->show();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(chooser));
    QSignalSpy chosen(chooser, &EleScale::signal_fromEleScale);
    const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    auto *table = chooser->findChild<QTableWidget *>("tableWidget");
    QCOMPARE(table->currentRow(), 0);
    key(Qt::Key_Return);                  // nothing ticked yet
    QCOMPARE(chosen.count(), 0);
    QVERIFY(m_dialogs->hasBanner(2, "请选择商品"));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);                    // stays on the last row
    QCOMPARE(table->currentRow(), 2);
    key(Qt::Key_Space);
    QVERIFY(markStyle(chooser, 2).contains("clientrankchoose.png"));
    key(Qt::Key_Up);
    key(Qt::Key_Space);                   // the tick moves to row 1
    QVERIFY(markStyle(chooser, 1).contains("clientrankchoose.png"));
    QVERIFY(markStyle(chooser, 2).contains("clientranknochoose.png"));
    key(Qt::Key_Up);
    key(Qt::Key_Up);                      // stays on the first row
    QCOMPARE(table->currentRow(), 0);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(chooser));
    QCOMPARE(scan->text(), QString());
    key(Qt::Key_Enter);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(StringUtil::QStringToQJson(chosen.at(0).at(0).toString()).value(wire::DataKey).toArray().at(0).toObject()
                 .value("ProductId").toString(),
             QString("apple"));
    delete chooser;
}

void TestEleScale::manyCandidatesScroll()
{
    QJsonArray rows;
    for (int i = 0; i < 7; ++i)
        rows.append(candidate(QString::number(i), "商品" + QString::number(i), i, false));
    QJsonObject many = reply();
    many.insert(wire::DataKey, rows);
    auto *chooser = new EleScale(many, m_opener.get());
    chooser->show();
    auto *table = chooser->findChild<QTableWidget *>("tableWidget");
    QCOMPARE(table->rowCount(), 7);
    // The table stays inside the panel and scrolls to the last row.
    QVERIFY(table->geometry().bottom() < chooser->findChild<QPushButton *>("confirm")->geometry().top());
    table->scrollToItem(table->item(6, 0));
    QVERIFY(table->verticalScrollBar()->value() > 0);
    chooser->slot_rowClick(6, 0);
    QSignalSpy chosen(chooser, &EleScale::signal_fromEleScale);
    chooser->slot_confirm();
    QCOMPARE(StringUtil::QStringToQJson(chosen.at(0).at(0).toString()).value(wire::DataKey).toArray().at(0).toObject()
                 .value("ProductId").toString(),
             QString("6"));
    delete chooser;
}

void TestEleScale::decodesByTheStoreLayout()
{
    AppProperty::ScaleNO = "20";
    AppProperty::RuleCode = "NNNNNEEEEE";
    AppProperty::AmtPlace = 2;
    AppProperty::CountPlace = 3;
    const QJsonObject decoded = EleScale::getWEN("200032100500004904");
    QCOMPARE(decoded.value("isScaleProduct").toBool(), true);
    QCOMPARE(decoded.value("ProductCode").toString(), QString("00321"));
    QCOMPARE(decoded.value("ProductWeight").toDouble(), 0.5);
    QCOMPARE(decoded.value("ProductAmt").toDouble(), 4.9);
    QCOMPARE(EleScale::getWEN("6901234567892").value("isScaleProduct").toBool(), false);
}

void TestEleScale::screenshot()
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("CASHIER_SHOTS_DIR not set");
    m_opener->setObjectName("opener");
    m_opener->setStyleSheet(QStringLiteral("#opener{background:#e8eef5;}"));
    auto *chooser = new EleScale(reply(), m_opener.get());
    chooser->show();
    chooser->slot_rowClick(1, 0);
    QTest::qWait(50);
    QVERIFY(m_opener->grab().save(dir + QStringLiteral("/chooser.png")));
    delete chooser;
}

QTEST_MAIN(TestEleScale)
#include "tst_ele_scale.moc"
