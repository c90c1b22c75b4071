// The product query window on the embedded back office: the class tree, pages, search,
// the remembered disabled-goods switch per user, a two-unit product in its other unit, and
// closing back to the opener's barcode field; the stock texts per unit as a table.
#include "AppProperty.h"
#include "EmbeddedOffice.h"
#include "MainControl.h"
#include "Product/ProductQueryRules.h"
#include "Product/queryproduct.h"
#include "ScriptedBackOffice.h"
#include "ScriptedDialogs.h"
#include "StringUtil.h"
#include "SysDataDBHelper.h"
#include "Settle.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {

const QString Cashier = QStringLiteral("a1e4c7d0-2b5f-4a8e-9c3d-6f0b1e4a7c01");

QJsonObject post(const wire::KnownRequest &request, const QJsonObject &params)
{
    return StringUtil::QStringToQJson(AppProperty::MainControlObj->Post(
        QLatin1String(request.service), QLatin1String(request.method), StringUtil::QJsonToQString(params),
        QLatin1String(request.route)));
}

QString cell(queryproduct *window, int row, int column)
{
    auto *table = window->findChild<QTableWidget *>("twproductList");
    QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

QColor colour(queryproduct *window, int row, int column)
{
    auto *table = window->findChild<QTableWidget *>("twproductList");
    return table->item(row, column)->foreground().color();
}

int rowOf(queryproduct *window, const QString &name)
{
    for (int row = 0; row < 12; ++row)
        if (cell(window, row, 2) == name)
            return row;
    return -1;
}

QString text(queryproduct *window, const char *label)
{
    return window->findChild<QLabel *>(QLatin1String(label))->text();
}

QTreeWidgetItem *child(QTreeWidgetItem *parent, const QString &name)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == name)
            return parent->child(i);
    return nullptr;
}

void clickItem(queryproduct *window, QTreeWidgetItem *item)
{
    auto *tree = window->findChild<QTreeWidget *>("treeWidget");
    emit tree->itemClicked(item, 0);
}

void search(queryproduct *window, const QString &key)
{
    auto *box = window->findChild<QLineEdit *>("scanBarcode");
    box->setText(key);
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

class TestProductQuery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void unitStockText_data();
    void unitStockText();
    void pages_data();
    void pages();
    void classTree();
    void pagingAndRowNumbers();
    void searchAndEmptyResult();
    void switchIsRememberedPerUser();
    void secondUnitRow();
    void chainEditionHidesTheUnit();
    void keysAndClosing();
    void opensInTheSearchField();
    void scriptedReplies();
    void oneProductReplyReplaced_data();
    void oneProductReplyReplaced();
    void oversizedPageIsRefused();
    void maximisedWindow();
    void screenshots();

private:
    queryproduct *open();

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<EmbeddedOffice> m_office;
    std::unique_ptr<QWidget> m_opener;
    QLineEdit *m_scan = nullptr;
    QString m_store;
};

void TestProductQuery::initTestCase()
{
    m_home.reset(new TestHome);
    QVERIFY(!m_home->createLoginDb().isEmpty());
    m_office.reset(new EmbeddedOffice(m_home->path()));
    // The counter logs in to the single store; the class tree is that store's.
    const QJsonObject login = post(wire::requestOf(StandIn::Login),
                                   {{"UserName", "store001"}, {"Password", "888888"}, {"LoginType", "1"}});
    QVERIFY(ServerReply::isSuccess(login));
    m_store = login.value(wire::DataKey).toObject().value("ContactId").toString();
}

void TestProductQuery::init()
{
    AppProperty::IsManyStores = QStringLiteral("0");
    AppProperty::CountPlace = 3;
    AppProperty::userLoginInfo->ContactId = m_store;
    AppProperty::userLoginInfo->UserId = Cashier;
    m_opener.reset(new QWidget);
    m_opener->resize(1024, 768);
    m_scan = new QLineEdit(m_opener.get());
    m_scan->setObjectName("scanBarcode");
    AppProperty::MainWin = m_opener.get();
    m_opener->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_opener.get()));
    m_opener->activateWindow();
}

void TestProductQuery::cleanup()
{
    m_opener.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestProductQuery::cleanupTestCase()
{
    m_office.reset();
    m_home.reset();
}

queryproduct *TestProductQuery::open()
{
    auto *window = new queryproduct(m_opener.get());
    window->show();
    window->setFocus();
    return window;
}

void TestProductQuery::unitStockText_data()
{
    QTest::addColumn<double>("stock");
    QTest::addColumn<int>("ratio");
    QTest::addColumn<QString>("shown");
    QTest::newRow("boxes and pieces") << 30.0 << 12 << "2箱6个";
    QTest::newRow("whole boxes") << 24.0 << 12 << "2箱";
    QTest::newRow("pieces only") << 5.0 << 12 << "5个";
    QTest::newRow("half a piece over") << 30.5 << 12 << "2箱6.5个";
    QTest::newRow("negative stock") << -25.0 << 12 << "-2箱-1个";
    QTest::newRow("cola in boxes") << 240.0 << 12 << "20箱";
    QTest::newRow("ratio 1") << 12.5 << 1 << "12.5";
    QTest::newRow("main unit") << 30.0 << 0 << "30";
    QTest::newRow("main unit, three decimals") << 2.345 << 0 << "2.35";
}

void TestProductQuery::unitStockText()
{
    QFETCH(double, stock);
    QFETCH(int, ratio);
    QFETCH(QString, shown);
    QCOMPARE(ProductQueryRules::unitStockText(stock, ratio, QStringLiteral("个"), QStringLiteral("箱")), shown);
}

void TestProductQuery::pages_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("pages");
    QTest::newRow("3") << 3 << 1;
    QTest::newRow("12") << 12 << 1;
    QTest::newRow("24") << 24 << 2;
    QTest::newRow("25") << 25 << 3;
    QTest::newRow("none") << 0 << 0;
}

void TestProductQuery::pages()
{
    QFETCH(int, count);
    QFETCH(int, pages);
    QCOMPARE(ProductQueryRules::pageCount(count, 12), pages);
    QCOMPARE(ProductQueryRules::rowNumber(2, 12, 0), 13);
    QCOMPARE(ProductQueryRules::listStockText(2.5, true, 3), QStringLiteral("2.500"));
    QCOMPARE(ProductQueryRules::listStockText(2.5, false, 3), QStringLiteral("2.5"));
}

void TestProductQuery::classTree()
{
    queryproduct *window = open();
    auto *tree = window->findChild<QTreeWidget *>("treeWidget");
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("全部分类"));
    QVERIFY(root->text(1).isEmpty());
    QVERIFY(root->isExpanded());
    QStringList top;
    for (int i = 0; i < root->childCount(); ++i)
        top << root->child(i)->text(0);
    QCOMPARE(top, (QStringList{"饮料", "休闲零食", "日用百货", "生鲜称重"}));
    QTreeWidgetItem *drinks = child(root, "饮料");
    QVERIFY(!drinks->isExpanded());
    QTreeWidgetItem *soda = child(drinks, "碳酸饮料");
    QVERIFY(soda);
    QTreeWidgetItem *colas = child(soda, "可乐");
    QVERIFY(colas);
    QVERIFY(!colas->text(1).isEmpty());
    QCOMPARE(colas->childCount(), 0);

    // A class lists its sub-classes' goods too; the path shows in the location bar.
    clickItem(window, drinks);
    QCOMPARE(text(window, "class_location"), QStringLiteral("饮料"));
    QVERIFY(rowOf(window, "可乐 550ml") >= 0);
    QVERIFY(rowOf(window, "纯牛奶 250ml") >= 0);
    QCOMPARE(rowOf(window, "薯片 原味 70g"), -1);
    clickItem(window, colas);
    QCOMPARE(text(window, "class_location"), QStringLiteral("饮料 > 碳酸饮料 > 可乐"));
    QCOMPARE(cell(window, 0, 2), QStringLiteral("可乐 550ml"));
    QVERIFY(cell(window, 1, 2).isEmpty());
    QCOMPARE(text(window, "total_page_label"), QStringLiteral("/1"));
    clickItem(window, root);
    QCOMPARE(text(window, "class_location"), QStringLiteral("全部分类"));
    QCOMPARE(text(window, "total_page_label"), QStringLiteral("/2"));
}

void TestProductQuery::pagingAndRowNumbers()
{
    queryproduct *window = open();
    QCOMPARE(text(window, "page_label"), QStringLiteral("1"));
    QCOMPARE(text(window, "total_page_label"), QStringLiteral("/2"));
    for (int row = 0; row < 12; ++row)
        QCOMPARE(cell(window, row, 0), QString::number(row + 1));
    auto *back = window->findChild<QPushButton *>("back_btn");
    auto *next = window->findChild<QPushButton *>("next_btn");
    QVERIFY(back->styleSheet().contains("left_dis_bg.png"));
    QVERIFY(next->styleSheet().contains("right_bg.png"));

    QTest::mouseClick(back, Qt::LeftButton);     // nothing before page 1
    QCOMPARE(text(window, "page_label"), QStringLiteral("1"));
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(text(window, "page_label"), QStringLiteral("2"));
    QCOMPARE(cell(window, 0, 0), QStringLiteral("13"));
    QCOMPARE(cell(window, 3, 0), QStringLiteral("16"));
    QVERIFY(cell(window, 4, 0).isEmpty());
    QVERIFY(cell(window, 11, 2).isEmpty());
    QVERIFY(next->styleSheet().contains("right_dis_bg.png"));
    QVERIFY(back->styleSheet().contains("left_bg.png"));
    QTest::mouseClick(next, Qt::LeftButton);     // nothing after the last page
    QCOMPARE(text(window, "page_label"), QStringLiteral("2"));
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(cell(window, 0, 0), QStringLiteral("1"));
    // The no-code product is no goods of the shelf.
    QCOMPARE(rowOf(window, "无码收银"), -1);
}

void TestProductQuery::searchAndEmptyResult()
{
    queryproduct *window = open();
    auto *panel = window->findChild<QWidget *>("noproductdataform");
    QVERIFY(panel && panel->isHidden());

    search(window, "6901234567809");      // the box's barcode finds the product
    QCOMPARE(cell(window, 0, 2), QStringLiteral("可乐 550ml"));
    QVERIFY(cell(window, 1, 2).isEmpty());
    search(window, "牛奶");
    QCOMPARE(cell(window, 0, 2), QStringLiteral("纯牛奶 250ml"));
    QCOMPARE(text(window, "total_page_label"), QStringLiteral("/1"));

    search(window, "找不到的东西");
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->geometry(), QRect(250, 145, 1024 - 255, 768 - 145));
    QCOMPARE(cell(window, 0, 2), QStringLiteral("纯牛奶 250ml"));    // rows stay underneath
    search(window, "");
    QVERIFY(panel->isHidden());
    QCOMPARE(text(window, "total_page_label"), QStringLiteral("/2"));
    // A class choice searches within the class with the key typed.
    search(window, "水");
    QVERIFY(rowOf(window, "矿泉水 550ml") >= 0);
}

void TestProductQuery::switchIsRememberedPerUser()
{
    SysDataDBHelper db;
    db.exeSQL("delete from z_ProductState where name='isrememberproductstate'");
    queryproduct *window = open();
    auto *stop = window->findChild<QPushButton *>("stop_btn");
    QVERIFY(stop->styleSheet().contains("show.png") && !stop->styleSheet().contains("dis_show.png"));
    auto stored = [&](const QString &user) {
        const auto rows = db.query("select value from z_ProductState where id=? and name='isrememberproductstate'",
                                   {user});
        return rows.isEmpty() ? QStringLiteral("none") : rows.first().value("value");
    };
    QCOMPARE(stored(Cashier), QStringLiteral("0"));
    QCOMPARE(rowOf(window, "香皂 旧包装"), -1);

    QTest::mouseClick(stop, Qt::LeftButton);
    QVERIFY(stop->styleSheet().contains("dis_show.png"));
    QCOMPARE(stored(Cashier), QStringLiteral("1"));
    QCOMPARE(text(window, "page_label"), QStringLiteral("1"));
    const int soap = rowOf(window, "香皂 旧包装");
    QVERIFY(soap >= 0);
    QCOMPARE(cell(window, soap, 0), QStringLiteral("停用"));
    for (int column : {0, 1, 2, 4, 5, 6, 7})
        QCOMPARE(colour(window, soap, column), QColor(178, 178, 178));
    QCOMPARE(cell(window, soap, 4), QStringLiteral("12"));
    const int tea = rowOf(window, "冰红茶 500ml");
    QCOMPARE(colour(window, tea, 6), QColor(90, 202, 164));
    QCOMPARE(cell(window, tea, 4), QStringLiteral("96.000"));
    delete window;

    // The same cashier opens with the list he left; another cashier has his own switch.
    window = open();
    QVERIFY(window->findChild<QPushButton *>("stop_btn")->styleSheet().contains("dis_show.png"));
    QVERIFY(rowOf(window, "香皂 旧包装") >= 0);
    delete window;
    AppProperty::userLoginInfo->UserId = QStringLiteral("a1e4c7d0-2b5f-4a8e-9c3d-6f0b1e4a7c00");
    window = open();
    QCOMPARE(rowOf(window, "香皂 旧包装"), -1);
    QCOMPARE(stored(AppProperty::userLoginInfo->UserId), QStringLiteral("0"));
    delete window;
    db.exeSQL("delete from z_ProductState where name='isrememberproductstate'");
}

void TestProductQuery::secondUnitRow()
{
    queryproduct *window = open();
    const int cola = rowOf(window, "可乐 550ml");
    auto *table = window->findChild<QTableWidget *>("twproductList");
    auto *chooser = qobject_cast<QComboBox *>(table->cellWidget(cola, 3));
    QVERIFY(chooser);
    QCOMPARE(chooser->itemText(0), QStringLiteral("瓶"));
    QCOMPARE(chooser->itemText(1), QStringLiteral("箱"));
    QCOMPARE(cell(window, cola, 4), QStringLiteral("240.000"));
    QCOMPARE(cell(window, cola, 5), QStringLiteral("3.00"));
    // A one-unit product has its unit as text.
    QVERIFY(!table->cellWidget(rowOf(window, "冰红茶 500ml"), 3));
    QCOMPARE(cell(window, rowOf(window, "冰红茶 500ml"), 3), QStringLiteral("瓶"));

    chooser->setCurrentIndex(1);
    QCOMPARE(cell(window, cola, 4), QStringLiteral("20箱"));
    QCOMPARE(cell(window, cola, 1), QStringLiteral("6901234567809"));
    QCOMPARE(cell(window, cola, 5), QStringLiteral("33.00"));
    QCOMPARE(cell(window, cola, 6), QStringLiteral("√"));
    QCOMPARE(colour(window, cola, 6), QColor(90, 202, 164));
    QCOMPARE(cell(window, cola, 2), QStringLiteral("可乐 550ml"));
    chooser->setCurrentIndex(0);
    QCOMPARE(cell(window, cola, 4), QStringLiteral("240"));
    QCOMPARE(cell(window, cola, 1), QStringLiteral("6901234567892"));
    QCOMPARE(cell(window, cola, 5), QStringLiteral("3.00"));

    // A disabled two-unit product: the flags of its unit come back grey, its stock does not.
    QTest::mouseClick(window->findChild<QPushButton *>("stop_btn"), Qt::LeftButton);
    QTest::mouseClick(window->findChild<QPushButton *>("next_btn"), Qt::LeftButton);
    const int juice = rowOf(window, "橙汁 1L 旧款");
    QVERIFY(juice >= 0);
    auto *juiceUnits = qobject_cast<QComboBox *>(table->cellWidget(juice, 3));
    QVERIFY(juiceUnits);
    QCOMPARE(colour(window, juice, 4), QColor(178, 178, 178));
    juiceUnits->setCurrentIndex(1);
    QCOMPARE(cell(window, juice, 4), QStringLiteral("2箱3瓶"));
    QVERIFY(colour(window, juice, 4) != QColor(178, 178, 178));
    QCOMPARE(colour(window, juice, 1), QColor(178, 178, 178));
    QCOMPARE(cell(window, juice, 6), QStringLiteral("√"));
    QCOMPARE(colour(window, juice, 6), QColor(178, 178, 178));
    QVERIFY(cell(window, juice, 7).isEmpty());
    QTest::mouseClick(window->findChild<QPushButton *>("stop_btn"), Qt::LeftButton);
}

void TestProductQuery::chainEditionHidesTheUnit()
{
    AppProperty::IsManyStores = QStringLiteral("1");
    queryproduct *window = open();
    auto *table = window->findChild<QTableWidget *>("twproductList");
    QVERIFY(table->isColumnHidden(3));
    for (int column = 8; column < 12; ++column)
        QVERIFY(table->isColumnHidden(column));
    QVERIFY(!table->isColumnHidden(4));
    QVERIFY(window->findChild<QPushButton *>("stop_btn")->styleSheet().contains("chain/Cdisplay.png"));
}

void TestProductQuery::keysAndClosing()
{
    QPointer<queryproduct> window = open();
    auto *box = window->findChild<QLineEdit *>("scanBarcode");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Tab);
    QVERIFY(box->hasFocus());

    // The shared keyboard shows over the window and goes with it.
    auto *keyBoard = new QWidget;
    AppProperty::KeyBoard = keyBoard;
    QTest::mouseClick(window->findChild<QPushButton *>("ScanProduct_Key"), Qt::LeftButton);
    QCOMPARE(keyBoard->parentWidget(), window.data());
    QVERIFY(keyBoard->isVisible());
    QVERIFY(box->hasFocus());

    // Keys are the window's own; Esc ends it and the opener's field takes the focus.
    QTest::keyClick(window.data(), Qt::Key_F8);
    QVERIFY(window);
    window->setFocus();
    QTest::keyClick(window.data(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);
    QCOMPARE(QApplication::focusWidget(), m_scan);
    QVERIFY(!keyBoard->parentWidget());
    QVERIFY(keyBoard->isHidden());
    delete keyBoard;

    window = open();
    QTest::mouseClick(window->findChild<QPushButton *>("btnback"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);
    QCOMPARE(QApplication::focusWidget(), m_scan);
}

// Opened as the selling window opens it (F4: focus, then show), the window has the
// keyboard in its search field: what the cashier types goes there and Return searches.
void TestProductQuery::opensInTheSearchField()
{
    m_scan->setFocus();
    QPointer<queryproduct> window = new queryproduct(m_opener.get());
    window->setFocus(Qt::OtherFocusReason);
    window->show();
    auto *box = window->findChild<QLineEdit *>("scanBarcode");
    QCOMPARE(QApplication::focusWidget(), box);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("6901234567809"));
    QCOMPARE(box->text(), QStringLiteral("6901234567809"));
    QCOMPARE(m_scan->text(), QString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(cell(window, 0, 2), QStringLiteral("可乐 550ml"));
    QCOMPARE(QApplication::focusWidget(), box);
    delete window;
}

namespace {

QJsonObject listed(int i, const QString &state = QStringLiteral("1"))
{
    return QJsonObject{{"ProductState", state}, {"BarCode", QStringLiteral("69%1").arg(i, 11, 10, QChar('0'))},
                       {"ProductName", QStringLiteral("商品%1").arg(i)}, {"UnitName", "个"}, {"UnitName1", "  "},
                       {"UnitRatio", 0}, {"CurStoreCount", 5.5}, {"ProductSalePrice", "2.5"},
                       {"IsAllowDiscount", "√"}, {"IsAllowPoints", ""}, {"ProductId", QStringLiteral("p%1").arg(i)},
                       {"UnitId", QStringLiteral("u%1").arg(i)}, {"UnitId1", ""}};
}

} // namespace

// Replies the embedded back office never gives: a page longer than the table, failures of
// the list, the tree and the flags, and texts of other types.
void TestProductQuery::scriptedReplies()
{
    std::unique_ptr<ScriptedBackOffice> scripted(new ScriptedBackOffice);
    ScriptedBackOffice &office = *scripted;
    office.install();
    office.onSuccess(wire::request::QueryProductClassList.method, QJsonValue("not a list"));
    QJsonArray page;
    for (int i = 1; i <= 13; ++i)
        page.append(listed(i));
    page.append(QJsonObject{{"Count", 25}});
    office.onSuccess(wire::request::QueryProductList.method, page);
    queryproduct *window = open();
    auto *tree = window->findChild<QTreeWidget *>("treeWidget");
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
    QCOMPARE(cell(window, 11, 0), QStringLiteral("12"));
    QCOMPARE(cell(window, 11, 2), QStringLiteral("商品12"));
    QCOMPARE(text(window, "total_page_label"), QStringLiteral("/3"));
    // Spaces are no second unit; a price text is read as a number.
    auto *table = window->findChild<QTableWidget *>("twproductList");
    QVERIFY(!table->cellWidget(0, 3));
    QCOMPARE(cell(window, 0, 3), QStringLiteral("个"));
    QCOMPARE(cell(window, 0, 5), QStringLiteral("2.50"));
    QCOMPARE(cell(window, 0, 4), QStringLiteral("5.500"));

    // A failed page leaves the table and the labels as they were.
    office.onFailure(wire::request::QueryProductList.method, "后台忙");
    QTest::mouseClick(window->findChild<QPushButton *>("next_btn"), Qt::LeftButton);
    QCOMPARE(cell(window, 11, 2), QStringLiteral("商品12"));
    QCOMPARE(text(window, "page_label"), QStringLiteral("1"));
    QVERIFY(window->findChild<QWidget *>("noproductdataform")->isHidden());
    const auto sent = office.requestsFor(wire::request::QueryProductList.method).last().paramsObject();
    QCOMPARE(sent.value("Page"), QJsonValue(2));
    QCOMPARE(sent.value("rp"), QJsonValue(12));
    QCOMPARE(sent.value("ProductState"), QJsonValue("0"));
    QCOMPARE(sent.value("ContactId"), QJsonValue(m_store));

    // A unit whose flags cannot be had: an empty barcode and 0.00, both grey, no flags.
    QJsonObject twoUnits = listed(1);
    twoUnits.insert("UnitName1", "箱");
    twoUnits.insert("UnitRatio", 12.5);      // not whole: the chooser keeps 0 for it
    twoUnits.insert("CurStoreCount", 30);
    office.onSuccess(wire::request::QueryProductList.method, QJsonArray{twoUnits, QJsonObject{{"Count", 1}}});
    office.onFailure(wire::request::QueryProductCanPointAndDiscount.method, "商品不存在");
    search(window, "x");
    auto *chooser = qobject_cast<QComboBox *>(table->cellWidget(0, 3));
    QVERIFY(chooser);
    QCOMPARE(chooser->itemData(1).toInt(), 0);
    QVERIFY(cell(window, 1, 2).isEmpty());
    chooser->setCurrentIndex(1);
    QCOMPARE(cell(window, 0, 4), QStringLiteral("30"));
    QVERIFY(cell(window, 0, 1).isEmpty());
    QCOMPARE(colour(window, 0, 1), QColor(178, 178, 178));
    QCOMPARE(cell(window, 0, 5), QStringLiteral("0.00"));
    QVERIFY(cell(window, 0, 6).isEmpty());
    QCOMPARE(office.requestsFor(wire::request::QueryProductCanPointAndDiscount.method).last().paramsObject().value("UnitId"),
             QJsonValue("u1"));
    delete window;
    // The embedded back office answers again.
    scripted.reset();
    m_office.reset();
    m_office.reset(new EmbeddedOffice(m_home->path()));
}

// The embedded back office with its list answer for one search replaced: the first product
// carries the figure under test. A figure that does not read refuses the page (the last good
// page stays, with a notice); numbers sent as text show as the numbers they are.
void TestProductQuery::oneProductReplyReplaced_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("price");
    QTest::newRow("stock as text") << "CurStoreCount" << QJsonValue("10.00") << false << "10.000" << "";
    QTest::newRow("price as text") << "ProductSalePrice" << QJsonValue("3.00") << false << "" << "3.00";
    QTest::newRow("price as a number") << "ProductSalePrice" << QJsonValue(4.5) << false << "" << "4.50";
    QTest::newRow("price 1e308") << "ProductSalePrice" << QJsonValue(1e308) << true << "" << "";
    QTest::newRow("price -1") << "ProductSalePrice" << QJsonValue("-1") << true << "" << "";
    QTest::newRow("price NaN") << "ProductSalePrice" << QJsonValue("NaN") << true << "" << "";
    QTest::newRow("price missing") << "ProductSalePrice" << QJsonValue(QJsonValue::Undefined) << true << "" << "";
    QTest::newRow("price an array") << "ProductSalePrice" << QJsonValue(QJsonArray{1}) << true << "" << "";
    QTest::newRow("stock 1e308") << "CurStoreCount" << QJsonValue(1e308) << true << "" << "";
    QTest::newRow("stock NaN") << "CurStoreCount" << QJsonValue("NaN") << true << "" << "";
    QTest::newRow("stock null") << "CurStoreCount" << QJsonValue() << true << "" << "";
    QTest::newRow("ratio -1") << "UnitRatio" << QJsonValue(-1) << true << "" << "";
}

void TestProductQuery::oneProductReplyReplaced()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(bool, refused);
    QFETCH(QString, stock);
    QFETCH(QString, price);
    ScriptedDialogs dialogs;
    EmbeddedBackOffice *office = &m_office->office();
    MainControl::setChannel(
        [office, key, value](const QString &s, const QString &m, const QString &p, const QString &r) {
            const QString reply = office->post(s, m, p, r);
            if (m != QLatin1String(wire::request::QueryProductList.method)
                || StringUtil::QStringToQJson(p).value("SearchKey") != QJsonValue("牛奶"))
                return reply;
            QJsonObject replaced = StringUtil::QStringToQJson(reply);
            QJsonArray data = replaced.value(wire::DataKey).toArray();
            QJsonObject first = data.at(0).toObject();
            if (value.isUndefined())
                first.remove(key);
            else
                first.insert(key, value);
            data.replace(0, first);
            replaced.insert(wire::DataKey, data);
            return StringUtil::QJsonToQString(replaced);
        },
        [office] { return office->isReachable(); });

    queryproduct *window = open();
    search(window, "6901234567809");
    QCOMPARE(cell(window, 0, 2), QStringLiteral("可乐 550ml"));
    search(window, "牛奶");
    if (refused) {
        QVERIFY(dialogs.hasBanner(3, QStringLiteral("商品数据异常")));
        // The last good page stays as it was.
        QCOMPARE(cell(window, 0, 2), QStringLiteral("可乐 550ml"));
        QVERIFY(cell(window, 1, 2).isEmpty());
    } else {
        QVERIFY(dialogs.banners.isEmpty());
        QCOMPARE(cell(window, 0, 2), QStringLiteral("纯牛奶 250ml"));
        if (!stock.isEmpty())
            QCOMPARE(cell(window, 0, 4), stock);
        if (!price.isEmpty())
            QCOMPARE(cell(window, 0, 5), price);
    }
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 12; ++column) {
            const QString shown = cell(window, row, column).toLower();
            QVERIFY2(!shown.contains("inf") && !shown.contains("nan"), qPrintable(shown));
        }
    delete window;
    MainControl::setChannel(
        [office](const QString &s, const QString &m, const QString &p, const QString &r) {
            return office->post(s, m, p, r);
        },
        [office] { return office->isReachable(); });
}

void TestProductQuery::oversizedPageIsRefused()
{
    ScriptedDialogs dialogs;
    EmbeddedBackOffice *office = &m_office->office();
    // The search "牛奶" answers 10,000 copies of its product.
    MainControl::setChannel(
        [office](const QString &s, const QString &m, const QString &p, const QString &r) {
            const QString reply = office->post(s, m, p, r);
            if (m != QLatin1String(wire::request::QueryProductList.method)
                || StringUtil::QStringToQJson(p).value("SearchKey") != QJsonValue("牛奶"))
                return reply;
            QJsonObject replaced = StringUtil::QStringToQJson(reply);
            const QJsonObject product = replaced.value(wire::DataKey).toArray().at(0).toObject();
            QJsonArray data;
            for (int i = 0; i < 10000; ++i)
                data.append(product);
            data.append(QJsonObject{{"Count", 10000}});
            replaced.insert(wire::DataKey, data);
            return StringUtil::QJsonToQString(replaced);
        },
        [office] { return office->isReachable(); });
    queryproduct *window = open();
    search(window, "6901234567809");
    search(window, "牛奶");
    QVERIFY(dialogs.hasBanner(3, QStringLiteral("商品数据异常")));
    QCOMPARE(cell(window, 0, 2), QStringLiteral("可乐 550ml"));
    QCOMPARE(text(window, "total_page_label"), QStringLiteral("/1"));
    delete window;
    MainControl::setChannel(
        [office](const QString &s, const QString &m, const QString &p, const QString &r) {
            return office->post(s, m, p, r);
        },
        [office] { return office->isReachable(); });
}

void TestProductQuery::maximisedWindow()
{
    AppProperty::maxMinValue = 1;
    m_opener->resize(1280, 800);
    queryproduct *window = open();
    QCOMPARE(window->size(), QSize(1280, 800));
    QCOMPARE(window->findChild<QWidget *>("productStateArea")->geometry(), QRect(1280 - 460, 0, 201, 41));
    QVERIFY(window->findChild<QTableWidget *>("twproductList")->width() > 774);
    search(window, "找不到的东西");
    QCOMPARE(window->findChild<QWidget *>("noproductdataform")->geometry(), QRect(250, 145, 1280 - 255, 800 - 145));
    AppProperty::maxMinValue = 0;
    delete window;
}

void TestProductQuery::screenshots()
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("CASHIER_SHOTS_DIR not set");
    for (const QString &edition : {QStringLiteral("0"), QStringLiteral("1")}) {
        AppProperty::IsManyStores = edition;
        queryproduct *window = open();
        auto *tree = window->findChild<QTreeWidget *>("treeWidget");
        QTreeWidgetItem *drinks = child(tree->topLevelItem(0), "饮料");
        drinks->setExpanded(true);
        child(drinks, "碳酸饮料")->setExpanded(true);
        QTest::mouseClick(window->findChild<QPushButton *>("stop_btn"), Qt::LeftButton);
        auto *table = window->findChild<QTableWidget *>("twproductList");
        if (edition == "0")
            qobject_cast<QComboBox *>(table->cellWidget(rowOf(window, "可乐 550ml"), 3))->setCurrentIndex(1);
        QVERIFY(settleRequests());   // answers in, layouts done, then the picture
        QVERIFY(window->grab().save(dir + (edition == "1" ? QStringLiteral("/query_chain.png")
                                                          : QStringLiteral("/query_single.png"))));
        QTest::mouseClick(window->findChild<QPushButton *>("stop_btn"), Qt::LeftButton);
        delete window;
    }
    // A page refused for a price that does not read: the notice over the last good page.
    AppProperty::IsManyStores = QStringLiteral("0");
    EmbeddedBackOffice *office = &m_office->office();
    MainControl::setChannel(
        [office](const QString &s, const QString &m, const QString &p, const QString &r) {
            const QString reply = office->post(s, m, p, r);
            if (m != QLatin1String(wire::request::QueryProductList.method)
                || StringUtil::QStringToQJson(p).value("SearchKey") != QJsonValue("牛奶"))
                return reply;
            QJsonObject replaced = StringUtil::QStringToQJson(reply);
            QJsonArray data = replaced.value(wire::DataKey).toArray();
            QJsonObject first = data.at(0).toObject();
            first.insert("ProductSalePrice", 1e308);
            data.replace(0, first);
            replaced.insert(wire::DataKey, data);
            return StringUtil::QJsonToQString(replaced);
        },
        [office] { return office->isReachable(); });
    queryproduct *window = open();
    search(window, "牛奶");
    QVERIFY(settleRequests());   // answers in, layouts done, then the picture
    QVERIFY(window->grab().save(dir + QStringLiteral("/query_refused_page.png")));
    delete window;
    MainControl::setChannel(
        [office](const QString &s, const QString &m, const QString &p, const QString &r) {
            return office->post(s, m, p, r);
        },
        [office] { return office->isReachable(); });
}

QTEST_MAIN(TestProductQuery)
#include "tst_product_query.moc"
