#include "MovedBooks.h"

#include "BoDatabase.h"
#include "EmbeddedBackOffice.h"
#include "FilePeek.h"
#include "Wire.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace MovedBooks {

namespace {

QString post(EmbeddedBackOffice &office, const wire::KnownRequest &request, const QJsonObject &params)
{
    return office.post(QLatin1String(request.service), QLatin1String(request.method), wire::textOf(params),
                       QLatin1String(request.route));
}

bool answered(const QString &reply)
{
    return ServerReply::isSuccess(wire::objectOf(reply.toUtf8()));
}

} // namespace

QMap<QString, QStringList> everyRow(const QString &sqliteFile, const QString &books)
{
    FilePeek lite(sqliteFile);
    FilePeek peek(books);
    QMap<QString, QStringList> out;
    for (const QVariantList &t : lite.rows("SELECT name FROM sqlite_master WHERE type = 'table'"
                                           " AND name NOT LIKE 'sqlite_%' ORDER BY name")) {
        const QString table = t.at(0).toString();
        QStringList columns;
        for (const QVariantList &c : lite.rows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            columns << c.at(1).toString();
        QStringList rows;
        for (const QVariantList &row : peek.rows(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(", "), table))) {
            QStringList values;
            for (const QVariant &v : row)
                values << (v.isNull() ? QStringLiteral("\\N") : v.toString());
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        out.insert(table, rows);
    }
    return out;
}

QStringList differences(const QString &sqliteFile, const QString &postgres, const QString &dataDir,
                        const QString &ledgerDb, const BooksAudit::Openings &openings)
{
    QStringList out;
    const QMap<QString, QStringList> lite = everyRow(sqliteFile, sqliteFile);
    const QMap<QString, QStringList> moved = everyRow(sqliteFile, postgres);
    for (auto it = lite.constBegin(); it != lite.constEnd(); ++it)
        if (moved.value(it.key()) != it.value())
            out << QStringLiteral("the rows of %1 differ").arg(it.key());

    EmbeddedBackOffice sqlite(EmbeddedBackOffice::BooksFile{sqliteFile});
    EmbeddedBackOffice pg(EmbeddedBackOffice::Postgres{postgres.mid(int(qstrlen(bo::PostgresPrefix))), dataDir});
    if (!pg.unreachableReason().isEmpty())
        return out << QStringLiteral("the moved books do not open: ") + pg.unreachableReason();
    // An open period ends "now": the clock's second at each office's answer, not a figure of
    // the books, and the two answers may fall on either side of a second.
    const auto withoutNow = [](const QString &answer, const QJsonObject &params) {
        if (params.value(QStringLiteral("Type")).toString() != QLatin1String("2"))
            return answer;
        QJsonObject reply = QJsonDocument::fromJson(answer.toUtf8()).object();
        QJsonObject data = reply.value(wire::DataKey).toObject();
        if (!data.contains(QStringLiteral("EndDate")))
            return answer;
        data.remove(QStringLiteral("EndDate"));
        reply.insert(wire::DataKey, data);
        return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    };
    // One request to both offices: the same answer, and an answer where the SQLite books give one.
    const auto alike = [&](const wire::KnownRequest &request, const QJsonObject &params, bool mustAnswer) {
        const QString asked = post(sqlite, request, params);
        const QString movedAnswer = post(pg, request, params);
        const QString what = QStringLiteral("%1 %2").arg(QLatin1String(request.method),
                                                          QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact)));
        if (mustAnswer && !answered(asked))
            out << what + QStringLiteral(": not answered from the SQLite books: ") + asked;
        else if (withoutNow(movedAnswer, params) != withoutNow(asked, params))
            out << what + QStringLiteral(":\n    SQLite:     ") + asked + QStringLiteral("\n    PostgreSQL: ") + movedAnswer;
    };

    FilePeek from(sqliteFile);
    for (const QVariantList &bill : from.rows("SELECT sale_id, contact_id FROM sale_bill ORDER BY rowid"))
        alike(wire::request::QuerySaleDetail,
              {{"SaleId", bill.at(0).toString()}, {"ContactId", bill.at(1).toString()}}, true);
    for (const QVariantList &doc : from.rows("SELECT return_id, contact_id FROM sale_return ORDER BY rowid"))
        alike(wire::request::QuerySaleReturnDetail,
              {{"ReturnId", doc.at(0).toString()}, {"ContactId", doc.at(1).toString()}}, true);
    for (const QVariantList &member : from.rows("SELECT client_id, contact_id FROM client ORDER BY rowid"))
        alike(wire::request::GetClientInfoByClientIdLowerRoute,
              {{"ClientId", member.at(0).toString()}, {"ContactId", member.at(1).toString()}}, true);
    // Each till's day: today's sales, the period still open (if any), its bills page by page.
    for (const QVariantList &till : from.rows("SELECT DISTINCT user_id, device_id FROM user_shift"
                                              " ORDER BY user_id, device_id")) {
        const QJsonObject who{{"UserId", till.at(0).toString()}, {"DeviceId", till.at(1).toString()}};
        for (const char *type : {"1", "2"}) {
            QJsonObject asked = who;
            asked.insert("Type", QLatin1String(type));
            alike(wire::request::QueryTotalSaleDetail, asked, type[0] == '1');
            alike(wire::request::GetTotalSaleAmt, asked, type[0] == '1');
        }
        for (int page = 1; page <= 3; ++page) {
            QJsonObject asked = who;
            asked.insert("Type", "1");
            asked.insert("Page", page);
            asked.insert("rp", 100);
            alike(wire::request::QueryBillList, asked, true);
        }
    }

    const QStringList audited = BooksAudit::audit(sqliteFile, ledgerDb, openings);
    const QStringList movedAudit = BooksAudit::audit(postgres, ledgerDb, openings);
    if (movedAudit != audited)
        out << QStringLiteral("the books audit differs:\n    SQLite:     ") + audited.join(QStringLiteral("\n      "))
                + QStringLiteral("\n    PostgreSQL: ") + movedAudit.join(QStringLiteral("\n      "));
    return out;
}

} // namespace MovedBooks
