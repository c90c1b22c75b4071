// The start of the embedded back office on books of the first release (no booking order,
// no return knowing what it cleared of a member's debt, money as yuan in floating-point
// columns): M members of the demo store, each
// with N returns of her own bills (two bills a return, a top-up every fifth), laid down with
// plain SQL, then the books turned into what that release left. Times the open, which brings
// them up to date, and checks that every return got its figure and every document a place in
// the booking order, and that every amount came through to the cent. Prints one line per size;
// fails (exit 1) when a check fails.
//
//   bench_upgrade [members returns]...     default: 5000 10 and 1000 50
#include "BoDatabase.h"
#include "BoSchema.h"
#include "EmbeddedBackOffice.h"
#include "YuanBooks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

namespace {

const QString Store = QStringLiteral("8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a01");
const QString Cashier = QStringLiteral("a1e4c7d0-2b5f-4a8e-9c3d-6f0b1e4a7c01");
const QString Device = QStringLiteral("d7a9e2b4-3c1f-4e6d-8a0b-5f2c9e1d3b01");

QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString id()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool run(QSqlQuery &q, const QVariantList &values)
{
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (q.exec())
        return true;
    QTextStream(stderr) << q.lastError().text() << '\n';
    return false;
}

bool exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    QTextStream(stderr) << sql << ": " << q.lastError().text() << '\n';
    return false;
}

// Each member: bills owing 3.00 of 4.00, returns of them onto her account, now and then a
// top-up; the account as those documents left it.
bool fill(const QString &path, int members, int returnsEach)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-upgrade"));
    db.setDatabaseName(path);
    bool ok = db.open() && db.transaction();
    for (const QString &statement : yuanBooks(false))
        ok = ok && exec(db, statement);
    {
        QSqlQuery member(db), bill(db), line(db), ret(db), receive(db);
        member.prepare(QStringLiteral("INSERT INTO client(client_id, contact_id, client_code, client_name, pre_amt,"
                                      " rece_amt) VALUES (?, ?, ?, ?, ?, ?)"));
        bill.prepare(QStringLiteral("INSERT INTO sale_bill(sale_id, contact_id, sale_no, user_id, device_id, client_id,"
                                    " shift_id, create_date, sale_amt, fa_rece_amt, bill_json)"
                                    " VALUES (?, ?, ?, ?, ?, ?, '', ?, 4, 4, ?)"));
        line.prepare(QStringLiteral("INSERT INTO sale_line(line_id, sale_id, line_no, product_id, unit_id, bar_code,"
                                    " sale_count, no_return_count, line_json) VALUES (?, ?, 1, 'p', 'u', '690', 2, 1, '{}')"));
        ret.prepare(QStringLiteral("INSERT INTO sale_return(return_id, contact_id, return_no, sale_id, user_id,"
                                   " device_id, client_id, shift_id, create_date, return_amt, return_json)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?, '', ?, 2, ?)"));
        receive.prepare(QStringLiteral("INSERT INTO client_receive(receive_id, receive_no, contact_id, client_id,"
                                       " amt_cur_receive, fav_amt, top_up_type, device_id, create_user_id, shift_id,"
                                       " create_date, receive_json) VALUES (?, ?, ?, ?, 5, 0, 1, ?, ?, '', ?, '{}')"));
        const QDateTime start = QDateTime::currentDateTime().addDays(-365);
        const QJsonObject billDoc{{"FAReceAmt", 4}, {"ReceAmt", 1}, {"CashAmt", 1}, {"PreAmt", 0}};
        const QJsonObject returnDoc{{"FAReceAmt", 2}, {"ReceAmt", 0}, {"CashAmt", 0}, {"PreAmt", 0}};
        int serial = 0;
        for (int m = 0; ok && m < members; ++m) {
            const QString clientId = id();
            qint64 balance = 0;
            QList<QVariantList> documents;
            for (int r = 0; ok && r < returnsEach; ++r) {
                QDateTime at = start.addSecs(qint64(m) * 60 + qint64(r) * 86400 / returnsEach);
                for (int b = 0; ok && b < 2; ++b) {
                    const QString saleId = id();
                    const QString when = at.addSecs(b).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
                    ok = run(bill, {saleId, Store, QStringLiteral("XS%1").arg(++serial), Cashier, Device, clientId,
                                    when, compact(billDoc)})
                        && run(line, {id(), saleId});
                    balance -= 300;
                    if (b == 0)
                        ok = ok && run(ret, {id(), Store, QStringLiteral("TH%1").arg(serial), saleId, Cashier, Device,
                                             clientId, at.addSecs(30).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                             compact(returnDoc)});
                }
                balance += 200;
                if (r % 5 == 4) {
                    ok = ok && run(receive, {id(), QStringLiteral("CZ%1").arg(serial), Store, clientId, Device, Cashier,
                                             at.addSecs(40).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
                    balance += 500;
                }
            }
            ok = ok && run(member, {clientId, Store, QStringLiteral("B%1").arg(m), QStringLiteral("会员%1").arg(m),
                                    qMax<qint64>(balance, 0) / 100.0, qMax<qint64>(-balance, 0) / 100.0});
        }
    }
    // What the first release left: no booking order, no figure, version 1.
    for (const char *index : {"idx_sale_client", "idx_return_client", "idx_receive_client"})
        ok = ok && exec(db, QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index)));
    for (const char *table : {"sale_bill", "sale_return", "client_receive", "shift_handover"}) {
        ok = ok && exec(db, QStringLiteral("DROP INDEX IF EXISTS idx_%1_unbooked").arg(QLatin1String(table)));
        for (const char *column : {"book_seq", "booked_at"})
            ok = ok && exec(db, QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QLatin1String(table), QLatin1String(column)));
    }
    ok = ok && exec(db, QStringLiteral("DROP TABLE booking_counter"))
        && exec(db, QStringLiteral("UPDATE meta SET value = '1' WHERE key = 'schema_version'")) && db.commit();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench-upgrade"));
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<QPair<int, int>> sizes;
    for (int i = 1; i + 1 < argc; i += 2)
        sizes.append({QString::fromLocal8Bit(argv[i]).toInt(), QString::fromLocal8Bit(argv[i + 1]).toInt()});
    if (sizes.isEmpty())
        sizes = {{5000, 10}, {1000, 50}};
    QTextStream out(stdout);
    bool allGood = true;
    for (const auto &size : sizes) {
        QTemporaryDir dir;
        { EmbeddedBackOffice fresh(dir.path()); }
        const QString path = dir.filePath(QStringLiteral("backoffice.db"));
        if (!fill(path, size.first, size.second)) {
            out << "could not lay down the books\n";
            return 1;
        }
        // What the yuan add up to, each to its cent: the cents must add up to the same.
        const QString sums = QStringLiteral("SELECT (SELECT SUM(%1) FROM sale_bill) + (SELECT SUM(%2) FROM sale_return)"
                                            " + (SELECT COALESCE(SUM(%3), 0) FROM client_receive)"
                                            " + (SELECT SUM(%4) - SUM(%5) FROM client)");
        const auto cents = [](const char *column) { return QStringLiteral("round(%1 * 100)").arg(QLatin1String(column)); };
        qint64 before = 0;
        {
            bo::Connection yuan(QStringLiteral("bench-before"), path);
            before = yuan.scalar(sums.arg(cents("fa_rece_amt"), cents("return_amt"), cents("amt_cur_receive"),
                                          cents("pre_amt"), cents("rece_amt"))).toLongLong();
        }
        QElapsedTimer timer;
        timer.start();
        bool opened = false;
        {
            EmbeddedBackOffice office(dir.path());
            opened = office.isReachable();
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        bo::Connection db(QStringLiteral("bench-check"), path);
        const qint64 lacking = db.scalar(QStringLiteral(
            "SELECT COUNT(*) FROM sale_return WHERE json_type(return_json, '$.OwedClearedAmt') IS NULL")).toLongLong();
        const qint64 unplaced = db.scalar(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM sale_bill WHERE book_seq IS NULL) + (SELECT COUNT(*) FROM sale_return"
            " WHERE book_seq IS NULL) + (SELECT COUNT(*) FROM client_receive WHERE book_seq IS NULL)")).toLongLong();
        const int version = db.scalar(QStringLiteral("SELECT value FROM meta WHERE key = 'schema_version'")).toInt();
        const bool money = opened && before != 0
            && db.scalar(sums.arg(QStringLiteral("fa_rece_amt_cents"), QStringLiteral("return_amt_cents"),
                                  QStringLiteral("amt_cur_receive_cents"), QStringLiteral("pre_amt_cents"),
                                  QStringLiteral("rece_amt_cents")))
                    .toLongLong() == before;
        db.release();
        const bool good = opened && lacking == 0 && unplaced == 0 && version == bo::SchemaVersion && money;
        allGood = allGood && good;
        out << QStringLiteral("%1 members x %2 returns (%3 returns, %4 bills): opened and brought up to date in"
                              " %5 s%6\n")
                   .arg(size.first).arg(size.second).arg(qint64(size.first) * size.second)
                   .arg(qint64(size.first) * size.second * 2).arg(seconds, 0, 'f', 2)
                   .arg(good ? QString() : QStringLiteral("  FAILED: %1 returns without a figure, %2 documents"
                                                          " without a place, version %3, money %4")
                                               .arg(lacking).arg(unplaced).arg(version)
                                               .arg(money ? QStringLiteral("to the cent") : QStringLiteral("astray")));
        out.flush();
    }
    return allGood ? 0 : 1;
}
