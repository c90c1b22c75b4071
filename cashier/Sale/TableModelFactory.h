#pragma once

#include <QStringList>

class QObject;
class QStandardItemModel;

// Column indexes of the selling window's cart model. Columns up to Remark are what the
// cashier sees; from ProductId on they carry the line's data and stay hidden. Every piece
// of cart code addresses a cell by these indexes; the header label of a column (see
// TableModelFactory::saleLabels) is its key.
namespace CartModelColumns {
enum Column : int {
    RowNumber = 0,          // 序号
    BarCode = 1,            // 条形码
    ProductName = 2,        // 商品名称
    Unit = 3,               // 单位
    Count = 4,              // 数量
    Price = 5,              // 单价(元)
    Discount = 6,           // 折扣(%)
    AfterDiscountPrice = 7, // 折后单价(元)
    Subtotal = 8,           // 小计
    Remark = 9,             // 备注
    ProductId = 10,
    UnitId = 11,
    CanPoint = 12,
    CurStoreCount = 13,
    IsAllowDiscount = 14,
    InitDiscount = 15,
    ActivityGroup = 16,
    ActivityId = 17,
    ActivityPriceType = 18,
    HidePrice = 19,
    HideDiscountRate = 20,
    HideRemark = 21,
    FullAmt = 22,
    DisAmt = 23,
    FavType = 24,
    ActivityDiscountRate = 25,
    ClientPrice = 26,
    CouponId = 27,
    RelateActivityId = 28,
    FcrIsDouble = 29,
    IsHaveClientPrice = 30,
    ActivityIsEffect = 31,
    IsMeetActivity = 32,
    FullProporAmt = 33,
    MainUnitName = 34,
    UnitName = 35,
    UnitRatio = 36,

    FirstHidden = ProductId,
    ColumnCount = 37,
};
}

// Builds the fixed-column item models of the cart, the member look-ups, the product
// picker, the return lines and the return window's bill picker: a model with the asked
// number of empty rows and its header row, nothing else. The window that asks fills the
// rows, hides the data columns in its view and addresses cells by column index.
//
// The header items are set one by one past the asked column count, which widens the model:
// whatever column count the caller asks for (the callers ask for fewer), the model ends
// with at least as many columns as labels.
//
// The factory never deletes a model: the parent given to a builder owns it. Each builder
// remembers the model it made last; a later call overwrites that pointer and leaves the
// earlier model alive under its parent. The two member builders share one slot.
class TableModelFactory
{
public:
    TableModelFactory() = default;

    QStandardItemModel *createSaleModel(int rows, int columns, QObject *parent);
    QStandardItemModel *createClientModel(int rows, int columns, QObject *parent);
    QStandardItemModel *createCheckoutClientModel(int rows, int columns, QObject *parent);
    QStandardItemModel *createProductModel(int rows, int columns, QObject *parent);
    QStandardItemModel *createSaleReturnModel(int rows, int columns, QObject *parent);
    QStandardItemModel *createSaleListModel(int rows, int columns, QObject *parent);

    // The model each builder made last (null before its first call).
    QStandardItemModel *saleModel() const { return m_saleModel; }
    QStandardItemModel *clientModel() const { return m_clientModel; }
    QStandardItemModel *productModel() const { return m_productModel; }
    QStandardItemModel *saleReturnModel() const { return m_saleReturnModel; }
    QStandardItemModel *saleListModel() const { return m_saleListModel; }

    // The header labels of each model, in column order.
    static const QStringList &saleLabels();
    static const QStringList &clientLabels();
    static const QStringList &checkoutClientLabels();
    static const QStringList &productLabels();
    static const QStringList &saleReturnLabels();
    static const QStringList &saleListLabels();

private:
    QStandardItemModel *m_saleModel = nullptr;
    QStandardItemModel *m_clientModel = nullptr;
    QStandardItemModel *m_productModel = nullptr;
    QStandardItemModel *m_saleReturnModel = nullptr;
    QStandardItemModel *m_saleListModel = nullptr;
};
