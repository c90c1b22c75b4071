// The books audit itself: small books on the back office's own tables, each breaking one
// rule once, must be named with the document and the figures; books that add up (change,
// a split, a member's arrears, returns in parts, a top-up, a short refund put on the
// account, lines that share a cent, points given and taken back, a handover of all of it)
// pass. And the demo data a first start copies must add up.
#include "BooksAudit.h"
#include "EmbeddedBackOffice.h"
#include "FilePeek.h"
#include "Ledger/PendingBills.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// 张敏 (8800001) of the demo store store001; 陈静 (9900001) of the chain store branch001.
const QString Store = QStringLiteral("8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a01");
const QString Member = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d01");
const QString Branch = QStringLiteral("8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a02");
const QString BranchMember = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d11");

struct Tenders {
    double cash = 0, bank = 0, pre = 0, phone = 0;
    double due = 0, rece = -1;   // rece -1: what the tenders add up to
    int points = 0;              // given by a bill, taken back by a return
    QList<double> lines = {};    // a bill's lines' "AfterAmt"; none: one line of the due
};

// A back office with the demo stores, written to as the back office books, or not.
class Books
{
public:
    Books() : m_office(new EmbeddedBackOffice(m_dir.path())), db(m_office->databasePath()),
              ledger(QDir(m_dir.path()).filePath(QStringLiteral("pending_bills.db")))
    {
        m_office->close();
        openings = BooksAudit::openingsNow(db);
    }

    QStringList faults() { return BooksAudit::audit(db, ledger, openings); }

    // A bill; with moveAccount, the member's account moves as the back office moves it.
    QString sale(const QString &no, const QString &clientId, const Tenders &t, bool moveAccount = true)
    {
        const double rece = t.rece < 0 ? t.cash + t.bank + t.pre + t.phone : t.rece;
        QJsonArray lines;
        for (const double amount : t.lines.isEmpty() ? QList<double>{t.due} : t.lines)
            lines.append(QJsonObject{{"SaleCount", 1}, {"AfterAmt", amount}});
        const QJsonObject bill{{"SaleNo", no},  {"ClientId", clientId}, {"CashAmt", t.cash}, {"BankAmt", t.bank},
                               {"PreAmt", t.pre}, {"WeChatAmt", t.phone}, {"AlipayAmt", 0},
                               {"FAReceAmt", t.due}, {"ReceAmt", rece}, {"TotalPoints", t.points},
                               {"ProductList", lines}};
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        run(QStringLiteral("INSERT INTO sale_bill(sale_id, contact_id, sale_no, client_id, shift_id,"
                                                  " create_date, bill_json) VALUES (?, ?, ?, ?, ?, %1, ?)").arg(when()),
                                   {id, store, no, clientId, shift, json(bill)});
        for (int i = 0; i < lines.size(); ++i)
            run(QStringLiteral("INSERT INTO sale_line(line_id, sale_id, line_no, sale_count, no_return_count,"
                               " line_json) VALUES (?, ?, ?, 1, 1, '{}')"),
                {QUuid::createUuid().toString(), id, i + 1});
        const double shortBy = t.due - rece;
        if (moveAccount && !clientId.isEmpty()) {
            moveMember(clientId, -t.pre, shortBy > 0.005 ? shortBy : 0);
            movePoints(clientId, t.points);
        }
        return id;
    }
    // A return against a bill (saleId empty: a free return).
    void refund(const QString &no, const QString &saleId, const QString &clientId, const Tenders &t,
                bool moveAccount = true)
    {
        const double rece = t.rece < 0 ? t.cash + t.bank + t.pre : t.rece;
        const QJsonObject document{{"ReturnNo", no}, {"CashAmt", t.cash}, {"BankAmt", t.bank}, {"PreAmt", t.pre},
                                   {"FAReceAmt", t.due}, {"ReceAmt", rece}, {"TotalPoints", t.points}};
        run(QStringLiteral("INSERT INTO sale_return(return_id, contact_id, return_no, sale_id,"
                                                  " client_id, shift_id, create_date, return_json)"
                                                  " VALUES (?, ?, ?, ?, ?, ?, %1, ?)").arg(when()),
                                   {QUuid::createUuid().toString(), store, no, saleId, clientId, shift, json(document)});
        const double shortBy = t.due - rece;
        if (moveAccount && !clientId.isEmpty()) {
            moveMember(clientId, t.pre + (shortBy > 0.005 ? shortBy : 0), 0);
            movePoints(clientId, -t.points);
        }
    }
    // Every piece of the bill has come back.
    void allBack(const QString &saleId)
    {
        run(QStringLiteral("UPDATE sale_line SET no_return_count = 0 WHERE sale_id = ?"), {saleId});
    }
    // type: paid 1 in cash, 2 by card, 3 Alipay, 4 WeChat Pay.
    void topUp(const QString &clientId, double amount, double gift, bool moveAccount = true, int type = 1)
    {
        run(QStringLiteral("INSERT INTO client_receive(receive_id, receive_no, contact_id, client_id,"
                                                  " amt_cur_receive, fav_amt, top_up_type, shift_id, create_date,"
                                                  " receive_json) VALUES (?, 'CZ1', ?, ?, ?, ?, ?, ?, %1, '{}')").arg(when()),
                                   {QUuid::createUuid().toString(), Store, clientId, amount, gift, type, shift});
        if (moveAccount)
            moveMember(clientId, amount + gift, 0);
    }
    // Paid in (pre_amt) and owed (rece_amt) moved by hand.
    void moveMember(const QString &clientId, double paidIn, double owed)
    {
        run(QStringLiteral("UPDATE client SET pre_amt = pre_amt + ?, rece_amt = rece_amt + ?"
                                                  " WHERE client_id = ?"),
                                   {paidIn, owed, clientId});
    }
    void movePoints(const QString &clientId, int points)
    {
        run(QStringLiteral("UPDATE client SET total_points = total_points + ? WHERE client_id = ?"), {points, clientId});
    }
    // A login period begins: the documents that follow are booked in it.
    void openPeriod(const QString &start)
    {
        shift = QUuid::createUuid().toString(QUuid::WithoutBraces);
        run(QStringLiteral("INSERT INTO user_shift(shift_id, contact_id, user_id, device_id, start_date)"
                           " VALUES (?, ?, 'cashier', 'till', ?)"),
            {shift, store, start});
    }
    // The period is handed over with the office's figures (the keys not given are 0) and what
    // the counter posted.
    void handOver(const QString &at, const QJsonObject &figures, double totalCash, double recharge)
    {
        run(QStringLiteral("UPDATE user_shift SET end_date = ?, total_cash_amt = ?, recharge_amt = ? WHERE shift_id = ?"),
            {at, totalCash, recharge, shift});
        run(QStringLiteral("INSERT INTO shift_handover(shift_id, handed_at, total_cash_amt, recharge_amt, figures_json)"
                           " VALUES (?, ?, ?, ?, ?)"),
            {shift, at, totalCash, recharge, json(figures)});
    }
    // A kept sale the back office refused with that reason.
    void keptAndRefused(const QString &message)
    {
        PendingBills kept(ledger);
        const QString key = PendingBills::newClientKey();
        QVERIFY(kept.keep(QJsonObject{{"ClientBillKey", key}, {"ClientId", Member}, {"PreAmt", 12.5},
                                      {"FAReceAmt", 12.5}, {"ProductList", QJsonArray{QJsonObject{}}}}));
        QVERIFY(kept.setState(key, PendingBills::State::Refused, message));
    }

private:
    void run(const QString &sql, const QVariantList &values)
    {
        if (!peek().exec(sql, values))
            QTest::qFail(qPrintable(QStringLiteral("not written: ") + sql), __FILE__, __LINE__);
    }
    template <typename T>
    static QString json(const T &object) { return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)); }
    FilePeek &peek()
    {
        if (!m_peek)
            m_peek.reset(new FilePeek(db));
        return *m_peek;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<EmbeddedBackOffice> m_office;
    std::unique_ptr<FilePeek> m_peek;

public:
    const QString db;
    const QString ledger;
    BooksAudit::Openings openings;
    QString store = Store;   // the store the next documents are booked in
    QString shift;           // the login period they are booked in
    QString date;            // and when ("": now)

private:
    QString when() const
    {
        return date.isEmpty() ? QStringLiteral("datetime('now')") : QStringLiteral("'%1'").arg(date);
    }
};

using Booking = std::function<void(Books &)>;

} // namespace

Q_DECLARE_METATYPE(Booking)

class TestBooksAudit : public QObject
{
    Q_OBJECT
private slots:
    void booksThatAddUp();
    void eachRuleBrokenOnce_data();
    void eachRuleBrokenOnce();
    void demoDataOnTheFirstStart();
};

// A day that adds up: cash with its change already off, a split of cash and card, a member
// paying from stored value and owing the rest, a phone payment; returns in parts to the
// cent, a member's refund to stored value and a short refund put on the account; stored
// value back as cash where the refund dialog cannot keep it apart (a return without the
// member, the chain edition), and onto the account where its two rows hold cash and card; a top-up with a gift; a
// kept bill refused for a reason the counter could not know.
void TestBooksAudit::booksThatAddUp()
{
    Books books;
    books.sale("XS1", "", {7.5, 0, 0, 0, 7.5});
    const QString split = books.sale("XS2", "", {5, 7, 0, 0, 12});
    const QString member = books.sale("XS3", Member, {5, 0, 20, 0, 30});   // owes 5.00
    const QString thirds = books.sale("XS4", "", {8, 0, 0, 0, 8});
    const QString phone = books.sale("XS5", Member, {0, 0, 0, 9.9, 9.9});
    books.refund("TH1", split, "", {2.5, 3.5, 0, 0, 6});
    books.refund("TH2", split, "", {2.5, 3.5, 0, 0, 6});
    for (const char *no : {"TH3", "TH4"})
        books.refund(no, thirds, "", {2.66, 0, 0, 0, 2.66});
    books.refund("TH5", thirds, "", {2.68, 0, 0, 0, 2.68});
    books.refund("TH6", member, Member, {0, 0, 20, 0, 20});
    books.refund("TH7", member, Member, {1, 0, 0, 0, 5, 1});   // 4.00 put on the account
    books.refund("TH8", phone, Member, {0, 0, 9.9, 0, 9.9});
    books.refund("TH9", "", "", {3, 0, 0, 0, 3});   // a free return
    const QString cashOfAMember = books.sale("XS6", Member, {6, 0, 0, 0, 6});
    books.refund("TH10", cashOfAMember, Member, {4, 0, 0, 0, 4});
    books.refund("TH11", cashOfAMember, Member, {2, 0, 0, 0, 2});
    const QString three = books.sale("XS7", Member, {5, 7, 10, 0, 22});
    books.refund("TH12", three, Member, {5, 7, 0, 0, 22, 12});   // two rows, the stored value onto the account
    const QString noMember = books.sale("XS8", Member, {5, 0, 5, 0, 10});
    books.refund("TH13", noMember, "", {10, 0, 0, 0, 10});
    books.store = Branch;
    const QString chain = books.sale("XS9", BranchMember, {0, 0, 8, 0, 8});
    books.refund("TH14", chain, BranchMember, {8, 0, 0, 0, 8});
    books.store = Store;
    books.topUp(Member, 100, 20);
    books.keptAndRefused(QStringLiteral("单据号已使用，内容与已保存的销售单不同"));
    // Points: a bill back whole in two parts takes back all it gave.
    const QString pointed = books.sale("XS10", Member, {9, 0, 0, 0, 9, -1, 2, {4.5, 4.5}});
    books.refund("TH15", pointed, Member, {4.5, 0, 0, 0, 4.5, -1, 1});
    books.refund("TH16", pointed, Member, {4.5, 0, 0, 0, 4.5, -1, 1});
    books.allBack(pointed);
    // A bill left owing on the account comes back onto it, in two parts: the debt cleared.
    const QString owed = books.sale("XS11", Member, {1, 0, 0, 0, 4});   // owes 3.00
    books.refund("TH17", owed, Member, {0, 0, 0, 0, 2, 0});   // 2.00 onto the account
    books.refund("TH18", owed, Member, {1, 0, 0, 0, 2, 1});   // 1.00 onto it, 1.00 in cash
    // A login period handed over as its documents add up: every tender, a member's phone
    // payment, a refund partly onto the account (as stored value given back), top-ups in
    // cash with a gift and by card.
    books.openPeriod(QStringLiteral("2026-01-05 08:00:00"));
    books.date = QStringLiteral("2026-01-05 09:00:00");
    const QString all = books.sale("XS20", Member, {10, 3, 5, 2, 20, -1, 2, {2.84, 15.11, 2.05}});
    books.sale("XS21", "", {7.5, 0, 0, 0, 7.5});
    books.refund("TH20", all, Member, {1, 0, 0, 0, 4, 1, 1});   // 3.00 onto the account
    books.topUp(Member, 100, 20, true, 1);
    books.topUp(Member, 50, 0, true, 2);
    books.handOver(QStringLiteral("2026-01-05 12:00:00"),
                   {{"SaleCount", 2}, {"FAReceAmt", 27.5}, {"CashAmt", 16.5}, {"BankAmt", 3}, {"PreAmt", 2},
                    {"WeChatAmt", 2}, {"TotalAmt", 23.5}, {"ReturnCount", 1}, {"ReturnTotalAmt", 4},
                    {"ClientTopUpAmt", 150}, {"ClientGivingAmt", 20}, {"PreCashAmt", 100}, {"PreBankAmt", 50}},
                   116.5, 150);
    QCOMPARE(books.faults(), QStringList());
}

void TestBooksAudit::eachRuleBrokenOnce_data()
{
    QTest::addColumn<Booking>("book");
    QTest::addColumn<QStringList>("faults");
    const QString zhang = QStringLiteral("member 8800001 张敏: ");

    QTest::newRow("tenders short of the bill") << Booking([](Books &b) {
        b.sale("XS1", "", {7.5, 0, 0, 0, 8, 8});
    }) << QStringList{"bill XS1: tenders 7.50 (cash 7.50, card 0.00, stored value 0.00, phone 0.00) but it took 8.00 (due 8.00, arrears 0.00)"};
    QTest::newRow("cash booked with its change") << Booking([](Books &b) {
        b.sale("XS1", "", {20, 0, 0, 0, 7.5, 7.5});
    }) << QStringList{"bill XS1: tenders 20.00 (cash 20.00, card 0.00, stored value 0.00, phone 0.00) but it took 7.50 (due 7.50, arrears 0.00)"};
    QTest::newRow("a guest let owe") << Booking([](Books &b) {
        b.sale("XS1", "", {5, 0, 0, 0, 8});
    }) << QStringList{"bill XS1: tenders 5.00 (cash 5.00, card 0.00, stored value 0.00, phone 0.00) but it took 8.00 (due 8.00, arrears 0.00)"};
    QTest::newRow("parts over the bill") << Booking([](Books &b) {
        const QString id = b.sale("XS1", "", {8, 0, 0, 0, 8});
        b.refund("TH1", id, "", {5, 0, 0, 0, 5});
        b.refund("TH2", id, "", {3.01, 0, 0, 0, 3.01});
    }) << QStringList{"bill XS1 (returns TH1, TH2): gave back 8.01 of the 8.00 it was due",
                      "bill XS1 (returns TH1, TH2): gave back 8.01 in cash of the 8.00 it took in cash"};
    QTest::newRow("a split refunded from cash twice") << Booking([](Books &b) {
        const QString id = b.sale("XS1", "", {5, 7, 0, 0, 12});
        b.refund("TH1", id, "", {5, 1, 0, 0, 6});
        b.refund("TH2", id, "", {5, 1, 0, 0, 6});
    }) << QStringList{"bill XS1 (returns TH1, TH2): gave back 10.00 in cash of the 5.00 it took in cash"};
    QTest::newRow("a member's phone payment back in cash") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {0, 0, 0, 9.9, 9.9});
        b.refund("TH1", id, Member, {9.9, 0, 0, 0, 9.9});
    }) << QStringList{"bill XS1 (returns TH1): gave back 9.90 in cash of the 0.00 it took in cash"};
    QTest::newRow("a card bill back in cash") << Booking([](Books &b) {
        const QString id = b.sale("XS1", "", {0, 10, 0, 0, 10});
        b.refund("TH1", id, "", {10, 0, 0, 0, 10});
    }) << QStringList{"bill XS1 (returns TH1): gave back 10.00 in cash of the 0.00 it took in cash"};
    QTest::newRow("stored value in parts, over the bill") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {0, 0, 10, 0, 10});
        b.refund("TH1", id, Member, {0, 0, 6, 0, 6});
        b.refund("TH2", id, Member, {0, 0, 4.01, 0, 4.01});
    }) << QStringList{"bill XS1 (returns TH1, TH2): gave back 10.01 of the 10.00 it was due",
                      "bill XS1 (returns TH1, TH2): gave back 10.01 to stored value of the 10.00 it took from stored value"};
    QTest::newRow("a member's cash bill back onto stored value") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {10, 0, 0, 0, 10});
        b.refund("TH1", id, Member, {6, 0, 0, 0, 6});
        b.refund("TH2", id, Member, {0, 0, 4, 0, 4});
    }) << QStringList{"bill XS1 (returns TH1, TH2): gave back 4.00 to stored value of the 0.00 it took from stored value"};
    QTest::newRow("a member's stored value back in cash") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {5, 0, 5, 0, 10});
        b.refund("TH1", id, Member, {10, 0, 0, 0, 10});
    }) << QStringList{"bill XS1 (returns TH1): gave back 10.00 in cash of the 5.00 it took in cash"};
    QTest::newRow("three tenders: stored value back in cash") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {5, 7, 10, 0, 22});
        b.refund("TH1", id, Member, {15, 7, 0, 0, 22});
    }) << QStringList{"bill XS1 (returns TH1): gave back 15.00 in cash of the 5.00 it took in cash"};
    QTest::newRow("the chain till: the card back in cash") << Booking([](Books &b) {
        b.store = Branch;
        const QString id = b.sale("XS1", BranchMember, {5, 7, 10, 0, 22});
        b.refund("TH1", id, BranchMember, {17, 5, 0, 0, 22});
    }) << QStringList{"bill XS1 (returns TH1): gave back 17.00 in cash of the 15.00 it took in cash and stored value"};
    QTest::newRow("without the member: cash and stored value over their part") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {5, 7, 5, 0, 17});
        b.refund("TH1", id, "", {7, 0, 0, 0, 7});
        b.refund("TH2", id, Member, {0, 0, 4, 0, 4});
    }) << QStringList{"bill XS1 (returns TH1, TH2): gave back 11.00 in cash and stored value of the 10.00 they took"};
    QTest::newRow("lines apart from what the bill took") << Booking([](Books &b) {
        b.sale("XS1", "", {17.95, 0, 0, 0, 17.95, -1, 0, {2.85, 15.11}});
    }) << QStringList{"bill XS1: its 2 lines (AfterAmt) add up to 17.96, but it took 17.95 (paid 17.95, arrears 0.00)"};
    QTest::newRow("a bill left owing paid back in cash") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {0, 0, 0, 0, 2});
        b.refund("TH1", id, Member, {2, 0, 0, 0, 2});
    }) << QStringList{"bill XS1 (returns TH1): paid out 2.00 in cash and by card of the 0.00 it took (due 2.00, arrears 2.00)",
                      "bill XS1 (returns TH1): gave back 2.00 in cash of the 0.00 it took in cash"};
    QTest::newRow("lines of a bill booked before the books opened") << Booking([](Books &b) {
        b.sale("XS0", "", {17.95, 0, 0, 0, 17.95, -1, 0, {2.85, 15.11}});
        b.openings = BooksAudit::openingsNow(b.db);
        b.sale("XS1", "", {8.55, 0, 0, 0, 8.55, -1, 0, {2.70, 5.86}});
    }) << QStringList{"bill XS1: its 2 lines (AfterAmt) add up to 8.56, but it took 8.55 (paid 8.55, arrears 0.00)"};
    QTest::newRow("a return without the member pools only itself") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {5, 0, 5, 0, 10});
        b.refund("TH1", id, "", {2, 0, 0, 0, 2});
        b.refund("TH2", id, Member, {8, 0, 0, 0, 8});
    }) << QStringList{"bill XS1 (returns TH1, TH2): gave back 8.00 in cash with the member of the 5.00 it took in cash"};
    QTest::newRow("parts taking back more points than the bill gave") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {14, 0, 0, 0, 14, -1, 9});
        b.refund("TH1", id, Member, {10, 0, 0, 0, 10, -1, 7});
        b.refund("TH2", id, Member, {4, 0, 0, 0, 4, -1, 3});
    }) << QStringList{"bill XS1 (returns TH1, TH2): took back 10 of the 9 points it gave"};
    QTest::newRow("a bill back whole leaving a point behind") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {6, 0, 0, 0, 6, -1, 2, {3, 3}});
        b.refund("TH1", id, Member, {3, 0, 0, 0, 3, -1, 1});
        b.refund("TH2", id, Member, {3, 0, 0, 0, 3, -1, 0});
        b.allBack(id);
    }) << QStringList{"bill XS1 (returns TH1, TH2): came back whole but took back 1 of the 2 points it gave"};
    QTest::newRow("points moved by no document") << Booking([](Books &b) {
        b.movePoints(Member, 5);
    }) << QStringList{zhang + "1285 points, but opening 1280 + 0 given by bills - 0 taken back by returns = 1280"};
    QTest::newRow("a return's points never taken") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {10, 0, 0, 0, 10, -1, 1});
        b.refund("TH1", id, Member, {10, 0, 0, 0, 10, -1, 1}, false);
    }) << QStringList{zhang + "1281 points, but opening 1280 + 1 given by bills - 1 taken back by returns = 1280"};
    const QString handover = QStringLiteral("handover at 2026-01-05 12:00:00 (period from 2026-01-05 08:00:00, ");
    QTest::newRow("a handover without the refund onto the account") << Booking([](Books &b) {
        b.openPeriod(QStringLiteral("2026-01-05 08:00:00"));
        b.date = QStringLiteral("2026-01-05 09:00:00");
        const QString id = b.sale("XS1", Member, {12, 0, 0, 0, 12});
        b.refund("TH1", id, Member, {1, 0, 0, 0, 12, 1});   // 11.00 onto the account
        b.handOver(QStringLiteral("2026-01-05 12:00:00"),
                   {{"SaleCount", 1}, {"FAReceAmt", 12}, {"CashAmt", 11}, {"TotalAmt", 11}, {"ReturnCount", 1},
                    {"ReturnTotalAmt", 1}},
                   11, 0);
    }) << QStringList{handover + "1 sales, 1 returns): PreAmt 0.00, but its documents give -11.00 (sales 0.00 less returns 11.00)",
                      handover + "1 sales, 1 returns): TotalAmt 11.00, but its documents give 0.00",
                      handover + "1 sales, 1 returns): ReturnTotalAmt 1.00, but its documents give 12.00"
                                 " (the returns' whole amounts, 11.00 of it onto members' accounts)"};
    QTest::newRow("a sale after the handover") << Booking([](Books &b) {
        b.openPeriod(QStringLiteral("2026-01-05 08:00:00"));
        b.date = QStringLiteral("2026-01-05 09:00:00");
        b.sale("XS1", "", {3, 0, 0, 0, 3});
        b.handOver(QStringLiteral("2026-01-05 12:00:00"),
                   {{"SaleCount", 1}, {"FAReceAmt", 3}, {"CashAmt", 3}, {"TotalAmt", 3}}, 3, 0);
        b.date = QStringLiteral("2026-01-05 12:01:00");
        b.sale("XS2", "", {3, 0, 0, 0, 3});
    }) << QStringList{handover + "2 sales, 0 returns): SaleCount 1, but its documents give 2",
                      handover + "2 sales, 0 returns): FAReceAmt 3.00, but its documents give 6.00",
                      handover + "2 sales, 0 returns): CashAmt 3.00, but its documents give 6.00 (sales 6.00 less returns 0.00)",
                      handover + "2 sales, 0 returns): TotalAmt 3.00, but its documents give 6.00",
                      handover + "2 sales, 0 returns): posted TotalCashAmt 3.00, but its documents give 6.00"
                                 " (cash 6.00 and top-ups in cash 0.00)",
                      handover + "2 sales, 0 returns): sale XS2 at 2026-01-05 12:01:00 is booked in the period after its handover"};
    QTest::newRow("an account moved by no document") << Booking([](Books &b) {
        b.moveMember(Member, 5, 0);
    }) << QStringList{zhang + "account 505.00, but opening 500.00 + top-ups 0.00 - stored value 0.00 - arrears 0.00 on bills + 0.00 given back by returns = 500.00"};
    QTest::newRow("stored value booked, account untouched") << Booking([](Books &b) {
        b.sale("XS1", Member, {0, 0, 12.5, 0, 12.5}, false);
    }) << QStringList{zhang + "account 500.00, but opening 500.00 + top-ups 0.00 - stored value 12.50 - arrears 0.00 on bills + 0.00 given back by returns = 487.50"};
    QTest::newRow("arrears booked, nothing owed") << Booking([](Books &b) {
        b.moveMember(Member, -500, 0);
        b.openings = BooksAudit::openingsNow(b.db);
        b.sale("XS1", Member, {2, 0, 0, 0, 5}, false);
    }) << QStringList{zhang + "account 0.00, but opening 0.00 + top-ups 0.00 - stored value 0.00 - arrears 3.00 on bills + 0.00 given back by returns = -3.00"};
    QTest::newRow("a refund to stored value never reaching the account") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {0, 0, 12.5, 0, 12.5});
        b.refund("TH1", id, Member, {0, 0, 12.5, 0, 12.5}, false);
    }) << QStringList{zhang + "account 487.50, but opening 500.00 + top-ups 0.00 - stored value 12.50 - arrears 0.00 on bills + 12.50 given back by returns = 500.00"};
    QTest::newRow("a top-up never reaching the account") << Booking([](Books &b) {
        b.topUp(Member, 100, 20, false);
    }) << QStringList{zhang + "account 500.00, but opening 500.00 + top-ups 120.00 - stored value 0.00 - arrears 0.00 on bills + 0.00 given back by returns = 620.00"};
    QTest::newRow("a kept bill refused for the balance") << Booking([](Books &b) {
        b.keptAndRefused(QStringLiteral("会员储值卡余额不足，请改用其他方式付款"));
    }) << QStringList{"kept sale no. 1 (key *, due 12.50, stored value 12.50) refused: 会员储值卡余额不足，请改用其他方式付款"};
    QTest::newRow("a kept bill refused for the stock") << Booking([](Books &b) {
        b.keptAndRefused(QStringLiteral("商品库存不足"));
    }) << QStringList{"kept sale no. 1 (key *, due 12.50, stored value 12.50) refused: 商品库存不足"};
}

void TestBooksAudit::eachRuleBrokenOnce()
{
    QFETCH(Booking, book);
    QFETCH(QStringList, faults);
    Books books;
    book(books);
    QStringList found = books.faults();
    // A kept document's key is made anew each run.
    static const QRegularExpression key(QStringLiteral("key [^,]+,"));
    found.replaceInStrings(key, QStringLiteral("key *,"));
    QCOMPARE(found, faults);
}

// The demo stores as a first start copies them: their bills, returns and members must add
// up from the balances the seed gives the members.
void TestBooksAudit::demoDataOnTheFirstStart()
{
    const QString seed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
    QVERIFY2(QFile::exists(seed), "the build makes backoffice_seed.db beside the programs");
    QTemporaryDir home;
    EmbeddedBackOffice office(home.path(), seed);
    office.close();
    FilePeek db(office.databasePath());
    QVERIFY(db.value(QStringLiteral("SELECT count(*) FROM sale_bill")).toInt() > 0);
    const BooksAudit::Openings openings =
        BooksAudit::openingsOfSeed(QStringLiteral(SOURCE_ROOT "/backoffice/seed/demo_store.json"));
    QVERIFY(openings.balances.contains(Member));
    const QStringList faults = BooksAudit::audit(office.databasePath(), QString(), openings);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    // The balances a cashier finds on the first start are the ones the description gives.
    for (const char *code : {"8800001", "9900001"})
        QCOMPARE(db.value(QStringLiteral("SELECT pre_amt - rece_amt FROM client WHERE client_code = ?"), {code}).toDouble(),
                 openings.balances.value(db.value(QStringLiteral("SELECT client_id FROM client WHERE client_code = ?"),
                                                  {code})
                                             .toString()) / 100.0);
    // Every return mark stands on return documents, and they give back what the lines took.
    QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM sale_line l JOIN sale_bill b ON b.sale_id = l.sale_id"
                                     " WHERE abs(l.sale_count - l.no_return_count"
                                     " - COALESCE((SELECT sum(r.return_count) FROM return_line r"
                                     " WHERE r.sale_line_id = l.line_id), 0)) > 0.0005"))
                 .toInt(),
             0);
    QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM sale_return")).toInt(), 4);
}

QTEST_MAIN(TestBooksAudit)
#include "tst_books_audit.moc"
