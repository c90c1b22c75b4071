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

    qint64 tenders() const { return cash + bank + stored + phone; }
    qint64 took() const { return due - arrears; }
};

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
    return b;
}

QList<Bill> bills(FilePeek &db)
{
    QList<Bill> out;
    for (const QVariantList &row : db.rows(QStringLiteral("SELECT sale_id, sale_no, client_id, bill_json,"
                                                          " contact_id FROM sale_bill ORDER BY create_date, rowid")))
        out << billOf(row);
    return out;
}

// A return's money as booked.
struct Return
{
    QString returnNo;
    QString saleId;
    QString clientId;
    qint64 cash = 0, bank = 0, stored = 0;
    qint64 credited = 0;   // the short part of the refund, put on the member's account

    qint64 given() const { return cash + bank + stored + credited; }
};

QList<Return> returns(FilePeek &db)
{
    QList<Return> out;
    for (const QVariantList &row : db.rows(QStringLiteral("SELECT return_no, sale_id, client_id, return_json"
                                                          " FROM sale_return ORDER BY create_date, rowid"))) {
        Return r;
        r.returnNo = row.value(0).toString();
        r.saleId = row.value(1).toString().trimmed();
        r.clientId = row.value(2).toString().trimmed();
        const QJsonObject document = parsed(row.value(3));
        r.cash = centsOf(document, "CashAmt");
        r.bank = centsOf(document, "BankAmt");
        r.stored = centsOf(document, "PreAmt");
        const qint64 shortBy = centsOf(document, "FAReceAmt") - centsOf(document, "ReceAmt");
        r.credited = !r.clientId.isEmpty() && shortBy > 0 ? shortBy : 0;
        out << r;
    }
    return out;
}

// What the documents did to each member's account, by client id.
struct Moves
{
    qint64 topUps = 0, stored = 0, arrears = 0, returned = 0;
    qint64 net() const { return topUps - stored - arrears + returned; }
};

QHash<QString, Moves> moves(FilePeek &db)
{
    QHash<QString, Moves> out;
    for (const Bill &b : bills(db)) {
        if (b.clientId.isEmpty())
            continue;
        out[b.clientId].stored += b.stored;
        out[b.clientId].arrears += b.arrears;
    }
    for (const Return &r : returns(db))
        if (!r.clientId.isEmpty())
            out[r.clientId].returned += r.stored + r.credited;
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
        QStringList numbers;
        qint64 given = 0, cash = 0, bank = 0, stored = 0;
        for (const Return &r : taken) {
            numbers << r.returnNo;
            given += r.given();
            cash += r.cash;
            bank += r.bank;
            stored += r.stored;
        }
        // Each tender gives back no more than it paid, as the refund dialog keeps it: a
        // guest's phone payment comes back as cash, a member's onto the stored value. Where
        // the dialog cannot keep stored value apart its part comes back as cash: a return
        // without the member, a till of the chain edition or of a store without stored
        // value, and a bill paid by cash, card and stored value alike, whose two rows cannot
        // hold all three. The short part of a refund that goes onto a member's account is the
        // member's own choice, asked with the figures: only the whole bounds it.
        const qint64 cashPot = b.cash + (b.clientId.isEmpty() ? b.phone : 0);
        const qint64 prePot = b.stored + (b.clientId.isEmpty() ? 0 : b.phone);
        const bool threeTenders = cashPot > 0 && b.bank > 0 && prePot > 0;
        bool pooled = threeTenders || !keepsStoredValue(db, b.contactId);
        for (const Return &r : taken)
            pooled = pooled || r.clientId.isEmpty();
        const QString head = QStringLiteral("bill %1 (returns %2)").arg(b.saleNo, numbers.join(QStringLiteral(", ")));
        if (given > b.took())
            faults << QStringLiteral("%1: gave back %2 of the %3 it took").arg(head, money(given), money(b.took()));
        const qint64 cashLimit = cashPot + (pooled ? prePot : 0);
        if (cash > cashLimit)
            faults << QStringLiteral("%1: gave back %2 in cash of the %3 it took in cash%4")
                          .arg(head, money(cash), money(cashLimit),
                               pooled && prePot > 0 ? QStringLiteral(" and stored value") : QString());
        if (bank > b.bank)
            faults << QStringLiteral("%1: gave back %2 by card of the %3 it took by card").arg(head, money(bank), money(b.bank));
        if (stored > prePot)
            faults << QStringLiteral("%1: gave back %2 to stored value of the %3 it took from stored value")
                          .arg(head, money(stored), money(prePot));
        if (pooled && cash + stored > cashPot + prePot && cash <= cashLimit && stored <= prePot)
            faults << QStringLiteral("%1: gave back %2 in cash and stored value of the %3 they took")
                          .arg(head, money(cash + stored), money(cashPot + prePot));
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
        const qint64 opening = openings.value(id);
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
    return billTenders(officeDb) + billReturns(officeDb) + memberAccounts(officeDb, openings) + keptBills(ledgerDb);
}

Openings openingsNow(const QString &officeDb)
{
    FilePeek db(officeDb);
    const QHash<QString, Moves> moved = moves(db);
    Openings openings;
    for (const QVariantList &row : db.rows(QStringLiteral("SELECT client_id, pre_amt, rece_amt FROM client"))) {
        const QString id = row.value(0).toString();
        openings.insert(id, cents(row.value(1).toDouble()) - cents(row.value(2).toDouble()) - moved.value(id).net());
    }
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
            openings.insert(m.value(QStringLiteral("ClientId")).toString(),
                            centsOf(m, "PreAmt") - centsOf(m, "ReceAmt"));
        }
    return openings;
}

} // namespace BooksAudit
