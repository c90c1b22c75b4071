// The download of a till's catalogue copy: what changed in the store's copied tables since the
// mark the till holds, table by table, page by page (see BoChangeMarks.h).
//
// Asked without a table, it answers the office's mark now ("Mark") and how many rows of each
// table changed since the till's ("Counts"), so the till knows whether there is anything to
// fetch and how far its download has come. Asked with a table, it answers the rows changed
// after "After" up to "Upto" (the mark the till was given), oldest first, at most "Limit".
// A row changed again while a till pages gets a mark above Upto and comes with the next
// download. The store's receipt templates come whole ("Table": "print_template"), when the
// digest the head names ("Templates") is not the one the till holds.
#include "BoChangeMarks.h"
#include "BoChangeNotices.h"
#include "BoRoutes.h"

#include <QCryptographicHash>
#include <QJsonArray>

namespace bo {

namespace {

constexpr qint64 PageLimit = 5000;

qint64 wholeOr(const Context &c, const char *key, qint64 otherwise)
{
    qint64 value = otherwise;
    if (!c.has(key) || !wholeNumber(c.params.value(QLatin1String(key)), &value) || value < 0)
        return otherwise;
    return value;
}

QJsonValue jsonOf(const QVariant &value)
{
    if (value.isNull())
        return QJsonValue(QJsonValue::Null);
    switch (value.type()) {
    case QVariant::Int:
    case QVariant::LongLong:
    case QVariant::UInt:
    case QVariant::ULongLong:
    case QVariant::Double:
        return value.toDouble();
    default:
        return value.toString();
    }
}

// The rows as they travel: a price in yuan (see BoChangeMarks.h), NULL kept.
QJsonArray rowsOf(const Rows &rows, const QStringList &columns, const QString &table = QString())
{
    QList<bool> inYuan;
    for (const QString &column : columns)
        inYuan << travelsAsYuan(table, column);
    QJsonArray out;
    for (const Row &row : rows) {
        QJsonArray values;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = row.value(columns.at(i));
            values.append(inYuan.at(i) && !value.isNull() ? QJsonValue(yuanIn(value)) : jsonOf(value));
        }
        out.append(values);
    }
    return out;
}

// The store's receipt templates travel whole, a handful of rows; the head of every download
// names them by a digest of their content, so a till fetches them only when they changed.
const char TemplateTable[] = "print_template";
const char TemplateColumns[] = "contact_id, busi_type, width_type, temp_content, top_title, bottom_title";

Rows templatesOf(Connection &db, const QString &contactId)
{
    return db.select(QStringLiteral("SELECT %1 FROM print_template WHERE contact_id = ? ORDER BY busi_type, width_type")
                         .arg(QLatin1String(TemplateColumns)),
                     {contactId});
}

QString templatesDigest(const Rows &rows)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    const QStringList columns = QString::fromLatin1(TemplateColumns).split(QStringLiteral(", "));
    for (const Row &row : rows)
        for (const QString &column : columns) {
            const QByteArray value = row.value(column).toString().toUtf8();
            digest.addData(QByteArray::number(value.size()) + ':' + value);
        }
    return QString::fromLatin1(digest.result().toHex());
}

bool copied(const QString &table)
{
    for (const CopiedTable &t : copiedTables())
        if (table == QLatin1String(t.name))
            return true;
    return false;
}

QString itemsOfChanged()
{
    return QStringLiteral(" FROM activity_item i JOIN activity a ON a.activity_id = i.activity_id"
                          " WHERE a.contact_id = ? AND a.change_seq > ? AND a.change_seq <= ?");
}

// The store's mark now and its templates' digest; none when there is no such store. A mark
// kept a moment is one the till reaches again a moment later: the rows above it wait for its
// next download. A kept mark behind the till's own (its copy came through another server
// meanwhile) is read again: a mark behind the copy's tells the till the books are others.
Rows keptHead(Context &c, const QString &contactId, qint64 since)
{
    const auto read = [&c, &contactId]() -> Rows {
        if (storeRow(c.db, contactId).isEmpty())
            return {};
        qint64 mark = c.db.scalar(QStringLiteral("SELECT COALESCE(MAX(change_seq), 0) FROM catalogue_gone WHERE contact_id = ?"),
                                  {contactId})
                          .toLongLong();
        for (const CopiedTable &t : copiedTables())
            mark = qMax(mark, c.db.scalar(QStringLiteral("SELECT COALESCE(MAX(change_seq), 0) FROM %1 WHERE contact_id = ?")
                                              .arg(QLatin1String(t.name)),
                                          {contactId})
                                  .toLongLong());
        Row head;
        head.insert(QStringLiteral("mark"), mark);
        head.insert(QStringLiteral("templates"), templatesDigest(templatesOf(c.db, contactId)));
        return {head};
    };
    if (!c.notices)
        return read();
    const Rows kept = c.notices->storeRows(contactId, QLatin1String(ChangeNotices::CatalogueHead), read,
                                           ChangeNotices::CatalogueHeadKeptMs);
    if (!kept.isEmpty() && kept.first().value(QStringLiteral("mark")).toLongLong() < since) {
        c.notices->storeChanged(contactId, QLatin1String(ChangeNotices::CatalogueHead));
        return c.notices->storeRows(contactId, QLatin1String(ChangeNotices::CatalogueHead), read,
                                    ChangeNotices::CatalogueHeadKeptMs);
    }
    return kept;
}

Answer downloadCatalogue(Context &c)
{
    const QString contactId = c.text("ContactId");
    const qint64 since = wholeOr(c, "Since", 0);
    const QString table = c.text("Table");
    if (!table.isEmpty() && storeRow(c.db, contactId).isEmpty())
        return Answer::fail(QStringLiteral("门店不存在"));

    if (table.isEmpty()) {
        // Every till asks this every few seconds: a server keeps it a moment (ChangeNotices),
        // so that a store's tills cost the books a read of it every CatalogueHeadKeptMs at most.
        const Rows head = keptHead(c, contactId, since);
        if (head.isEmpty())
            return Answer::fail(QStringLiteral("门店不存在"));
        const qint64 mark = head.first().value(QStringLiteral("mark")).toLongLong();
        QJsonObject counts;
        if (mark > since) {
            for (const CopiedTable &t : copiedTables())
                counts.insert(QLatin1String(t.name),
                              c.db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE contact_id = ? AND change_seq > ?"
                                                         " AND change_seq <= ?")
                                              .arg(QLatin1String(t.name)),
                                          {contactId, since, mark})
                                  .toDouble());
            counts.insert(QLatin1String(ItemTable),
                          c.db.scalar(QStringLiteral("SELECT COUNT(*)") + itemsOfChanged(), {contactId, since, mark}).toDouble());
            // A whole download starts from nothing: there is nothing to delete.
            if (since > 0)
                counts.insert(QLatin1String(GoneTable),
                              c.db.scalar(QStringLiteral("SELECT COUNT(*) FROM catalogue_gone WHERE contact_id = ?"
                                                         " AND change_seq > ? AND change_seq <= ?"),
                                          {contactId, since, mark})
                                  .toDouble());
        }
        return Answer::ok(QJsonObject{{QStringLiteral("Mark"), double(mark)},
                                      {QStringLiteral("Counts"), counts},
                                      {QStringLiteral("Templates"), head.first().value(QStringLiteral("templates")).toString()}});
    }
    if (table == QLatin1String(TemplateTable)) {
        // All of them, at once, with the digest they make.
        const Rows rows = templatesOf(c.db, contactId);
        const QStringList columns = QString::fromLatin1(TemplateColumns).split(QStringLiteral(", "));
        QJsonArray names;
        for (const QString &column : columns)
            names.append(column);
        return Answer::ok(QJsonObject{{QStringLiteral("Columns"), names},
                                      {QStringLiteral("Rows"), rowsOf(rows, columns)},
                                      {QStringLiteral("Templates"), templatesDigest(rows)},
                                      {QStringLiteral("More"), false}});
    }

    const qint64 upto = wholeOr(c, "Upto", -1);
    if (upto < 0)
        return Answer::fail(QStringLiteral("下载范围无效"));
    const qint64 after = qMax(since, wholeOr(c, "After", since));
    const qint64 limit = qBound<qint64>(1, wholeOr(c, "Limit", PageLimit), PageLimit);

    QStringList columns;
    Rows rows;
    bool more = false;
    qint64 last = after;
    if (table == QLatin1String(ItemTable)) {
        // Few: every item of the activities changed in the range, at once.
        columns = copiedColumns(c.db, table);
        QStringList selected;
        for (const QString &column : columns)
            selected << QStringLiteral("i.") + column;
        rows = c.db.select(QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + itemsOfChanged()
                               + QStringLiteral(" ORDER BY a.change_seq, i.rowid"),
                           {contactId, since, upto});
        last = upto;
    } else if (table == QLatin1String(GoneTable) || copied(table)) {
        columns = table == QLatin1String(GoneTable) ? QStringList{QStringLiteral("table_name"), QStringLiteral("row_key")}
                                                    : copiedColumns(c.db, table);
        rows = c.db.select(QStringLiteral("SELECT %1, change_seq FROM %2 WHERE contact_id = ? AND change_seq > ?"
                                          " AND change_seq <= ? ORDER BY change_seq LIMIT ?")
                               .arg(columns.join(QStringLiteral(", ")), table),
                           {contactId, after, upto, limit + 1});
        more = rows.size() > limit;
        if (more)
            rows.removeLast();
        if (!rows.isEmpty())
            last = rows.last().value(QStringLiteral("change_seq")).toLongLong();
    } else {
        return Answer::fail(QStringLiteral("未知的数据表"));
    }
    QJsonArray names;
    for (const QString &column : columns)
        names.append(wireColumn(table, column));
    return Answer::ok(QJsonObject{{QStringLiteral("Columns"), names},
                                  {QStringLiteral("Rows"), rowsOf(rows, columns, table)},
                                  {QStringLiteral("Last"), double(last)},
                                  {QStringLiteral("More"), more}});
}

} // namespace

void addCatalogueDownloadRoutes(std::vector<Route> &table)
{
    table.push_back(answer(wire::request::DownloadCatalogue, downloadCatalogue, false, SuccessForm::Text));
}

} // namespace bo
