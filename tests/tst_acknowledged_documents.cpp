// What the office acknowledged, kept by the till beside its ledger: each numbered document with
// the office's number, for a set time (a fortnight unless cashier.ini says otherwise) with the
// counter's clock stepped past it, across a restart and in a ledger file of an earlier release;
// what a login reports of it; and, when the office's books lack it, every document of the store
// back in the ledger for sending, in order, under the number on its receipt.
#include "AppProperty.h"
#include "Ledger/PendingBills.h"
#include "Seams.h"
#include "TestHome.h"
#include "Wire.h"
#include "WireLedger.h"

#include <QFile>
#include <QJsonArray>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <sys/stat.h>
#include <thread>

namespace {

const QString Store = QStringLiteral("store-a");
const QString Other = QStringLiteral("store-b");
// The counter's documents by the kinds the ledger keeps them under.
const wire::DocumentKind &Sale = wire::SaleDocument;
const wire::DocumentKind &Return = wire::ReturnDocument;
const wire::DocumentKind &TopUp = wire::TopUpDocument;
const wire::DocumentKind &PayOrder = wire::PayOrderDocument;

PendingBills::Entry entryOf(const wire::DocumentKind &kind, const QString &key, const QString &store = Store)
{
    PendingBills::Entry e;
    e.key = key;
    e.kind = QLatin1String(kind.name);
    e.document = QJsonObject{{QLatin1String(kind.keyName), key},
                             {"ContactId", store},
                             {wire::SettleTimeKey, "2026-12-16 10:00:00"},
                             {Sale.amountKey, 6.0},
                             {wire::KeptKey, 1}};
    e.followUp = QJsonObject{{"CouponIdList", QJsonArray{QJsonObject{{"CouponId", "c-" + key}}}}};
    return e;
}

QJsonObject replyOf(const wire::DocumentKind &kind, const QString &number, const QString &id = QString())
{
    QJsonObject data{{QLatin1String(kind.numberKey), number}};
    if (!id.isEmpty())
        data.insert(QLatin1String(kind.idKey), id);
    return QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, data}};
}

} // namespace

class TestAcknowledgedDocuments : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keepsWhatTheOfficeNumbered();
    void reportsTheHighestOfEachKindAndDay();
    void forgottenAfterItsDays_data();
    void forgottenAfterItsDays();
    void keptAcrossARestartInAnOldLedgerFile();
    void sentBackInOrderUnderItsNumber();
    void sentBackByTheSendingRound();
    void aReceiptNeverPrintedIsOfferedOnce();
    void theLastKeyIsOneRowOnTheReadersOwnConnection();

private:
    QString path() const { return m_home->filePath(QString::fromLatin1(wire::ledger::FilePath)); }
    std::unique_ptr<TestHome> m_home;
    QDateTime m_now;
};

void TestAcknowledgedDocuments::init()
{
    m_home.reset(new TestHome);
    m_now = QDateTime(QDate(2026, 12, 16), QTime(10, 0));
    TestSeam<CounterClock>::set([this] { return m_now; });
}

void TestAcknowledgedDocuments::cleanup()
{
    TestSeam<CounterClock>::set({});
    m_home.reset();
}

void TestAcknowledgedDocuments::keepsWhatTheOfficeNumbered()
{
    PendingBills ledger(path());
    QVERIFY(ledger.acknowledge(entryOf(Sale, "k1"), replyOf(Sale, "XS202612160001")));
    QVERIFY(ledger.acknowledge(entryOf(Return, "k2"), replyOf(Return, "TH202612160001")));
    QVERIFY(ledger.acknowledge(entryOf(TopUp, "k3"), replyOf(TopUp, "CZ202612160001")));
    // What no number was given to is not a receipt's: a payment order's cancel, a reply without one.
    QVERIFY(!ledger.acknowledge(entryOf(PayOrder, "k4"), replyOf(Sale, "XS202612160002")));
    QVERIFY(!ledger.acknowledge(entryOf(Sale, "k5"), QJsonObject{{wire::SuccessKey, "true"}}));

    const QList<PendingBills::Acknowledged> kept = ledger.acknowledged(Store);
    QCOMPARE(kept.size(), 3);
    QCOMPARE(kept.at(0).key, QStringLiteral("k1"));
    QCOMPARE(kept.at(0).number, QStringLiteral("XS202612160001"));
    QCOMPARE(kept.at(2).kind, QString::fromLatin1(TopUp.name));
    // The document as it was, not how it travelled.
    QVERIFY(!kept.at(0).document.contains(PendingBills::keptName()));
    QCOMPARE(kept.at(0).document.value(Sale.amountKey).toDouble(), 6.0);
    QCOMPARE(kept.at(0).acknowledgedAt, m_now);
    QVERIFY(ledger.acknowledged(Other).isEmpty());
    // Booked again after a send-back: acknowledged once, as the last.
    QVERIFY(ledger.acknowledge(entryOf(Sale, "k1"), replyOf(Sale, "XS202612160001")));
    QCOMPARE(ledger.acknowledged(Store).size(), 3);
    QCOMPARE(ledger.acknowledged(Store).last().key, QStringLiteral("k1"));
}

void TestAcknowledgedDocuments::reportsTheHighestOfEachKindAndDay()
{
    PendingBills ledger(path());
    QVERIFY(ledger.restoreReport(Store).isEmpty());
    QVERIFY(ledger.lastKeyReport(Store).isEmpty());
    const struct { const wire::DocumentKind *kind; const char *number; } booked[] = {
        {&Sale, "XS202612150009"}, {&Sale, "XS202612160010"}, {&Sale, "XS202612160009"},
        {&Return, "TH202612160002"}, {&Sale, "XS202612160011"},
        // No day of the calendar: numbers of no series, never reported.
        {&Sale, "XS202602300012"}, {&Sale, "XS202613010013"},
    };
    int key = 0;
    for (const auto &b : booked)
        QVERIFY(ledger.acknowledge(entryOf(*b.kind, QString::number(++key)), replyOf(*b.kind, QLatin1String(b.number))));
    QVERIFY(ledger.acknowledge(entryOf(Sale, "elsewhere", Other), replyOf(Sale, "XS202612160099")));

    const QJsonObject report = ledger.restoreReport(Store);
    QStringList numbers;
    for (const QJsonValue &v : report.value(wire::PrintedReportKey).toArray())
        numbers << v.toString();
    numbers.sort();
    QCOMPARE(numbers, (QStringList{"TH202612160002", "XS202612150009", "XS202612160011"}));
    QCOMPARE(report.value(wire::LastAcknowledgedKey).toObject(), (QJsonObject{{"Kind", Sale.name}, {"Key", "7"}}));
    QCOMPARE(ledger.lastKeyReport(Store),
             (QJsonObject{{wire::LastAcknowledgedKey, report.value(wire::LastAcknowledgedKey)}}));
    // An office of an earlier release says nothing: nothing is sent back.
    QVERIFY(!PendingBills::booksLackLast(QJsonObject{{"UserId", "u"}}));
    QVERIFY(!PendingBills::booksLackLast(QJsonObject{{wire::LastAcknowledgedHeldKey, true}}));
    QVERIFY(PendingBills::booksLackLast(QJsonObject{{wire::LastAcknowledgedHeldKey, false}}));
}

void TestAcknowledgedDocuments::forgottenAfterItsDays_data()
{
    QTest::addColumn<QString>("setting");   // [Ledger] KeepAcknowledgedDays; empty: none
    QTest::addColumn<int>("days");
    QTest::newRow("a fortnight by default") << QString() << 14;
    QTest::newRow("set to three") << "3" << 3;
    QTest::newRow("never below a day") << "0" << 1;
}

void TestAcknowledgedDocuments::forgottenAfterItsDays()
{
    QFETCH(QString, setting);
    QFETCH(int, days);
    if (!setting.isEmpty()) {
        QSettings ini(m_home->filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Ledger/KeepAcknowledgedDays"), setting);
    }
    QCOMPARE(PendingBills::keepDays(), days);
    PendingBills ledger(path());
    const QDateTime first = m_now;
    QVERIFY(ledger.acknowledge(entryOf(Sale, "old"), replyOf(Sale, "XS202612160001")));
    // Still kept on its last day; an acknowledgement after that forgets it (the ledger looks
    // for old ones at most once an hour, not with every bill).
    m_now = first.addDays(days).addSecs(-1);
    QVERIFY(ledger.acknowledge(entryOf(Sale, "new"), replyOf(Sale, "XS202612160002")));
    QCOMPARE(ledger.acknowledged(Store).size(), 2);
    m_now = first.addDays(days).addSecs(3600);
    QVERIFY(ledger.acknowledge(entryOf(Sale, "newer"), replyOf(Sale, "XS202612160003")));
    const QList<PendingBills::Acknowledged> kept = ledger.acknowledged(Store);
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept.first().key, QStringLiteral("new"));
    // And by the clock alone.
    QCOMPARE(ledger.pruneAcknowledged(m_now.addDays(days).addSecs(1)), 2);
    QVERIFY(ledger.acknowledged(Store).isEmpty());
}

void TestAcknowledgedDocuments::keptAcrossARestartInAnOldLedgerFile()
{
    // A ledger file of the release before: its table alone, a bill waiting in it.
    QDir().mkpath(QFileInfo(path()).absolutePath());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old-ledger"));
        db.setDatabaseName(path());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE pending_bill (seq INTEGER PRIMARY KEY AUTOINCREMENT, client_key TEXT NOT NULL UNIQUE,"
                       " contact_id TEXT, bill_json TEXT NOT NULL, kept_at TEXT NOT NULL, kind TEXT NOT NULL DEFAULT 'sale',"
                       " state TEXT NOT NULL DEFAULT 'waiting', settled_at TEXT, message TEXT NOT NULL DEFAULT '',"
                       " follow_up TEXT NOT NULL DEFAULT '{}')"));
        QVERIFY(q.exec("INSERT INTO pending_bill(client_key, contact_id, bill_json, kept_at, settled_at)"
                       " VALUES ('waits', 'store-a', '{\"ClientBillKey\":\"waits\"}', '2026-12-15T09:00:00',"
                       " '2026-12-15 09:00:00')"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old-ledger"));
    {
        PendingBills ledger(path());
        QVERIFY(ledger.isOpen());
        QCOMPARE(ledger.count(), 1);
        QVERIFY(ledger.acknowledge(entryOf(Sale, "k1"), replyOf(Sale, "XS202612160001")));
    }
    // The program started again: both still there, the file the till user's alone.
    PendingBills again(path());
    QCOMPARE(again.count(), 1);
    QCOMPARE(again.acknowledged(Store).size(), 1);
    QCOMPARE(again.acknowledged(Store).first().number, QStringLiteral("XS202612160001"));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(path()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
}

// The selling window learns from its account-set check that the books lack what it printed;
// the documents go back to the ledger on the sending round's thread, with the restore the
// office named there (the window's thread only passes it on).
void TestAcknowledgedDocuments::sentBackByTheSendingRound()
{
    {
        PendingBills ledger(path());
        QVERIFY(ledger.acknowledge(entryOf(Sale, "a"), replyOf(Sale, "XS202612160004")));
        QVERIFY(ledger.acknowledge(entryOf(Sale, "b"), replyOf(Sale, "XS202612160005")));
    }
    KeptBillsSender sender;
    bool done = false;
    sender.send(
        path(), [&done](const PendingBills::Outcome &) { done = true; }, false, Store, QStringLiteral("restore-7"));
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    PendingBills ledger(path());
    QVERIFY(ledger.acknowledged(Store).isEmpty());
    QStringList keys;
    for (const PendingBills::Entry &e : ledger.entries(PendingBills::State::Waiting))
        keys << e.key + QLatin1Char('=') + e.document.value(wire::PrintedNumberKey).toString();
    QCOMPARE(keys, (QStringList{"a=XS202612160004", "b=XS202612160005"}));
    QCOMPARE(ledger.restoreSeen(Store), QStringLiteral("restore-7"));
}

void TestAcknowledgedDocuments::sentBackInOrderUnderItsNumber()
{
    PendingBills ledger(path());
    // A bill kept while the office was away waits already.
    QVERIFY(ledger.open(PendingBills::saleKind(), entryOf(Sale, "kept").document));
    QCOMPARE(ledger.releaseOpen(), 1);
    QVERIFY(ledger.acknowledge(entryOf(Sale, "a"), replyOf(Sale, "XS202612160004", "sale-id-a")));
    QVERIFY(ledger.acknowledge(entryOf(TopUp, "b"), replyOf(TopUp, "CZ202612160001")));
    QVERIFY(ledger.acknowledge(entryOf(Sale, "c"), replyOf(Sale, "XS202612160007")));
    QVERIFY(ledger.acknowledge(entryOf(Sale, "d", Other), replyOf(Sale, "XS202612160001")));

    QCOMPARE(ledger.sendBack(Store), 3);
    const QList<PendingBills::Entry> waiting = ledger.entries(PendingBills::State::Waiting);
    QStringList order;
    for (const PendingBills::Entry &e : waiting)
        order << e.key + QLatin1Char('=') + e.document.value(wire::PrintedNumberKey).toString();
    // Before the bill kept meanwhile: it never takes a number one of them was printed under.
    QCOMPARE(order, (QStringList{"a=XS202612160004", "b=CZ202612160001", "c=XS202612160007", "kept="}));
    QCOMPARE(waiting.at(1).kind, QString::fromLatin1(TopUp.name));
    // With the id the office gave it, which a return sent back after it names.
    QCOMPARE(waiting.at(0).document.value(wire::PrintedIdKey).toString(), QStringLiteral("sale-id-a"));
    QVERIFY(!waiting.at(2).document.contains(wire::PrintedIdKey));
    QCOMPARE(waiting.at(0).followUp, entryOf(Sale, "a").followUp);
    QCOMPARE(waiting.at(0).settledAt, QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    // Once: nothing acknowledged of the store is left to send back a second time; another
    // store's stays its own.
    QVERIFY(ledger.acknowledged(Store).isEmpty());
    QCOMPARE(ledger.sendBack(Store), 0);
    // Until they are booked again a login reports their numbers still, with no last key to ask
    // about.
    const QJsonObject report = ledger.restoreReport(Store);
    QStringList reported;
    for (const QJsonValue &v : report.value(wire::PrintedReportKey).toArray())
        reported << v.toString();
    reported.sort();
    QCOMPARE(reported, (QStringList{"CZ202612160001", "XS202612160007"}));
    QVERIFY(!report.contains(wire::LastAcknowledgedKey));
    QCOMPARE(ledger.acknowledged(Other).size(), 1);
    QCOMPARE(ledger.count(), 4);
}

// A sale enters the ledger unprinted and is marked once its receipt went: one booked (or kept)
// whose receipt never went, its till ended between the save and the print, is offered at the
// next start with its number, once; a return's or a top-up's is its own window's.
void TestAcknowledgedDocuments::aReceiptNeverPrintedIsOfferedOnce()
{
    PendingBills ledger(path());
    for (const char *key : {"printed", "lost", "kept"})
        QVERIFY(ledger.open(PendingBills::saleKind(), entryOf(Sale, QLatin1String(key)).document));
    QVERIFY(ledger.open(PendingBills::returnKind(), entryOf(Return, QStringLiteral("return")).document));
    ledger.settle(entryOf(Sale, "printed"), replyOf(Sale, "XS202612160001"));
    QVERIFY(ledger.markPrinted(QStringLiteral("printed")));
    // Booked before its receipt went, then the till ended: the mark goes with it.
    ledger.settle(entryOf(Sale, "lost"), replyOf(Sale, "XS202612160002", "s2"));
    QVERIFY(ledger.setState(QStringLiteral("kept"), PendingBills::State::Waiting));
    ledger.settle(entryOf(Return, "return"), replyOf(Return, "TH202612160001"));

    QList<PendingBills::Unprinted> offered = PendingBills(path()).unprintedSales(Store);
    QCOMPARE(offered.size(), 2);
    QCOMPARE(offered.at(0).key, QStringLiteral("lost"));
    QCOMPARE(offered.at(0).number, QStringLiteral("XS202612160002"));
    QCOMPARE(offered.at(0).reply.value(Sale.idKey).toString(), QStringLiteral("s2"));
    QCOMPARE(offered.at(1).key, QStringLiteral("kept"));
    QVERIFY(offered.at(1).number.isEmpty());
    QVERIFY(PendingBills(path()).unprintedSales(Other).isEmpty());
    // Offered once, printed or not; the kept one booked later is not offered again either.
    for (const PendingBills::Unprinted &bill : offered)
        QVERIFY(ledger.markOffered(bill.key));
    ledger.settle(ledger.entry(QStringLiteral("kept")), replyOf(Sale, "XS202612160003"));
    QVERIFY(PendingBills(path()).unprintedSales(Store).isEmpty());
}

// The account-set check asks every few seconds for the last document acknowledged: one row by
// the store's index, on a ledger object the reading thread keeps (opened again only when the
// file was made anew), whatever the days kept hold.
void TestAcknowledgedDocuments::theLastKeyIsOneRowOnTheReadersOwnConnection()
{
    {
        PendingBills ledger(path());
        for (int i = 1; i <= 50; ++i)
            QVERIFY(ledger.acknowledge(entryOf(i % 2 ? Sale : Return, QStringLiteral("k%1").arg(i)),
                                       replyOf(i % 2 ? Sale : Return, QStringLiteral("XS2026121600%1").arg(i))));
        QVERIFY(ledger.acknowledge(entryOf(Sale, "other", Other), replyOf(Sale, "XS202612169999")));
    }
    QJsonObject first, again, anew;
    const PendingBills *kept = nullptr;
    bool same = false, reopened = false;
    const QString file = path();
    std::thread reader([&] {
        PendingBills &ledger = PendingBills::keptForThread(file);
        kept = &ledger;
        first = ledger.lastKeyReport(Store);
        again = PendingBills::keptForThread(file).lastKeyReport(Store);
        same = &PendingBills::keptForThread(file) == kept;
        // The home made anew: the file read is the new one.
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        {
            PendingBills fresh(file);
            fresh.acknowledge(entryOf(TopUp, "fresh"), replyOf(TopUp, "CZ202612160001"));
        }
        anew = PendingBills::keptForThread(file).lastKeyReport(Store);
        reopened = true;
    });
    reader.join();
    QVERIFY(reopened);
    QCOMPARE(first, (QJsonObject{{wire::LastAcknowledgedKey, QJsonObject{{"Kind", Return.name}, {"Key", "k50"}}}}));
    QCOMPARE(again, first);
    QVERIFY(same);
    QCOMPARE(anew, (QJsonObject{{wire::LastAcknowledgedKey, QJsonObject{{"Kind", TopUp.name}, {"Key", "fresh"}}}}));
    // By the index: SQLite neither scans the table nor sorts it.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plan"));
    db.setDatabaseName(file);
    QVERIFY(db.open());
    {
        QSqlQuery plan(db);
        QVERIFY(plan.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT kind, client_key FROM acknowledged WHERE contact_id = 'x'"
                                         " ORDER BY seq DESC LIMIT 1")));
        QStringList steps;
        while (plan.next())
            steps << plan.value(3).toString();
        QVERIFY2(steps.join(QLatin1Char(' ')).contains(QStringLiteral("acknowledged_by_store"))
                     && !steps.join(QLatin1Char(' ')).contains(QStringLiteral("TEMP B-TREE")),
                 qPrintable(steps.join(QStringLiteral(" | "))));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("plan"));
}

QTEST_MAIN(TestAcknowledgedDocuments)
#include "tst_acknowledged_documents.moc"
