#pragma once

// The books as the audit reads them, shared by its rule families (BooksAudit*.cpp): the
// documents and rows read once, how their figures are read, and each family's checks.

#include "BooksAudit.h"
#include "BoReader.h"

#include <QJsonObject>
#include <QPair>
#include <QVariant>
#include <QVector>
#include <cmath>

namespace BooksAudit::detail {

// Counts are compared at a thousandth, the finest a counter shows.
constexpr double CountEpsilon = 0.0005;

// The store's rounding moves an amount by less than one yuan, whatever its kind.
constexpr qint64 RoundingBound = 100;

// The books are read as written: every number of a document is kept as the text it was
// written with, and money is taken from that text to the cent (half a cent away from
// zero), never through a binary fraction.
extern const QChar NumberMark;

QByteArray numbersKept(const QByteArray &json);
QJsonObject parsed(const QVariant &json);
QString numberText(const QJsonValue &value);
qint64 centsOfText(const QString &text);
qint64 centsOf(const QJsonObject &document, const char *key);
double numberOf(const QJsonObject &document, const char *key);
qint64 centsOfColumn(const QVariant &column);
qint64 centsOrNone(const QVariant &column);
bool isMoneyColumn(const char *name);
QString money(qint64 amount);
qint64 pointsOf(const QJsonObject &document);
QString dateOf(const QVariant &stored);

// Where a finding is: the store, and the till and cashier of the document where it has them.
struct Where
{
    Where() = default;
    Where(QString store, QString till = QString(), QString cashier = QString())
        : store(std::move(store)), till(std::move(till)), cashier(std::move(cashier))
    {
    }
    QString store, till, cashier;
};
// What a finding is of, as every finding names it: "bill XS1 (store S, till T, cashier U)", with
// more about it after the place ("…, cashier U; returns TH1, TH2)"); a part not known is left out.
QString named(const QString &what, const Where &where, const QString &more = QString());

// One line of a sold bill: as the bill's document carries it, and as the office's line row
// keeps it (what of it is left to return).
struct Line
{
    int no = 0;
    QString lineId;              // its row; empty where the office wrote none
    qint64 take = 0;             // "AfterAmt": what it took of what the bill took
    bool took = false;           // it carries what it took (older bills carry prices only)
    qint64 asked = 0;            // its own count and price ("SaleAmt")
    double earns = 0;            // its subtotal over the store's point rule, where it earns points
    bool ruled = false;          // it says whether it earns points
    double count = 0, left = 0;  // sold, and still to return
    qint64 rowTake = -1;         // "AfterAmt" in its row, -1 where the row has none
    qint64 price = 0;            // "DiscountPrice": a piece's price after its discount
    bool priced = false;
    qint64 listPrice = 0;        // "SalePrice": before it
    bool listed = false;
    qint64 refunded = 0;         // what the returns gave back of it
    qint64 roundedBack = 0;      // what the rounding of those returns moved, either way
    int returnLines = 0;
    double docCount = 0;         // "SaleCount" of the bill's document
    double returned = 0;         // the pieces its return lines took back
    bool inDocument = false;     // the bill's document carries it
    double exactPrice = 0;       // "DiscountPrice" to all its digits
    double rule = 0;             // "PointRule": the rule it earns points at, 0 where it earns none
    QString productId, unitId;   // the goods and the unit its row keeps
    QJsonObject docLine;         // the line as the bill's document carries it
    QJsonObject rowLine;         // and as its row's "line_json" keeps it
    bool rowProduct = false;     // its row says its goods (product, unit, bar code)
    QString barCode;

    // What q of its pieces took of its take, to the cent; all of them, the whole take.
    qint64 takeOf(double q) const
    {
        if (q <= 0 || count <= 0 || take <= 0)
            return 0;
        if (q > count - CountEpsilon)
            return take;
        return qMin(take, qint64(std::floor(take * q / count + 0.5)));
    }
};

// A sold bill's money as booked.
struct Bill
{
    QString saleId, saleNo, clientId, contactId, shiftId, createDate, key;
    QString docClientId;    // "ClientId" of its document
    bool docNamesClient = false;
    qint64 cash = 0, bank = 0, stored = 0, alipay = 0, weChat = 0;
    qint64 due = 0;
    qint64 arrears = 0;     // what the member was let owe on it
    qint64 roundedUp = 0;   // what the store's rounding added to it
    qint64 favAmt = 0;      // its whole-bill discount, as an amount or a rate
    double rate = 100;
    QList<Line> lines;
    bool linesTook = false;
    qint64 points = 0;      // what it gave its member
    bool pointsKept = false;   // it says what it gave (older bills do not)
    bool voided = false;
    qint64 rowDue = -1;     // "fa_rece_amt_cents" of its row
    qint64 fraction = 0;    // "FractionAmt": what the store's rounding did, either way
    qint64 listed = 0;      // "SaleAmt": its lines' counts at their prices
    bool amountOff = false; // its whole-bill discount is an amount ("FavAmt"), not a rate
    int docLines = 0;       // the lines its document carries
    qint64 rowNo = 0;       // the order it was booked in
    QList<qint64> rowTenders;   // its row's tenders (cash, card, stored value, Alipay, WeChat Pay)
    QString userId, deviceId;   // the counter that posted it, as its row keeps it
    qint64 seq = -1;            // the office's booking order ("book_seq"), -1 where the books keep none
    QString bookedAt;           // the office's time of booking ("booked_at")
    QJsonObject document;
    bo::Record row;             // the columns that keep its document's figures again
    bool kept = false;          // the counter kept it while the office was away ("ClientKept")

    Where where() const { return {contactId, deviceId, userId}; }
    qint64 phone() const { return alipay + weChat; }
    qint64 tenders() const { return cash + bank + stored + phone(); }
    // What its tenders should add up to: what was due, less what the member was let owe.
    qint64 took() const { return due - arrears; }
    // What the customer paid and owed on it.
    qint64 paidAndOwed() const { return tenders() + arrears; }
    qint64 lineTakes() const
    {
        qint64 sum = 0;
        for (const Line &l : lines)
            sum += l.take;
        return sum;
    }
    bool wholeReturned() const
    {
        double sold = 0, left = 0;
        for (const Line &l : lines) {
            if (l.lineId.isEmpty())
                return false;
            sold += l.count;
            left += l.left;
        }
        return sold > 0 && left < CountEpsilon;
    }
};

// A return's money as booked.
struct Return
{
    QString returnId, returnNo, saleId, clientId, contactId, shiftId, createDate, key;
    QString docClientId;    // "ClientId" of its document
    bool docNamesClient = false;
    qint64 cash = 0, bank = 0, stored = 0, phone = 0;
    qint64 due = 0;
    qint64 fraction = 0;    // what the store's rounding did to it
    qint64 credited = 0;    // the short part of the refund, put on the member's account
    qint64 cleared = 0;     // of what it put onto the account, what cleared the member's debt
    // Of what it put onto its bill's member's account, what took back the owed part of the
    // bill (first, as that part was never money), whatever it then cleared.
    qint64 owedBack = 0;
    qint64 points = 0;      // what it took back from its member
    qint64 counted = 0;     // what the return window counted for its lines ("TotalPoints")
    bool pointsWritten = false;   // the office wrote what it took back ("PointsTakenBack")
    qint64 heldAtCounter = -1;    // her points as the counter read them, which capped its count ("PointsHeld")
    double rate = 100;      // the return window's whole-bill discount
    qint64 favAmt = 0;
    qint64 lineAmounts = 0;    // what its lines give back, after the window's discount
    int lineCount = 0;
    QStringList lineBills;     // the bills its lines' goods were sold on, where another than its own
    qint64 rowAmount = -1;  // "return_amt_cents" of its row
    bool voided = false;
    bool pricedDown = false;   // a line of it priced below what its goods took (the window's price edit)
    qint64 owedWritten = -1;   // "OwedClearedAmt" as the office wrote it, -1 where it did not
    double pointBase = 0;      // what its point-earning lines give back, before the window's discount
    double pointRule = 0;      // the rule they earned at
    int docLines = 0;          // the lines its document carries
    qint64 listed = 0;         // "ReturnAmt": its lines' subtotals before the window's discount
    qint64 fullReduction = 0;  // "FullReduAmt"
    QList<QPair<int, double>> back;   // the pieces it took back of its bill's lines (line index, count)
    QList<double> lineCounts;  // each of its line rows' pieces
    qint64 rowNo = 0;
    QString userId, deviceId;
    qint64 seq = -1;
    QString bookedAt;
    QJsonObject document;
    bo::Record row;

    Where where() const { return {contactId, deviceId, userId}; }
    qint64 tenders() const { return cash + bank + stored + phone; }
    // Its whole amount: what went back through the tenders and onto the account.
    qint64 given() const { return tenders() + credited; }
    // What went onto the member's account as stored value: the stored-value tender and the
    // short part that cleared no debt.
    qint64 storedBack() const { return stored + credited - cleared; }
};

struct TopUp
{
    QString receiveId, receiveNo, clientId, contactId, shiftId, createDate, key;
    qint64 amount = 0, gift = 0;
    int type = 1;
    QJsonObject document;
    qint64 rowNo = 0;
    QString userId, deviceId;
    qint64 seq = -1;
    QString bookedAt;
    bo::Record row;

    Where where() const { return {contactId, deviceId, userId}; }
};

struct Member
{
    QString id, code, name, createDate, contactId;
    qint64 account = 0;   // stored value less what is owed
    qint64 held = 0, owed = 0;   // its stored value and its debt, as the two columns keep them
    qint64 points = 0;

    Where where() const { return {contactId}; }
};

struct Handover
{
    QString shiftId, handedAt, startDate;
    qint64 postedCash = 0, postedRecharge = 0;
    QJsonObject figures;
    qint64 seq = -1;
    QString bookedAt;
    // Its period's row: when it ended and what the counter posted, kept there again.
    QString periodEnd;
    qint64 periodCash = -1, periodRecharge = -1;
    qint64 handedCash = -1, handedRecharge = -1;   // the same columns of its own row
};

// A line of a return as its row keeps it.
struct ReturnLine
{
    int at = 0;                 // its return, in Books::returns
    QString saleLineId, productId, unitId;
    bool rowProduct = false;    // its row says its goods
    double count = 0;
    QJsonObject line;           // "line_json"
};

// The books as they stand, read once.
struct Books
{
    QList<Bill> bills;
    QHash<QString, int> billAt;   // by sale id
    QList<Return> returns;        // in the order they were booked
    QList<TopUp> topUps;
    QList<Member> members;
    QList<Handover> handed;
    QSet<QString> pooling;        // the stores whose till cannot keep stored value apart on a refund
    QHash<QString, double> pointRule;   // each store's "PointRule"
    struct Period { QString contactId, start, end, userId, deviceId; };
    QHash<QString, Period> periods;     // the login periods, by shift id
    QHash<QString, QString> keyedSale;  // the bill the office stored under each counter key, by store/key
    // Bills that spent more than the card held, or owed while it held some: by sale id, as the
    // counter's dates order them and as the office booked them.
    QHash<QString, QStringList> cardFaultsDated, cardFaultsBooked;
    // Top-ups whose debt and remainder are not what the member's account stood at, and documents
    // that took a member's points below zero, in the booking order.
    QStringList topUpFaults, pointFaults;
    QHash<QString, QString> accountSets;   // each account set's store
    QHash<QString, QString> deviceStores, userStores;   // each till's and each cashier's store
    QHash<QString, QString> retiredAt;   // each retired till's retirement
    QHash<QString, qint64> lastNumbers;  // each store's running number by kind and day ("store/kind/day")
    bool countersKept = false;           // the books keep the running numbers
    QList<ReturnLine> returnLines;
    QHash<QString, QPair<int, int>> lineAt;   // a sold line's row id: its bill and line
    // The books keep the office's booking order: each member's documents are read in it.
    bool ordered = false;
    // The place in it up to which releases before this one booked, as the office recorded it
    // the first time it opened the books ("earlier_releases_booked_through"); every place in
    // books of an earlier version it has not opened yet; -1 where none is.
    qint64 earlierReleasesThrough = -1;
    // The kept documents the office refused as they landed, with their cause and place in
    // the booking order; and the keys it refused ("key/cause") the counter's ledger may name.
    struct Refused
    {
        QString kind, contactId, key, cause, clientId;
        qint64 seq = -1;
        qint64 stored = 0, arrears = 0;
        QString userId, deviceId;
        Where where() const { return {contactId, deviceId, userId}; }
    };
    QList<Refused> refused;
    QSet<QString> refusedKeys;
    // A refusal for her account that her account as it then stood did not call for.
    QStringList refusalFaults;
    // Each product's stock as the books hold it, and what the documents moved of it (in its
    // main unit): by "store/product", in the order of the catalogue.
    struct Stock
    {
        QString contactId, productId, name;
        double stands = 0;
        double sold = 0, returned = 0, flowed = 0;   // out on bills, back on returns, in (or out) on goods-flow documents
        // Each document that moved it and by how much (a document of several lines of it once),
        // in the order the office booked or confirmed them.
        struct Move { QString at; qint64 seq = -1; QString document; double pieces = 0; };
        QList<Move> moves;
        double moved() const { return flowed + returned - sold; }
    };
    QList<Stock> stock;
    QHash<QString, int> stockAt;

    explicit Books(const QString &officeDb);
    void readBills(bo::Reader &db);
    void readReturns(bo::Reader &db);
    void readTopUps(bo::Reader &db);
    void readMembers(bo::Reader &db);
    void readHandovers(bo::Reader &db);
    void readStores(bo::Reader &db);
    void readRefused(bo::Reader &db);
    void readStock(bo::Reader &db);
    const Bill *billOf(const Return &r) const
    {
        const auto at = billAt.constFind(r.saleId);
        return at == billAt.constEnd() ? nullptr : &bills.at(*at);
    }
    // The return lowered by the return window's own discount: a rate or an amount off the
    // bill did not have.
    bool ownDiscount(const Return &r) const
    {
        const Bill *b = billOf(r);
        const double billRate = b ? b->rate : 100;
        const qint64 billFav = b ? b->favAmt : 0;
        if ((r.rate < 100 - 1e-9 && std::fabs(r.rate - billRate) > 1e-9) || (r.favAmt > 0 && r.favAmt != billFav))
            return true;
        // A rate typed in the return window that happens to be the bill's own: the return
        // gives back its goods' take at that rate, as no short-changed return would.
        if (!b || !(r.rate < 100 - 1e-9) || r.back.isEmpty())
            return false;
        qint64 took = 0;
        for (const auto &piece : r.back) {
            if (piece.first < 0 || piece.first >= b->lines.size())
                return false;
            const Line &line = b->lines.at(piece.first);
            if (!line.took || line.count <= 0)
                return false;
            took += line.takeOf(piece.second);
        }
        const qint64 atRate = qRound64(took * r.rate / 100.0);
        return atRate < took && std::llabs(r.due - r.fraction - atRate) <= r.back.size();
    }
};

// The office's booking order and time of a table's documents, where its books keep them; two
// empty columns where they do not (books of an older release keep it in none of the tables).
QString bookingColumns(bo::Reader &db, const char *table, const char *alias, bool *kept);
// The rows of a statement over those tables; where it does not read, the fault names them.
QList<bo::Record> readOf(bo::Reader &db, const char *tables, const QString &sql);

QString memberCode(const Books &books, const QString &clientId);
// A handover as its findings name it: when, and the store, till and cashier of its period.
QString handoverNamed(const Books &books, const Handover &h, const QString &more = QString());

// What the documents did to each member's account and points, by client id.
struct Moves
{
    qint64 topUps = 0, stored = 0, arrears = 0, returned = 0;
    qint64 pointsGiven = 0, pointsTaken = 0;
    qint64 net() const { return topUps - stored - arrears + returned; }
    qint64 pointsNet() const { return pointsGiven - pointsTaken; }
};
QHash<QString, Moves> moves(const Books &books);

// Each member's account and points as her documents move them, in the booking order where the
// books keep it: what each return cleared, the card faults, the top-ups' and points' faults.
void settleClearing(Books &books, const Openings &openings);

// The rule families: each gives one line a fault.
QStringList documents(const Books &books);
QStringList couldHaveWritten(const Books &books);
QStringList documentPeriods(const Books &books, const Openings &openings);
QStringList tenderAccounts(const Books &books, const Openings &openings);
QStringList billTenders(const Books &books);
QStringList billLines(const Books &books, const Openings &openings);
QStringList billPoints(const Books &books, const Openings &openings);
QStringList returnAmounts(const Books &books);
QStringList billReturns(const Books &books);
QStringList lineReturns(const Books &books);
QStringList memberDocuments(const Books &books, const Openings &openings);
QStringList memberAccounts(const Books &books, const Openings &openings);
QStringList memberPoints(const Books &books, const Openings &openings);
QStringList keptBeyond(const Books &books);
QStringList handovers(const Books &books);
QStringList stockMoves(const Books &books, const Openings &openings);
QStringList keptBills(const Books &books, const QString &ledgerDb);

// What the documents an earlier release booked without moving stock (Openings::stockUnmoved)
// would have moved of it: not held to its stock.
double unmovedOf(const Books::Stock &s, const Openings &openings);

} // namespace BooksAudit::detail
