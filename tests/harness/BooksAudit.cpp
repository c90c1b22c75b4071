#include "BooksAudit.h"

#include "FilePeek.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace BooksAudit {

namespace {

qint64 cents(double amount)
{
    return qRound64(amount * 100);
}

qint64 centsOf(const QJsonObject &document, const char *key)
{
    const QJsonValue value = document.value(QLatin1String(key));
    return cents(value.isString() ? value.toString().toDouble() : value.toDouble());
}

QString money(qint64 amount)
{
    return QString::number(amount / 100.0, 'f', 2);
}

QJsonObject parsed(const QVariant &json)
{
    return QJsonDocument::fromJson(json.toString().toUtf8()).object();
}

// A sold bill's money as booked.
struct Bill
{
    QString saleId;
    QString saleNo;
    QString clientId;
    QString contactId;
    qint64 cash = 0, bank = 0, stored = 0, phone = 0;
    qint64 due = 0;
    qint64 arrears = 0;   // what the member was let owe on it
    qint64 lines = 0;     // its lines' "AfterAmt" added
    int lineCount = 0;
    bool linesTook = false;   // its lines carry what they took (older bills carry prices only)
    qint64 points = 0;    // what it gave its member
    bool pointsKept = false;   // it says what it gave (older bills do not)
    QString shiftId;
    QString createDate;
    bool voided = false;

    qint64 tenders() const { return cash + bank + stored + phone; }
    qint64 took() const { return due - arrears; }
};

qint64 pointsOf(const QJsonObject &document)
{
    const QJsonValue value = document.value(QLatin1String("TotalPoints"));
    return qRound64(value.isString() ? value.toString().toDouble() : value.toDouble());
}

// Dates are booked with a blank or a "T" between day and time.
QString dateOf(const QVariant &stored)
{
    return stored.toString().replace(QLatin1Char('T'), QLatin1Char(' '));
}

// Arrears are booked where a member is on the bill and it was paid short of what was due
// (the back office books any short part above half a cent).
Bill billOf(const QVariantList &row)
{
    Bill b;
    b.saleId = row.value(0).toString();
    b.saleNo = row.value(1).toString();
    b.clientId = row.value(2).toString().trimmed();
    b.contactId = row.value(4).toString();
    const QJsonObject bill = parsed(row.value(3));
    b.cash = centsOf(bill, "CashAmt");
    b.bank = centsOf(bill, "BankAmt");
    b.stored = centsOf(bill, "PreAmt");
    b.phone = centsOf(bill, "AlipayAmt") + centsOf(bill, "WeChatAmt");
    b.due = centsOf(bill, "FAReceAmt");
    const qint64 shortBy = b.due - centsOf(bill, "ReceAmt");
    b.arrears = !b.clientId.isEmpty() && shortBy > 0 ? shortBy : 0;
    for (const QJsonValue &line : bill.value(QLatin1String("ProductList")).toArray()) {
        b.lines += centsOf(line.toObject(), "AfterAmt");
        b.linesTook = b.linesTook || line.toObject().contains(QLatin1String("AfterAmt"));
        ++b.lineCount;
    }
    b.points = b.clientId.isEmpty() ? 0 : pointsOf(bill);
    b.pointsKept = bill.contains(QLatin1String("TotalPoints"));
    b.shiftId = row.value(5).toString();
    b.createDate = dateOf(row.value(6));
    b.voided = row.value(7).toInt() == 1;
    return b;
}

QList<Bill> bills(FilePeek &db)
{
    QList<Bill> out;
    for (const QVariantList &row : db.rows(QStringLiteral("SELECT sale_id, sale_no, client_id, bill_json,"
                                                          " contact_id, shift_id, create_date, write_back"
                                                          " FROM sale_bill ORDER BY create_date, rowid")))
        out << billOf(row);
    return out;
}

// A return's money as booked.
struct Return
{
    QString returnNo;
    QString saleId;
    QString clientId;
    qint64 cash = 0, bank = 0, stored = 0, phone = 0;
    qint64 credited = 0;   // the short part of the refund, put on the member's account
    qint64 points = 0;     // what it took back from its member
    QString shiftId;
    QString createDate;
    bool voided = false;

    // Its whole amount: what went back through the tenders and onto the account.
    qint64 given() const { return cash + bank + stored + phone + credited; }
};

QList<Return> returns(FilePeek &db)
{
    QList<Return> out;
    for (const QVariantList &row : db.rows(QStringLiteral("SELECT return_no, sale_id, client_id, return_json,"
                                                          " shift_id, create_date"
                                                          " FROM sale_return ORDER BY create_date, rowid"))) {
        Return r;
        r.returnNo = row.value(0).toString();
        r.saleId = row.value(1).toString().trimmed();
        r.clientId = row.value(2).toString().trimmed();
        const QJsonObject document = parsed(row.value(3));
        r.cash = centsOf(document, "CashAmt");
        r.bank = centsOf(document, "BankAmt");
        r.stored = centsOf(document, "PreAmt");
        r.phone = centsOf(document, "AlipayAmt") + centsOf(document, "WeChatAmt");
        r.points = r.clientId.isEmpty() ? 0 : pointsOf(document);
        r.shiftId = row.value(4).toString();
        r.createDate = dateOf(row.value(5));
        r.voided = centsOf(document, "WriteBack") == 100;
        const qint64 shortBy = centsOf(document, "FAReceAmt") - centsOf(document, "ReceAmt");
        r.credited = !r.clientId.isEmpty() && shortBy > 0 ? shortBy : 0;
        out << r;
    }
    return out;
}

// What the documents did to each member's account and points, by client id.
struct Moves
{
    qint64 topUps = 0, stored = 0, arrears = 0, returned = 0;
    qint64 pointsGiven = 0, pointsTaken = 0;
    qint64 net() const { return topUps - stored - arrears + returned; }
    qint64 pointsNet() const { return pointsGiven - pointsTaken; }
};

QHash<QString, Moves> moves(FilePeek &db)
{
    QHash<QString, Moves> out;
    for (const Bill &b : bills(db)) {
        if (b.clientId.isEmpty())
            continue;
        out[b.clientId].stored += b.stored;
        out[b.clientId].arrears += b.arrears;
        out[b.clientId].pointsGiven += b.points;
    }
    for (const Return &r : returns(db))
        if (!r.clientId.isEmpty()) {
            out[r.clientId].returned += r.stored + r.credited;
            out[r.clientId].pointsTaken += r.points;
        }
    for (const QVariantList &row : db.rows(QStringLiteral("SELECT client_id, amt_cur_receive, fav_amt FROM client_receive")))
        out[row.value(0).toString()].topUps += cents(row.value(1).toDouble()) + cents(row.value(2).toDouble());
    return out;
}

// Whether the store's till keeps stored value apart when it refunds: a single store that
// keeps members' stored value ("IsMemberStore"), not a till of the chain edition.
bool keepsStoredValue(FilePeek &db, const QString &contactId)
{
    const bool chain = db.value(QStringLiteral("SELECT is_many_stores FROM store WHERE contact_id = ?"), {contactId})
                           .toString() == QLatin1String("1");
    const QVariant memberStore =
        db.value(QStringLiteral("SELECT value FROM sys_config WHERE contact_id = ? AND code = 'IsMemberStore'"), {contactId});
    return !chain && memberStore.toString() == QLatin1String("1");
}

// Whether every piece of the bill has come back.
bool wholeReturned(FilePeek &db, const QString &saleId)
{
    const QList<QVariantList> sums = db.rows(QStringLiteral("SELECT COALESCE(sum(sale_count), 0),"
                                                            " COALESCE(sum(no_return_count), 0)"
                                                            " FROM sale_line WHERE sale_id = ?"),
                                             {saleId});
    return !sums.isEmpty() && sums.first().value(0).toDouble() > 0 && sums.first().value(1).toDouble() < 0.0005;
}

} // namespace

QStringList billTenders(const QString &officeDb)
{
    FilePeek db(officeDb);
    QStringList faults;
    for (const Bill &b : bills(db)) {
        if (b.tenders() == b.took())
            continue;
        faults << QStringLiteral("bill %1: tenders %2 (cash %3, card %4, stored value %5, phone %6)"
                                 " but it took %7 (due %8, arrears %9)")
                      .arg(b.saleNo, money(b.tenders()), money(b.cash), money(b.bank), money(b.stored),
                           money(b.phone), money(b.took()), money(b.due), money(b.arrears));
    }
    return faults;
}

QStringList billLines(const QString &officeDb, const Openings &openings)
{
    FilePeek db(officeDb);
    QStringList faults;
    for (const Bill &b : bills(db)) {
        if (!b.linesTook || b.lines == b.due || openings.bills.contains(b.saleId))
            continue;
        faults << QStringLiteral("bill %1: its %2 lines (AfterAmt) add up to %3, but it took %4 (paid %5, arrears %6)")
                      .arg(b.saleNo)
                      .arg(b.lineCount)
                      .arg(money(b.lines), money(b.due), money(b.took()), money(b.arrears));
    }
    return faults;
}

QStringList billReturns(const QString &officeDb)
{
    FilePeek db(officeDb);
    QHash<QString, QList<Return>> bySale;
    for (const Return &r : returns(db))
        if (!r.saleId.isEmpty())
            bySale[r.saleId] << r;
    QStringList faults;
    for (const Bill &b : bills(db)) {
        const QList<Return> taken = bySale.value(b.saleId);
        if (taken.isEmpty())
            continue;
        // Each tender gives back no more than it paid, as the refund dialog keeps it: a
        // guest's phone payment comes back as cash, a member's onto the stored value. Where
        // the dialog cannot keep stored value apart its part comes back as cash: a till of
        // the chain edition or of a store without stored value (every return of the bill); a
        // return without the member (that return alone: the others still keep the member's
        // stored value apart). A bill paid by cash, card and stored value alike is no
        // exception: its two rows take cash and card, and the rest goes back to the member's
        // account. The short part of a refund that goes onto a member's account is the
        // member's own choice, asked with the figures: only the whole bounds it.
        const qint64 cashPot = b.cash + (b.clientId.isEmpty() ? b.phone : 0);
        const qint64 prePot = b.stored + (b.clientId.isEmpty() ? 0 : b.phone);
        const bool billPooled = !keepsStoredValue(db, b.contactId);
        QStringList numbers;
        qint64 given = 0, cash = 0, bank = 0, stored = 0;
        qint64 keptCash = 0;   // cash of the returns that keep stored value apart
        bool somePooled = false;
        bool memberOnAll = true;
        qint64 pointsTaken = 0;
        for (const Return &r : taken) {
            numbers << r.returnNo;
            given += r.given();
            cash += r.cash + r.phone;
            bank += r.bank;
            stored += r.stored;
            const bool pooled = billPooled || r.clientId.isEmpty();
            somePooled = somePooled || pooled;
            if (!pooled)
                keptCash += r.cash + r.phone;
            memberOnAll = memberOnAll && !b.clientId.isEmpty() && r.clientId == b.clientId;
            pointsTaken += r.points;
        }
        const QString head = QStringLiteral("bill %1 (returns %2)").arg(b.saleNo, numbers.join(QStringLiteral(", ")));
        // The whole is bounded by what was due: the part a member was let owe comes back
        // onto the account (clearing what is owed), never paid out, so the money paid out
        // is bounded by what the bill took.
        if (given > b.due)
            faults << QStringLiteral("%1: gave back %2 of the %3 it was due").arg(head, money(given), money(b.due));
        else if (cash + bank > b.took())
            faults << QStringLiteral("%1: paid out %2 in cash and by card of the %3 it took (due %4, arrears %5)")
                          .arg(head, money(cash + bank), money(b.took()), money(b.due), money(b.arrears));
        bool tenderFault = false;
        if (!somePooled && cash > cashPot) {
            tenderFault = true;
            faults << QStringLiteral("%1: gave back %2 in cash of the %3 it took in cash").arg(head, money(cash), money(cashPot));
        }
        if (somePooled && keptCash > cashPot) {
            tenderFault = true;
            faults << QStringLiteral("%1: gave back %2 in cash with the member of the %3 it took in cash")
                          .arg(head, money(keptCash), money(cashPot));
        }
        if (somePooled && cash > cashPot + prePot) {
            tenderFault = true;
            faults << QStringLiteral("%1: gave back %2 in cash of the %3 it took in cash%4")
                          .arg(head, money(cash), money(cashPot + prePot),
                               prePot > 0 ? QStringLiteral(" and stored value") : QString());
        }
        if (bank > b.bank) {
            tenderFault = true;
            faults << QStringLiteral("%1: gave back %2 by card of the %3 it took by card").arg(head, money(bank), money(b.bank));
        }
        if (stored > prePot) {
            tenderFault = true;
            faults << QStringLiteral("%1: gave back %2 to stored value of the %3 it took from stored value")
                          .arg(head, money(stored), money(prePot));
        }
        if (!tenderFault && somePooled && cash + stored > cashPot + prePot)
            faults << QStringLiteral("%1: gave back %2 in cash and stored value of the %3 they took")
                          .arg(head, money(cash + stored), money(cashPot + prePot));
        // Points: never more back than the bill gave; all of them once the bill came back
        // whole, goods and money, from its member.
        if (!b.pointsKept)
            continue;
        if (pointsTaken > b.points)
            faults << QStringLiteral("%1: took back %2 of the %3 points it gave").arg(head).arg(pointsTaken).arg(b.points);
        else if (pointsTaken < b.points && memberOnAll && given == b.due && wholeReturned(db, b.saleId))
            faults << QStringLiteral("%1: came back whole but took back %2 of the %3 points it gave")
                          .arg(head)
                          .arg(pointsTaken)
                          .arg(b.points);
    }
    return faults;
}

QStringList memberAccounts(const QString &officeDb, const Openings &openings)
{
    FilePeek db(officeDb);
    const QHash<QString, Moves> moved = moves(db);
    QStringList faults;
    for (const QVariantList &row : db.rows(QStringLiteral("SELECT client_id, client_code, client_name, pre_amt, rece_amt"
                                                          " FROM client ORDER BY client_code"))) {
        const QString id = row.value(0).toString();
        const qint64 account = cents(row.value(3).toDouble()) - cents(row.value(4).toDouble());
        const qint64 opening = openings.balances.value(id);
        const Moves m = moved.value(id);
        const qint64 expected = opening + m.net();
        if (account == expected)
            continue;
        faults << QStringLiteral("member %1 %2: account %3, but opening %4 + top-ups %5 - stored value %6"
                                 " - arrears %7 on bills + %8 given back by returns = %9")
                      .arg(row.value(1).toString(), row.value(2).toString(), money(account), money(opening),
                           money(m.topUps), money(m.stored), money(m.arrears), money(m.returned), money(expected));
    }
    return faults;
}

QStringList memberPoints(const QString &officeDb, const Openings &openings)
{
    FilePeek db(officeDb);
    const QHash<QString, Moves> moved = moves(db);
    QStringList faults;
    for (const QVariantList &row : db.rows(QStringLiteral("SELECT client_id, client_code, client_name, total_points"
                                                          " FROM client ORDER BY client_code"))) {
        const QString id = row.value(0).toString();
        if (!openings.points.contains(id))
            continue;
        const qint64 points = qRound64(row.value(3).toDouble());
        const qint64 opening = openings.points.value(id);
        const Moves m = moved.value(id);
        if (points == opening + m.pointsNet())
            continue;
        faults << QStringLiteral("member %1 %2: %3 points, but opening %4 + %5 given by bills - %6 taken back by"
                                 " returns = %7")
                      .arg(row.value(1).toString(), row.value(2).toString())
                      .arg(points)
                      .arg(opening)
                      .arg(m.pointsGiven)
                      .arg(m.pointsTaken)
                      .arg(opening + m.pointsNet());
    }
    return faults;
}

namespace {

enum Tender { Cash, Bank, Pre, Alipay, WeChat, TenderCount };

// A login period's figures as its documents give them, in cents.
struct Period
{
    qint64 sales[TenderCount] = {};
    qint64 refunds[TenderCount] = {};
    qint64 due = 0;
    qint64 returned = 0;   // the returns' whole amounts
    qint64 credited = 0;   // of it, the short parts put on members' accounts
    int saleCount = 0, returnCount = 0;
    qint64 topUps[4] = {};   // by how they were paid: cash, card, Alipay, WeChat Pay
    qint64 gifts = 0;
    QStringList late;      // documents booked in it after its handover
};

} // namespace

QStringList handovers(const QString &officeDb)
{
    FilePeek db(officeDb);
    const QList<QVariantList> handed = db.rows(QStringLiteral(
        "SELECT h.shift_id, h.handed_at, h.total_cash_amt, h.recharge_amt, h.figures_json, s.start_date"
        " FROM shift_handover h LEFT JOIN user_shift s ON s.shift_id = h.shift_id ORDER BY h.handed_at, h.rowid"));
    if (handed.isEmpty())
        return {};
    QHash<QString, Period> periods;
    QHash<QString, QString> handedAt;
    for (const QVariantList &row : handed) {
        periods.insert(row.value(0).toString(), Period());
        handedAt.insert(row.value(0).toString(), dateOf(row.value(1)));
    }
    for (const Bill &b : bills(db)) {
        if (b.voided || !periods.contains(b.shiftId))
            continue;
        Period &p = periods[b.shiftId];
        const QJsonObject bill = parsed(db.value(QStringLiteral("SELECT bill_json FROM sale_bill WHERE sale_id = ?"),
                                                 {b.saleId}));
        p.sales[Cash] += b.cash;
        p.sales[Bank] += b.bank;
        p.sales[Pre] += b.stored;
        p.sales[Alipay] += centsOf(bill, "AlipayAmt");
        p.sales[WeChat] += centsOf(bill, "WeChatAmt");
        p.due += b.due;
        ++p.saleCount;
        if (b.createDate > handedAt.value(b.shiftId))
            p.late << QStringLiteral("sale %1 at %2").arg(b.saleNo, b.createDate);
    }
    for (const Return &r : returns(db)) {
        if (r.voided || !periods.contains(r.shiftId))
            continue;
        Period &p = periods[r.shiftId];
        p.refunds[Cash] += r.cash;
        p.refunds[Bank] += r.bank;
        // What went onto a member's account is stored value given back.
        p.refunds[Pre] += r.stored + r.credited;
        p.refunds[Alipay] += r.phone;   // a return has no phone tender; should one come, it counts here
        p.returned += r.given();
        p.credited += r.credited;
        ++p.returnCount;
        if (r.createDate > handedAt.value(r.shiftId))
            p.late << QStringLiteral("return %1 at %2").arg(r.returnNo, r.createDate);
    }
    for (const QVariantList &row : db.rows(QStringLiteral("SELECT shift_id, amt_cur_receive, fav_amt, top_up_type,"
                                                          " receive_no, create_date FROM client_receive"))) {
        const QString shiftId = row.value(0).toString();
        if (!periods.contains(shiftId))
            continue;
        Period &p = periods[shiftId];
        const int type = row.value(3).toInt();
        p.topUps[(type >= 1 && type <= 4) ? type - 1 : 0] += cents(row.value(1).toDouble());
        p.gifts += cents(row.value(2).toDouble());
        if (dateOf(row.value(5)) > handedAt.value(shiftId))
            p.late << QStringLiteral("top-up %1 at %2").arg(row.value(4).toString(), dateOf(row.value(5)));
    }

    static const char *const TenderKeys[TenderCount] = {"CashAmt", "BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt"};
    static const char *const TopUpKeys[4] = {"PreCashAmt", "PreBankAmt", "PreAlipayAmt", "PreWeChatAmt"};
    QStringList faults;
    for (const QVariantList &row : handed) {
        const Period &p = periods.value(row.value(0).toString());
        const QJsonObject shown = parsed(row.value(4));
        const QString head = QStringLiteral("handover at %1 (period from %2, %3 sales, %4 returns)")
                                 .arg(dateOf(row.value(1)), dateOf(row.value(5)))
                                 .arg(p.saleCount)
                                 .arg(p.returnCount);
        const auto check = [&](const QString &figure, qint64 booked, qint64 documents, const QString &how) {
            if (booked != documents)
                faults << QStringLiteral("%1: %2 %3, but its documents give %4%5")
                              .arg(head, figure, money(booked), money(documents), how);
        };
        const auto count = [&](const char *key, int documents) {
            const qint64 booked = qRound64(shown.value(QLatin1String(key)).toDouble());
            if (booked != documents)
                faults << QStringLiteral("%1: %2 %3, but its documents give %4")
                              .arg(head, QLatin1String(key))
                              .arg(booked)
                              .arg(documents);
        };
        count("SaleCount", p.saleCount);
        check(QStringLiteral("FAReceAmt"), centsOf(shown, "FAReceAmt"), p.due, QString());
        qint64 total = 0;
        for (int t = 0; t < TenderCount; ++t) {
            const qint64 net = p.sales[t] - p.refunds[t];
            total += net;
            check(QLatin1String(TenderKeys[t]), centsOf(shown, TenderKeys[t]), net,
                  QStringLiteral(" (sales %1 less returns %2)").arg(money(p.sales[t]), money(p.refunds[t])));
        }
        check(QStringLiteral("TotalAmt"), centsOf(shown, "TotalAmt"), total, QString());
        count("ReturnCount", p.returnCount);
        check(QStringLiteral("ReturnTotalAmt"), centsOf(shown, "ReturnTotalAmt"), p.returned,
              QStringLiteral(" (the returns' whole amounts, %1 of it onto members' accounts)").arg(money(p.credited)));
        qint64 topUps = 0;
        for (int t = 0; t < 4; ++t) {
            topUps += p.topUps[t];
            check(QLatin1String(TopUpKeys[t]), centsOf(shown, TopUpKeys[t]), p.topUps[t], QString());
        }
        check(QStringLiteral("ClientTopUpAmt"), centsOf(shown, "ClientTopUpAmt"), topUps, QString());
        check(QStringLiteral("ClientGivingAmt"), centsOf(shown, "ClientGivingAmt"), p.gifts, QString());
        // What the counter posted: the cash to hand over and the top-ups.
        check(QStringLiteral("posted TotalCashAmt"), cents(row.value(2).toDouble()), p.sales[Cash] - p.refunds[Cash] + p.topUps[0],
              QStringLiteral(" (cash %1 and top-ups in cash %2)")
                  .arg(money(p.sales[Cash] - p.refunds[Cash]), money(p.topUps[0])));
        check(QStringLiteral("posted RechargeAmt"), cents(row.value(3).toDouble()), topUps, QString());
        for (const QString &late : p.late)
            faults << QStringLiteral("%1: %2 is booked in the period after its handover").arg(head, late);
    }
    return faults;
}

QStringList keptBills(const QString &ledgerDb)
{
    if (!QFile::exists(ledgerDb))
        return {};
    FilePeek ledger(ledgerDb);
    // A balance short, arrears the store does not allow, a stock: all known at the counter.
    static const QRegularExpression knowable(QStringLiteral("余额|欠款|库存"));
    QStringList faults;
    for (const QVariantList &row : ledger.rows(QStringLiteral("SELECT seq, kind, client_key, message, bill_json"
                                                              " FROM pending_bill WHERE state = 'refused' ORDER BY seq"))) {
        const QString message = row.value(3).toString();
        if (!message.contains(knowable))
            continue;
        const QJsonObject document = parsed(row.value(4));
        faults << QStringLiteral("kept %1 no. %2 (key %3, due %4, stored value %5) refused: %6")
                      .arg(row.value(1).toString(), row.value(0).toString(), row.value(2).toString(),
                           money(centsOf(document, "FAReceAmt")), money(centsOf(document, "PreAmt")), message);
    }
    return faults;
}

QStringList audit(const QString &officeDb, const QString &ledgerDb, const Openings &openings)
{
    return billTenders(officeDb) + billLines(officeDb, openings) + billReturns(officeDb) + memberAccounts(officeDb, openings)
        + memberPoints(officeDb, openings) + handovers(officeDb) + keptBills(ledgerDb);
}

Openings openingsNow(const QString &officeDb)
{
    FilePeek db(officeDb);
    const QHash<QString, Moves> moved = moves(db);
    Openings openings;
    for (const QVariantList &row : db.rows(QStringLiteral("SELECT client_id, pre_amt, rece_amt, total_points FROM client"))) {
        const QString id = row.value(0).toString();
        openings.balances.insert(id, cents(row.value(1).toDouble()) - cents(row.value(2).toDouble()) - moved.value(id).net());
        openings.points.insert(id, qRound64(row.value(3).toDouble()) - moved.value(id).pointsNet());
    }
    for (const QVariantList &row : db.rows(QStringLiteral("SELECT sale_id FROM sale_bill")))
        openings.bills.insert(row.value(0).toString());
    return openings;
}

Openings openingsOfSeed(const QString &seedJson)
{
    QFile file(seedJson);
    Openings openings;
    if (!file.open(QIODevice::ReadOnly))
        return openings;
    const QJsonObject seed = QJsonDocument::fromJson(file.readAll()).object();
    for (const QJsonValue &merchant : seed.value(QStringLiteral("Merchants")).toArray())
        for (const QJsonValue &member : merchant.toObject().value(QStringLiteral("Members")).toArray()) {
            const QJsonObject m = member.toObject();
            const QString id = m.value(QStringLiteral("ClientId")).toString();
            openings.balances.insert(id, centsOf(m, "PreAmt") - centsOf(m, "ReceAmt"));
            openings.points.insert(id, pointsOf(m));
        }
    return openings;
}

} // namespace BooksAudit
