// Barcode look-ups against a back office holding 10,000 products more than the demo
// stores, asked through the request broker as the selling window asks. Prints the mean,
// median, 99th percentile and worst time of one look-up, first on one thread, then with
// a second thread asking at the same time (a print thread beside the GUI thread).
//
//   bench_backoffice [look-ups, default 20000]
#include "EmbeddedBackOffice.h"
#include "MainControl.h"
#include "StringUtil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <vector>

namespace {

constexpr int ExtraProducts = 10000;
constexpr char StoreId[] = "8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a01";   // the single-store demo

QStringList addProducts(const QString &dbPath)
{
    QStringList codes;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
        db.setDatabaseName(dbPath);
        db.open();
        db.transaction();
        QSqlQuery product(db);
        product.prepare(QStringLiteral("INSERT INTO product(contact_id, product_id, class_id, product_name,"
                                       " product_state, is_allow_discount, can_point, is_weighed, is_no_code,"
                                       " cur_store_count) VALUES (?, ?, NULL, ?, 1, 1, 1, 0, 0, 100)"));
        QSqlQuery unit(db);
        unit.prepare(QStringLiteral("INSERT INTO product_unit(contact_id, unit_id, product_id, unit_name,"
                                    " bar_code, sale_price_cents, client_price_cents, unit_ratio, is_main, sort_no)"
                                    " VALUES (?, ?, ?, ?, ?, ?, NULL, 0, 1, 0)"));
        for (int i = 0; i < ExtraProducts; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const QString code = QStringLiteral("77%1").arg(i, 11, 10, QLatin1Char('0'));
            product.addBindValue(QString::fromLatin1(StoreId));
            product.addBindValue(id);
            product.addBindValue(QStringLiteral("测试商品 %1").arg(i));
            product.exec();
            unit.addBindValue(QString::fromLatin1(StoreId));
            unit.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
            unit.addBindValue(id);
            unit.addBindValue(QStringLiteral("件"));
            unit.addBindValue(code);
            unit.addBindValue(100 + i % 100 * 100);
            unit.exec();
            codes << code;
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
    return codes;
}

struct Figures
{
    double meanMs = 0, medianMs = 0, p99Ms = 0, maxMs = 0;
    int failures = 0;
};

Figures lookUps(MainControl &broker, const QStringList &codes, int count, quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<qint64> times;
    times.reserve(size_t(count));
    Figures figures;
    QElapsedTimer timer;
    for (int i = 0; i < count; ++i) {
        // One scan in ten is a code the store does not know.
        const bool unknown = random.bounded(10) == 0;
        const QString code = unknown ? QStringLiteral("69%1").arg(random.bounded(100000000), 11, 10, QLatin1Char('0'))
                                     : codes.at(int(random.bounded(quint32(codes.size()))));
        const QString params = QString::fromUtf8(QJsonDocument(QJsonObject{
            {QStringLiteral("BarCode"), code}, {QStringLiteral("ClientId"), QString()},
            {QStringLiteral("Type"), QStringLiteral("1")}, {QStringLiteral("ContactId"), QString::fromLatin1(StoreId)}})
                                                     .toJson(QJsonDocument::Compact));
        timer.start();
        const QString reply = broker.Post(wire::request::QueryProductByBarCode, params);
        const QJsonObject answer = QJsonDocument::fromJson(reply.toUtf8()).object();
        times.push_back(timer.nsecsElapsed());
        const int rows = answer.value(QStringLiteral("Data")).toArray().size();
        if (!ServerReply::isSuccess(answer) || rows != (unknown ? 0 : 1))
            ++figures.failures;
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (qint64 t : times)
        sum += double(t);
    figures.meanMs = sum / double(times.size()) / 1e6;
    figures.medianMs = double(times[times.size() / 2]) / 1e6;
    figures.p99Ms = double(times[std::min(times.size() - 1, size_t(double(times.size()) * 0.99))]) / 1e6;
    figures.maxMs = double(times.back()) / 1e6;
    return figures;
}

void print(QTextStream &out, const char *title, const Figures &f, int count)
{
    out << title << ": " << count << " look-ups, mean " << QString::number(f.meanMs, 'f', 3) << " ms, median "
        << QString::number(f.medianMs, 'f', 3) << " ms, p99 " << QString::number(f.p99Ms, 'f', 3) << " ms, max "
        << QString::number(f.maxMs, 'f', 3) << " ms, wrong answers " << f.failures << "\n";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    QTextStream out(stdout);

    QTemporaryDir dir;
    EmbeddedBackOffice office(dir.path());
    QElapsedTimer fill;
    fill.start();
    QStringList codes = addProducts(office.databasePath());
    // The demo store's own codes are scanned too.
    codes << QStringLiteral("6901234567892") << QStringLiteral("6901234567809") << QStringLiteral("6904567890125")
          << QStringLiteral("00321");
    out << "back office with " << codes.size() << " bar codes ready in " << fill.elapsed() << " ms\n";

    MainControl::setChannel([&office](const QString &s, const QString &m, const QString &p, const QString &r) {
        return office.post(s, m, p, r);
    });
    MainControl broker;
    lookUps(broker, codes, 500, 1);   // warm-up: statements prepared, pages cached

    print(out, "one thread", lookUps(broker, codes, count, 42), count);
    out.flush();

    Figures other;
    QThread *second = QThread::create([&] {
        MainControl printBroker;
        other = lookUps(printBroker, codes, count, 7);
    });
    second->start();
    const Figures main = lookUps(broker, codes, count, 43);
    second->wait();
    delete second;
    print(out, "two threads, first", main, count);
    print(out, "two threads, second", other, count);
    MainControl::setChannel({});
    return main.failures + other.failures == 0 ? 0 : 1;
}
