// The requests the shift screen, the sales query and the selling window's goods-notice poll
// send on the GUI thread, against a back office holding 10,000 bills of one cashier's open
// period and 1,000 pending goods notices more than the demo store. Each is asked through
// the request broker as the windows ask; prints the median, 99th percentile and worst time
// of one request and fails (exit 1) when a median reaches 10 ms.
//
//   bench_reports [requests per kind, default 200]
#include "EmbeddedBackOffice.h"
#include "MainControl.h"
#include "StringUtil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>
#include <algorithm>
#include <vector>

namespace {

constexpr int Bills = 10000;
constexpr int Returns = 200;
constexpr int Notices = 1000;
const QString Store = QStringLiteral("8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a01");
const QString Cashier = QStringLiteral("a1e4c7d0-2b5f-4a8e-9c3d-6f0b1e4a7c01");
const QString Device = QStringLiteral("d7a9e2b4-3c1f-4e6d-8a0b-5f2c9e1d3b01");

QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Fills the period the way the counter's documents land: each sale with its tenders, a
// line each, some returns and top-ups, then pending notices.
void fill(const QString &dbPath, const QString &shiftId)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
    db.setDatabaseName(dbPath);
    db.open();
    db.transaction();
    QSqlQuery bill(db), line(db), ret(db), notice(db);
    bill.prepare(QStringLiteral("INSERT INTO sale_bill(sale_id, contact_id, sale_no, user_id, device_id, client_id,"
                                " shift_id, create_date, sale_amt_cents, fa_rece_amt_cents, cash_cents, bank_cents, bill_json)"
                                " VALUES (?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, ?, ?)"));
    line.prepare(QStringLiteral("INSERT INTO sale_line(line_id, sale_id, line_no, product_id, unit_id, bar_code,"
                                " sale_count, no_return_count, line_json) VALUES (?, ?, 1, 'p', 'u', '690', 2, 2, '{}')"));
    const QDateTime start = QDateTime::currentDateTime().addSecs(-Bills);
    for (int i = 0; i < Bills; ++i) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const double amount = 1 + i % 97 + 0.1 * (i % 10);
        const bool cash = i % 3 != 0;
        const QJsonObject doc{{"FAReceAmt", amount}, {"ReceAmt", amount}, {"CashAmt", cash ? amount : 0.0},
                              {"BankAmt", cash ? 0.0 : amount}, {"ClientName", ""}};
        const qint64 c = qRound64(amount * 100);
        for (const QVariant &v : {QVariant(id), QVariant(Store), QVariant(QStringLiteral("XS%1").arg(i)), QVariant(Cashier),
                                  QVariant(Device), QVariant(shiftId),
                                  QVariant(start.addSecs(i).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))),
                                  QVariant(c), QVariant(c), QVariant(cash ? c : 0), QVariant(cash ? 0 : c),
                                  QVariant(compact(doc))})
            bill.addBindValue(v);
        bill.exec();
        line.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
        line.addBindValue(id);
        line.exec();
    }
    ret.prepare(QStringLiteral("INSERT INTO sale_return(return_id, contact_id, return_no, user_id, device_id, shift_id,"
                               " create_date, return_amt_cents, return_json) VALUES (?, ?, ?, ?, ?, ?, ?, 100, ?)"));
    for (int i = 0; i < Returns; ++i) {
        for (const QVariant &v : {QVariant(QUuid::createUuid().toString(QUuid::WithoutBraces)), QVariant(Store),
                                  QVariant(QStringLiteral("XSTH%1").arg(i)), QVariant(Cashier), QVariant(Device),
                                  QVariant(shiftId), QVariant(start.addSecs(i * 50).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                                  QVariant(compact(QJsonObject{{"CashAmt", 1}, {"ReturnAmt", 1}}))})
            ret.addBindValue(v);
        ret.exec();
    }
    notice.prepare(QStringLiteral("INSERT INTO goods_notice(busi_id, contact_id, busi_type, busi_no, audit_date,"
                                  " busi_count, pending_ms) VALUES (?, ?, 1, ?, ?, 5, ?)"));
    for (int i = 0; i < Notices; ++i) {
        for (const QVariant &v : {QVariant(QUuid::createUuid().toString(QUuid::WithoutBraces)), QVariant(Store),
                                  QVariant(QStringLiteral("JH%1").arg(i)),
                                  QVariant(start.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                                  QVariant(start.addSecs(i).toMSecsSinceEpoch())})
            notice.addBindValue(v);
        notice.exec();
    }
    db.commit();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
}

struct Figures
{
    double median = 0, p99 = 0, worst = 0;
};

Figures measure(MainControl &broker, int count, const wire::KnownRequest &request,
                const std::function<QJsonObject(int)> &params, bool *allAnswered)
{
    std::vector<double> ms;
    ms.reserve(size_t(count));
    QElapsedTimer timer;
    for (int i = 0; i < count; ++i) {
        const QString text = StringUtil::QJsonToQString(params(i));
        timer.start();
        const QString reply = broker.Post(request, text);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        if (!reply.contains(QLatin1String("\"IsSuccess\":\"true\"")))
            *allAnswered = false;
    }
    std::sort(ms.begin(), ms.end());
    return Figures{ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], ms.back()};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 200;
    QTemporaryDir dir;
    EmbeddedBackOffice office(dir.path());
    MainControl::setChannel([&office](const QString &s, const QString &m, const QString &p, const QString &r) {
        return office.post(s, m, p, r);
    });
    MainControl broker;
    const QString shiftId = StringUtil::QStringToQJson(
        broker.Post(wire::request::StartUserShiftInfo,
                    StringUtil::QJsonToQString({{"ContactId", Store}, {"UserId", Cashier}, {"DeviceId", Device}})))
        .value(QStringLiteral("Data")).toString();
    fill(dir.filePath(QStringLiteral("backoffice.db")), shiftId);

    bool answered = true;
    QTextStream out(stdout);
    struct Row { const char *name; Figures f; };
    std::vector<Row> rows;
    rows.push_back({"summary (shift)", measure(broker, count, wire::request::QueryTotalSaleDetail,
                                               [](int) { return QJsonObject{{"DeviceId", Device}, {"Type", "2"}, {"UserId", Cashier}}; },
                                               &answered)});
    rows.push_back({"bill list page", measure(broker, count, wire::request::QueryBillList,
                                              [](int i) { return QJsonObject{{"UserId", Cashier}, {"Type", 2}, {"Page", 1 + i % 20},
                                                                             {"rp", 6}, {"DeviceId", Device}, {"ContactId", Store}}; },
                                              &answered)});
    rows.push_back({"goods-notice poll", measure(broker, count, wire::request::GetGoodsNoticeForTip,
                                                 [](int) { return QJsonObject{{"LastDateTime", ""}, {"ContactId", Store}}; },
                                                 &answered)});
    bool fast = true;
    out << QStringLiteral("%1 bills, %2 returns, %3 notices; %4 requests each (ms)\n").arg(Bills).arg(Returns).arg(Notices).arg(count);
    for (const Row &r : rows) {
        out << QStringLiteral("%1  median %2  p99 %3  worst %4\n")
                   .arg(QLatin1String(r.name), -18)
                   .arg(r.f.median, 0, 'f', 3).arg(r.f.p99, 0, 'f', 3).arg(r.f.worst, 0, 'f', 3);
        fast = fast && r.f.median < 10.0;
    }
    out << (answered ? "every request answered\n" : "SOME REQUESTS FAILED\n");
    out.flush();
    MainControl::setChannel({});
    return fast && answered ? 0 : 1;
}
