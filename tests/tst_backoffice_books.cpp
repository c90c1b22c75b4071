// The embedded back office's books outlive a release. Each case starts from books laid down
// by this office's own bookings and then turned, with plain SQL, into what the previous
// release left: version 1 without what its returns cleared of a member's debt, or version 2
// holding such returns (booked by the previous release after an update rolled back). At the
// next start: a document that does not read is left as it is, every return lacking the
// figure gets it by the booking's rule in booking order, a newer version is never lowered,
// and books that cannot be opened or brought up to date answer nothing, which the counter
// says, naming the cause. The earlier releases' books are made through the office's own
// connection, so the same rules run on PostgreSQL books (tst_backoffice_books_pg); what only
// a SQLite file can be (garbage in its place, a folder) stays SQLite's.
#include "AppProperty.h"
#include "BoDatabase.h"
#include "BoDemoBills.h"
#include "BoRoutes.h"
#include "BoSchema.h"
#include "BooksAudit.h"
#include "EarlierDemo.h"
#include "EmbeddedOffice.h"
#include "FilePeek.h"
#include "LogCapture.h"
#include "PrintFixture.h"
#include "ScriptedDialogs.h"
#include "ServerRequest.h"
#include "ShiftOffice.h"
#include "Shift/UserShift.h"
#include "TestBooks.h"
#include "TestHome.h"
#include "YuanBooks.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>
#include <memory>
#include <mutex>

using namespace ShiftOffice;

namespace {

const QString SunYue = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d05");
const QString NotOpened = QStringLiteral("后台数据无法打开：");

QString tenderDigits(double cash, double pre)
{
    QString payType;
    if (pre > 0)
        payType += '3';
    if (cash > 0)
        payType += '1';
    return payType.isEmpty() ? QStringLiteral("1") : payType;
}


// 孙悦's bill of `pieces` colas through the office's own "addSale": cash and stored value
// paid, the rest owed on her account.
QString sellOwing(int pieces, double cash, double pre, double owed, const QString &settled, bool kept = false)
{
    const double due = cash + pre + owed;
    const QJsonObject line{{"ProductId", "p-cola"}, {"UnitId", "u-cola"}, {"BarCode", "6901234567892"},
                           {"ProductName", "可乐 550ml"}, {"SaleCount", pieces}, {"SalePrice", due / pieces},
                           {"DiscountRate", 100}, {"DiscountPrice", due / pieces}, {"SaleAmt", due}};
    const QJsonObject bill{{"ContactId", Store}, {"UserId", Cashier}, {"DeviceId", Device}, {"SOBId", "sob"},
                           {"ClientId", SunYue}, {"payType", tenderDigits(cash, pre)}, {"SaleAmt", due},
                           {wire::SaleDocument.amountKey, due}, {"ReceAmt", cash + pre}, {"CashAmt", cash},
                           {"BankAmt", 0},
                           {"PreAmt", pre}, {"AlipayAmt", 0}, {"WeChatAmt", 0}, {"GivechangeAmt", -owed},
                           {"ProductCount", pieces}, {"TotalPoints", 0}, {wire::SettleTimeKey, settled},
                           {wire::KeptKey, kept ? 1 : 0}, {"ProductList", QJsonArray{line}}};
    return ask(wire::requestOf(wire::SaleDocument), bill)
        .value(wire::DataKey)
        .toObject()
        .value(wire::SaleDocument.idKey)
        .toString();
}

// A return of `pieces` of the bill through the office's own "addSaleReturn": `cash` back in
// cash, `pre` to stored value, the rest of `due` short onto her account.
bool giveBackShort(FilePeek &db, const QString &saleId, int pieces, double due, double cash, double pre,
                   const QString &settled)
{
    const QString lineId = db.value("SELECT line_id FROM sale_line WHERE sale_id = ?", {saleId}).toString();
    const QJsonObject doc{{"ContactId", Store}, {"UserId", Cashier}, {"DeviceId", Device}, {"SOBId", "sob"},
                          {"SaleId", saleId}, {"ClientId", SunYue}, {"payType", tenderDigits(cash, pre)},
                          {"CashAmt", cash}, {"BankAmt", 0}, {"PreAmt", pre}, {"ReceAmt", cash + pre},
                          {wire::ReturnDocument.amountKey, due}, {"ReturnAmt", due}, {"ProductCount", pieces},
                          {wire::SettleTimeKey, settled},
                          {"ProductList", QJsonArray{QJsonObject{{"Id", lineId}, {"ProductId", "p-cola"},
                                                                 {"UnitId", "u-cola"}, {"ReturnCount", pieces},
                                                                 {"ReturnAmt", due}}}}};
    const QJsonObject reply = ask(wire::requestOf(wire::ReturnDocument), doc);
    if (!ok(reply))
        qWarning() << "return refused:" << reply.value(wire::MessageKey).toString();
    return ok(reply);
}

QString moneyOf(qint64 c)
{
    return QString::number(c / 100.0, 'f', 2);
}

// Statements without values (the schema's), through the office's own connection to the books.
void runOn(const QString &books, const QStringList &statements)
{
    bo::Connection db(QStringLiteral("books-by-hand"), books);
    for (const QString &statement : statements) {
        try {
            db.run(statement);
        } catch (const bo::DbFault &fault) {
            QFAIL(qPrintable(fault.what));
        }
    }
}

// A return's "OwedClearedAmt" as written ("" where it has none, "?" where the document does
// not read as one).
QString figureOf(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("?");
    const QJsonValue figure = document.object().value(QLatin1String("OwedClearedAmt"));
    return figure.isUndefined() ? QString() : QString::number(figure.toDouble(), 'f', 2);
}

// Each return's figure (see figureOf), from the return of rowid `from` on, in `order`.
QString figuresIn(FilePeek &db, qint64 from, const char *order)
{
    QStringList figures;
    for (const QVariantList &row : db.rows(QStringLiteral("SELECT return_json FROM sale_return WHERE rowid >= ?"
                                                          " ORDER BY %1").arg(QLatin1String(order)),
                                           {from}))
        figures << figureOf(row.at(0).toString());
    return figures.join(QLatin1Char('|'));
}

// Each return's figure in the order the returns were written, from the return of rowid `from` on.
QString writtenFigures(FilePeek &db, qint64 from)
{
    return figuresIn(db, from, "rowid");
}

// Every return's document without its figure, each as read compactly: what else it says.
QString otherThanTheFigure(FilePeek &db)
{
    QStringList documents;
    for (const QVariantList &row : db.rows("SELECT return_json FROM sale_return ORDER BY rowid")) {
        QJsonObject document = QJsonDocument::fromJson(row.at(0).toString().toUtf8()).object();
        document.remove(QLatin1String("OwedClearedAmt"));
        documents << QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
    }
    return documents.join(QLatin1Char('|'));
}

int versionOf(FilePeek &db)
{
    return db.value("SELECT value FROM meta WHERE key = 'schema_version'").toInt();
}

// The books as the previous release left them: no return knows what it cleared, and the
// version says `version`. Below 5 money is yuan in floating-point columns, and the first
// release kept a sale's tenders in its document alone; below 3 the documents keep no booking
// order either: the releases that wrote such books had none.
void asPreviousRelease(const QString &books, int version)
{
    FilePeek db(books);
    db.dropJsonKey("sale_return", "return_id", "return_json", "OwedClearedAmt");
    QVERIFY(db.exec("UPDATE meta SET value = ? WHERE key = 'schema_version'", {QString::number(version)}));
    if (version < 5)
        runOn(books, yuanBooks(TestBooks::onPostgres()));
    else if (version < 6)
        runOn(books, yuanCatalogue(TestBooks::onPostgres()));
    if (version < 2)
        runOn(books, {QStringLiteral("DROP TABLE sale_bill_cents")});
    if (version >= 3)
        return;
    QStringList statements;
    for (const char *index : {"idx_sale_client", "idx_return_client", "idx_receive_client"})
        statements << QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index));
    for (const char *table : {"sale_bill", "sale_return", "client_receive", "shift_handover"}) {
        statements << QStringLiteral("DROP INDEX IF EXISTS idx_%1_unbooked").arg(QLatin1String(table));
        for (const char *column : {"book_seq", "booked_at"})
            statements << QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QLatin1String(table), QLatin1String(column));
    }
    statements << QStringLiteral("DROP TABLE booking_counter");
    runOn(books, statements);
}

// Each money column's ("table.column") sum in whole cents: of its yuan before an upgrade, of
// its cents column after, the same text on both engines.
QStringList centSums(FilePeek &db, const QStringList &columns, bool inCents)
{
    QStringList sums;
    for (const QString &column : columns) {
        const QString table = column.section(QLatin1Char('.'), 0, 0), name = column.section(QLatin1Char('.'), 1);
        sums << db.value((inCents ? QStringLiteral("SELECT CAST(SUM(%2_cents) AS DOUBLE PRECISION) FROM %1")
                                  : QStringLiteral("SELECT SUM(round(%2 * 100)) FROM %1"))
                             .arg(table, name))
                    .toString();
    }
    return sums;
}

// The books' version now, and one its next release might write.
const int Current = bo::SchemaVersion;
const QString NewerCause = QStringLiteral("数据版本%1高于本程序（%2），请使用新版本程序").arg(Current + 1).arg(Current);

} // namespace

class TestBackOfficeBooks : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyReturnLackingTheFigureGetsIt_data();
    void everyReturnLackingTheFigureGetsIt();
    void unreadableReturnIsLeftAsItIs();
    void walkFollowsTheBookingOrder_data();
    void walkFollowsTheBookingOrder();
    void unreadableLaterDocumentLeavesTheFigureUnknown_data();
    void unreadableLaterDocumentLeavesTheFigureUnknown();
    void upgradeGivesABookingOrderAndOneBalance();
    void newerBooksAreNeitherOpenedNorLowered();
    void failedOpenAnswersNothing_data();
    void failedOpenAnswersNothing();
    void counterSaysWhyAndShowsNoFigure();
    void upgradeKeepsEveryCent_data();
    void upgradeKeepsEveryCent();
    void catalogueUpgradeKeepsEveryCent_data();
    void catalogueUpgradeKeepsEveryCent();
    void tendersComeFromTheDocument_data();
    void tendersComeFromTheDocument();
    void acknowledgedIsOnTheDisk();
    void earlierReleasesDemoChecksCleanOnceUpgraded_data();
    void earlierReleasesDemoChecksCleanOnceUpgraded();

private:
    // The office's books: its folder's file, or the folder's database on the tests' cluster.
    QString dbPath() const
    {
        return TestBooks::onPostgres() ? TestBooks::postgresFor(m_home->path())
                                       : m_home->filePath(QStringLiteral("backoffice.db"));
    }
    // The office stops and starts again on the same books.
    void startAgain()
    {
        m_office.reset();
        m_office.reset(new EmbeddedOffice(m_home->path()));
    }
    // A period with 孙悦's documents of `steps` (see the table), settled a second apart.
    void bookSteps(const QString &steps, double owedBefore);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<EmbeddedOffice> m_office;
    qint64 m_firstReturn = 0;   // the rowid of the first return of the steps
};

void TestBackOfficeBooks::init()
{
    m_home.reset(new TestHome);
    m_office.reset(new EmbeddedOffice(m_home->path()));
}

void TestBackOfficeBooks::cleanup()
{
    // A case that failed before it let go of the upgrade's reporter leaves none behind that
    // names its own (gone) objects.
    bo::setUpgradeProgress({});
    m_office.reset();
    m_home.reset();
}

void TestBackOfficeBooks::bookSteps(const QString &steps, double owedBefore)
{
    const QString first = openPeriod();
    FilePeek db(dbPath());
    const QDateTime start = QDateTime::currentDateTime();
    db.exec("UPDATE user_shift SET start_date = ? WHERE shift_id = ?",
            {start.addSecs(-600).toString("yyyy-MM-dd HH:mm:ss"), first});
    db.exec("UPDATE client SET pre_amt_cents = 0, rece_amt_cents = ? WHERE client_id = ?", {bo::cents(owedBefore), SunYue});
    m_firstReturn = db.value("SELECT COALESCE(MAX(rowid), 0) + 1 FROM sale_return").toLongLong();
    int second = -300;
    const auto settledNow = [&]() { return start.addSecs(second += 10).toString("yyyy-MM-dd HH:mm:ss"); };
    QStringList sales;
    QList<QPair<QStringList, QString>> kept;
    for (const QString &step : steps.split(' ')) {
        const QStringList f = step.split(':');
        if (f[0] == "sell") {
            sales << sellOwing(f[1].toInt(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble(), settledNow());
            QVERIFY(!sales.last().isEmpty());
        } else if (f[0] == "top") {
            const QJsonObject reply =
                ask(wire::requestOf(wire::TopUpDocument),
                       {{"ContactId", Store}, {"SOBId", "sob"}, {wire::TopUpDocument.userKey, Cashier},
                        {"DeviceId", Device}, {"ClientId", SunYue}, {wire::TopUpDocument.amountKey, f[1].toDouble()},
                        {"FavAmt", 0}, {"TopUpType", 1}, {wire::SettleTimeKey, settledNow()}});
            QVERIFY2(ok(reply), qPrintable(reply.value(wire::MessageKey).toString()));
        } else if (f[0] == "back") {
            // back:bill:pieces:due:cash:pre, the bill counted from 1 in the order sold
            QVERIFY(giveBackShort(db, sales.at(f[1].toInt() - 1), f[2].toInt(), f[3].toDouble(), f[4].toDouble(),
                                  f[5].toDouble(), settledNow()));
        } else if (f[0] == "guest") {
            giveBack(db, sell({f[1].toDouble()}), 1, {f[1].toDouble()});
        } else if (f[0] == "keep" || f[0] == "keepsell") {
            // Settled now, kept by the counter, booked at the next "land".
            kept.append({f, settledNow()});
        } else if (f[0] == "land") {
            for (const auto &k : qAsConst(kept)) {
                const QStringList &g = k.first;
                if (g[0] == "keepsell") {
                    sales << sellOwing(g[1].toInt(), g[2].toDouble(), g[3].toDouble(), g[4].toDouble(), k.second,
                                       true);
                    QVERIFY(!sales.last().isEmpty());
                } else {
                    QVERIFY(giveBackShort(db, sales.at(g[1].toInt() - 1), g[2].toInt(), g[3].toDouble(),
                                          g[4].toDouble(), g[5].toDouble(), k.second));
                }
            }
            kept.clear();
        }
    }
}

void TestBackOfficeBooks::everyReturnLackingTheFigureGetsIt_data()
{
    // sell:pieces:cash:pre:owed (孙悦's bill), top:amount (her top-up in cash),
    // back:bill:pieces:due:cash:pre (a return of that bill, the rest of due short onto her
    // account), guest:amount (a guest's bill of that much in cash, back whole in cash).
    QTest::addColumn<QString>("steps");
    QTest::addColumn<double>("owedBefore");   // what she owed before her first document here
    QTest::addColumn<int>("version");         // what the books say
    QTest::addColumn<QString>("figures");     // each return's figure in booking order
    QTest::addColumn<QString>("tenders");     // the period's 储值卡|收银合计 as read afterwards
    QTest::addColumn<QString>("balance");     // her account, which the upgrade leaves alone
    // 孙悦's 4.00 bill (1.00 cash, 3.00 owed) back whole, the cash back in cash.
    for (const int version : {1, 2})
        QTest::addRow("owed, whole, books at %d", version)
            << "sell:2:1:0:3 back:1:2:4:1:0 guest:3" << 0.0 << version << "3.00" << "0.00|0.00" << "0.00";
    // Two bills of 4.00 (1.00 cash, 3.00 owed each), each back whole onto her account: the
    // first clears 4.00 of the 6.00, the second the last 2.00 and gives 2.00 back.
    QTest::newRow("two bills, each onto the account")
        << "sell:2:1:0:3 sell:2:1:0:3 back:1:2:4:0:0 back:2:2:4:0:0" << 0.0 << 2 << "4.00|2.00" << "-2.00|0.00"
        << "2.00";
    // The first half clears 2.00; 5.00 topped up pay the last 1.00 and store 4.00; the second
    // half's 1.00 onto the account clears nothing.
    QTest::newRow("a top-up between the parts")
        << "sell:2:1:0:3 back:1:1:2:0:0 top:5 back:1:1:2:1:0" << 0.0 << 1 << "2.00|0.00" << "-1.00|-1.00" << "5.00";
    // What she owed before her first document here counts too: all 4.00 clear debt.
    QTest::newRow("owed from before") << "sell:2:1:0:3 back:1:2:4:0:0" << 5.0 << 2 << "4.00" << "0.00|1.00" << "-4.00";
    // The stored-value row goes onto the account with the shortfall: 5.00 clear the debt,
    // 4.00 are stored value given back.
    QTest::newRow("through the stored-value row")
        << "top:4 sell:2:1:4:5 back:1:2:10:1:4" << 0.0 << 1 << "5.00" << "0.00|0.00" << "4.00";
    // Books of the first release keep no booking order: a kept return that the office booked
    // after a top-up stands where it was settled, before it, and is taken to have cleared the
    // debt the top-up paid (the office booking it cleared nothing).
    QTest::newRow("first release: a kept return stands where it was settled")
        << "sell:2:1:0:3 keep:1:2:4:1:0 top:5 land" << 0.0 << 1 << "3.00" << "0.00|0.00" << "5.00";
}

// Whatever the version says, each return without the figure gets it: what it put onto her
// account cleared what she owed as her account stood when it was booked, on any bill, never
// more; the rest was stored value given back. The handover reads it so; the accounts and the
// returns that carried a figure stay as they were.
void TestBackOfficeBooks::everyReturnLackingTheFigureGetsIt()
{
    QFETCH(QString, steps);
    QFETCH(double, owedBefore);
    QFETCH(int, version);
    QFETCH(QString, figures);
    QFETCH(QString, tenders);
    QFETCH(QString, balance);
    bookSteps(steps, owedBefore);
    FilePeek db(dbPath());
    const QString otherColumns = otherThanTheFigure(db);
    asPreviousRelease(dbPath(), version);
    QVERIFY(!writtenFigures(db, m_firstReturn).contains(QRegularExpression("\\d")));

    startAgain();
    QCOMPARE(writtenFigures(db, m_firstReturn), figures + QStringLiteral("|0.00").repeated(steps.count("guest")));
    QCOMPARE(versionOf(db), Current);
    // Only the figure was added: every other value of the documents is as it was.
    QCOMPARE(otherThanTheFigure(db), otherColumns);
    QCOMPARE(moneyOf(db.value("SELECT pre_amt_cents - rece_amt_cents FROM client WHERE client_id = ?", {SunYue})
                         .toLongLong()),
             balance);
    // The period's stored value and total as the handover reads them (the guest's bill and
    // its return cancel).
    const QJsonObject d = summary("2").value(wire::DataKey).toObject();
    QCOMPARE(moneyOf(cents(d.value("PreAmt").toDouble())) + "|" + moneyOf(cents(d.value("TotalAmt").toDouble())),
             tenders);

    // A figure once written is the books' own: a later start leaves it.
    const QVariantList first = db.rows("SELECT return_id, return_json FROM sale_return ORDER BY rowid LIMIT 1").value(0);
    QJsonObject firstReturn = QJsonDocument::fromJson(first.value(1).toString().toUtf8()).object();
    firstReturn.insert("OwedClearedAmt", 0.01);
    QVERIFY(db.exec("UPDATE sale_return SET return_json = ? WHERE return_id = ?",
                    {QString::fromUtf8(QJsonDocument(firstReturn).toJson(QJsonDocument::Compact)), first.value(0)}));
    const QString kept = writtenFigures(db, m_firstReturn);
    startAgain();
    QCOMPARE(writtenFigures(db, m_firstReturn), kept);
}

// A return that lost its last character, in books of version 1: the start leaves its text
// as it is (and says so in the log), gives the readable one beside it its figure and opens.
void TestBackOfficeBooks::unreadableReturnIsLeftAsItIs()
{
    bookSteps("sell:2:1:0:3 back:1:2:4:1:0 guest:3", 0);
    FilePeek db(dbPath());
    asPreviousRelease(dbPath(), 1);
    QVERIFY(db.exec("UPDATE sale_return SET return_json = substr(return_json, 1, length(return_json) - 1)"
                    " WHERE rowid = (SELECT MAX(rowid) FROM sale_return)"));
    const QString damaged =
        db.value("SELECT return_json FROM sale_return WHERE rowid = (SELECT MAX(rowid) FROM sale_return)").toString();
    const QString returnId =
        db.value("SELECT return_id FROM sale_return WHERE rowid = (SELECT MAX(rowid) FROM sale_return)").toString();
    {
        LogCapture log;
        startAgain();
        QVERIFY(log.contains(returnId));
        QVERIFY(log.contains("does not read; left as it is"));
    }
    QCOMPARE(db.value("SELECT return_json FROM sale_return WHERE return_id = ?", {returnId}).toString(), damaged);
    QCOMPARE(writtenFigures(db, m_firstReturn), QStringLiteral("3.00|?"));
    QCOMPARE(versionOf(db), Current);
    QVERIFY(m_office->office().isReachable());
    QVERIFY(ok(summary("2")));
}

void TestBackOfficeBooks::walkFollowsTheBookingOrder_data()
{
    // keep:bill:pieces:due:cash:pre (a return the counter kept, settled then), keepsell:
    // pieces:cash:pre:owed (a bill kept so), land (the kept documents reach the office).
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("figures");   // as the bookings wrote them, in booking order
    // The top-up paid the 3.00 owed before the kept return was booked: it cleared nothing.
    QTest::newRow("a kept return lands after a top-up") << "sell:2:1:0:3 keep:1:2:4:1:0 top:5 land" << "0.00";
    // The return was booked while she owed 3.00; the kept bill that left 1.00 more owing
    // came after it.
    QTest::newRow("a kept bill lands after a return")
        << "sell:2:1:0:3 keepsell:1:2:0:0 back:1:2:4:0:0 land" << "3.00";
    QTest::newRow("a kept return lands after another")
        << "sell:2:1:0:3 keep:1:1:2:0:0 back:1:1:2:0:0 land" << "2.00|1.00";
    QTest::newRow("kept documents land after a top-up and a return")
        << "sell:2:1:0:3 sell:2:1:0:3 keep:1:2:4:0:0 keepsell:1:3:0:0 top:2 back:2:2:4:1:0 land" << "3.00|1.00";
}

// A return that lacks its figure in books that keep the office's booking order gets the one
// the office wrote booking it: the walk goes by the booking order, not by when the counter
// settled each document, so documents kept at the counter and booked late stand where they
// were booked.
void TestBackOfficeBooks::walkFollowsTheBookingOrder()
{
    QFETCH(QString, steps);
    QFETCH(QString, figures);
    bookSteps(steps, 0);
    FilePeek db(dbPath());
    const auto inBookingOrder = [&db, this] { return figuresIn(db, m_firstReturn, "book_seq"); };
    QCOMPARE(inBookingOrder(), figures);
    asPreviousRelease(dbPath(), Current);
    startAgain();
    QCOMPARE(inBookingOrder(), figures);
}

void TestBackOfficeBooks::unreadableLaterDocumentLeavesTheFigureUnknown_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("cut");        // the table and "first" or "last" of her documents there
    QTest::addColumn<QString>("figures");    // per return in booking order; "" unknown, "?" does not read
    // 孙悦 owed 3.00 and 6.00 on two bills; her first return cleared 9.00 of it. Her last
    // return lost a character: what it moved is unknown, so is her balance before it.
    QTest::newRow("her last return does not read")
        << "sell:2:1:0:3 sell:2:1:0:6 back:2:2:7:0:0 back:1:2:4:1:0" << "sale_return last" << "|?";
    QTest::newRow("a bill after her return does not read")
        << "sell:2:1:0:3 back:1:2:4:1:0 sell:2:1:0:3" << "sale_bill last" << "";
    // What did not read before the return moved nothing that the walk back from her account
    // passes.
    QTest::newRow("her first return does not read")
        << "sell:2:1:0:3 sell:2:1:0:6 back:2:2:7:0:0 back:1:2:4:1:0" << "sale_return first" << "?|2.00";
}

// Her balance at each return is worked out back from her account: a document booked after a
// return that does not read leaves that return's figure unknown, and it is not written (the
// log says which document stood in the way); a guess would be stored for good.
void TestBackOfficeBooks::unreadableLaterDocumentLeavesTheFigureUnknown()
{
    QFETCH(QString, steps);
    QFETCH(QString, cut);
    QFETCH(QString, figures);
    bookSteps(steps, 0);
    FilePeek db(dbPath());
    asPreviousRelease(dbPath(), 2);
    const QStringList c = cut.split(' ');
    const QString column = c[0] == "sale_bill" ? "bill_json" : "return_json";
    QVERIFY(db.exec(QStringLiteral("UPDATE %1 SET %2 = substr(%2, 1, length(%2) - 1) WHERE rowid = (SELECT %3(rowid)"
                                   " FROM %1 WHERE client_id = ?)")
                        .arg(c[0], column, c[1] == "first" ? "MIN" : "MAX"),
                    {SunYue}));
    {
        LogCapture log;
        startAgain();
        if (figures.startsWith('|') || figures.isEmpty())
            QVERIFY(log.contains("left without what it cleared of her debt"));
    }
    QCOMPARE(writtenFigures(db, m_firstReturn), figures);
    QVERIFY(m_office->office().isReachable());
}

// Books of version 2 come up to version 3: every document gets a place in the booking order
// (each kind in the order it was booked, the kinds by when they were settled), the counter
// goes on after them, and an account that held and owed at once is one balance.
void TestBackOfficeBooks::upgradeGivesABookingOrderAndOneBalance()
{
    bookSteps("sell:2:1:0:3 top:1 back:1:2:4:1:0", 0);
    FilePeek db(dbPath());
    const QString liQiang = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d02");
    asPreviousRelease(dbPath(), 2);
    QVERIFY(db.exec("UPDATE client SET pre_amt = 20, rece_amt = 50 WHERE client_id = ?", {liQiang}));
    // Whoever started the office sees the upgrade move through its steps, and a start on books
    // already up to date says nothing.
    QStringList said;
    std::mutex saying;
    bo::setUpgradeProgress([&](const QString &text) {
        std::lock_guard<std::mutex> lock(saying);
        said << text;
    });
    startAgain();
    QCOMPARE(versionOf(db), Current);
    {
        std::lock_guard<std::mutex> lock(saying);
        QCOMPARE(said, (QStringList{"tables, columns and indexes, 1 of 5", "the booking order, 2 of 5",
                                    "money in whole cents, 3 of 5", "members' accounts, 4 of 5",
                                    "what returns cleared of members' debts, 5 of 5", "done"}));
        said.clear();
    }
    startAgain();
    bo::setUpgradeProgress({});
    QCOMPARE(said, QStringList());
    const QVariantList account = db.rows("SELECT pre_amt_cents, rece_amt_cents FROM client WHERE client_id = ?", {liQiang}).value(0);
    QCOMPARE(moneyOf(account.value(0).toLongLong()) + "|" + moneyOf(account.value(1).toLongLong()),
             QStringLiteral("0.00|30.00"));
    QStringList kinds;
    for (const QVariantList &row : db.rows("SELECT 'bill' AS kind, book_seq FROM sale_bill WHERE client_id = ?"
                                           " UNION ALL SELECT 'top-up', book_seq FROM client_receive WHERE client_id = ?"
                                           " UNION ALL SELECT 'return', book_seq FROM sale_return WHERE client_id = ?"
                                           " ORDER BY book_seq",
                                           {SunYue, SunYue, SunYue}))
        kinds << row.at(0).toString();
    QCOMPARE(kinds.join(' '), QStringLiteral("bill top-up return"));
    QCOMPARE(db.value("SELECT COUNT(*) FROM sale_bill WHERE book_seq IS NULL").toInt(), 0);
    const qint64 last = db.value("SELECT MAX(book_seq) FROM (SELECT book_seq FROM sale_bill UNION ALL"
                                 " SELECT book_seq FROM sale_return UNION ALL SELECT book_seq FROM client_receive) AS booked")
                            .toLongLong();
    QCOMPARE(db.value("SELECT last_seq FROM booking_counter").toLongLong(), last);
    const QString saleId = sellOwing(1, 1, 0, 0, QString());
    QVERIFY(!saleId.isEmpty());
    QCOMPARE(db.value("SELECT book_seq FROM sale_bill WHERE sale_id = ?", {saleId}).toLongLong(), last + 1);
}

void TestBackOfficeBooks::upgradeKeepsEveryCent_data()
{
    QTest::addColumn<double>("stored");   // a member's paid-in figure as books before 5 kept it
    QTest::addColumn<bool>("refused");    // the figure stands for no cent
    QTest::addColumn<qint64>("cents");    // else what it becomes
    QTest::newRow("whole cents") << 12.34 << false << qint64(1234);
    QTest::newRow("a sum's own error") << (0.1 + 0.2) << false << qint64(30);
    QTest::newRow("below zero") << -30.5 << false << qint64(-3050);
    QTest::newRow("a large sum") << 12345678.91 << false << qint64(1234567891);
    QTest::newRow("nothing") << 0.0 << false << qint64(0);
    QTest::newRow("half a cent") << 0.125 << true << qint64(0);
    QTest::newRow("a hair below half a cent") << 1.005 << true << qint64(0);
    QTest::newRow("a tenth of a cent") << 2.001 << true << qint64(0);
}

// Books before 5 kept money as yuan in floating-point columns: each figure becomes the cent it
// stands for, on SQLite as on PostgreSQL, and every column's sum stays what it was. A figure
// that stands for no cent is not guessed at: the books are left as they were, and the office
// says it could not bring them up to date.
void TestBackOfficeBooks::upgradeKeepsEveryCent()
{
    QFETCH(double, stored);
    QFETCH(bool, refused);
    QFETCH(qint64, cents);
    bookSteps("sell:2:1:0:3 top:1 back:1:2:4:1:0", 0);
    const QJsonObject before = summary("2").value(wire::DataKey).toObject();
    m_office.reset();
    FilePeek db(dbPath());
    asPreviousRelease(dbPath(), 4);
    // A member of no document: her figure is what the books say of her.
    const QString liQiang = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d02");
    QVERIFY(db.exec("UPDATE client SET pre_amt = ?, rece_amt = 0 WHERE client_id = ?", {stored, liQiang}));
    const QStringList money{"sale_bill.sale_amt",     "sale_bill.fa_rece_amt",          "sale_return.return_amt",
                            "client_receive.amt_cur_receive", "client_receive.fav_amt", "client_receive.remain_pre_amt",
                            "client.pre_amt",          "client.rece_amt"};
    const QStringList yuan = centSums(db, money, false);
    const QString tenders = db.value("SELECT SUM(cash) || '|' || SUM(bank) || '|' || SUM(pre) FROM sale_bill_cents").toString();
    {
        LogCapture log;
        m_office.reset(new EmbeddedOffice(m_home->path()));
        QCOMPARE(log.contains("which is no whole cent"), refused);
    }
    if (refused) {
        QVERIFY(!m_office->office().isReachable());
        QCOMPARE(m_office->office().unreachableReason(), NotOpened + QStringLiteral("数据升级失败"));
        QCOMPARE(versionOf(db), 4);
        QCOMPARE(db.value("SELECT pre_amt FROM client WHERE client_id = ?", {liQiang}).toDouble(), stored);
        QCOMPARE(db.value("SELECT SUM(cash) || '|' || SUM(bank) || '|' || SUM(pre) FROM sale_bill_cents").toString(), tenders);
        return;
    }
    QVERIFY(m_office->office().isReachable());
    QCOMPARE(versionOf(db), Current);
    // The tables written again keep every reference whole.
    if (!TestBooks::onPostgres())
        QCOMPARE(db.rows("PRAGMA foreign_key_check"), QList<QVariantList>());
    QCOMPARE(db.value("SELECT pre_amt_cents FROM client WHERE client_id = ?", {liQiang}).toLongLong(), cents);
    QCOMPARE(centSums(db, money, true), yuan);
    QCOMPARE(db.value("SELECT SUM(cash_cents) || '|' || SUM(bank_cents) || '|' || SUM(pre_cents) FROM sale_bill").toString(),
             tenders);
    {
        bo::Connection books(QStringLiteral("books-after"), dbPath());
        QVERIFY(!books.tableExists(QStringLiteral("sale_bill_cents")));
    }
    // The period's takings as before (but for when they were asked).
    QJsonObject after = summary("2").value(wire::DataKey).toObject();
    after.insert(QStringLiteral("EndDate"), before.value(QStringLiteral("EndDate")));
    QCOMPARE(QJsonDocument(after).toJson(QJsonDocument::Compact), QJsonDocument(before).toJson(QJsonDocument::Compact));
}

void TestBackOfficeBooks::catalogueUpgradeKeepsEveryCent_data()
{
    QTest::addColumn<double>("stored");   // a unit's price as books of 5 kept it
    QTest::addColumn<bool>("refused");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("whole cents") << 12.34 << false << qint64(1234);
    QTest::newRow("a sum's own error") << (0.1 + 0.2) << false << qint64(30);
    QTest::newRow("half a cent") << 0.125 << true << qint64(0);
}

// Books of 5 kept the catalogue's prices in yuan: each becomes its cent, every column's sum
// stays what it was, and the tables keep their indexes and the triggers that mark a change for
// the tills' copies. A price that stands for no cent leaves the books as they were, named.
void TestBackOfficeBooks::catalogueUpgradeKeepsEveryCent()
{
    QFETCH(double, stored);
    QFETCH(bool, refused);
    QFETCH(qint64, cents);
    const QString water = QStringLiteral("6902345678903");
    m_office.reset();
    FilePeek db(dbPath());
    asPreviousRelease(dbPath(), 5);
    QVERIFY(db.exec("UPDATE product_unit SET sale_price = ? WHERE bar_code = ?", {stored, water}));
    const QStringList prices{"product_unit.sale_price", "product_unit.client_price", "activity.full_amt",
                             "activity.dis_amt", "activity_item.special_price"};
    const QStringList yuan = centSums(db, prices, false);
    const QString schemaOf = TestBooks::onPostgres()
        ? QStringLiteral("SELECT (SELECT count(*) FROM pg_indexes WHERE tablename IN ('product_unit', 'activity', 'activity_item'))"
                         " + (SELECT count(*) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid"
                         " WHERE c.relname IN ('product_unit', 'activity', 'activity_item') AND NOT t.tgisinternal)")
        : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('index', 'trigger')"
                         " AND tbl_name IN ('product_unit', 'activity', 'activity_item')");
    const qint64 schema = db.value(schemaOf).toLongLong();
    {
        LogCapture log;
        m_office.reset(new EmbeddedOffice(m_home->path()));
        QCOMPARE(log.contains(QStringLiteral("product_unit.sale_price of bar_code %1 holds").arg(water)), refused);
    }
    if (refused) {
        QVERIFY(!m_office->office().isReachable());
        QCOMPARE(versionOf(db), 5);
        QCOMPARE(db.value("SELECT sale_price FROM product_unit WHERE bar_code = ?", {water}).toDouble(), stored);
        return;
    }
    QVERIFY(m_office->office().isReachable());
    QCOMPARE(versionOf(db), Current);
    QCOMPARE(db.value("SELECT sale_price_cents FROM product_unit WHERE bar_code = ?", {water}).toLongLong(), cents);
    QCOMPARE(centSums(db, prices, true), yuan);
    QCOMPARE(db.value(schemaOf).toLongLong(), schema);
    const qint64 mark = db.value("SELECT change_seq FROM product_unit WHERE bar_code = ?", {water}).toLongLong();
    QVERIFY(db.exec("UPDATE product_unit SET sale_price_cents = sale_price_cents + 1 WHERE bar_code = ?", {water}));
    QVERIFY(db.value("SELECT change_seq FROM product_unit WHERE bar_code = ?", {water}).toLongLong() > mark);
}

// A document the office acknowledged survives a power cut: SQLite books are written through
// to the disk at each commit, not only at checkpoints.
void TestBackOfficeBooks::tendersComeFromTheDocument_data()
{
    QTest::addColumn<QString>("cash");   // the document's "CashAmt" as JSON; null: the document does not read
    QTest::addColumn<qint64>("cents");   // the bill's cash in cents afterwards
    QTest::newRow("a number") << "7.3" << qint64(730);
    QTest::newRow("a whole number") << "12" << qint64(1200);
    QTest::newRow("a number as a text") << "\"7.30\"" << qint64(730);
    QTest::newRow("a text that is no number") << "\"7.30元\"" << qint64(0);
    QTest::newRow("half a cent, away from zero") << "0.125" << qint64(13);
    QTest::newRow("half a cent below zero") << "-0.125" << qint64(-13);
    QTest::newRow("a hair below half a cent") << "1.005" << qint64(100);
    QTest::newRow("neither number nor text") << "true" << qint64(0);
    QTest::newRow("nothing") << "null" << qint64(0);
    QTest::newRow("a document that does not read") << QString() << qint64(0);
}

// The first release kept a sale's tenders in its document alone: each becomes the cent the
// office makes of a figure it reads (a number to the nearest cent, half a cent away from zero;
// a text by the number it holds; anything else none), on SQLite as on PostgreSQL. A document
// that does not read gives none, the log naming the bill, and the books open all the same.
void TestBackOfficeBooks::tendersComeFromTheDocument()
{
    QFETCH(QString, cash);
    QFETCH(qint64, cents);
    bookSteps("sell:2:1:0:3", 0);
    m_office.reset();
    FilePeek db(dbPath());
    asPreviousRelease(dbPath(), 1);
    const QVariantList bill = db.rows("SELECT sale_id, sale_no, bill_json FROM sale_bill ORDER BY rowid DESC LIMIT 1").value(0);
    QJsonObject document = QJsonDocument::fromJson(bill.value(2).toString().toUtf8()).object();
    QCOMPARE(document.value("CashAmt").toDouble(), 1.0);
    document.remove("CashAmt");
    QString text = QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
    if (cash.isNull())
        text.chop(1);
    else
        text.insert(1, QStringLiteral("\"CashAmt\":%1,").arg(cash));
    QVERIFY(db.exec("UPDATE sale_bill SET bill_json = ? WHERE sale_id = ?", {text, bill.value(0)}));
    {
        LogCapture log;
        startAgain();
        QCOMPARE(log.contains(bill.value(1).toString() + "\" does not read; its tenders are left at nothing"),
                 cash.isNull());
    }
    QVERIFY(m_office->office().isReachable());
    QCOMPARE(versionOf(db), Current);
    QCOMPARE(db.value("SELECT cash_cents FROM sale_bill WHERE sale_id = ?", {bill.value(0)}).toLongLong(), cents);
    QCOMPARE(db.value("SELECT bank_cents + pre_cents + alipay_cents + wechat_cents FROM sale_bill WHERE sale_id = ?",
                      {bill.value(0)})
                 .toLongLong(),
             qint64(0));
}

void TestBackOfficeBooks::earlierReleasesDemoChecksCleanOnceUpgraded_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("the release before") << Current - 1;
    QTest::newRow("money in yuan") << 4;
    QTest::newRow("no booking order") << 2;
}

// Books of an earlier release with its demo's days as it booked them (in no login period, its
// returns to no tender account, no stock moved), brought up to date by the office's start:
// checked from their first day, as the operator's check and the nightly backup read them, they
// are clean. A bill the office books after that in no login period is named all the same.
void TestBackOfficeBooks::earlierReleasesDemoChecksCleanOnceUpgraded()
{
    QFETCH(int, version);
    m_office.reset();
    // The demo's bills and returns, as the shipped seed carries them.
    QVERIFY(bo::seedDemoSaleBills(dbPath()));
    {
        FilePeek db(dbPath());
        QVERIFY(asEarlierReleasesBookedTheDemo(db));
    }
    asPreviousRelease(dbPath(), version);
    startAgain();
    FilePeek db(dbPath());
    QCOMPARE(versionOf(db), Current);
    QVERIFY(db.value("SELECT COUNT(*) FROM sale_bill WHERE shift_id = ''").toInt() > 0);
    const QStringList clean = BooksAudit::audit(dbPath(), QString(), BooksAudit::openingsOfFirstDay());
    QVERIFY2(clean.isEmpty(), qPrintable(clean.join('\n')));

    QVERIFY(!openPeriod().isEmpty());
    const QString saleId = sellOwing(1, 1, 0, 0, QString());
    QVERIFY(!saleId.isEmpty());
    QVERIFY(db.exec("UPDATE sale_bill SET shift_id = '' WHERE sale_id = ?", {saleId}));
    const QString number = db.value("SELECT sale_no FROM sale_bill WHERE sale_id = ?", {saleId}).toString();
    const QStringList after = BooksAudit::audit(dbPath(), QString(), BooksAudit::openingsOfFirstDay())
                                  .filter(QLatin1String(" is in no login period"));
    QVERIFY2(after.size() == 1 && after.first().contains(QStringLiteral("sale %1 at ").arg(number)),
             qPrintable(after.join('\n')));
}

void TestBackOfficeBooks::acknowledgedIsOnTheDisk()
{
    if (TestBooks::onPostgres())
        QSKIP("PostgreSQL keeps its own durability");
    bo::Connection db(QStringLiteral("durability"), dbPath());
    QVERIFY(db.isOpen());
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);   // FULL
}

// Books a newer release wrote keep their number and are not opened: served by this release
// they would take documents that release would never bring up to date.
void TestBackOfficeBooks::newerBooksAreNeitherOpenedNorLowered()
{
    bookSteps("sell:2:1:0:3 back:1:2:4:1:0", 0);
    FilePeek db(dbPath());
    asPreviousRelease(dbPath(), Current + 1);
    startAgain();
    QCOMPARE(versionOf(db), Current + 1);
    QCOMPARE(writtenFigures(db, m_firstReturn), QString());
    QVERIFY(!m_office->office().isReachable());
    QCOMPARE(m_office->office().unreachableReason(), NotOpened + NewerCause);
}

void TestBackOfficeBooks::failedOpenAnswersNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("cause");
    QTest::newRow("a newer version") << "newer" << NewerCause;
    QTest::newRow("a rewrite refused") << "refused" << "数据升级失败";
    QTest::newRow("not a database") << "garbled" << "数据文件无法读取";
    QTest::newRow("a folder in its place") << "folder" << "数据文件无法读取";
    QTest::newRow("the database gone") << "gone" << "数据文件无法读取";
}

// An office that could not open or bring up to date its books answers no request from
// them: every request is answered with the cause, the office is out of reach, and what
// was there stays as it was.
void TestBackOfficeBooks::failedOpenAnswersNothing()
{
    QFETCH(QString, fault);
    QFETCH(QString, cause);
    if (TestBooks::onPostgres() && (fault == "garbled" || fault == "folder"))
        QSKIP("what only a SQLite file can be: PostgreSQL books have no file");
    if (!TestBooks::onPostgres() && fault == "gone")
        QSKIP("a SQLite file gone is new books: only a PostgreSQL database can be gone");
    bookSteps("sell:2:1:0:3 back:1:2:4:1:0", 0);
    m_office.reset();
    asPreviousRelease(dbPath(), fault == "newer" ? Current + 1 : 1);
    if (fault == "refused" && TestBooks::onPostgres())
        runOn(dbPath(), {"CREATE FUNCTION no_rewrite() RETURNS trigger LANGUAGE plpgsql AS"
                         " $$ BEGIN RAISE EXCEPTION 'read-only books'; END $$",
                         "CREATE TRIGGER no_rewrite BEFORE UPDATE ON sale_return FOR EACH ROW"
                         " EXECUTE FUNCTION no_rewrite()"});
    else if (fault == "refused")
        runOn(dbPath(), {"CREATE TRIGGER no_rewrite BEFORE UPDATE ON sale_return"
                         " BEGIN SELECT RAISE(ABORT, 'read-only books'); END"});
    if (fault == "gone")
        QVERIFY(TestBooks::dropPostgres(dbPath()));
    if (fault == "garbled" || fault == "folder") {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(dbPath() + QLatin1String(suffix));
        if (fault == "folder") {
            QVERIFY(QDir().mkpath(dbPath()));
        } else {
            QFile file(dbPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(8192, 'x'));
        }
    }
    {
        LogCapture log;
        m_office.reset(new EmbeddedOffice(m_home->path()));
        QVERIFY(log.contains("back office not initialised"));
    }
    EmbeddedBackOffice &office = m_office->office();
    QCOMPARE(office.unreachableReason(), NotOpened + cause);
    QVERIFY(!office.isReachable());
    // No request is answered from those books, a login no more than the handover's figures.
    for (const QJsonObject &reply :
         {summary("2"), ask(wire::requestOf(StandIn::Login), {{"UserName", "store001"}, {"Password", "888888"},
                                                                 {"LoginType", 1}, {"ContactId", ""},
                                                                 {"BossLoginName", ""}})}) {
        QVERIFY(!ok(reply));
        QVERIFY(!reply.contains(QLatin1String(wire::DataKey)));
        QCOMPARE(reply.value(wire::MessageKey).toString(), NotOpened + cause);
    }
    if (fault == "newer" || fault == "refused") {
        FilePeek db(dbPath());
        QCOMPARE(versionOf(db), fault == "newer" ? Current + 1 : 1);
        QCOMPARE(writtenFigures(db, m_firstReturn), QString());
    } else if (fault == "garbled") {
        QFile file(dbPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(8192, 'x'));
    }
}

// The counter over an office whose books did not open: a document it posts is kept (not
// refused) and told why, and the shift screen says why and shows no figure.
void TestBackOfficeBooks::counterSaysWhyAndShowsNoFigure()
{
    bookSteps("sell:2:1:0:3 back:1:2:4:1:0", 0);
    m_office.reset();
    asPreviousRelease(dbPath(), Current + 1);
    m_office.reset(new EmbeddedOffice(m_home->path()));
    const QString why = NotOpened + NewerCause;

    const ServerReply::Posted posted = ServerReply::postDocument(wire::requestOf(wire::SaleDocument), QJsonObject{});
    QVERIFY(posted.reach == ServerReply::Reach::NotReached);
    QCOMPARE(posted.message, why);

    PrintFixture::logIn();
    m_home->setStoreSettings({{"IsMemberStore", "1"}, {"IsAlipay", "0"}, {"IsWXpay", "1"}, {"AlipayType", "1"}});
    ScriptedDialogs dialogs;
    QWidget window;
    window.resize(1024, 768);
    (new QLineEdit(&window))->setObjectName("scanBarcode");
    window.show();
    QPointer<UserShift> shift = new UserShift("0", &window);
    QVERIFY(dialogs.banners.contains(qMakePair(3, why)));
    QCOMPARE(WidgetDriver::findIn<QWidget>(shift, "time")->property("text").toString(),
             QStringLiteral("交班数据未加载：") + why);
    for (const char *amount : {"cashAmt", "valuecardamt", "totalSaleAmt", "lbl_totalamt"})
        QCOMPARE(WidgetDriver::findIn<QWidget>(shift, amount)->property("text").toString(), QStringLiteral("--"));
    delete shift;
}

QTEST_MAIN(TestBackOfficeBooks)
#include "tst_backoffice_books.moc"
