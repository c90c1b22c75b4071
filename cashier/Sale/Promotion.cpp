// The cart record the promotions work on: its cells, the line writer and recalculation it
// shares with the selling window's cart, its way into and out of the window's model, and
// the gift activity record of a product.
#include "Promotion.h"

#include "CartLine.h"
#include "Common.h"
#include "StringUtil.h"

#include <QAbstractItemModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardItem>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStringList>

namespace Promotion {

void clearBill(BillState &state)
{
    state.giftRecordByBarCode.clear();
    state.afterPriceByBarCode.clear();
    state.boundCouponActivities.clear();
    state.metCouponActivities.clear();
    state.appliedCoupons.clear();
    // The next bill must not inherit the whole-bill rule of this one.
    state.billRule = PriceRule::BillFullReduce();
}

bool listContains(const QString &list, const QString &id)
{
    if (id.isEmpty())
        return false;
    const QVector<QStringRef> ids = list.splitRef(QLatin1Char(','));
    for (const QStringRef &entry : ids)
        if (entry == id)
            return true;
    return false;
}

QString listRemove(const QString &list, const QString &id)
{
    if (id.isEmpty())
        return list;
    QStringList ids = list.split(QLatin1Char(','));
    for (QString &entry : ids)
        if (entry == id)
            entry.clear();
    return ids.join(QLatin1Char(','));
}

// ---- the cart ----

void Cart::write(int row, int column, const QString &text)
{
    QString &cell = lines[row][column];
    // The cart replaces the cell's item, so even the text it already holds recalculates
    // the line (the merge of split lines relies on it to put the amount right).
    cell = text;
    if (column != Col::Count && column != Col::Discount && column != Col::AfterDiscountPrice)
        return;

    // The cart's line recalculation, as the window runs it on a model change.
    QVector<QString> &line = lines[row];
    if (line.at(Col::Subtotal).isEmpty())
        return;
    // A line that fails the check keeps the new text and is not recomputed; the window
    // shows the reason when the cashier edits or checks out the line.
    if (!CartLine::problem(line.at(Col::Count), line.at(Col::Discount), line.at(Col::AfterDiscountPrice)).isEmpty())
        return;
    const CartLine::Recalculated changed =
        CartLine::recalculate(column, line.at(Col::Count).toDouble(), line.at(Col::Price).toDouble(),
                              line.at(Col::AfterDiscountPrice).toDouble(), line.at(Col::Discount).toDouble());
    if (changed.discountChanged)
        line[Col::Discount] = changed.discount;
    if (changed.afterPriceChanged)
        line[Col::AfterDiscountPrice] = changed.afterPrice;
    line[Col::Subtotal] = changed.amount;
    line[Col::Remark] = CartLine::markedRemark(line.at(Col::Remark), line.at(Col::Price).toDouble(),
                                               line.at(Col::AfterDiscountPrice).toDouble(),
                                               line.at(Col::Discount).toDouble(), state.clientDiscountRate);
    if (onRecalculated)
        onRecalculated(*this);
    // The engine's moves of units between lines never warn about stock: the scan that
    // brought the units in has checked it.
}

QVector<QString> lineCells(const QJsonObject &record, int row, const BillState &state)
{
    return CartLine::cells(record, row, state.clientId, state.clientDiscountRate, state.countPlace).cells;
}

void Cart::insertLine(QJsonObject record)
{
    const bool inserted = record.contains(QStringLiteral("InsertRow"));
    const int row = inserted ? qBound(0, record.value(QStringLiteral("InsertRow")).toInt(), lineCount())
                             : lineCount();
    const CartLine::Written written =
        CartLine::cells(record, row, state.clientId, state.clientDiscountRate, state.countPlace);
    lines.insert(row, written.cells);
    changes.append(RowChange{RowChange::Insert, row});
    state.afterPriceByBarCode.insert(record.value(QStringLiteral("BarCode")).toString(), written.afterPrice);
    // The new line's number before the count grows: the appended line, or the last line
    // when a row was inserted.
    currentRow = lineCount() - 1;
    if (onRecalculated)
        onRecalculated(*this);
}

void Cart::removeLine(int row)
{
    lines.remove(row);
    changes.append(RowChange{RowChange::Remove, row});
    if (currentRow >= row)
        currentRow -= 1;
}

void Cart::renumber()
{
    for (int row = 0; row < lineCount(); ++row)
        lines[row][Col::RowNumber] = QString::number(row + 1);
}

Cart makeCart(const BillState &state)
{
    Cart cart;
    cart.state = state;
    return cart;
}

Cart readCart(const QAbstractItemModel &model, int lineCount, const BillState &state)
{
    Cart cart = makeCart(state);
    const int rows = qBound(0, lineCount, model.rowCount());
    cart.lines.reserve(rows + 8);
    for (int row = 0; row < rows; ++row) {
        QVector<QString> line(Col::ColumnCount);
        for (int column = 0; column < Col::ColumnCount; ++column)
            line[column] = model.data(model.index(row, column)).toString();
        cart.lines.append(line);
    }
    return cart;
}

namespace {

bool centred(int column)
{
    return column == Col::RowNumber || column == Col::BarCode || (column >= Col::Unit && column <= Col::Subtotal);
}

} // namespace

void writeCart(const Cart &cart, QStandardItemModel *model, const QVector<QVector<QString>> *held)
{
    if (held && (!cart.changes.isEmpty() || held->size() != cart.lineCount()))
        held = nullptr;
    for (const RowChange &change : cart.changes) {
        if (change.kind == RowChange::Insert) {
            model->insertRow(change.row);
        } else {
            model->removeRow(change.row);
            model->appendRow(QList<QStandardItem *>());
        }
    }
    for (int row = 0; row < cart.lineCount(); ++row) {
        // An item put into the model announces a new layout of the whole table; the row's
        // new items go in quietly and are announced once, as one change of their cells.
        int firstFresh = -1;
        int lastFresh = -1;
        for (int column = 0; column < Col::ColumnCount; ++column) {
            const QString &text = cart.text(row, column);
            QStandardItem *item = model->item(row, column);
            // Most cells are the very strings read: equal without asking the item.
            if (item && held && held->at(row).at(column) == text)
                continue;
            if (item) {
                if (item->text() != text)
                    item->setText(text);
                continue;
            }
            auto *fresh = new QStandardItem(text);
            if (centred(column))
                fresh->setTextAlignment(Qt::AlignCenter);
            {
                const QSignalBlocker quiet(model);
                model->setItem(row, column, fresh);
            }
            if (firstFresh < 0)
                firstFresh = column;
            lastFresh = column;
        }
        if (firstFresh >= 0)
            emit model->dataChanged(model->index(row, firstFresh), model->index(row, lastFresh));
    }
}

// ---- gift activity record ----

namespace GiftActivity {

QString requestParams(const QJsonObject &product)
{
    // The object's keys come out sorted, which is the order the back office reads them in.
    return StringUtil::QJsonToQString(
        QJsonObject{{QStringLiteral("ProductId"), product.value(QStringLiteral("ProductId")).toString()},
                    {QStringLiteral("UnitId"), product.value(QStringLiteral("UnitId")).toString()}});
}

QJsonObject applyReply(QJsonObject product, const QJsonObject &reply)
{
    // This request answers a JSON boolean: the text "true" is a failure.
    if (!ServerReply::isBoolSuccess(reply))
        return product;
    const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
    product.insert(QStringLiteral("ActivityId"), data.value(QStringLiteral("ActivityId")).toString());
    QJsonObject group;
    group.insert(QStringLiteral("GiftList"), data.value(QStringLiteral("GiftList")));
    group.insert(QStringLiteral("ProductList"), data.value(QStringLiteral("ProductList")));
    product.insert(QStringLiteral("ActivityGroup"), StringUtil::QJsonToQString(group));
    product.insert(QStringLiteral("CouponId"), data.value(QStringLiteral("CouponId")).toString());
    return product;
}

QJsonObject fromReply(QJsonObject product, const QJsonObject &reply, QMap<QString, QJsonObject> &giftRecordByBarCode)
{
    product = applyReply(product, reply);
    giftRecordByBarCode.insert(product.value(QStringLiteral("BarCode")).toString(), product);
    return product;
}

} // namespace GiftActivity

} // namespace Promotion
