// The product query window's answers: the class tree, a class's path, the paged goods
// list with its disabled-goods switch, and the flags of one unit; and the discount flag
// asked again for each line of a retrieved hung bill.
#include "BoRoutes.h"

#include <QJsonArray>

namespace bo {

namespace {

QString t(const Row &row, const char *column)
{
    return row.value(QLatin1String(column)).toString();
}

// Requests of the class tree name no store: a till over the network is answered from its
// login's store; the program the office runs in, from the store it logged in to last.
QString counterStore(const Context &c)
{
    if (c.caller)
        return c.caller->contactId;
    return c.db.scalar(QStringLiteral("SELECT value FROM meta WHERE key = 'counter_store'")).toString();
}

QJsonArray classChildren(const QMultiHash<QString, Row> &byParent, const QString &parentId, int depth)
{
    QJsonArray list;
    if (depth > 32)     // a parent loop in the data must not recurse forever
        return list;
    QList<Row> children = byParent.values(parentId);
    std::sort(children.begin(), children.end(), [](const Row &a, const Row &b) {
        return a.value(QStringLiteral("sort_no")).toInt() < b.value(QStringLiteral("sort_no")).toInt();
    });
    for (const Row &row : children) {
        QJsonObject node;
        node.insert(QStringLiteral("ClassId"), t(row, "class_id"));
        node.insert(QStringLiteral("ClassName"), t(row, "class_name"));
        node.insert(QStringLiteral("List"), classChildren(byParent, t(row, "class_id"), depth + 1));
        list.append(node);
    }
    return list;
}

// The store's classes as a tree, each node with its sub-classes under "List".
Answer queryProductClassList(Context &c)
{
    const Rows rows = c.db.select(
        QStringLiteral("SELECT class_id, parent_id, class_name, sort_no FROM product_class WHERE contact_id = ?"),
        {counterStore(c)});
    QMultiHash<QString, Row> byParent;
    for (const Row &row : rows)
        byParent.insert(t(row, "parent_id"), row);
    return Answer::ok(classChildren(byParent, QString(), 0));
}

// The class's path from the top, as the location bar shows it.
Answer getClassLocation(Context &c)
{
    QStringList names;
    const QString store = c.store();
    QString classId = c.text("ClassId");
    for (int depth = 0; !classId.isEmpty() && depth <= 32; ++depth) {
        const Row row = c.db.selectOne(
            QStringLiteral("SELECT parent_id, class_name FROM product_class WHERE class_id = ? AND ") + ofStore("contact_id"),
            {classId, store, store});
        if (row.isEmpty())
            break;
        names.prepend(t(row, "class_name"));
        classId = t(row, "parent_id");
    }
    if (names.isEmpty())
        return Answer::fail(QStringLiteral("分类不存在"));
    return Answer::ok(QJsonObject{{QStringLiteral("LocationName"), names.join(QStringLiteral(" > "))}});
}

QString amountText(double value)
{
    return QString::number(value, 'f', 2);
}

// One page of the store's goods: a key searched in barcodes and names, a class with all
// its sub-classes, and the switch: "0" lists the goods on sale, "1" the disabled ones too.
// The no-code product is no goods of the shelf and never listed. The page ends with
// {"Count": all matching goods}.
Answer queryProductList(Context &c)
{
    const QString contactId = c.store();
    if (storeRow(c.db, contactId).isEmpty())
        return Answer::fail(QStringLiteral("门店不存在"));
    const int page = qMax(1, c.text("Page").toInt());
    const int rowsPerPage = qBound(1, c.text("rp").isEmpty() ? 12 : c.text("rp").toInt(), 500);
    const QString key = c.text("SearchKey").trimmed();
    const QString classId = c.text("ClassId");
    const bool withDisabled = c.text("ProductState") == QLatin1String("1");

    QString where = QStringLiteral(" WHERE p.contact_id = ? AND p.is_no_code = 0");
    QVariantList values{contactId};
    if (!withDisabled)
        where += QStringLiteral(" AND p.product_state = 1");
    if (!classId.isEmpty()) {
        where += QStringLiteral(" AND p.class_id IN (WITH RECURSIVE sub(id) AS (SELECT ?"
                                " UNION SELECT k.class_id FROM product_class k JOIN sub ON k.parent_id = sub.id"
                                " WHERE k.contact_id = ?) SELECT id FROM sub)");
        values << classId << contactId;
    }
    if (!key.isEmpty()) {
        // The store named again in the units' look-up: PostgreSQL may read it as one list of
        // every matching unit, which must be the store's, not the chain's.
        where += QStringLiteral(" AND (p.product_name %1 ? ESCAPE '\\' OR EXISTS (SELECT 1 FROM product_unit k"
                                " WHERE k.contact_id = ? AND k.contact_id = p.contact_id AND k.product_id = p.product_id"
                                " AND k.bar_code %1 ? ESCAPE '\\'))")
                     .arg(c.db.like());
        values << likeContaining(key) << contactId << likeContaining(key);
    }
    const int count = c.db.select(QStringLiteral("SELECT COUNT(*) AS n FROM product p") + where, values)
                          .value(0)
                          .value(QStringLiteral("n"))
                          .toInt();
    QVariantList pageValues = values;
    pageValues << rowsPerPage << (page - 1) * rowsPerPage;
    const Rows rows = c.db.select(
        QStringLiteral("SELECT p.product_id, p.product_name, p.product_state, p.cur_store_count,"
                       " p.is_allow_discount, p.can_point,"
                       " m.unit_id, m.unit_name, m.bar_code, m.sale_price_cents,"
                       " s.unit_id AS unit_id1, s.unit_name AS unit_name1, s.unit_ratio AS unit_ratio1"
                       " FROM product p"
                       " JOIN product_unit m ON m.contact_id = p.contact_id AND m.product_id = p.product_id"
                       " AND m.is_main = 1"
                       " LEFT JOIN product_unit s ON s.contact_id = p.contact_id AND s.unit_id ="
                       " (SELECT x.unit_id FROM product_unit x WHERE x.contact_id = p.contact_id"
                       " AND x.product_id = p.product_id AND x.is_main = 0 ORDER BY x.sort_no LIMIT 1)")
            + where + QStringLiteral(" ORDER BY p.rowid LIMIT ? OFFSET ?"),
        pageValues);

    QJsonArray list;
    for (const Row &row : rows) {
        const bool twoUnits = !t(row, "unit_id1").isEmpty();
        QJsonObject product;
        product.insert(QStringLiteral("ProductState"), t(row, "product_state") == QLatin1String("1")
                                                           ? QStringLiteral("1")
                                                           : QStringLiteral("0"));
        product.insert(QStringLiteral("BarCode"), t(row, "bar_code"));
        product.insert(QStringLiteral("ProductName"), t(row, "product_name"));
        product.insert(QStringLiteral("UnitName"), t(row, "unit_name"));
        product.insert(QStringLiteral("UnitName1"), twoUnits ? t(row, "unit_name1") : QString());
        product.insert(QStringLiteral("UnitRatio"), twoUnits ? number(row.value(QStringLiteral("unit_ratio1"))) : 0.0);
        product.insert(QStringLiteral("CurStoreCount"), number(row.value(QStringLiteral("cur_store_count"))));
        product.insert(QStringLiteral("ProductSalePrice"), amountText(yuanIn(row.value(QStringLiteral("sale_price_cents")))));
        product.insert(QStringLiteral("IsAllowDiscount"),
                       row.value(QStringLiteral("is_allow_discount")).toInt() == 1 ? QStringLiteral("√") : QString());
        product.insert(QStringLiteral("IsAllowPoints"),
                       row.value(QStringLiteral("can_point")).toInt() == 1 ? QStringLiteral("√") : QString());
        product.insert(QStringLiteral("ProductId"), t(row, "product_id"));
        product.insert(QStringLiteral("UnitId"), t(row, "unit_id"));
        product.insert(QStringLiteral("UnitId1"), twoUnits ? t(row, "unit_id1") : QString());
        list.append(product);
    }
    list.append(QJsonObject{{QStringLiteral("Count"), count}});
    return Answer::ok(list);
}

// One unit of a product: its barcode, price and flags (the points flag without its "s").
Answer queryProductCanPointAndDiscount(Context &c)
{
    const Row row = c.db.selectOne(
        QStringLiteral("SELECT p.product_state, p.is_allow_discount, p.can_point, u.bar_code, u.sale_price_cents"
                       " FROM product_unit u JOIN product p ON p.contact_id = u.contact_id"
                       " AND p.product_id = u.product_id"
                       " WHERE u.contact_id = ? AND u.product_id = ? AND u.unit_id = ?"),
        {c.store(), c.text("ProductId"), c.text("UnitId")});
    if (row.isEmpty())
        return Answer::fail(QStringLiteral("商品不存在"));
    QJsonObject flags;
    flags.insert(QStringLiteral("BarCode"), t(row, "bar_code"));
    flags.insert(QStringLiteral("ProductState"), row.value(QStringLiteral("product_state")).toInt() == 1 ? 1 : 0);
    flags.insert(QStringLiteral("ProductSalePrice"), yuanIn(row.value(QStringLiteral("sale_price_cents"))));
    flags.insert(QStringLiteral("IsAllowDiscount"), row.value(QStringLiteral("is_allow_discount")).toInt() == 1);
    flags.insert(QStringLiteral("IsAllowPoint"), row.value(QStringLiteral("can_point")).toInt() == 1);
    return Answer::ok(flags);
}

// Whether the product may be discounted; asked per line of a retrieved hung bill.
Answer queryProductDiscount(Context &c)
{
    const QVariant allowed = c.db.scalar(
        QStringLiteral("SELECT is_allow_discount FROM product WHERE contact_id = ? AND product_id = ?"),
        {c.store(), c.text("ProductId")});
    if (!allowed.isValid())
        return Answer::fail(QStringLiteral("商品不存在"));
    return Answer::ok(QJsonObject{{QStringLiteral("IsAllowDiscount"), allowed.toInt() == 1}});
}

} // namespace

void addProductQueryRoutes(std::vector<Route> &table)
{
    table.insert(table.end(), {
        answer(wire::request::QueryProductClassList, queryProductClassList, false, SuccessForm::Text),
        answer(wire::request::GetClassLocation, getClassLocation, false, SuccessForm::Text),
        answer(wire::request::QueryProductList, queryProductList, false, SuccessForm::Text),
        answer(wire::request::QueryProductCanPointAndDiscount, queryProductCanPointAndDiscount, false,
               SuccessForm::Text),
        answer(wire::request::QueryProductDiscount, queryProductDiscount, false, SuccessForm::Text)});
}

} // namespace bo
