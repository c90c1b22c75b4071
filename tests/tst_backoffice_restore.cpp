// Books put back from a copy give back what the tills printed: a till's login tells the office
// the highest numbers it printed and the last document it saw acknowledged; the office numbers
// past those at once (a third till's bill right after the restore takes a number no receipt
// holds, before the tills send anything back), says its books lack that document, and books each
// document sent back under the number on the customer's receipt, once; a number another document
// holds, or of another kind or day, is refused with its cause.
#include "BoDatabase.h"
#include "EmbeddedBackOffice.h"
#include "ShiftOffice.h"
#include "TestBooks.h"
#include "Wire.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {

using ShiftOffice::Store;

QString newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QJsonObject parsed(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

bool succeeded(const QJsonObject &reply)
{
    return ServerReply::isTextOrBoolSuccess(reply);
}

struct Till
{
    QString key = newKey();   // the till's own key, as its home keeps it
    QString token, userId, deviceId, sobId;
};

// A bill as a till posts it: two waters in cash, under its own key and settle time.
struct Bill
{
    QJsonObject document;
    QString number;   // the office's, as printed
    QJsonObject reply;   // the office's answer
};

} // namespace

class TestBackOfficeRestore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void restoredBooksGetBackWhatTheTillsPrinted();
    void sentBackNumberRefused_data();
    void sentBackNumberRefused();
    void booksBehindTheirMarkNumberPastIt();
    void numbersStayInTheForm();

private:
    void open();
    void close();
    QJsonObject serve(const wire::KnownRequest &request, const QJsonObject &params, const QString &token);
    // Logs the till in with what it reports (nothing, or its printed numbers and last key);
    // the reply's data.
    QJsonObject logIn(Till &till, const QJsonObject &report = QJsonObject());
    Bill sell(const Till &till, const QDateTime &settled = QDateTime::currentDateTime());
    // One water of the bill back in cash.
    Bill giveBack(const Till &till, const Bill &bill);
    // The document sent again as a till sends back what the books lack (a return by its route).
    QJsonObject sendBack(const Till &till, const Bill &bill, const QString &number = QString());
    // The books as they stand now, and put back (the office closed meanwhile).
    void copyBooks(const QString &to);
    void putBack(const QString &from);

    QTemporaryDir m_dir;
    QString m_books;
    std::unique_ptr<EmbeddedBackOffice> m_office;
    QJsonObject m_line;
};

void TestBackOfficeRestore::initTestCase()
{
    // A SQLite file: what a restore puts back is a file (PostgreSQL's pg_dump and pg_restore
    // run end to end in tst_e2e_two_tills).
    if (TestBooks::onPostgres())
        QSKIP("the books put back here are a SQLite file");
    m_books = QDir(m_dir.path()).filePath(QStringLiteral("books.db"));
    open();
    bo::Connection db(QStringLiteral("restore-setup"), m_office->databasePath());
    const bo::Row unit = db.selectOne("SELECT u.product_id, u.unit_id, u.sale_price_cents / 100.0 AS sale_price, p.product_name FROM product_unit u"
                                      " JOIN product p ON p.contact_id = u.contact_id AND p.product_id = u.product_id"
                                      " WHERE u.contact_id = ? AND u.bar_code = '6902345678903'",
                                      {Store});
    QVERIFY(!unit.isEmpty());
    const double price = unit.value("sale_price").toDouble();
    m_line = QJsonObject{{"ProductId", unit.value("product_id").toString()}, {"UnitId", unit.value("unit_id").toString()},
                         {"ProductName", unit.value("product_name").toString()}, {"BarCode", "6902345678903"},
                         {"SalePrice", price}, {"DiscountPrice", price}, {"SaleCount", 2}, {"SaleAmt", price * 2},
                         {"AfterAmt", price * 2}, {"AfterPrice", price}, {"DiscountRate", 100.0}, {"PointRule", 10.0},
                         {"FavType", "0"}};
}

void TestBackOfficeRestore::open()
{
    m_office.reset(new EmbeddedBackOffice(EmbeddedBackOffice::BooksFile{m_books}));
    QVERIFY2(m_office->unreachableReason().isEmpty(), qPrintable(m_office->unreachableReason()));
}

void TestBackOfficeRestore::close()
{
    m_office.reset();
}

void TestBackOfficeRestore::copyBooks(const QString &to)
{
    close();
    QFile::remove(to);
    QVERIFY(QFile::copy(m_books, to));
    open();
}

void TestBackOfficeRestore::putBack(const QString &from)
{
    close();
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(m_books + QLatin1String(suffix));
    QVERIFY(QFile::copy(from, m_books));
    open();
}

QJsonObject TestBackOfficeRestore::serve(const wire::KnownRequest &request, const QJsonObject &params,
                                         const QString &token)
{
    return parsed(m_office
                      ->serve(QLatin1String(request.service), QLatin1String(request.method),
                              QJsonDocument(params).toJson(QJsonDocument::Compact), QLatin1String(request.route), token)
                      .body);
}

QJsonObject TestBackOfficeRestore::logIn(Till &till, const QJsonObject &report)
{
    QJsonObject params{{"UserName", "1001"},  {"Password", "583027"},   {"LoginType", 2},
                       {"ContactId", Store}, {"BossLoginName", "store001"}, {wire::DeviceKeyKey, till.key}};
    for (auto it = report.begin(); it != report.end(); ++it)
        params.insert(it.key(), it.value());
    const QJsonObject reply = serve(wire::requestOf(StandIn::Login), params, QString());
    const QJsonObject d = reply.value(wire::DataKey).toObject();
    till.token = wire::tokenOf(reply);
    till.userId = d.value("UserId").toString();
    till.deviceId = d.value("DeviceId").toString();
    till.sobId = d.value("SOBId").toString();
    if (!till.token.isEmpty())
        serve(wire::request::StartUserShiftInfo,
              {{"ContactId", Store}, {"SOBId", till.sobId}, {"UserId", till.userId}, {"DeviceId", till.deviceId}},
              till.token);
    return d;
}

Bill TestBackOfficeRestore::sell(const Till &till, const QDateTime &settled)
{
    const double amount = m_line.value("SaleAmt").toDouble();
    QJsonObject bill{{"ContactId", Store}, {"SOBId", till.sobId}, {"UserId", till.userId}, {"DeviceId", till.deviceId}};
    const QJsonObject figures{{"SaleAmt", amount}, {wire::SaleDocument.amountKey, amount}, {"ReceAmt", amount}, {"CashAmt", amount},
                              {"BankAmt", 0.0}, {"PreAmt", 0.0}, {"AlipayAmt", 0.0}, {"WeChatAmt", 0.0},
                              {"GivechangeAmt", 0.0}, {"FractionAmt", 0.0}, {"DisAmt", 0.0}, {"DiscountRate", 100.0},
                              {"TotalPoints", 0.0}, {"ClientId", ""}, {"payType", "1"}, {wire::BillKey, newKey()},
                              {wire::SettleTimeKey, settled.toString("yyyy-MM-dd HH:mm:ss")},
                              {"ProductList", QJsonArray{m_line}}};
    for (auto it = figures.begin(); it != figures.end(); ++it)
        bill.insert(it.key(), it.value());
    const QJsonObject sold = serve(wire::requestOf(wire::SaleDocument), bill, till.token);
    const QJsonObject data = sold.value(wire::DataKey).toObject();
    return Bill{bill, data.value(wire::SaleDocument.numberKey).toString(), data};
}

Bill TestBackOfficeRestore::giveBack(const Till &till, const Bill &bill)
{
    bo::Connection db(QStringLiteral("give-back"), m_office->databasePath());
    const QString lineId = db.scalar("SELECT l.line_id FROM sale_line l JOIN sale_bill b ON b.sale_id = l.sale_id"
                                     " WHERE b.contact_id = ? AND b.sale_no = ?",
                                     {Store, bill.number})
                               .toString();
    const double price = m_line.value("SalePrice").toDouble();
    QJsonObject line{{"Id", lineId}, {"ProductId", m_line.value("ProductId")}, {"UnitId", m_line.value("UnitId")},
                     {"ProductName", m_line.value("ProductName")}, {"BarCode", "6902345678903"}, {"PointRule", 10.0},
                     {"DiscountPrice", price}, {"ReturnCount", 1}, {"ReturnPrice", price}, {"ReturnAmt", price},
                     {"AfterAmt", price}};
    QJsonObject doc{{"ContactId", Store}, {"SOBId", till.sobId}, {"UserId", till.userId}, {"DeviceId", till.deviceId},
                    {"ReturnAmt", price}, {wire::ReturnDocument.amountKey, price}, {"ReceAmt", price}, {"CashAmt", price},
                    {"BankAmt", 0.0}, {"PreAmt", 0.0}, {"FractionAmt", 0.0}, {"DiscountRate", 100.0},
                    {"TotalPoints", 0.0}, {"SaleId", bill.reply.value("SaleId")}, {"ClientId", ""}, {"payType", "1"},
                    {wire::BillKey, newKey()},
                    {wire::SettleTimeKey, QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss")},
                    {"ProductList", QJsonArray{line}}};
    const QJsonObject returned = serve(wire::requestOf(wire::ReturnDocument), doc, till.token);
    const QJsonObject data = returned.value(wire::DataKey).toObject();
    return Bill{doc, data.value(wire::ReturnDocument.numberKey).toString(), data};
}

QJsonObject TestBackOfficeRestore::sendBack(const Till &till, const Bill &bill, const QString &number)
{
    QJsonObject document = bill.document;
    document.insert(wire::KeptKey, 1);
    document.insert(wire::PrintedNumberKey, number.isEmpty() ? bill.number : number);
    const bool aReturn = document.contains("ReturnAmt");
    const QJsonValue id = bill.reply.value(aReturn ? wire::ReturnDocument.idKey : wire::SaleDocument.idKey);
    if (!id.isUndefined())
        document.insert(wire::PrintedIdKey, id);
    return aReturn ? serve(wire::requestOf(wire::ReturnDocument), document, till.token)
                   : serve(wire::requestOf(wire::SaleDocument), document, till.token);
}

namespace {

int runningNumber(const QString &saleNo)
{
    return saleNo.mid(10).toInt();
}

QJsonObject reportOf(const QStringList &numbers, const Bill &last)
{
    return QJsonObject{{wire::PrintedReportKey, QJsonArray::fromStringList(numbers)},
                       {wire::LastAcknowledgedKey,
                        QJsonObject{{"Kind", wire::SaleDocument.name}, {"Key", last.document.value(wire::BillKey)}}}};
}

} // namespace

void TestBackOfficeRestore::restoredBooksGetBackWhatTheTillsPrinted()
{
    Till one, two, three;
    QVERIFY(logIn(one).value(wire::LastAcknowledgedHeldKey).isUndefined());
    QVERIFY(!logIn(two).isEmpty());
    const Bill before = sell(one);
    QVERIFY2(!before.number.isEmpty(), "the first bill was not booked");
    const QString backup = QDir(m_dir.path()).filePath(QStringLiteral("backup.db"));
    copyBooks(backup);

    // Printed after the copy was taken, at both tills.
    const QList<Bill> oneAfter{sell(one), sell(one)};
    const Bill twoAfter = sell(two);
    for (const Bill &b : oneAfter + QList<Bill>{twoAfter})
        QVERIFY2(!b.number.isEmpty(), "a bill after the copy was not booked");
    // One water of till one's bill comes back at till two.
    const Bill returned = giveBack(two, oneAfter.first());
    QVERIFY2(!returned.number.isEmpty(), "the return was not booked");
    QCOMPARE(runningNumber(twoAfter.number), runningNumber(before.number) + 3);

    putBack(backup);
    // The books hold what till one saw acknowledged before the copy, not after.
    QCOMPARE(logIn(one, reportOf({before.number}, before)).value(wire::LastAcknowledgedHeldKey), QJsonValue(true));
    QCOMPARE(logIn(one, reportOf({oneAfter.last().number}, oneAfter.last())).value(wire::LastAcknowledgedHeldKey),
             QJsonValue(false));
    // Said twice, and with a lower one of the same day: moved once, to the highest.
    QCOMPARE(logIn(two, reportOf({twoAfter.number, twoAfter.number, before.number}, twoAfter)).value(wire::LastAcknowledgedHeldKey),
             QJsonValue(false));
    // The account-set check of a till that sold through the restore asks the same.
    const auto checkHolds = [this](const Till &till, const Bill &last) {
        return serve(wire::request::GetSobStateAndVersion,
                     {{"SOBId", till.sobId},
                      {wire::LastAcknowledgedKey, reportOf({}, last).value(wire::LastAcknowledgedKey)}},
                     till.token)
            .value(wire::DataKey)
            .toObject()
            .value(wire::LastAcknowledgedHeldKey);
    };
    QCOMPARE(checkHolds(two, twoAfter), QJsonValue(false));
    QCOMPARE(checkHolds(two, before), QJsonValue(true));
    // The till of the program the office runs in asks without a token or a store: its books
    // hold what they hold, and what they lack they lack.
    const auto ownTillHolds = [this, &two](const Bill &last) {
        const QJsonObject params{{"SOBId", two.sobId},
                                 {wire::LastAcknowledgedKey, reportOf({}, last).value(wire::LastAcknowledgedKey)}};
        const wire::KnownRequest &check = wire::request::GetSobStateAndVersion;
        return parsed(m_office->post(QLatin1String(check.service), QLatin1String(check.method),
                                     QJsonDocument(params).toJson(QJsonDocument::Compact), QLatin1String(check.route)))
            .value(wire::DataKey)
            .toObject()
            .value(wire::LastAcknowledgedHeldKey);
    };
    QCOMPARE(ownTillHolds(before), QJsonValue(true));
    QCOMPARE(ownTillHolds(twoAfter), QJsonValue(false));

    // A third till books before the two send anything back: past every number printed.
    QVERIFY(!logIn(three).isEmpty());
    // Books that first met it at this login are not asked what it printed elsewhere.
    QVERIFY(checkHolds(three, oneAfter.last()).isUndefined());
    // A day after the office's tomorrow is a till's clock gone wrong: no number of it is taken.
    QVERIFY(!logIn(one, reportOf({QStringLiteral("XS209912319999")}, before)).isEmpty());
    {
        bo::Connection db(QStringLiteral("restore-future"), m_office->databasePath());
        QCOMPARE(db.scalar("SELECT count(*) FROM bill_counter WHERE day = '20991231'").toInt(), 0);
    }
    const Bill threeFirst = sell(three);
    QCOMPARE(runningNumber(threeFirst.number), runningNumber(twoAfter.number) + 1);

    // What the books lack comes back under its printed numbers, once.
    for (const Bill &b : oneAfter) {
        const QJsonObject reply = sendBack(one, b);
        QVERIFY2(succeeded(reply), qPrintable(reply.value(wire::MessageKey).toString()));
        QCOMPARE(reply.value(wire::DataKey).toObject().value(wire::SaleDocument.numberKey).toString(), b.number);
    }
    QJsonObject reply = sendBack(two, twoAfter);
    QVERIFY2(succeeded(reply), qPrintable(reply.value(wire::MessageKey).toString()));
    QCOMPARE(reply.value(wire::DataKey).toObject().value(wire::SaleDocument.numberKey).toString(), twoAfter.number);
    // The return after it finds its bill under the id and lines the bill had: both came back.
    reply = sendBack(two, returned);
    QVERIFY2(succeeded(reply), qPrintable(reply.value(wire::MessageKey).toString()));
    QCOMPARE(reply.value(wire::DataKey).toObject().value(wire::ReturnDocument.numberKey).toString(), returned.number);
    QCOMPARE(reply.value(wire::DataKey).toObject().value(wire::ReturnDocument.idKey), returned.reply.value(wire::ReturnDocument.idKey));
    // Sent again (its reply lost): the first answer, nothing booked twice.
    reply = sendBack(one, oneAfter.first());
    QVERIFY2(succeeded(reply), qPrintable(reply.value(wire::MessageKey).toString()));
    QCOMPARE(reply.value(wire::DataKey).toObject().value(wire::SaleDocument.numberKey).toString(), oneAfter.first().number);
    // And what the books still held is a repeat too.
    reply = sendBack(one, before);
    QCOMPARE(reply.value(wire::DataKey).toObject().value(wire::SaleDocument.numberKey).toString(), before.number);

    bo::Connection db(QStringLiteral("restore-check"), m_office->databasePath());
    for (const Bill &b : QList<Bill>{before, oneAfter.at(0), oneAfter.at(1), twoAfter, threeFirst})
        QCOMPARE(db.scalar("SELECT count(*) FROM sale_bill WHERE contact_id = ? AND sale_no = ?", {Store, b.number}).toInt(), 1);
    QCOMPARE(db.scalar("SELECT sale_id FROM sale_bill WHERE contact_id = ? AND sale_no = ?", {Store, oneAfter.first().number})
                 .toString(),
             oneAfter.first().reply.value(wire::SaleDocument.idKey).toString());
    QCOMPARE(db.scalar("SELECT no_return_count FROM sale_line l JOIN sale_bill b ON b.sale_id = l.sale_id"
                       " WHERE b.sale_no = ?",
                       {oneAfter.first().number})
                 .toDouble(),
             1.0);
        // Each in its own till's period.
    QCOMPARE(db.scalar("SELECT count(*) FROM sale_bill b JOIN user_shift s ON s.shift_id = b.shift_id"
                       " WHERE b.sale_no = ? AND s.device_id = ?",
                       {twoAfter.number, two.deviceId})
                 .toInt(),
             1);
    // The books hold the last acknowledged document again, and the next number is a new one.
    QCOMPARE(logIn(one, reportOf({oneAfter.last().number}, oneAfter.last())).value(wire::LastAcknowledgedHeldKey),
             QJsonValue(true));
    QCOMPARE(runningNumber(sell(two).number), runningNumber(threeFirst.number) + 1);
}

void TestBackOfficeRestore::sentBackNumberRefused_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("held by another bill") << "taken";
    QTest::newRow("of another day") << "day";
    QTest::newRow("of another kind") << "kind";
    QTest::newRow("not a number") << "garbled";
    QTest::newRow("past what a till may name") << "beyond";
}

void TestBackOfficeRestore::sentBackNumberRefused()
{
    QFETCH(QString, why);
    Till till;
    QVERIFY(!logIn(till).isEmpty());
    const Bill held = sell(till);
    QVERIFY(!held.number.isEmpty());
    Bill lost{held.document, QString()};
    lost.document.insert(wire::BillKey, newKey());
    const QString day = held.number.mid(2, 8);
    const QString number = why == "taken" ? held.number
        : why == "day"                    ? QStringLiteral("XS%1%2").arg(QDate::fromString(day, "yyyyMMdd").addDays(-1).toString("yyyyMMdd"), "9001")
        : why == "kind"                   ? QStringLiteral("TH%1%2").arg(day, "9001")
        : why == "beyond"                 ? QStringLiteral("XS%1%2").arg(day, "950000")
                                          : QStringLiteral("XS%1'9001").arg(day);
    const QJsonObject reply = sendBack(till, lost, number);
    QVERIFY(!succeeded(reply));
    QVERIFY2(reply.value(wire::MessageKey).toString().contains(number), qPrintable(reply.value(wire::MessageKey).toString()));
    bo::Connection db(QStringLiteral("refused-check"), m_office->databasePath());
    QCOMPARE(db.scalar("SELECT count(*) FROM sale_client_key WHERE contact_id = ? AND client_key = ?",
                       {Store, lost.document.value(wire::BillKey).toString()})
                 .toInt(),
             0);
    // Recorded as every refusal of a kept document: the customer holds its receipt.
    QCOMPARE(db.scalar("SELECT count(*) FROM refused_document WHERE contact_id = ? AND client_key = ?",
                       {Store, lost.document.value(wire::BillKey).toString()})
                 .toInt(),
             1);
}

// The office started on books behind its own mark (put back from a copy) moves the numbers past
// every one it handed out since, before anything comes back: a third till's bill takes none a
// receipt holds. Each till is told, and sends back, whatever its last document; a number past
// what the office handed out is refused and recorded; started again, nothing moves twice.
void TestBackOfficeRestore::booksBehindTheirMarkNumberPastIt()
{
    const QString mark = QDir(m_dir.path()).filePath(QStringLiteral("books.db.served"));
    QVERIFY(m_office->keepServedMark(mark).isEmpty());
    Till one, two;
    QVERIFY(!logIn(one).isEmpty());
    QVERIFY(!logIn(two).isEmpty());
    const Bill before = sell(one);
    QVERIFY(!before.number.isEmpty());
    const QString copy = QDir(m_dir.path()).filePath(QStringLiteral("marked-copy.db"));
    copyBooks(copy);
    QVERIFY(m_office->keepServedMark(mark).isEmpty());
    const Bill a = sell(one);
    const Bill b = sell(two);
    QVERIFY(!a.number.isEmpty() && !b.number.isEmpty());

    putBack(copy);
    const QString said = m_office->keepServedMark(mark);
    QVERIFY2(said.contains(QLatin1String("the books came back older than this office served them")), qPrintable(said));
    Till three;
    QVERIFY(!logIn(three).isEmpty());
    const Bill c = sell(three);
    QVERIFY2(runningNumber(c.number) > runningNumber(b.number), qPrintable(c.number));

    // Told the books lack what it saw acknowledged, though they hold the document it names: it
    // has not given back since the restore.
    QJsonObject d = logIn(one, reportOf({before.number}, before));
    const QString restore = d.value(wire::BooksRestoreKey).toString();
    QVERIFY(!restore.isEmpty());
    QCOMPARE(d.value(wire::LastAcknowledgedHeldKey), QJsonValue(false));
    QVERIFY(succeeded(sendBack(one, a)));
    QVERIFY(succeeded(sendBack(two, b)));
    QJsonObject seen = reportOf({a.number}, a);
    seen.insert(wire::RestoreSeenKey, restore);
    QCOMPARE(logIn(one, seen).value(wire::LastAcknowledgedHeldKey), QJsonValue(true));

    // A number the office never handed out, on a day the restore moved past: refused, recorded.
    Bill forged{a.document, QString(), QJsonObject()};
    forged.document.insert(wire::BillKey, newKey());
    const QString past = wire::printedNumber(wire::SaleDocument, a.number.mid(2, 8), runningNumber(c.number) + 5);
    const QJsonObject reply = sendBack(one, forged, past);
    QVERIFY(!succeeded(reply));
    QVERIFY2(reply.value(wire::MessageKey).toString().contains(past), qPrintable(reply.value(wire::MessageKey).toString()));
    bo::Connection db(QStringLiteral("marked-check"), m_office->databasePath());
    QCOMPARE(db.scalar("SELECT count(*) FROM refused_document WHERE client_key = ?",
                       {forged.document.value(wire::BillKey).toString()})
                 .toInt(),
             1);

    // Started again on the same books: as served, nothing moves.
    close();
    open();
    QVERIFY(m_office->keepServedMark(mark).isEmpty());
}

// A till's word never takes the day's numbers past the office's form: a report at its last
// number moves nothing, and a day whose numbers are used up refuses the next bill rather than
// number it with a seventh digit.
void TestBackOfficeRestore::numbersStayInTheForm()
{
    Till till;
    QVERIFY(!logIn(till).isEmpty());
    const Bill held = sell(till);
    QVERIFY(!held.number.isEmpty());
    const QString day = held.number.mid(2, 8);
    bo::Connection db(QStringLiteral("form-check"), m_office->databasePath());
    const auto counter = [&] {
        return db.scalar("SELECT last_no FROM bill_counter WHERE contact_id = ? AND kind = 'sale' AND day = ?", {Store, day})
            .toInt();
    };
    const int before = counter();
    // Whatever the till says of its last document.
    const QString last = QStringLiteral("XS") + day + QStringLiteral("999999");
    for (const QJsonObject &report : {reportOf({last}, held), QJsonObject{{wire::PrintedReportKey, QJsonArray{last}}}})
        QVERIFY(!logIn(till, report).isEmpty());
    QCOMPARE(counter(), before);

    db.exec("UPDATE bill_counter SET last_no = 999999 WHERE contact_id = ? AND kind = 'sale' AND day = ?", {Store, day});
    const Bill refused = sell(till);
    QVERIFY(refused.number.isEmpty());
    QCOMPARE(counter(), 999999);
    db.exec("UPDATE bill_counter SET last_no = ? WHERE contact_id = ? AND kind = 'sale' AND day = ?", {before + 1, Store, day});
}

QTEST_GUILESS_MAIN(TestBackOfficeRestore)
#include "tst_backoffice_restore.moc"
