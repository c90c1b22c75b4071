#include "Sale/TableModelFactory.h"

#include <QStandardItem>
#include <QStandardItemModel>

namespace {

QStandardItemModel *buildModel(int rows, int columns, QObject *parent, const QStringList &labels)
{
    auto *model = new QStandardItemModel(rows, columns, parent);
    // Header items only: the rows stay without items until the window writes them.
    for (int column = 0; column < labels.size(); ++column)
        model->setHorizontalHeaderItem(column, new QStandardItem(labels.at(column)));
    return model;
}

} // namespace

const QStringList &TableModelFactory::saleLabels()
{
    static const QStringList labels{
        QStringLiteral("序号"), QStringLiteral("条形码"), QStringLiteral("商品名称"),
        QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("单价(元)"),
        QStringLiteral("折扣(%)"), QStringLiteral("折后单价(元)"), QStringLiteral("小计"),
        QStringLiteral("备注"), QStringLiteral("ProductId"), QStringLiteral("UnitId"),
        QStringLiteral("CanPoint"), QStringLiteral("CurStoreCount"),
        QStringLiteral("IsAllowDiscount"), QStringLiteral("InitDiscount"),
        QStringLiteral("ActivityGroup"), QStringLiteral("ActivityId"),
        QStringLiteral("ActivityPriceType"), QStringLiteral("hidePrice"),
        QStringLiteral("hideDiscountRate"), QStringLiteral("hideRemark"),
        QStringLiteral("fullamt"), QStringLiteral("disAmt"), QStringLiteral("FavType"),
        QStringLiteral("ActivityDiscountRate"), QStringLiteral("ClientPrice"),
        QStringLiteral("CouponId"), QStringLiteral("RelateActivityId"),
        QStringLiteral("fcrIsDouble"), QStringLiteral("isHaveClientPrice"),
        QStringLiteral("ActivityIsEffect"), QStringLiteral("isMeetActivity"),
        QStringLiteral("fullProporAmt"), QStringLiteral("MainUnitName"),
        QStringLiteral("UnitName"), QStringLiteral("UnitRatio")};
    return labels;
}

const QStringList &TableModelFactory::clientLabels()
{
    // "ClientRemak" is the column's established key, misspelt as it is; the member
    // record's field is ClientRemark.
    static const QStringList labels{
        QStringLiteral("卡号"), QStringLiteral("姓名"), QStringLiteral("电话"),
        QStringLiteral("积分"), QStringLiteral("余额"), QStringLiteral("欠款"),
        QStringLiteral("卡类型"), QStringLiteral("ClientId"), QStringLiteral("Discount"),
        QStringLiteral("ClientRemak"), QStringLiteral("ClientBirth"),
        QStringLiteral("BirthType"), QStringLiteral("ClientState"), QStringLiteral("PreAmt"),
        QStringLiteral("IsOpenMicro"), QStringLiteral("ClientCode"),
        QStringLiteral("hideClientName"), QStringLiteral("hideClientTel")};
    return labels;
}

const QStringList &TableModelFactory::checkoutClientLabels()
{
    // The member look-up of checkout fills every column itself and needs no plain copies
    // of the highlighted ones.
    static const QStringList labels = clientLabels().mid(0, 15);
    return labels;
}

const QStringList &TableModelFactory::productLabels()
{
    static const QStringList labels{
        QStringLiteral("条形码"), QStringLiteral("商品名称"), QStringLiteral("单位"),
        QStringLiteral("库存数量"), QStringLiteral("零售价(元)"), QStringLiteral("折扣"),
        QStringLiteral("ProductId"), QStringLiteral("UnitId"),
        QStringLiteral("ProductRemark"), QStringLiteral("CanPoint"),
        QStringLiteral("ProductCode"), QStringLiteral("ProductName"),
        QStringLiteral("CurStoreCount")};
    return labels;
}

const QStringList &TableModelFactory::saleReturnLabels()
{
    // The last three run UnitRatio, MainUnitName, UnitName: not the cart's order.
    static const QStringList labels{
        QStringLiteral("序号"), QStringLiteral("条形码"), QStringLiteral("商品名称"),
        QStringLiteral("单位"), QStringLiteral("退货数量"), QStringLiteral("单价(元)"),
        QStringLiteral("折扣(%)"), QStringLiteral("折后单价(元)"), QStringLiteral("小计(元)"),
        QStringLiteral("备注"), QStringLiteral("ProductId"), QStringLiteral("UnitId"),
        QStringLiteral("SaleDetailId"), QStringLiteral("PointRule"),
        QStringLiteral("OriginalSalePrice"), QStringLiteral("IsSelect"),
        QStringLiteral("NoReturnCount"), QStringLiteral("IsAllowDiscount"),
        QStringLiteral("CanPoint"), QStringLiteral("AfterPrice"),
        QStringLiteral("DiscountAmt"), QStringLiteral("SaleCount"),
        QStringLiteral("DistCountRate"), QStringLiteral("FavType"),
        QStringLiteral("UnitRatio"), QStringLiteral("MainUnitName"),
        QStringLiteral("UnitName")};
    return labels;
}

const QStringList &TableModelFactory::saleListLabels()
{
    static const QStringList labels{
        QStringLiteral("序号"), QStringLiteral("单据编号"), QStringLiteral("业务日期"),
        QStringLiteral("销售商品"), QStringLiteral("总计金额(元)"), QStringLiteral("SaleId"),
        QStringLiteral("BillState")};
    return labels;
}

QStandardItemModel *TableModelFactory::createSaleModel(int rows, int columns, QObject *parent)
{
    m_saleModel = buildModel(rows, columns, parent, saleLabels());
    return m_saleModel;
}

QStandardItemModel *TableModelFactory::createClientModel(int rows, int columns, QObject *parent)
{
    m_clientModel = buildModel(rows, columns, parent, clientLabels());
    return m_clientModel;
}

QStandardItemModel *TableModelFactory::createCheckoutClientModel(int rows, int columns,
                                                                 QObject *parent)
{
    m_clientModel = buildModel(rows, columns, parent, checkoutClientLabels());
    return m_clientModel;
}

QStandardItemModel *TableModelFactory::createProductModel(int rows, int columns, QObject *parent)
{
    m_productModel = buildModel(rows, columns, parent, productLabels());
    return m_productModel;
}

QStandardItemModel *TableModelFactory::createSaleReturnModel(int rows, int columns,
                                                             QObject *parent)
{
    m_saleReturnModel = buildModel(rows, columns, parent, saleReturnLabels());
    return m_saleReturnModel;
}

QStandardItemModel *TableModelFactory::createSaleListModel(int rows, int columns, QObject *parent)
{
    m_saleListModel = buildModel(rows, columns, parent, saleListLabels());
    return m_saleListModel;
}
