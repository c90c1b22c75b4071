#include "BoBooking.h"
#include "BoServedMark.h"
#include "DocumentRules.h"

#include <QDate>
#include <QJsonArray>
#include <QUuid>

namespace bo {

void readCounter(Reads &reads, const QString &contactId, const QString &userId, const QString &deviceId)
{
    reads.add("known_store", QStringLiteral("SELECT 1 FROM store WHERE contact_id = ?"), {contactId});
    reads.add("known_cashier", QStringLiteral("SELECT 1 FROM app_user WHERE user_id = ? AND contact_id = ?"),
              {userId, contactId});
    reads.add("known_device", QStringLiteral("SELECT 1 FROM device WHERE device_id = ? AND contact_id = ?"),
              {deviceId, contactId});
}

QString counterRefusal(const Row &read, bool storeToo)
{
    if (storeToo && read.value(QStringLiteral("known_store")).isNull())
        return QStringLiteral("门店不存在");
    if (read.value(QStringLiteral("known_cashier")).isNull())
        return QStringLiteral("账户不存在");
    if (read.value(QStringLiteral("known_device")).isNull())
        return QStringLiteral("设备不存在");
    return QString();
}

namespace {

// Where each numbered kind's numbers are kept (its name and prefix: wire::Documents).
struct NumberedKind
{
    const char *kind;
    const char *table;
    const char *column;
    const char *idColumn;
};
const NumberedKind NumberedKinds[] = {
    {wire::SaleDocument.counter, "sale_bill", "sale_no", "sale_id"},
    {wire::ReturnDocument.counter, "sale_return", "return_no", "return_id"},
    {wire::TopUpDocument.counter, "client_receive", "receive_no", "receive_id"},
};

const NumberedKind *numberedKind(const QString &kind)
{
    for (const NumberedKind &k : NumberedKinds)
        if (kind == QLatin1String(k.kind))
            return &k;
    return nullptr;
}

// A counter's number, never lowered: a till's report or a document may name one below it.
const char CounterUpsert[] = "INSERT INTO bill_counter(contact_id, kind, day, last_no) VALUES (?, ?, ?, ?)"
                             " ON CONFLICT(contact_id, kind, day) DO UPDATE SET last_no = CASE"
                             " WHEN excluded.last_no > bill_counter.last_no THEN excluded.last_no"
                             " ELSE bill_counter.last_no END";

} // namespace

QString printedBeyondReach(const PrintedNumber &p, int counter, bool lastHeld, const BooksRestore &restore)
{
    if (p.number <= counter)
        return QString();
    if (p.number > LastReportedNumber)
        return QStringLiteral("past %1, the last a till may name").arg(LastReportedNumber);
    if (lastHeld)
        return QStringLiteral("the books hold the last document the till saw acknowledged");
    if (!restore.id.isEmpty() && p.day >= restore.firstDay && p.day <= restore.lastDay)
        return QStringLiteral("the books moved past every number handed out before their restore of %1")
            .arg(restore.restoredAt);
    return QString();
}

void movePastPrinted(Writes &writes, const QString &contactId, const QList<PrintedNumber> &printed)
{
    for (const PrintedNumber &p : printed)
        writes.add(QLatin1String(CounterUpsert), {contactId, p.kind, p.day, p.number});
}

void addPeriod(Writes &writes, const QString &shiftId, const QString &contactId, const QString &sobId,
               const QString &userId, const QString &deviceId)
{
    writes.add(QStringLiteral("INSERT INTO user_shift(shift_id, contact_id, sob_id, user_id, device_id, start_date)"
                              " VALUES (?, ?, ?, ?, ?, ?)"),
               {shiftId, contactId, sobId, userId, deviceId, nowText()});
}

void moveStock(Writes &writes, const QString &contactId, const QList<StockLine> &lines, StockMove move)
{
    RowSet rows("r", {{"contact_id", "TEXT"}, {"product_id", "TEXT"}, {"unit_id", "TEXT"}, {"pieces", "REAL"}});
    // Goods going out are rows of pieces below zero: one statement, whichever way they move.
    for (const StockLine &line : lines)
        rows.append({contactId, line.productId, line.unitId, move == StockMove::Out ? -line.pieces : line.pieces});
    // One row a product (PostgreSQL updates each row once a statement): a product on two lines
    // moves by both.
    const QString perPiece = QString::fromLatin1(DocumentRules::StockPerPieceSql).arg(QLatin1Char('u'));
    writes.over(rows, QStringLiteral("UPDATE product SET cur_store_count = cur_store_count + s.moved"
                                     " FROM (SELECT r.contact_id, r.product_id, SUM(r.pieces * ") + perPiece
                          + QStringLiteral(") AS moved FROM %1 LEFT JOIN product_unit u ON u.contact_id = r.contact_id"
                                           " AND u.unit_id = r.unit_id GROUP BY r.contact_id, r.product_id) AS s"
                                           " WHERE product.contact_id = s.contact_id AND product.product_id = s.product_id"));
}

CounterDocument::CounterDocument(Context &c, const QString &userId, const QString &deviceId, const char *kind)
    : writes(c.db), m_c(c), m_userId(userId), m_deviceId(deviceId), m_kind(QLatin1String(kind))
{
    const QDateTime settled = QDateTime::fromString(c.text(wire::SettleTimeKey).trimmed(),
                                                    QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_settleGiven = settled.isValid();
    m_settled = settled.isValid() ? settled : QDateTime::currentDateTime();
    // Only a kept document is sent again under its printed number; a document settled now is
    // numbered by the office alone.
    if (postedKept(c.params))
        m_printed = c.text(PrintedNumberKey).trimmed();
    if (const NumberedKind *numbered = m_printed.isEmpty() ? nullptr : numberedKind(m_kind)) {
        reads.add("printed_taken",
                  QStringLiteral("SELECT 1 FROM %1 WHERE contact_id = ? AND %2 = ?")
                      .arg(QLatin1String(numbered->table), QLatin1String(numbered->column)),
                  {c.store(), m_printed});
        // A restore's days, whose numbers it moved past all handed out before it.
        for (const char *column : {"restore_id", "first_day", "last_day", "restored_at"})
            reads.add(QStringLiteral("restore_") + QLatin1String(column),
                      QStringLiteral("SELECT %1 FROM books_restore ORDER BY restored_at DESC, restore_id LIMIT 1")
                          .arg(QLatin1String(column)));
        // Only an id of the office's own form.
        const QUuid id(c.text(PrintedIdKey).trimmed());
        if (!id.isNull()) {
            m_printedId = id.toString(QUuid::WithoutBraces);
            reads.add("printed_id_taken",
                      QStringLiteral("SELECT 1 FROM %1 WHERE contact_id = ? AND %2 = ?")
                          .arg(QLatin1String(numbered->table), QLatin1String(numbered->idColumn)),
                      {c.store(), m_printedId});
        }
    }
    readCounter(reads, c.store(), userId, deviceId);
    reads.add("first_period",
              QStringLiteral("SELECT MIN(start_date) FROM user_shift WHERE user_id = ? AND device_id = ?"
                             " AND contact_id = ?"),
              {userId, deviceId, c.store()});
    reads.add("open_period",
              QStringLiteral("SELECT shift_id FROM user_shift WHERE user_id = ? AND device_id = ?"
                             " AND end_date IS NULL ORDER BY start_date DESC LIMIT 1"),
              {userId, deviceId});
    reads.add("had_period", QStringLiteral("SELECT 1 FROM user_shift WHERE user_id = ? AND device_id = ? LIMIT 1"),
              {userId, deviceId});
    reads.add("last_number",
              QStringLiteral("SELECT last_no FROM bill_counter WHERE contact_id = ? AND kind = ? AND day = ?"),
              {c.store(), m_kind, day()});
}

void CounterDocument::readAccount(const QString &clientId)
{
    m_clientId = clientId;
    for (const char *column : {"pre_amt_cents", "rece_amt_cents", "total_points"})
        reads.add(column, QStringLiteral("SELECT %1 FROM client WHERE client_id = ? AND contact_id = ?").arg(QLatin1String(column)),
                  {clientId, m_c.store()});
}

void CounterDocument::readKept(const QString &key, const char *keyTable, const char *table, const char *idColumn,
                               const char *textColumn)
{
    const QString kept = QStringLiteral("SELECT %1 FROM %2 k JOIN %3 d ON d.%4 = k.%4 WHERE k.contact_id = ?"
                                        " AND k.client_key = ?");
    const QString names[] = {QStringLiteral("d.") + QLatin1String(textColumn), QStringLiteral("k.content_digest")};
    for (const QString &what : names)
        reads.add(what == names[0] ? QStringLiteral("kept") : QStringLiteral("kept_digest"),
                  kept.arg(what, QLatin1String(keyTable), QLatin1String(table), QLatin1String(idColumn)),
                  {m_c.store(), key});
}

void CounterDocument::readRefusal(const QString &key)
{
    m_refusalKey = key;
    for (const char *column : {"cause", "content_digest"})
        reads.add(QStringLiteral("refused_") + QLatin1String(column),
                  QStringLiteral("SELECT %1 FROM refused_document WHERE contact_id = ? AND kind = ? AND client_key = ?")
                      .arg(QLatin1String(column)),
                  {m_c.store(), m_kind, key});
}

QString CounterDocument::refusedBefore(const QString &digest) const
{
    const QVariant cause = m_read.value(QStringLiteral("refused_cause"));
    if (cause.isNull())
        return QString();
    if (m_read.value(QStringLiteral("refused_content_digest")).toString() != digest)
        return QStringLiteral("单据号已使用，内容与已拒收的单据不同");
    return cause.toString();
}

QString CounterDocument::settleTimeRefusal() const
{
    const QString retired = deliveryRefusal(m_c, m_settled, m_settleGiven, m_read.value(QStringLiteral("first_period")).toString());
    if (!retired.isEmpty())
        return retired;
    if (!m_settleGiven)
        return QString();
    const QDateTime now = QDateTime::currentDateTime();
    if (m_settled > now.addSecs(SettleSkewSeconds))
        return QStringLiteral("单据结算时间 %1 晚于后台时间 %2，请核对收银机时间")
            .arg(m_settled.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const QDateTime first = QDateTime::fromString(m_read.value(QStringLiteral("first_period")).toString().left(19),
                                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (first.isValid() && m_settled < first.addSecs(-SettleSkewSeconds))
        return QStringLiteral("单据结算时间 %1 早于该收银员在本机的登录期间（%2 起），请核对收银机时间")
            .arg(m_settled.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), first.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return QString();
}

QJsonObject refusedForm(const QJsonObject &document)
{
    const QString whole = compactJson(document);
    if (whole.size() <= RefusedDocumentChars)
        return document;
    // Its figures and names, each cut short; its lines and anything else nested only counted.
    QJsonObject kept;
    for (auto it = document.begin(); it != document.end(); ++it) {
        if (it.key().size() > RefusedFieldChars)
            continue;
        const QJsonValue value = it.value();
        if (value.isString() && value.toString().size() > RefusedFieldChars)
            kept.insert(it.key(), value.toString().left(RefusedFieldChars) + QStringLiteral("…"));
        else if (value.isArray())
            kept.insert(it.key() + QStringLiteral("Count"), value.toArray().size());
        else if (!value.isObject())
            kept.insert(it.key(), value);
    }
    kept.insert(QStringLiteral("ClientDocumentChars"), whole.size());
    return kept;
}

Answer CounterDocument::refuse(const QString &cause, const QString &digest)
{
    if (!postedKept(m_c.params) || m_refusalKey.isEmpty())
        return Answer::fail(cause);
    // A key no till makes is no key to answer again by: refused, nothing kept of it.
    if (m_refusalKey.size() > RefusedFieldChars)
        return Answer::fail(cause);
    // Nothing the document added to its writes goes: a new set holds the refusal alone.
    Writes refusal(m_c.db);
    const QString when = bookingTime();
    // A till's refusals of a day are kept up to a bound; past it each is only counted (its
    // resend is decided again, and counted again).
    const qint64 kept = m_c.db.scalar(QStringLiteral("SELECT count(*) FROM refused_document WHERE contact_id = ?"
                                                     " AND device_id = ? AND booked_at >= ?"),
                                      {m_c.store(), m_deviceId, when.left(10)})
                            .toLongLong();
    if (kept >= RefusalsKeptPerTillDay) {
        refusal.add(QStringLiteral("INSERT INTO refused_count(contact_id, device_id, day, refused) VALUES (?, ?, ?, 1)"
                                   " ON CONFLICT(contact_id, device_id, day) DO UPDATE SET refused = refused_count.refused + 1"),
                    {m_c.store(), m_deviceId, when.left(10)});
        refusal.commit();
        return Answer::fail(cause);
    }
    refusal.add(QStringLiteral("INSERT INTO refused_document(contact_id, kind, client_key, cause, content_digest,"
                               " user_id, device_id, client_id, settle_time, document_json, book_seq, booked_at)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1, ?)")
                    .arg(refusal.nextBookingPlace()),
                {m_c.store(), m_kind, m_refusalKey, cause.left(RefusedFieldChars), digest, m_userId, m_deviceId,
                 m_clientId.left(RefusedFieldChars), m_settled.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 compactJson(refusedForm(m_c.params)), when});
    refusal.commit();
    return Answer::fail(cause);
}

void CounterDocument::read()
{
    m_read = reads.read(m_c.db);
    const QVariant paidIn = m_read.value(QStringLiteral("pre_amt_cents"));
    m_memberFound = !m_clientId.isNull() && !paidIn.isNull();
    if (m_memberFound) {
        m_balance = centsIn(paidIn) - centsIn(m_read.value(QStringLiteral("rece_amt_cents")));
        m_points = number(m_read.value(QStringLiteral("total_points")));
    }
}

QString CounterDocument::unknownCounter() const
{
    return counterRefusal(m_read, true);
}

QString CounterDocument::period()
{
    if (m_read.value(QStringLiteral("had_period")).isNull())
        return QString();
    const QString open = m_read.value(QStringLiteral("open_period")).toString();
    if (!open.isEmpty())
        return open;
    const QString shiftId = newId();
    addPeriod(writes, shiftId, m_c.store(), m_c.text("SOBId"), m_userId, m_deviceId);
    m_read.insert(QStringLiteral("open_period"), shiftId);
    return shiftId;
}

QString CounterDocument::printedRefusal() const
{
    if (m_printed.isEmpty())
        return QString();
    PrintedNumber printed;
    if (!parsePrintedNumber(m_printed, &printed) || printed.kind != m_kind || printed.day != day())
        return QStringLiteral("单据号%1与单据的种类或日期不符").arg(m_printed);
    if (!m_read.value(QStringLiteral("printed_taken")).isNull())
        return QStringLiteral("单据号%1已被本店另一张单据使用").arg(m_printed);
    BooksRestore restore;
    restore.id = m_read.value(QStringLiteral("restore_restore_id")).toString();
    restore.firstDay = m_read.value(QStringLiteral("restore_first_day")).toString();
    restore.lastDay = m_read.value(QStringLiteral("restore_last_day")).toString();
    restore.restoredAt = m_read.value(QStringLiteral("restore_restored_at")).toString();
    const QString beyond =
        printedBeyondReach(printed, m_read.value(QStringLiteral("last_number")).toInt(), false, restore);
    if (!beyond.isEmpty())
        return QStringLiteral("单据号%1不是后台发出的号码（%2）").arg(m_printed, beyond);
    return QString();
}

QString CounterDocument::numberRefusal() const
{
    if (const QString printed = printedRefusal(); !printed.isEmpty())
        return printed;
    // The office's form holds six digits: a day whose numbers are used up takes no more.
    if (m_printed.isEmpty() && m_read.value(QStringLiteral("last_number")).toInt() >= LastRunningNumber)
        return QStringLiteral("本日单据号已用完（%1），请联系管理员").arg(LastRunningNumber);
    return QString();
}

QString CounterDocument::documentId() const
{
    if (m_printedId.isEmpty() || !printedRefusal().isEmpty() || !m_read.value(QStringLiteral("printed_id_taken")).isNull())
        return newId();
    return m_printedId;
}

QString lineIdOf(const QString &documentId, int lineNo)
{
    static const QUuid lines(QStringLiteral("3c9e7a21-5b4d-4f08-a6e2-91d0c7b35f14"));
    return QUuid::createUuidV5(lines, documentId + QLatin1Char('/') + QString::number(lineNo)).toString(QUuid::WithoutBraces);
}

int CounterDocument::nextNumber()
{
    PrintedNumber printed;
    const int number = printedRefusal().isEmpty() && parsePrintedNumber(m_printed, &printed)
        ? printed.number
        : m_read.value(QStringLiteral("last_number")).toInt() + 1;
    writes.add(QLatin1String(CounterUpsert), {m_c.store(), m_kind, day(), number});
    return number;
}

void CounterDocument::moveAccount(qint64 by, double points)
{
    // Every write of a document is one part of one statement on PostgreSQL: her row moves once.
    Q_ASSERT(m_memberFound && !m_moved);
    m_moved = true;
    m_balance += by;
    m_points += points;
    writes.add(QStringLiteral("UPDATE client SET pre_amt_cents = ?, rece_amt_cents = ?, total_points = total_points + ?"
                              " WHERE client_id = ? AND contact_id = ?"),
               {qMax<qint64>(m_balance, 0), qMax<qint64>(-m_balance, 0), points,
                m_clientId, m_c.store()});
}

QString CounterDocument::bookedAt() const
{
    return bookingTime();
}

} // namespace bo
