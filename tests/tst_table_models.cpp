#include "Sale/TableModelFactory.h"

#include <QPointer>
#include <QStandardItemModel>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

using Builder = std::function<QStandardItemModel *(TableModelFactory &, int, int, QObject *)>;

Builder builderNamed(const QString &name)
{
    if (name == QLatin1String("sale"))
        return [](TableModelFactory &f, int r, int c, QObject *p) { return f.createSaleModel(r, c, p); };
    if (name == QLatin1String("client"))
        return [](TableModelFactory &f, int r, int c, QObject *p) { return f.createClientModel(r, c, p); };
    if (name == QLatin1String("checkoutClient"))
        return [](TableModelFactory &f, int r, int c, QObject *p) {
            return f.createCheckoutClientModel(r, c, p);
        };
    if (name == QLatin1String("product"))
        return [](TableModelFactory &f, int r, int c, QObject *p) { return f.createProductModel(r, c, p); };
    if (name == QLatin1String("saleReturn"))
        return [](TableModelFactory &f, int r, int c, QObject *p) {
            return f.createSaleReturnModel(r, c, p);
        };
    return [](TableModelFactory &f, int r, int c, QObject *p) { return f.createSaleListModel(r, c, p); };
}

// The last model the factory keeps for a builder.
QStandardItemModel *keptModel(const TableModelFactory &f, const QString &name)
{
    if (name == QLatin1String("sale"))
        return f.saleModel();
    if (name == QLatin1String("client") || name == QLatin1String("checkoutClient"))
        return f.clientModel();
    if (name == QLatin1String("product"))
        return f.productModel();
    if (name == QLatin1String("saleReturn"))
        return f.saleReturnModel();
    return f.saleListModel();
}

QStringList headers(const QStandardItemModel *model)
{
    QStringList labels;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QStandardItem *item = model->horizontalHeaderItem(c);
        labels << (item ? item->text() : QStringLiteral("<none>"));
    }
    return labels;
}

} // namespace

class TableModelsTest : public QObject
{
    Q_OBJECT

private slots:
    void builders_data();
    void builders();
    void labelQuirks();
    void memberBuildersShareOneSlot();
    void modelsBelongToTheirParent();
    void cartColumnIndexesMatchTheirKeys();
};

// The labels are written out here in full, apart from the factory's own lists, so that a
// slip in either shows as a difference.
void TableModelsTest::builders_data()
{
    QTest::addColumn<QString>("builder");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("expectedColumns");
    QTest::addColumn<QString>("labels");

    const QString cart = QStringLiteral(
        "序号|条形码|商品名称|单位|数量|单价(元)|折扣(%)|折后单价(元)|小计|备注|ProductId|UnitId|"
        "CanPoint|CurStoreCount|IsAllowDiscount|InitDiscount|ActivityGroup|ActivityId|"
        "ActivityPriceType|hidePrice|hideDiscountRate|hideRemark|fullamt|disAmt|FavType|"
        "ActivityDiscountRate|ClientPrice|CouponId|RelateActivityId|fcrIsDouble|"
        "isHaveClientPrice|ActivityIsEffect|isMeetActivity|fullProporAmt|MainUnitName|"
        "UnitName|UnitRatio");
    const QString checkoutMember = QStringLiteral(
        "卡号|姓名|电话|积分|余额|欠款|卡类型|ClientId|Discount|ClientRemak|ClientBirth|"
        "BirthType|ClientState|PreAmt|IsOpenMicro");
    const QString member = checkoutMember + QStringLiteral("|ClientCode|hideClientName|hideClientTel");
    const QString product = QStringLiteral(
        "条形码|商品名称|单位|库存数量|零售价(元)|折扣|ProductId|UnitId|ProductRemark|"
        "CanPoint|ProductCode|ProductName|CurStoreCount");
    const QString saleReturn = QStringLiteral(
        "序号|条形码|商品名称|单位|退货数量|单价(元)|折扣(%)|折后单价(元)|小计(元)|备注|"
        "ProductId|UnitId|SaleDetailId|PointRule|OriginalSalePrice|IsSelect|NoReturnCount|"
        "IsAllowDiscount|CanPoint|AfterPrice|DiscountAmt|SaleCount|DistCountRate|FavType|"
        "UnitRatio|MainUnitName|UnitName");
    const QString billList = QStringLiteral("序号|单据编号|业务日期|销售商品|总计金额(元)|SaleId|BillState");

    // The arguments each window passes.
    QTest::newRow("cart 10x8") << "sale" << 10 << 8 << 37 << cart;
    QTest::newRow("member 8x5") << "client" << 8 << 5 << 18 << member;
    QTest::newRow("checkout member 8x5") << "checkoutClient" << 8 << 5 << 15 << checkoutMember;
    QTest::newRow("product 9x5") << "product" << 9 << 5 << 13 << product;
    QTest::newRow("return lines 10x8") << "saleReturn" << 10 << 8 << 27 << saleReturn;
    QTest::newRow("bill list 9x7") << "saleList" << 9 << 7 << 7 << billList;
    // Other sizes: no rows, no columns, and more columns than labels (never shrunk).
    QTest::newRow("cart 0x0") << "sale" << 0 << 0 << 37 << cart;
    QTest::newRow("bill list 3x9") << "saleList" << 3 << 9 << 9 << billList + QStringLiteral("|<none>|<none>");
}

void TableModelsTest::builders()
{
    QFETCH(QString, builder);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, expectedColumns);
    QFETCH(QString, labels);

    QObject parent;
    TableModelFactory factory;
    QStandardItemModel *model = builderNamed(builder)(factory, rows, columns, &parent);

    QVERIFY(model);
    QCOMPARE(model->parent(), &parent);
    QCOMPARE(keptModel(factory, builder), model);
    QCOMPARE(model->rowCount(), rows);
    QCOMPARE(model->columnCount(), expectedColumns);
    QCOMPARE(headers(model), labels.split(QLatin1Char('|')));

    // Nothing but the header: the rows are blank, without items, for the window to fill.
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            QVERIFY2(!model->item(r, c), qPrintable(QStringLiteral("item at %1,%2").arg(r).arg(c)));
}

// Cells are addressed by index while other code names them by label: the quirks of the
// labels themselves are part of the interface.
void TableModelsTest::labelQuirks()
{
    QObject parent;
    TableModelFactory factory;
    const QStandardItemModel *cart = factory.createSaleModel(10, 8, &parent);
    const QStandardItemModel *returns = factory.createSaleReturnModel(10, 8, &parent);
    const QStandardItemModel *member = factory.createClientModel(8, 5, &parent);
    const QStandardItemModel *product = factory.createProductModel(9, 5, &parent);
    const QStandardItemModel *bills = factory.createSaleListModel(9, 7, &parent);

    QCOMPARE(cart->horizontalHeaderItem(34)->text(), QStringLiteral("MainUnitName"));
    QCOMPARE(cart->horizontalHeaderItem(36)->text(), QStringLiteral("UnitRatio"));
    QCOMPARE(returns->horizontalHeaderItem(24)->text(), QStringLiteral("UnitRatio"));
    QCOMPARE(returns->horizontalHeaderItem(26)->text(), QStringLiteral("UnitName"));
    QCOMPARE(cart->horizontalHeaderItem(8)->text(), QStringLiteral("小计"));
    QCOMPARE(returns->horizontalHeaderItem(8)->text(), QStringLiteral("小计(元)"));
    QCOMPARE(member->horizontalHeaderItem(9)->text(), QStringLiteral("ClientRemak"));
    QCOMPARE(cart->horizontalHeaderItem(31)->text(), QStringLiteral("ActivityIsEffect"));

    // ASCII parentheses everywhere, never the full-width ones of a Chinese input method.
    for (const QStandardItemModel *model : {cart, returns, member, product, bills}) {
        for (const QString &label : headers(model)) {
            QVERIFY2(!label.contains(QChar(0xFF08)) && !label.contains(QChar(0xFF09)),
                     qPrintable(label));
        }
    }
    QCOMPARE(product->horizontalHeaderItem(4)->text(), QStringLiteral("零售价(元)"));
    QCOMPARE(bills->horizontalHeaderItem(4)->text(), QStringLiteral("总计金额(元)"));
}

void TableModelsTest::memberBuildersShareOneSlot()
{
    QObject listWindow;
    QObject checkoutWindow;
    TableModelFactory factory;
    QCOMPARE(factory.clientModel(), nullptr);

    QPointer<QStandardItemModel> list = factory.createClientModel(8, 5, &listWindow);
    QPointer<QStandardItemModel> checkout = factory.createCheckoutClientModel(8, 5, &checkoutWindow);

    QCOMPARE(factory.clientModel(), checkout.data());
    QVERIFY(list);
    QVERIFY(checkout);
    QCOMPARE(list->columnCount(), 18);
    QCOMPARE(checkout->columnCount(), 15);
    // The other slots are untouched.
    QCOMPARE(factory.saleModel(), nullptr);
    QCOMPARE(factory.productModel(), nullptr);
    QCOMPARE(factory.saleReturnModel(), nullptr);
    QCOMPARE(factory.saleListModel(), nullptr);
}

void TableModelsTest::modelsBelongToTheirParent()
{
    auto window = std::make_unique<QObject>();
    QPointer<QStandardItemModel> first;
    QPointer<QStandardItemModel> second;
    {
        TableModelFactory factory;
        first = factory.createSaleModel(10, 8, window.get());
        second = factory.createSaleModel(10, 8, window.get());
        QCOMPARE(factory.saleModel(), second.data());
    }
    // The factory frees nothing, neither on a second call nor when it goes.
    QVERIFY(first);
    QVERIFY(second);
    window.reset();
    QVERIFY(!first);
    QVERIFY(!second);
}

void TableModelsTest::cartColumnIndexesMatchTheirKeys()
{
    QObject parent;
    TableModelFactory factory;
    const QStandardItemModel *cart = factory.createSaleModel(10, 8, &parent);
    const auto label = [cart](int c) { return cart->horizontalHeaderItem(c)->text(); };

    QCOMPARE(int(CartModelColumns::ColumnCount), cart->columnCount());
    QCOMPARE(label(CartModelColumns::Remark), QStringLiteral("备注"));
    QCOMPARE(label(CartModelColumns::Subtotal), QStringLiteral("小计"));
    QCOMPARE(label(CartModelColumns::FirstHidden), QStringLiteral("ProductId"));
    QCOMPARE(label(CartModelColumns::CurStoreCount), QStringLiteral("CurStoreCount"));
    QCOMPARE(label(CartModelColumns::InitDiscount), QStringLiteral("InitDiscount"));
    QCOMPARE(label(CartModelColumns::HidePrice), QStringLiteral("hidePrice"));
    QCOMPARE(label(CartModelColumns::FullAmt), QStringLiteral("fullamt"));
    QCOMPARE(label(CartModelColumns::FavType), QStringLiteral("FavType"));
    QCOMPARE(label(CartModelColumns::CouponId), QStringLiteral("CouponId"));
    QCOMPARE(label(CartModelColumns::FcrIsDouble), QStringLiteral("fcrIsDouble"));
    QCOMPARE(label(CartModelColumns::FullProporAmt), QStringLiteral("fullProporAmt"));
    QCOMPARE(label(CartModelColumns::MainUnitName), QStringLiteral("MainUnitName"));
    QCOMPARE(label(CartModelColumns::UnitName), QStringLiteral("UnitName"));
    QCOMPARE(label(CartModelColumns::UnitRatio), QStringLiteral("UnitRatio"));
}

QTEST_GUILESS_MAIN(TableModelsTest)
#include "tst_table_models.moc"
