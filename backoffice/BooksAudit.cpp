#include "BooksAudit.h"

#include "BoBooking.h"
#include "BoMoney.h"
#include "BoReader.h"
#include "BoSchema.h"
#include "DocumentRules.h"
#include "WireLedger.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace BooksAudit {

namespace {


// Counts are compared at a thousandth, the finest a counter shows.
constexpr double CountEpsilon = 0.0005;

// The books are read as written: every number of a document is kept as the text it was
// written with, and money is taken from that text to the cent (half a cent away from
// zero), never through a binary fraction.
const QChar NumberMark(0x1);

// Wraps each number of a JSON text in a string marked as a number, so that the parsed
// document keeps its digits.
QByteArray numbersKept(const QByteArray &json)
{
    QByteArray out;
    out.reserve(json.size() + json.size() / 4);
    bool inString = false;
    for (int i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < json.size())
                out += json.at(++i);
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            out += c;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            int j = i;
            while (j < json.size() && QByteArray("+-0123456789.eE").contains(json.at(j)))
                ++j;
            out += "\"\\u0001" + json.mid(i, j - i) + '"';
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

QJsonObject parsed(const QVariant &json)
{
    return QJsonDocument::fromJson(numbersKept(json.toString().toUtf8())).object();
}

// A number's text as written: a marked number, a money text, or a column's value.
QString numberText(const QJsonValue &value)
{
    QString text = value.toString();
    if (text.startsWith(NumberMark))
        text.remove(0, 1);
    return text.trimmed();
}

// Whole cents of a decimal text ("12", "-1.695", "1.6999999999999999", "8.5e-05"); 0 for
// anything else.
qint64 centsOfText(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d+))?$"));
    const QRegularExpressionMatch m = decimal.match(text);
    if (text.isEmpty() || !m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return 0;
    // digits × 10^point: the number; its cents are digits × 10^(point + 2).
    QString digits = m.captured(2) + m.captured(3);
    int point = -m.captured(3).size() + m.captured(4).toInt() + 2;
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (point > 0) {
        if (digits.size() + point > 17)
            return 0;
        digits += QString(point, QLatin1Char('0'));
        point = 0;
    }
    bool up = false;
    if (point < 0) {
        const int drop = -point;
        if (drop > digits.size()) {
            digits = QStringLiteral("0");
        } else {
            up = digits.at(digits.size() - drop) >= QLatin1Char('5');
            digits.chop(drop);
        }
    }
    if (digits.size() > 17)
        return 0;
    const qint64 cents = digits.toLongLong() + (up ? 1 : 0);
    return m.captured(1) == QLatin1String("-") ? -cents : cents;
}

qint64 centsOf(const QJsonObject &document, const char *key)
{
    return centsOfText(numberText(document.value(QLatin1String(key))));
}

// A count, a rate or a rule: no money, read as the number it says.
double numberOf(const QJsonObject &document, const char *key)
{
    return numberText(document.value(QLatin1String(key))).toDouble();
}

// A money column of the office's tables (whole cents, named "…_cents"); -1 where it is empty.
qint64 centsOfColumn(const QVariant &column)
{
    return bo::centsIn(column);
}
qint64 centsOrNone(const QVariant &column)
{
    return column.isNull() ? -1 : centsOfColumn(column);
}
bool isMoneyColumn(const char *name)
{
    return QByteArray(name).endsWith("_cents");
}

QString money(qint64 amount)
{
    const qint64 whole = std::llabs(amount);
    return QStringLiteral("%1%2.%3")
        .arg(amount < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

qint64 pointsOf(const QJsonObject &document)
{
    return qRound64(numberOf(document, "TotalPoints"));
}

// Dates are booked with a blank or a "T" between day and time.
QString dateOf(const QVariant &stored)
{
    return stored.toString().replace(QLatin1Char('T'), QLatin1Char(' '));
}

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
};

struct Member
{
    QString id, code, name, createDate, contactId;
    qint64 account = 0;   // stored value less what is owed
    qint64 held = 0, owed = 0;   // its stored value and its debt, as the two columns keep them
    qint64 points = 0;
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
    // the first time it opened the books ("earlier_releases_booked_through"); -1 where none is.
    qint64 earlierReleasesThrough = -1;
    // The kept documents the office refused as they landed, with their cause and place in
    // the booking order; and the keys it refused ("key/cause") the counter's ledger may name.
    struct Refused { QString kind, contactId, key, cause, clientId; qint64 seq = -1; qint64 stored = 0, arrears = 0; };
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
    // The books' form, then their tables, read part by part.
    void readForm(bo::Reader &db);
    void readBills(bo::Reader &db);
    void readReturns(bo::Reader &db);
    void readTopUps(bo::Reader &db);
    void readMembers(bo::Reader &db);
    void readHandovers(bo::Reader &db);
    void readStoreFacts(bo::Reader &db);
    void readRefusals(bo::Reader &db);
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

// Arrears are booked where a member is on the bill and it was paid short of what was due
// (the back office books any short part above half a cent).
Bill soldBill(const bo::Record &row)
{
    Bill b;
    b.saleId = row.value("sale_id").toString();
    b.saleNo = row.value("sale_no").toString();
    b.clientId = row.value("client_id").toString().trimmed();
    b.contactId = row.value("contact_id").toString();
    const QJsonObject bill = parsed(row.value("bill_json"));
    b.docNamesClient = bill.contains(QLatin1String("ClientId"));
    b.docClientId = bill.value(QLatin1String("ClientId")).toString().trimmed();
    b.cash = centsOf(bill, "CashAmt");
    b.bank = centsOf(bill, "BankAmt");
    b.stored = centsOf(bill, "PreAmt");
    b.alipay = centsOf(bill, "AlipayAmt");
    b.weChat = centsOf(bill, "WeChatAmt");
    b.due = centsOf(bill, "FAReceAmt");
    const qint64 shortBy = b.due - centsOf(bill, "ReceAmt");
    b.arrears = !b.clientId.isEmpty() && shortBy > 0 ? shortBy : 0;
    b.fraction = centsOf(bill, "FractionAmt");
    b.roundedUp = qMax<qint64>(0, b.fraction);
    b.listed = centsOf(bill, "SaleAmt");
    b.amountOff = bill.contains(QLatin1String("FavAmt"));
    b.favAmt = centsOf(bill, "FavAmt");
    if (bill.contains(QLatin1String("DiscountRate")))
        b.rate = numberOf(bill, "DiscountRate");
    const QJsonArray lines = bill.value(QLatin1String("ProductList")).toArray();
    b.docLines = lines.size();
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject line = lines.at(i).toObject();
        Line l;
        l.no = i + 1;
        l.inDocument = true;
        l.docLine = line;
        l.docCount = numberOf(line, "SaleCount");
        l.exactPrice = numberOf(line, "DiscountPrice");
        l.rule = numberOf(line, "PointRule");
        l.take = centsOf(line, "AfterAmt");
        l.took = line.contains(QLatin1String("AfterAmt"));
        l.asked = centsOf(line, "SaleAmt");
        l.price = centsOf(line, "DiscountPrice");
        l.priced = line.contains(QLatin1String("DiscountPrice"));
        l.listPrice = centsOf(line, "SalePrice");
        l.listed = line.contains(QLatin1String("SalePrice"));
        const double rule = numberOf(line, "PointRule");
        l.ruled = line.contains(QLatin1String("PointRule"));
        l.earns = rule > 0 ? l.asked / 100.0 / rule : 0;
        b.linesTook = b.linesTook || l.took;
        b.lines << l;
    }
    b.points = b.clientId.isEmpty() ? 0 : pointsOf(bill);
    b.pointsKept = bill.contains(QLatin1String("TotalPoints"));
    b.shiftId = row.value("shift_id").toString();
    b.createDate = dateOf(row.value("create_date"));
    b.voided = row.value("write_back").toInt() == 1;
    b.key = bill.value(QLatin1String("ClientBillKey")).toString();
    b.rowDue = centsOrNone(row.value("fa_rece_amt_cents"));
    b.rowNo = row.value("row_no").toLongLong();
    for (const char *column : {"cash_cents", "bank_cents", "pre_cents", "alipay_cents", "wechat_cents"})
        b.rowTenders << centsOfColumn(row.value(column));
    b.userId = row.value("user_id").toString();
    b.deviceId = row.value("device_id").toString();
    b.seq = row.value("book_seq").isNull() ? -1 : row.value("book_seq").toLongLong();
    b.bookedAt = dateOf(row.value("booked_at"));
    b.document = bill;
    b.row = row;
    b.kept = bill.contains(QLatin1String("ClientKept")) && numberOf(bill, "ClientKept") != 0;
    return b;
}

Return returnOf(const bo::Record &row)
{
    Return r;
    r.returnId = row.value("return_id").toString();
    r.returnNo = row.value("return_no").toString();
    r.saleId = row.value("sale_id").toString().trimmed();
    r.clientId = row.value("client_id").toString().trimmed();
    const QJsonObject document = parsed(row.value("return_json"));
    r.docNamesClient = document.contains(QLatin1String("ClientId"));
    r.docClientId = document.value(QLatin1String("ClientId")).toString().trimmed();
    r.shiftId = row.value("shift_id").toString();
    r.createDate = dateOf(row.value("create_date"));
    r.contactId = row.value("contact_id").toString();
    r.rowAmount = centsOrNone(row.value("return_amt_cents"));
    r.cash = centsOf(document, "CashAmt");
    r.bank = centsOf(document, "BankAmt");
    r.stored = centsOf(document, "PreAmt");
    r.phone = centsOf(document, "AlipayAmt") + centsOf(document, "WeChatAmt");
    r.due = centsOf(document, "FAReceAmt");
    r.fraction = centsOf(document, "FractionAmt");
    r.counted = r.clientId.isEmpty() ? 0 : pointsOf(document);
    r.pointsWritten = !r.clientId.isEmpty() && document.contains(QLatin1String(DocumentRules::PointsTakenBackKey));
    r.points = r.pointsWritten ? qRound64(numberOf(document, DocumentRules::PointsTakenBackKey)) : r.counted;
    if (document.contains(QLatin1String(DocumentRules::PointsHeldKey)))
        r.heldAtCounter = qRound64(numberOf(document, DocumentRules::PointsHeldKey));
    r.voided = centsOf(document, "WriteBack") == 100;
    const qint64 shortBy = r.due - centsOf(document, "ReceAmt");
    r.credited = !r.clientId.isEmpty() && shortBy > 0 ? shortBy : 0;
    if (document.contains(QLatin1String("DiscountRate")))
        r.rate = numberOf(document, "DiscountRate");
    r.favAmt = centsOf(document, "FavAmt");
    r.key = document.value(QLatin1String("ClientBillKey")).toString();
    if (document.contains(QLatin1String("OwedClearedAmt")))
        r.owedWritten = centsOf(document, "OwedClearedAmt");
    r.listed = centsOf(document, "ReturnAmt");
    r.fullReduction = centsOf(document, "FullReduAmt");
    r.rowNo = row.value("row_no").toLongLong();
    r.userId = row.value("user_id").toString();
    r.deviceId = row.value("device_id").toString();
    r.seq = row.value("book_seq").isNull() ? -1 : row.value("book_seq").toLongLong();
    r.bookedAt = dateOf(row.value("booked_at"));
    r.document = document;
    r.row = row;
    // What its point-earning lines give back, as the return window adds them up: against a
    // bill each line's pieces at its price after discount, at the bill's line's rule; free,
    // each line's subtotal at the store's rule.
    for (const QJsonValue &value : document.value(QLatin1String("ProductList")).toArray()) {
        const QJsonObject line = value.toObject();
        ++r.docLines;
        const double rule = numberOf(line, "PointRule");
        if (rule <= 0)
            continue;
        r.pointRule = rule;
        r.pointBase += r.saleId.isEmpty() ? centsOf(line, "ReturnAmt") / 100.0
                                          : centsOf(line, "DiscountPrice") / 100.0 * numberOf(line, "ReturnCount");
    }
    return r;
}

// What a return line gave back: its own amount after the window's discount, else before it.
// (The store's rounding of the return moves its whole, not a line: that is read apart.)
qint64 lineRefund(const QJsonObject &line)
{
    for (const char *key : {"AfterAmt", "ReturnAmt"})
        if (line.contains(QLatin1String(key)))
            return centsOf(line, key);
    return 0;
}

// The office's booking order and time of a table's documents, where its books keep them; two
// empty columns where they do not (books of an older release keep it in none of the tables).
QString bookingColumns(bo::Reader &db, const char *table, const char *alias, bool *kept)
{
    const QStringList columns = db.columnsOf(QLatin1String(table));
    if (columns.isEmpty())
        throw bo::DbFault{QStringLiteral("table %1 is not in the books").arg(QLatin1String(table))};
    const bool has = columns.contains(QStringLiteral("book_seq")) && columns.contains(QStringLiteral("booked_at"));
    *kept = *kept || has;
    const QString prefix = alias ? QLatin1String(alias) + QLatin1Char('.') : QString();
    return has ? QStringLiteral("%1book_seq, %1booked_at").arg(prefix) : QStringLiteral("NULL AS book_seq, NULL AS booked_at");
}

// The rows of a statement over those tables; where it does not read, the fault names them.
QList<bo::Record> readOf(bo::Reader &db, const char *tables, const QString &sql)
{
    try {
        return db.rows(sql);
    } catch (const bo::DbFault &fault) {
        throw bo::DbFault{QStringLiteral("%1 do not read: %2").arg(QLatin1String(tables), fault.what)};
    }
}

Books::Books(const QString &officeDb)
{
    // The books read as an accountant reads them: nothing written, every statement at one
    // moment of them (an office may book meanwhile).
    bo::Reader db(officeDb);
    db.oneMoment();
    readForm(db);
    readBills(db);
    readReturns(db);
    readTopUps(db);
    readMembers(db);
    readHandovers(db);
    readStoreFacts(db);
    readRefusals(db);
    readStock(db);
}

// Books of a form the audit cannot read as it reads this release's are refused whole: a
// booking order some tables of documents keep and others do not, money kept as yuan, books of
// this release without what it keeps.
void Books::readForm(bo::Reader &db)
{
    int keeping = 0;
    QStringList without;
    static const char *const Booked[] = {"sale_bill", "sale_return", "client_receive", "shift_handover"};
    for (const char *table : Booked) {
        bool has = false;
        bookingColumns(db, table, nullptr, &has);
        keeping += has ? 1 : 0;
        if (!has)
            without << QLatin1String(table);
    }
    if (keeping != 0 && !without.isEmpty())
        throw bo::DbFault{QStringLiteral("%1 keep no booking order (book_seq, booked_at) where the other tables of"
                                         " documents do")
                              .arg(without.join(QStringLiteral(", ")))};
    // Books of this release's form (the office brings every table to it as it opens them) keep
    // the booking order and the refusals: without them the audit would read older books' rules.
    int version = 0;
    if (!db.columnsOf(QStringLiteral("meta")).isEmpty()) {
        for (const bo::Record &row : readOf(db, "meta", QStringLiteral("SELECT value FROM meta WHERE key = 'schema_version'")))
            version = row.value("value").toInt();
        for (const bo::Record &row :
             readOf(db, "meta", QStringLiteral("SELECT value FROM meta WHERE key = 'earlier_releases_booked_through'")))
            earlierReleasesThrough = row.value("value").toLongLong();
    }
    // Money kept as yuan (books before 5) is not read as if it were cents: the office brings
    // such books up to date as it opens them.
    const QStringList billColumns = db.columnsOf(QStringLiteral("sale_bill"));
    if (!billColumns.isEmpty() && !billColumns.contains(QStringLiteral("fa_rece_amt_cents")))
        throw bo::DbFault{QStringLiteral("the books keep money as yuan, as books before version 5 did: let the office"
                                         " open them once to bring them up to date, then check them")};
    if (version >= bo::SchemaVersion) {
        if (keeping == 0)
            throw bo::DbFault{QStringLiteral("the tables of documents keep no booking order (book_seq, booked_at)")};
        if (db.columnsOf(QStringLiteral("refused_document")).isEmpty())
            throw bo::DbFault{QStringLiteral("table refused_document is not in the books")};
    }
}

void Books::readBills(bo::Reader &db)
{
    for (const bo::Record &row : readOf(db, "sale_bill", QStringLiteral(
             "SELECT b.sale_id, b.sale_no, b.client_id, b.bill_json, b.contact_id, b.shift_id, b.create_date,"
             " b.write_back, b.fa_rece_amt_cents, b.cash_cents, b.bank_cents, b.pre_cents, b.alipay_cents,"
             " b.wechat_cents, b.rowid AS row_no, b.user_id, b.device_id, %1, b.sale_amt_cents, b.sob_id"
             " FROM sale_bill b ORDER BY b.create_date, b.rowid")
                                               .arg(bookingColumns(db, "sale_bill", "b", &ordered)))) {
        billAt.insert(row.value("sale_id").toString(), bills.size());
        bills << soldBill(row);
    }
    for (const bo::Record &row : readOf(db, "sale_line", QStringLiteral("SELECT sale_id, line_no, line_id, sale_count, no_return_count,"
                                                          " line_json, product_id, unit_id, bar_code FROM sale_line"))) {
        const auto bill = billAt.constFind(row.value("sale_id").toString());
        if (bill == billAt.constEnd())
            continue;
        QList<Line> &lines = bills[*bill].lines;
        const int no = row.value("line_no").toInt();
        if (no < 1)
            continue;
        while (lines.size() < no) {
            Line blank;
            blank.no = lines.size() + 1;
            lines << blank;
        }
        Line &l = lines[no - 1];
        l.lineId = row.value("line_id").toString();
        l.count = row.value("sale_count").toDouble();
        l.left = row.value("no_return_count").toDouble();
        const QJsonObject kept = parsed(row.value("line_json"));
        if (kept.contains(QLatin1String("AfterAmt")))
            l.rowTake = centsOf(kept, "AfterAmt");
        l.rowLine = kept;
        l.rowProduct = !row.value("product_id").isNull();
        l.productId = row.value("product_id").toString();
        l.unitId = row.value("unit_id").toString();
        l.barCode = row.value("bar_code").toString();
        lineAt.insert(l.lineId, qMakePair(*bill, no - 1));
    }
}

void Books::readReturns(bo::Reader &db)
{
    // The returns in the order the office booked them: by its booking order where the books
    // keep one (those booked before they did come first), else as their rows were written.
    const QString returnBooking = bookingColumns(db, "sale_return", nullptr, &ordered);
    const QString returnOrder = returnBooking.startsWith(QLatin1String("NULL")) ? QStringLiteral("rowid")
                                                                                : QStringLiteral("book_seq IS NOT NULL, book_seq, rowid");
    const QString returnQuery = QStringLiteral("SELECT return_id, return_no, sale_id, client_id, return_json, shift_id,"
                                               " create_date, contact_id, return_amt_cents, rowid AS row_no, user_id, device_id, %1, sob_id"
                                               " FROM sale_return ORDER BY %2")
                                    .arg(returnBooking, returnOrder);
    for (const bo::Record &row : readOf(db, "sale_return", returnQuery))
        returns << returnOf(row);
    QHash<QString, int> returnAt;
    for (int i = 0; i < returns.size(); ++i)
        returnAt.insert(returns.at(i).returnId, i);
    for (const bo::Record &row : readOf(db, "return_line", QStringLiteral("SELECT return_id, sale_line_id, line_json, return_count,"
                                                          " product_id, unit_id FROM return_line ORDER BY rowid"))) {
        const QJsonObject line = parsed(row.value("line_json"));
        const auto r = returnAt.constFind(row.value("return_id").toString());
        if (r != returnAt.constEnd())
            returnLines << ReturnLine{*r, row.value("sale_line_id").toString().trimmed(), row.value("product_id").toString(),
                                      row.value("unit_id").toString(), !row.value("product_id").isNull(), row.value("return_count").toDouble(), line};
        if (r != returnAt.constEnd()) {
            returns[*r].lineAmounts += centsOf(line, line.contains(QLatin1String("AfterAmt")) ? "AfterAmt" : "ReturnAmt");
            ++returns[*r].lineCount;
            returns[*r].lineCounts << row.value("return_count").toDouble();
        }
        const auto sold = lineAt.constFind(row.value("sale_line_id").toString());
        if (sold != lineAt.constEnd()) {
            const Bill &from = bills.at(sold->first);
            if (r != returnAt.constEnd() && returns.at(*r).saleId != from.saleId
                && !returns.at(*r).lineBills.contains(from.saleNo))
                returns[*r].lineBills << from.saleNo;
            Line &l = bills[sold->first].lines[sold->second];
            l.refunded += lineRefund(line);
            l.returned += row.value("return_count").toDouble();
            if (r != returnAt.constEnd() && returns.at(*r).saleId == bills.at(sold->first).saleId)
                returns[*r].back << qMakePair(sold->second, row.value("return_count").toDouble());
            if (r != returnAt.constEnd())
                l.roundedBack += std::llabs(returns.at(*r).fraction);
            // The cashier's lower price in the return window lowers what the line gives back,
            // as the whole-bill discount there does: the return line's own prices say it.
            if (r != returnAt.constEnd()
                && ((l.priced && line.contains(QLatin1String("DiscountPrice")) && centsOf(line, "DiscountPrice") < l.price)
                    || (l.listed && line.contains(QLatin1String("ReturnPrice")) && centsOf(line, "ReturnPrice") < l.listPrice)))
                returns[*r].pricedDown = true;
            ++l.returnLines;
        }
    }
}

void Books::readTopUps(bo::Reader &db)
{
    for (const bo::Record &row : readOf(db, "client_receive", QStringLiteral("SELECT receive_no, client_id, contact_id, shift_id, create_date,"
                                                          " amt_cur_receive_cents, fav_amt_cents, top_up_type, receive_json, rowid AS row_no,"
                                                          " receive_id, create_user_id, device_id, %1, arrears_cents,"
                                                          " remain_pre_amt_cents, arrears_remain_pre_amt_cents, sob_id"
                                                          " FROM client_receive ORDER BY create_date, rowid")
                                               .arg(bookingColumns(db, "client_receive", nullptr, &ordered)))) {
        TopUp t;
        t.receiveNo = row.value("receive_no").toString();
        t.clientId = row.value("client_id").toString();
        t.contactId = row.value("contact_id").toString();
        t.shiftId = row.value("shift_id").toString();
        t.createDate = dateOf(row.value("create_date"));
        t.amount = centsOfColumn(row.value("amt_cur_receive_cents"));
        t.gift = centsOfColumn(row.value("fav_amt_cents"));
        t.type = row.value("top_up_type").toInt();
        t.document = parsed(row.value("receive_json"));
        t.key = t.document.value(QLatin1String(wire::ReceiveKey)).toString();
        t.rowNo = row.value("row_no").toLongLong();
        t.receiveId = row.value("receive_id").toString();
        t.userId = row.value("create_user_id").toString();
        t.deviceId = row.value("device_id").toString();
        t.seq = row.value("book_seq").isNull() ? -1 : row.value("book_seq").toLongLong();
        t.bookedAt = dateOf(row.value("booked_at"));
        t.row = row;
        topUps << t;
    }
}

void Books::readMembers(bo::Reader &db)
{
    for (const bo::Record &row : readOf(db, "client", QStringLiteral("SELECT client_id, client_code, client_name, pre_amt_cents, rece_amt_cents,"
                                                          " total_points, create_date, contact_id FROM client ORDER BY client_code"))) {
        Member m;
        m.id = row.value("client_id").toString();
        m.code = row.value("client_code").toString();
        m.name = row.value("client_name").toString();
        m.held = centsOfColumn(row.value("pre_amt_cents"));
        m.owed = centsOfColumn(row.value("rece_amt_cents"));
        m.account = m.held - m.owed;
        m.contactId = row.value("contact_id").toString();
        m.points = qRound64(row.value("total_points").toDouble());
        m.createDate = dateOf(row.value("create_date"));
        members << m;
    }
}

void Books::readHandovers(bo::Reader &db)
{
    for (const bo::Record &row : readOf(db, "shift_handover, user_shift", QStringLiteral(
             "SELECT h.shift_id, h.handed_at, h.total_cash_amt_cents, h.recharge_amt_cents, h.figures_json, s.start_date, %1,"
             " s.end_date AS period_end, s.total_cash_amt_cents AS period_cash, s.recharge_amt_cents AS period_recharge"
             " FROM shift_handover h LEFT JOIN user_shift s ON s.shift_id = h.shift_id ORDER BY h.handed_at, h.rowid")
                                               .arg(bookingColumns(db, "shift_handover", "h", &ordered)))) {
        Handover h;
        h.shiftId = row.value("shift_id").toString();
        h.handedAt = dateOf(row.value("handed_at"));
        h.postedCash = centsOfColumn(row.value("total_cash_amt_cents"));
        h.postedRecharge = centsOfColumn(row.value("recharge_amt_cents"));
        h.figures = parsed(row.value("figures_json"));
        h.startDate = dateOf(row.value("start_date"));
        h.seq = row.value("book_seq").isNull() ? -1 : row.value("book_seq").toLongLong();
        h.bookedAt = dateOf(row.value("booked_at"));
        h.periodEnd = dateOf(row.value("period_end"));
        h.periodCash = centsOrNone(row.value("period_cash"));
        h.periodRecharge = centsOrNone(row.value("period_recharge"));
        h.handedCash = centsOrNone(row.value("total_cash_amt_cents"));
        h.handedRecharge = centsOrNone(row.value("recharge_amt_cents"));
        handed << h;
    }
}

// What the documents are read against: each store's rules, its tills, cashiers, account sets,
// running numbers and login periods.
void Books::readStoreFacts(bo::Reader &db)
{
    // A till keeps stored value apart when it refunds only in a single store that keeps
    // members' stored value ("IsMemberStore"), not in the chain edition.
    for (const bo::Record &row : readOf(db, "store, sys_config", QStringLiteral(
             "SELECT s.contact_id AS contact_id FROM store s WHERE s.is_many_stores = '1' OR NOT EXISTS (SELECT 1 FROM sys_config c"
             " WHERE c.contact_id = s.contact_id AND c.code = 'IsMemberStore' AND c.value = '1')")))
        pooling.insert(row.value("contact_id").toString());
    for (const bo::Record &row : readOf(db, "sale_client_key", QStringLiteral("SELECT contact_id, client_key, sale_id FROM sale_client_key")))
        keyedSale.insert(row.value("contact_id").toString() + QLatin1Char('/') + row.value("client_key").toString(), row.value("sale_id").toString());
    for (const bo::Record &row :
         readOf(db, "sys_config", QStringLiteral("SELECT contact_id, value FROM sys_config WHERE code = 'PointRule'")))
        pointRule.insert(row.value("contact_id").toString(), row.value("value").toString().toDouble());
    for (const bo::Record &row : readOf(db, "account_set", QStringLiteral("SELECT sob_id, contact_id FROM account_set")))
        accountSets.insert(row.value("sob_id").toString(), row.value("contact_id").toString());
    const bool retiring = db.columnsOf(QStringLiteral("device")).contains(QStringLiteral("retired_at"));
    for (const bo::Record &row :
         readOf(db, "device",
                QStringLiteral("SELECT device_id, contact_id, %1 FROM device")
                    .arg(retiring ? QStringLiteral("retired_at") : QStringLiteral("NULL AS retired_at")))) {
        deviceStores.insert(row.value("device_id").toString(), row.value("contact_id").toString());
        if (!row.value("retired_at").toString().isEmpty())
            retiredAt.insert(row.value("device_id").toString(), dateOf(row.value("retired_at")));
    }
    countersKept = !db.columnsOf(QStringLiteral("bill_counter")).isEmpty();
    if (countersKept)
        for (const bo::Record &row :
             readOf(db, "bill_counter", QStringLiteral("SELECT contact_id, kind, day, last_no FROM bill_counter")))
            lastNumbers.insert(row.text("contact_id") + QLatin1Char('/') + row.text("kind") + QLatin1Char('/') + row.text("day"),
                               row.value("last_no").toLongLong());
    for (const bo::Record &row : readOf(db, "app_user", QStringLiteral("SELECT user_id, contact_id FROM app_user")))
        userStores.insert(row.value("user_id").toString(), row.value("contact_id").toString());
    for (const bo::Record &row :
         readOf(db, "user_shift", QStringLiteral("SELECT shift_id, contact_id, start_date, end_date, user_id, device_id FROM user_shift")))
        periods.insert(row.value("shift_id").toString(),
                       Period{row.value("contact_id").toString(), dateOf(row.value("start_date")), dateOf(row.value("end_date")), row.value("user_id").toString(),
                              row.value("device_id").toString()});
}

void Books::readRefusals(bo::Reader &db)
{
    if (!db.columnsOf(QStringLiteral("refused_document")).isEmpty())
        for (const bo::Record &row : readOf(db, "refused_document", QStringLiteral("SELECT kind, contact_id, client_key, cause, client_id,"
                                                              " book_seq, document_json FROM refused_document"))) {
            const QJsonObject document = parsed(row.value("document_json"));
            Refused r{row.value("kind").toString(), row.value("contact_id").toString(), row.value("client_key").toString(), row.value("cause").toString(),
                      row.value("client_id").toString().trimmed()};
            r.seq = row.value("book_seq").isNull() ? -1 : row.value("book_seq").toLongLong();
            r.stored = centsOf(document, "PreAmt");
            r.arrears = centsOf(document, "FAReceAmt") - centsOf(document, "ReceAmt");
            refused << r;
            refusedKeys.insert(r.key + QLatin1Char('/') + r.cause);
        }
}

void Books::readStock(bo::Reader &db)
{
    for (const bo::Record &row : readOf(db, "product", QStringLiteral("SELECT contact_id, product_id, product_name, cur_store_count"
                                                                      " FROM product ORDER BY contact_id, product_id"))) {
        Stock s;
        s.contactId = row.text("contact_id");
        s.productId = row.text("product_id");
        s.name = row.text("product_name");
        s.stands = row.value("cur_store_count").toDouble();
        stockAt.insert(s.contactId + QLatin1Char('/') + s.productId, stock.size());
        stock << s;
    }
    // Each line's pieces in the main unit, by the one statement of it the office moves stock by.
    const QString perPiece = QString::fromLatin1(DocumentRules::StockPerPieceSql).arg(QLatin1Char('u'));
    const auto moved = [this](const bo::Record &row, double Stock::*part, double pieces, const QString &document) {
        const auto at = stockAt.constFind(row.text("contact_id") + QLatin1Char('/') + row.text("product_id"));
        if (at == stockAt.constEnd())
            return;   // goods the store does not hold move nothing
        Stock &s = stock[*at];
        s.*part += pieces;
        const double signedPieces = part == &Stock::sold ? -pieces : pieces;
        if (!s.moves.isEmpty() && s.moves.last().document == document)
            s.moves.last().pieces += signedPieces;
        else
            s.moves << Stock::Move{dateOf(row.value("at")), row.value("book_seq").isNull() ? -1 : row.value("book_seq").toLongLong(),
                                   document, signedPieces};
    };
    // A bill's lines go out, a return's come back: each line with its document's number and
    // place in the booking order.
    struct Lines { const char *tables, *lines, *documents, *count, *number, *id, *order, *kind; double Stock::*part; };
    static const Lines Documents[] = {
        {"sale_line, sale_bill, product_unit", "sale_line", "sale_bill", "sale_count", "sale_no", "sale_id", "l.line_no",
         "sale ", &Stock::sold},
        {"return_line, sale_return, product_unit", "return_line", "sale_return", "return_count", "return_no", "return_id",
         "l.line_id", "return ", &Stock::returned}};
    bool ordered = false;
    for (const Lines &k : Documents)
        for (const bo::Record &row : readOf(db, k.tables, QStringLiteral(
                 "SELECT d.contact_id, l.product_id, l.%1 * %2 AS pieces, d.%3 AS no, %4 FROM %5 l JOIN %6 d ON d.%7 = l.%7"
                 " LEFT JOIN product_unit u ON u.contact_id = d.contact_id AND u.unit_id = l.unit_id"
                 " WHERE l.product_id IS NOT NULL ORDER BY d.%7, %8")
                                                   .arg(QLatin1String(k.count), perPiece, QLatin1String(k.number),
                                                        bookingColumns(db, k.documents, "d", &ordered)
                                                            .replace(QStringLiteral("booked_at"), QStringLiteral("booked_at AS at")),
                                                        QLatin1String(k.lines), QLatin1String(k.documents), QLatin1String(k.id),
                                                        QLatin1String(k.order))))
            moved(row, k.part, row.value("pieces").toDouble(), QLatin1String(k.kind) + row.text("no"));
    for (const bo::Record &row : readOf(db, "goods_notice_line, goods_notice", QStringLiteral(
             "SELECT n.contact_id, l.product_id, n.busi_type, l.busi_count, n.busi_no AS no, n.confirmed_at AS at,"
             " NULL AS book_seq FROM goods_notice_line l JOIN goods_notice n ON n.busi_id = l.busi_id"
             " WHERE n.state = 1 AND l.product_id IS NOT NULL ORDER BY n.busi_id, l.line_no")))
        moved(row, &Stock::flowed, DocumentRules::goodsFlowSign(row.value("busi_type").toInt()) * row.value("busi_count").toDouble(),
              QStringLiteral("goods-flow document ") + row.text("no"));
    for (Stock &s : stock)
        std::stable_sort(s.moves.begin(), s.moves.end(), [](const Stock::Move &a, const Stock::Move &b) {
            return a.at != b.at ? a.at < b.at : a.seq < b.seq;
        });
}

QString memberCode(const Books &books, const QString &clientId);

// A handover as its findings name it: when, and the till and store of its period.
QString handoverNamed(const Books &books, const Handover &h)
{
    const auto period = books.periods.constFind(h.shiftId);
    if (period == books.periods.constEnd())
        return h.handedAt;
    return QStringLiteral("%1 of till %2 in store %3").arg(h.handedAt, period->deviceId, period->contactId);
}

// What each return put onto its member's account (the stored-value tender and the short
// part) cleared what she owed as her account stood when it was booked, never more, whichever
// bill her debt is on: her account is one balance. The rest is stored value given back.
// Books that keep no booking order: the returns are taken in the order their rows were
// written; the bills and top-ups that move her balance, by their dates. On the way, a bill
// left owing while her card still held stored value is noted: the checkout lets a member owe
// only once her card is spent.
void settleByDates(Books &books, const Openings &openings)
{
    struct Move { QString date; int kind; qint64 rowNo; int at; };   // kind 0 bill, 1 top-up
    QList<Move> others;
    for (int i = 0; i < books.bills.size(); ++i)
        others << Move{books.bills.at(i).createDate, 0, books.bills.at(i).rowNo, i};
    for (int i = 0; i < books.topUps.size(); ++i)
        others << Move{books.topUps.at(i).createDate, 1, books.topUps.at(i).rowNo, i};
    std::stable_sort(others.begin(), others.end(), [](const Move &a, const Move &b) {
        return a.date != b.date ? a.date < b.date : a.kind != b.kind ? a.kind < b.kind : a.rowNo < b.rowNo;
    });
    QHash<QString, qint64> balance = openings.balances;
    // What top-ups and returns dated in a second put onto each member's account, by member and
    // second: any of it may have stood on her card before a bill of that second.
    QHash<QString, qint64> creditsOfSecond;
    for (const TopUp &t : books.topUps)
        creditsOfSecond[t.clientId + QLatin1Char('|') + t.createDate] += t.amount + t.gift;
    for (const Return &r : books.returns)
        if (!r.clientId.isEmpty())
            creditsOfSecond[r.clientId + QLatin1Char('|') + r.createDate] += r.stored + r.credited;
    QHash<QString, qint64> owedNotBack;   // of each bill's owed part, what no return put back onto the account yet
    // Dates are booked to the second: a bill or a top-up of a return's second may have been
    // booked before it or after it, so her debt then lies between what the bills of that
    // second alone and its top-ups alone leave. What each member's bills and top-ups of the
    // latest second applied moved her by is kept apart, also for a later return of the same
    // second (an earlier one, of anyone, already applied them).
    QString second;
    QHash<QString, QList<QPair<qint64, qint64>>> billsOfTheSecond;   // (its row, what it moved her by)
    QHash<QString, qint64> topUpsOfTheSecond;
    int next = 0;
    const auto apply = [&](const Move &m) {
        if (m.date != second) {
            second = m.date;
            billsOfTheSecond.clear();
            topUpsOfTheSecond.clear();
        }
        if (m.kind == 0) {
            const Bill &b = books.bills.at(m.at);
            if (!b.clientId.isEmpty()) {
                // Top-ups and returns of the bill's second are taken after it: the card's rest
                // is then no more than it was.
                const qint64 rest = balance.value(b.clientId) - b.stored;
                if (b.arrears > 0 && rest > 0 && !openings.bills.contains(b.saleId))
                    books.cardFaultsDated[b.saleId] << QStringLiteral("bill %1: let member %2 owe %3 while her card still held %4")
                                               .arg(b.saleNo, memberCode(books, b.clientId), money(b.arrears), money(rest));
                // Stored value pays no more than her card holds: at most what it held, with all
                // that top-ups and returns of the bill's second put onto it.
                const qint64 held = qMax<qint64>(
                    0, balance.value(b.clientId) + creditsOfSecond.value(b.clientId + QLatin1Char('|') + b.createDate));
                if (b.stored > held && !openings.bills.contains(b.saleId))
                    books.cardFaultsDated[b.saleId] << QStringLiteral("bill %1: paid %2 from stored value where member %3's card held %4")
                                               .arg(b.saleNo, money(b.stored), memberCode(books, b.clientId), money(held));
                balance[b.clientId] -= b.stored + b.arrears;
                billsOfTheSecond[b.clientId] << qMakePair(b.rowNo, -(b.stored + b.arrears));
            }
        } else {
            const TopUp &t = books.topUps.at(m.at);
            balance[t.clientId] += t.amount + t.gift;
            topUpsOfTheSecond[t.clientId] += t.amount + t.gift;
        }
    };
    for (Return &r : books.returns) {
        while (next < others.size() && others.at(next).date <= r.createDate)
            apply(others.at(next++));
        const bool ofItsSecond = second == r.createDate;
        // Its own bill was booked before it, whatever their dates say, and so was every bill
        // booked before that one.
        const Bill *own = books.billOf(r);
        qint64 bills = 0;
        if (ofItsSecond)
            for (const auto &bill : billsOfTheSecond.value(r.clientId))
                if (!own || bill.first > own->rowNo)
                    bills += bill.second;
        const qint64 topUps = ofItsSecond ? topUpsOfTheSecond.value(r.clientId) : 0;
        const qint64 before = balance.value(r.clientId) - bills - topUps;
        const qint64 mostOwed = qMax<qint64>(0, -(before + bills));
        const qint64 leastOwed = qMax<qint64>(0, -(before + topUps));
        const qint64 onAccount = r.clientId.isEmpty() || r.voided ? 0 : r.stored + r.credited;
        if (onAccount > 0) {
            const qint64 debt = qMax<qint64>(0, -balance.value(r.clientId));
            const auto clearing = [&](qint64 owes) { return qMax<qint64>(0, qMin(onAccount, owes)); };
            r.cleared = clearing(debt);
            // What the office wrote stands where the documents allow it in some order.
            if (r.owedWritten >= clearing(leastOwed) && r.owedWritten <= clearing(mostOwed))
                r.cleared = r.owedWritten;
        }
        // What it put onto the account takes back its bill's owed part first: that part was
        // never money, so it comes back onto the account, whatever it then clears.
        const Bill *b = books.billOf(r);
        if (b && onAccount > 0 && r.clientId == b->clientId) {
            const qint64 notBack = owedNotBack.contains(b->saleId) ? owedNotBack.value(b->saleId) : b->arrears;
            r.owedBack = qMin(onAccount, notBack);
            owedNotBack.insert(b->saleId, notBack - r.owedBack);
        }
        if (!r.clientId.isEmpty())
            balance[r.clientId] += r.stored + r.credited;
    }
    while (next < others.size())
        apply(others.at(next++));
}

// The same, in the office's booking order where the books keep it: each member's documents,
// of every kind and till, as the office booked them one after the other. What a return put
// onto her account cleared exactly what she owed then; a bill spent no more stored value than
// she held then and let her owe only once it was spent. Documents booked before the books
// kept an order come first, as they stand (their clearing stays the one their dates give).
//
// A bill the counter kept while the office was away ("ClientKept") lands in the books later
// than it was settled, after whatever the office booked meanwhile, and is booked as it
// stands: the counter could only go by the account as it then knew it. So a kept bill is
// held to the card only where it breaks the rule both in the booking order and in the order
// of the counter's dates.
void settleByBooking(Books &books, const Openings &openings)
{
    enum Kind { Sale, TopUpKind, ReturnKind, RefusedKind };
    struct Move { Kind kind; int at; qint64 seq; QString date; qint64 rowNo; };
    QList<Move> order;
    for (int i = 0; i < books.refused.size(); ++i)
        if (books.refused.at(i).seq >= 0 && books.refused.at(i).kind == QLatin1String("sale")
            && !books.refused.at(i).clientId.isEmpty())
            order << Move{RefusedKind, i, books.refused.at(i).seq, QString(), 0};
    for (int i = 0; i < books.bills.size(); ++i)
        order << Move{Sale, i, books.bills.at(i).seq, books.bills.at(i).createDate, books.bills.at(i).rowNo};
    for (int i = 0; i < books.topUps.size(); ++i)
        order << Move{TopUpKind, i, books.topUps.at(i).seq, books.topUps.at(i).createDate, books.topUps.at(i).rowNo};
    for (int i = 0; i < books.returns.size(); ++i)
        order << Move{ReturnKind, i, books.returns.at(i).seq, books.returns.at(i).createDate, i};
    std::stable_sort(order.begin(), order.end(), [](const Move &a, const Move &b) {
        if ((a.seq >= 0) != (b.seq >= 0))
            return a.seq < 0;
        if (a.seq >= 0)
            return a.seq < b.seq;
        return a.date != b.date ? a.date < b.date : a.kind != b.kind ? a.kind < b.kind : a.rowNo < b.rowNo;
    });
    QHash<QString, qint64> balance = openings.balances;
    QHash<QString, qint64> points = openings.points;
    QHash<QString, qint64> owedNotBack;
    // Her points never go below zero: a document that takes them there is named (those booked
    // before the books opened are not the day's).
    const auto movePoints = [&](const QString &clientId, qint64 by, const QString &what, bool opening) {
        const qint64 had = points.value(clientId);
        points[clientId] = had + by;
        if (by < 0 && had + by < 0 && !opening)
            books.pointFaults << QStringLiteral("%1: took member %2's points from %3 to %4")
                                     .arg(what, memberCode(books, clientId))
                                     .arg(had)
                                     .arg(had + by);
    };
    for (const Move &m : order) {
        if (m.kind == RefusedKind) {
            // A kept bill refused for her account: at its place, her account could not take it
            // as a bill settled at once could not (it moves nothing).
            const Books::Refused &r = books.refused.at(m.at);
            const qint64 before = balance.value(r.clientId);
            bool called = true;
            if (r.cause.startsWith(QStringLiteral("会员储值卡余额不足")))
                called = r.stored > qMax<qint64>(0, before);
            else if (r.cause.startsWith(QStringLiteral("储值卡有余额")))
                called = r.arrears > 0 && before - r.stored > 0;
            else if (r.cause.startsWith(QStringLiteral("本店不允许会员欠款")))
                called = r.arrears > 0;
            if (!called)
                books.refusalFaults << QStringLiteral("kept bill under key %1 refused \"%2\" where member %3's account held %4"
                                                      " (stored value %5, owed %6 on it)")
                                           .arg(r.key, r.cause, memberCode(books, r.clientId), money(before),
                                                money(r.stored), money(r.arrears));
            continue;
        }
        if (m.kind == Sale) {
            const Bill &b = books.bills.at(m.at);
            if (b.clientId.isEmpty())
                continue;
            movePoints(b.clientId, b.points, QStringLiteral("bill ") + b.saleNo, openings.bills.contains(b.saleId));
            const qint64 before = balance.value(b.clientId);
            if (b.seq >= 0 && !openings.bills.contains(b.saleId)) {
                const qint64 rest = before - b.stored;
                if (b.arrears > 0 && rest > 0)
                    books.cardFaultsBooked[b.saleId] << QStringLiteral("bill %1: let member %2 owe %3 while her card still held %4")
                                                             .arg(b.saleNo, memberCode(books, b.clientId), money(b.arrears), money(rest));
                if (b.stored > qMax<qint64>(0, before))
                    books.cardFaultsBooked[b.saleId] << QStringLiteral("bill %1: paid %2 from stored value where member %3's card held %4")
                                                             .arg(b.saleNo, money(b.stored), memberCode(books, b.clientId),
                                                                  money(qMax<qint64>(0, before)));
            }
            balance[b.clientId] = before - b.stored - b.arrears;
        } else if (m.kind == TopUpKind) {
            const TopUp &t = books.topUps.at(m.at);
            const qint64 before = balance.value(t.clientId);
            balance[t.clientId] += t.amount + t.gift;
            // What it says of her account, where it says it (a top-up of an earlier release does not).
            if (t.seq < 0 || openings.others.contains(t.receiveId) || !t.document.contains(QLatin1String("Arrears")))
                continue;
            const qint64 after = balance.value(t.clientId);
            const qint64 owed = qMax<qint64>(0, -before);
            const QString head = QStringLiteral("top-up %1 (member %2, her account %3 when it was booked, %4 after it)")
                                     .arg(t.receiveNo, memberCode(books, t.clientId), money(before), money(after));
            const auto says = [&](const char *figure, const char *column, qint64 due, const QString &meaning) {
                const qint64 written = centsOrNone(t.row.value(column));
                if (written >= 0 && written != due)
                    books.topUpFaults << QStringLiteral("%1: %2 %3, but %4 was %5")
                                             .arg(head, QLatin1String(figure), money(written), meaning, money(due));
            };
            says("Arrears", "arrears_cents", owed, QStringLiteral("what she owed"));
            if (owed == 0) {
                says("RemainPreAmt", "remain_pre_amt_cents", after, QStringLiteral("what her account held after it"));
                says("arrearsRemainPreAmt", "arrears_remain_pre_amt_cents", 0, QStringLiteral("what stayed once a debt was paid (she owed none)"));
            } else {
                says("RemainPreAmt", "remain_pre_amt_cents", t.amount + t.gift, QStringLiteral("what it put onto her account"));
                says("arrearsRemainPreAmt", "arrears_remain_pre_amt_cents", qMax<qint64>(0, after), QStringLiteral("what stayed once her debt was paid"));
            }
        } else {
            Return &r = books.returns[m.at];
            if (r.clientId.isEmpty())
                continue;
            const bool opening = openings.others.contains(r.returnId);
            // What it took back, where the office wrote it: the window's count, no more than she
            // held as her points stood when it was booked.
            const qint64 held = points.value(r.clientId);
            if (r.pointsWritten && r.seq >= 0 && !opening
                && r.points != DocumentRules::pointsTakenBack(r.counted, held))
                books.pointFaults << QStringLiteral("return %1: took back %2 points of member %3, who held %4, where its lines"
                                                    " take back %5: %6")
                                         .arg(r.returnNo)
                                         .arg(r.points)
                                         .arg(memberCode(books, r.clientId))
                                         .arg(held)
                                         .arg(r.counted)
                                         .arg(DocumentRules::pointsTakenBack(r.counted, held));
            movePoints(r.clientId, -r.points, QStringLiteral("return ") + r.returnNo, opening);
            const qint64 onAccount = r.voided ? 0 : r.stored + r.credited;
            if (r.seq >= 0)
                r.cleared = qMax<qint64>(0, qMin(onAccount, -balance.value(r.clientId)));
            const Bill *b = books.billOf(r);
            r.owedBack = 0;
            if (b && onAccount > 0 && r.clientId == b->clientId) {
                const qint64 notBack = owedNotBack.contains(b->saleId) ? owedNotBack.value(b->saleId) : b->arrears;
                r.owedBack = qMin(onAccount, notBack);
                owedNotBack.insert(b->saleId, notBack - r.owedBack);
            }
            balance[r.clientId] += r.stored + r.credited;
        }
    }
}

void settleClearing(Books &books, const Openings &openings)
{
    settleByDates(books, openings);
    if (books.ordered)
        settleByBooking(books, openings);
}

// The bills that spent more than the card held or owed while it held some (see above).
QStringList cardFaults(const Books &books)
{
    QStringList faults;
    for (const Bill &b : books.bills) {
        if (b.seq < 0)
            faults << books.cardFaultsDated.value(b.saleId);
        else if (!b.kept || books.cardFaultsDated.contains(b.saleId))
            faults << books.cardFaultsBooked.value(b.saleId);
    }
    return faults;
}

// The kept bills the office booked beyond the account as it stood at their place in the
// booking order, which the counter could not have known by its own dates: held to the card as
// a bill settled at once is, as the office decides a kept bill as it decides any other.
QStringList keptBeyond(const Books &books)
{
    QStringList faults;
    for (const Bill &b : books.bills)
        if (b.seq >= 0 && b.kept && !books.cardFaultsDated.contains(b.saleId))
            for (const QString &fault : books.cardFaultsBooked.value(b.saleId))
                faults << QStringLiteral("kept ") + fault + QStringLiteral(", as the office booked it");
    return faults;
}

// What the documents did to each member's account and points, by client id.
struct Moves
{
    qint64 topUps = 0, stored = 0, arrears = 0, returned = 0;
    qint64 pointsGiven = 0, pointsTaken = 0;
    qint64 net() const { return topUps - stored - arrears + returned; }
    qint64 pointsNet() const { return pointsGiven - pointsTaken; }
};

QHash<QString, Moves> moves(const Books &books)
{
    QHash<QString, Moves> out;
    for (const Bill &b : books.bills) {
        if (b.clientId.isEmpty())
            continue;
        out[b.clientId].stored += b.stored;
        out[b.clientId].arrears += b.arrears;
        out[b.clientId].pointsGiven += b.points;
    }
    for (const Return &r : books.returns)
        if (!r.clientId.isEmpty()) {
            out[r.clientId].returned += r.stored + r.credited;
            out[r.clientId].pointsTaken += r.points;
        }
    for (const TopUp &t : books.topUps)
        out[t.clientId].topUps += t.amount + t.gift;
    return out;
}

// A value of a document as written: a number's digits, a text, else its JSON.
QString shown(const QJsonValue &value)
{
    if (value.isString())
        return numberText(value);
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// The same value written twice: numbers the same number, however their digits were written.
bool sameValue(const QJsonValue &a, const QJsonValue &b)
{
    const bool numberA = a.isString() && a.toString().startsWith(NumberMark);
    const bool numberB = b.isString() && b.toString().startsWith(NumberMark);
    if (numberA && numberB)
        return std::fabs(numberText(a).toDouble() - numberText(b).toDouble()) <= 1e-9;
    return a == b;
}

// Every other figure the books keep twice: a document's row and its document, a bill's line
// rows and its document's lines, a return line's row and its line, a handover and its period's
// row. A return line takes back the goods, in the unit, its bill's line sold.
QStringList keptTwice(const Books &books)
{
    QStringList faults;
    // The same text (a date with a blank or a "T"), or the same number, where the document
    // carries it and the row holds it; of a date, the day, which is what says where a document
    // belongs (the reports' day, its number).
    const auto same = [&faults](const QString &head, const QJsonObject &document, const char *key, const QVariant &column,
                                const char *columnName, int length = -1) {
        if (!document.contains(QLatin1String(key)) || column.isNull())
            return;
        QString inDocument = numberText(document.value(QLatin1String(key))).left(length);
        QString inRow = column.toString().trimmed().left(length);
        if (isMoneyColumn(columnName)) {
            // The document's yuan as the till wrote them, to the cent, against the cents booked.
            if (centsOfText(inDocument) == centsOfColumn(column))
                return;
            inRow = money(centsOfColumn(column));
        } else if (column.type() == QVariant::Double || column.type() == QVariant::Int || column.type() == QVariant::LongLong) {
            if (centsOfText(inDocument) == centsOfText(inRow))
                return;
        } else if (inDocument.replace(QLatin1Char('T'), QLatin1Char(' ')) == inRow.replace(QLatin1Char('T'), QLatin1Char(' '))) {
            return;
        }
        faults << QStringLiteral("%1: %2 \"%3\" in its document, \"%4\" in its row (%5)")
                      .arg(head, QLatin1String(key), numberText(document.value(QLatin1String(key))),
                           isMoneyColumn(columnName) ? inRow : column.toString(), QLatin1String(columnName));
    };
    // A document's columns, each named beside the key its document keeps it under (a date to
    // its day).
    const auto sameColumns = [&same](const QString &head, const QJsonObject &document, const bo::Record &row,
                                     std::initializer_list<std::pair<const char *, const char *>> pairs) {
        for (const auto &pair : pairs)
            same(head, document, pair.first, row.value(pair.second), pair.second,
                 qstrcmp(pair.second, "create_date") == 0 ? 10 : -1);
    };
    for (const Bill &b : books.bills) {
        const QString head = QStringLiteral("sale ") + b.saleNo;
        sameColumns(head, b.document, b.row,
                    {{"SaleId", "sale_id"}, {"SaleNo", "sale_no"}, {"ContactId", "contact_id"},
                     {"CreateDate", "create_date"}, {"UserId", "user_id"}, {"DeviceId", "device_id"},
                     {"SaleAmt", "sale_amt_cents"}, {"SOBId", "sob_id"}});
        for (const Line &l : b.lines) {
            if (!l.inDocument || l.lineId.isEmpty())
                continue;
            const QString line = QStringLiteral("%1 line %2").arg(head).arg(l.no);
            if (l.rowProduct) {
                same(line, l.docLine, "ProductId", l.productId, "product_id");
                same(line, l.docLine, "UnitId", l.unitId, "unit_id");
                same(line, l.docLine, "BarCode", l.barCode, "bar_code");
            }
            // Its row keeps the line whole again; what is left to return is kept in the row's
            // count alone, and what it took is read above.
            for (auto it = l.docLine.begin(); it != l.docLine.end(); ++it) {
                if (it.key() == QLatin1String("NoReturnCount") || it.key() == QLatin1String("AfterAmt")
                    || !l.rowLine.contains(it.key()))
                    continue;
                const QJsonValue kept = l.rowLine.value(it.key());
                if (!sameValue(it.value(), kept))
                    faults << QStringLiteral("%1: %2 %3 in its document, %4 in its row (line_json)")
                                  .arg(line, it.key(), shown(it.value()), shown(kept));
            }
        }
    }
    for (const Return &r : books.returns) {
        const QString head = QStringLiteral("return ") + r.returnNo;
        sameColumns(head, r.document, r.row,
                    {{"ReturnId", "return_id"}, {"ReturnNo", "return_no"}, {"SaleId", "sale_id"},
                     {"CreateDate", "create_date"}, {"ContactId", "contact_id"}, {"UserId", "user_id"},
                     {"DeviceId", "device_id"}, {"SOBId", "sob_id"}});
    }
    QHash<int, int> linesOf;   // each return's lines so far
    for (const ReturnLine &rl : books.returnLines) {
        const Return &r = books.returns.at(rl.at);
        const QString head = QStringLiteral("return %1 line %2").arg(r.returnNo).arg(++linesOf[rl.at]);
        if (rl.line.contains(QLatin1String("ReturnCount")) && std::fabs(numberOf(rl.line, "ReturnCount") - rl.count) > CountEpsilon)
            faults << QStringLiteral("%1: ReturnCount %2 in its line, %3 in its row (return_count)")
                          .arg(head)
                          .arg(numberOf(rl.line, "ReturnCount"))
                          .arg(rl.count);
        // Its goods as its row says them, else as its line does.
        QString productId = rl.productId, unitId = rl.unitId;
        if (rl.rowProduct) {
            same(head, rl.line, "ProductId", rl.productId, "product_id");
            same(head, rl.line, "UnitId", rl.unitId, "unit_id");
        } else if (rl.line.contains(QLatin1String("ProductId"))) {
            productId = numberText(rl.line.value(QLatin1String("ProductId")));
            unitId = numberText(rl.line.value(QLatin1String("UnitId")));
        } else {
            continue;
        }
        const auto sold = books.lineAt.constFind(rl.saleLineId);
        if (rl.saleLineId.isEmpty() || sold == books.lineAt.constEnd())
            continue;
        const Bill &b = books.bills.at(sold->first);
        const Line &l = b.lines.at(sold->second);
        if (l.rowProduct && (productId != l.productId || unitId != l.unitId))
            faults << QStringLiteral("%1: takes back goods %2 in unit %3, where bill %4 line %5 sold goods %6 in unit %7")
                          .arg(head, productId, unitId, b.saleNo)
                          .arg(l.no)
                          .arg(l.productId, l.unitId);
    }
    for (const TopUp &t : books.topUps) {
        const QString head = QStringLiteral("top-up ") + t.receiveNo;
        sameColumns(head, t.document, t.row,
                    {{"ReceiveNo", "receive_no"}, {"ContactId", "contact_id"}, {"CreateDate", "create_date"},
                     {"TopUpType", "top_up_type"}, {"ReceiveId", "receive_id"}, {"CreateUserId", "create_user_id"},
                     {"DeviceId", "device_id"}, {"Arrears", "arrears_cents"}, {"RemainPreAmt", "remain_pre_amt_cents"},
                     {"arrearsRemainPreAmt", "arrears_remain_pre_amt_cents"}, {"SOBId", "sob_id"}});
    }
    // A handover is kept in its own row and in its period's: when it ended, what the counter
    // posted; its figures say the period's start and end, and the top-ups by how they were
    // paid twice.
    static const char *const TopUpKeys[4] = {"PreCashAmt", "PreBankAmt", "PreAlipayAmt", "PreWeChatAmt"};
    for (const Handover &h : books.handed) {
        const QString head = QStringLiteral("handover at ") + handoverNamed(books, h);
        if (!h.periodEnd.isEmpty() && h.periodEnd != h.handedAt)
            faults << QStringLiteral("%1: its period ended at %2").arg(head, h.periodEnd);
        if (h.handedCash >= 0 && h.periodCash >= 0 && h.handedCash != h.periodCash)
            faults << QStringLiteral("%1: posted TotalCashAmt %2, its period's row keeps %3")
                          .arg(head, money(h.handedCash), money(h.periodCash));
        if (h.handedRecharge >= 0 && h.periodRecharge >= 0 && h.handedRecharge != h.periodRecharge)
            faults << QStringLiteral("%1: posted RechargeAmt %2, its period's row keeps %3")
                          .arg(head, money(h.handedRecharge), money(h.periodRecharge));
        same(head, h.figures, "StartDate", h.startDate, "start_date of its period");
        same(head, h.figures, "EndDate", h.handedAt, "handed_at");
        for (const QJsonValue &value : h.figures.value(QLatin1String("PreDetail")).toArray()) {
            const QJsonObject detail = value.toObject();
            const int type = qRound(numberOf(detail, "AccountType"));
            if (type < 1 || type > 4 || !h.figures.contains(QLatin1String(TopUpKeys[type - 1])))
                continue;
            if (centsOf(detail, "AmtCurReceive") != centsOf(h.figures, TopUpKeys[type - 1]))
                faults << QStringLiteral("%1: top-ups of type %2 %3 in PreDetail, %4 in %5")
                              .arg(head)
                              .arg(type)
                              .arg(money(centsOf(detail, "AmtCurReceive")), money(centsOf(h.figures, TopUpKeys[type - 1])),
                                   QLatin1String(TopUpKeys[type - 1]));
        }
    }
    return faults;
}

// A document's pay type ("payType": 1 cash, 2 card, 3 stored value, 4 Alipay, 5 WeChat Pay; a
// return refunds by the first three) names each tender it used once; every tender that carries
// money is named (one named may carry none: a bill owed whole, cash all given back as change);
// and each tender named, and no other, is booked to an account ("CashAccountId", …).
QStringList tenderAccounts(const Books &books, const Openings &openings)
{
    struct Tender { char digit; const char *amount; const char *account; };
    static const Tender Tenders[5] = {{'1', "CashAmt", "CashAccountId"},
                                      {'2', "BankAmt", "BankAccountId"},
                                      {'3', "PreAmt", "PreAccountId"},
                                      {'4', "AlipayAmt", "AlipayAccountId"},
                                      {'5', "WeChatAmt", "WeChatAccountId"}};
    QStringList faults;
    const auto check = [&faults](const QString &head, const QJsonObject &document, int kinds) {
        if (!document.contains(QLatin1String("payType")))
            return;
        const QString payType = numberText(document.value(QLatin1String("payType")));
        QString seen;
        for (const QChar digit : payType) {
            if (digit < QLatin1Char('1') || digit > QLatin1Char(char('0' + kinds)))
                faults << QStringLiteral("%1: its pay type \"%2\" names %3, no tender it can use").arg(head, payType, QString(digit));
            else if (seen.contains(digit))
                faults << QStringLiteral("%1: its pay type \"%2\" names %3 twice").arg(head, payType, QString(digit));
            seen += digit;
        }
        for (int t = 0; t < kinds; ++t) {
            const Tender &tender = Tenders[t];
            const bool named = payType.contains(QLatin1Char(tender.digit));
            const qint64 amount = centsOf(document, tender.amount);
            if (amount != 0 && !named)
                faults << QStringLiteral("%1: %2 %3, but its pay type \"%4\" does not name the tender")
                              .arg(head, QLatin1String(tender.amount), money(amount), payType);
            const QString account = numberText(document.value(QLatin1String(tender.account)));
            if (named && account.isEmpty())
                faults << QStringLiteral("%1: its pay type \"%2\" names %3, but it is booked to no %4")
                              .arg(head, payType, QChar::fromLatin1(tender.digit), QLatin1String(tender.account));
            else if (!named && !account.isEmpty())
                faults << QStringLiteral("%1: booked to %2 %3, a tender its pay type \"%4\" does not name")
                              .arg(head, QLatin1String(tender.account), account, payType);
        }
    };
    for (const Bill &b : books.bills)
        if (!openings.bills.contains(b.saleId) && !openings.others.contains(b.saleId))
            check(QStringLiteral("sale ") + b.saleNo, b.document, 5);
    for (const Return &r : books.returns)
        if (!openings.others.contains(r.returnId))
            check(QStringLiteral("return ") + r.returnNo, r.document, 3);
    return faults;
}

QStringList documents(const Books &books)
{
    QStringList faults;
    // Each number and each counter key once in its store.
    const auto once = [&faults](const QString &kind, const QList<QStringList> &booked) {
        QHash<QString, QStringList> byNumber, byKey, entries;
        QStringList numbers, keys;
        for (const QStringList &d : booked) {   // store, number, key, entry
            const QString number = d.at(0) + QLatin1Char('/') + d.at(1);
            if (!byNumber.contains(number))
                numbers << number;
            byNumber[number] << d.at(1);
            entries[number] << d.at(3);
            if (d.at(2).isEmpty())
                continue;
            const QString key = d.at(0) + QLatin1Char('/') + d.at(2);
            if (!byKey.contains(key))
                keys << key;
            byKey[key] << d.at(1);
        }
        for (const QString &number : numbers)
            if (byNumber.value(number).size() > 1)
                faults << QStringLiteral("%1 %2 of store %3 is booked %4 times (%5)")
                              .arg(kind, byNumber.value(number).first(), number.section(QLatin1Char('/'), 0, 0))
                              .arg(byNumber.value(number).size())
                              .arg(entries.value(number).join(QStringLiteral("; ")));
        for (const QString &key : keys) {
            QStringList named = byKey.value(key);
            named.removeDuplicates();
            if (named.size() > 1)
                faults << QStringLiteral("%1s %2 are booked from one counter document (key %3)")
                              .arg(kind, named.join(QStringLiteral(", ")), key.section(QLatin1Char('/'), 1));
        }
    };
    QList<QStringList> sales, refunds, receipts;
    // Each entry by its id, the till and cashier that posted it and when the office booked it.
    const auto entry = [](const QString &id, const QString &deviceId, const QString &userId, const QString &bookedAt) {
        return QStringLiteral("id %1, till %2, cashier %3%4")
            .arg(id, deviceId, userId, bookedAt.isEmpty() ? QString() : QStringLiteral(", booked at ") + bookedAt.left(19));
    };
    for (const Bill &b : books.bills)
        sales << QStringList{b.contactId, b.saleNo, b.key, entry(b.saleId, b.deviceId, b.userId, b.bookedAt)};
    for (const Return &r : books.returns)
        refunds << QStringList{r.contactId, r.returnNo, r.key, entry(r.returnId, r.deviceId, r.userId, r.bookedAt)};
    for (const TopUp &t : books.topUps)
        receipts << QStringList{t.contactId, t.receiveNo, t.key, entry(t.receiveId, t.deviceId, t.userId, t.bookedAt)};
    once(QStringLiteral("sale"), sales);
    once(QStringLiteral("return"), refunds);
    once(QStringLiteral("top-up"), receipts);

    // The figures booked twice.
    const auto agree = [&faults](const QString &document, const QString &figure, qint64 inDocument, qint64 inRow,
                                 const QString &row) {
        if (inRow >= 0 && inDocument != inRow)
            faults << QStringLiteral("%1: %2 %3 in its document, %4 in its %5")
                          .arg(document, figure, money(inDocument), money(inRow), row);
    };
    for (const Bill &b : books.bills) {
        const QString head = QStringLiteral("sale ") + b.saleNo;
        agree(head, QStringLiteral("FAReceAmt"), b.due, b.rowDue, QStringLiteral("row (fa_rece_amt_cents)"));
        if (b.rowTenders.size() == 5) {
            const qint64 inDocument[5] = {b.cash, b.bank, b.stored, b.alipay, b.weChat};
            static const char *const Keys[5] = {"CashAmt", "BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt"};
            for (int t = 0; t < 5; ++t)
                agree(head, QLatin1String(Keys[t]), inDocument[t], b.rowTenders.at(t), QStringLiteral("row's tenders"));
        }
        for (const Line &l : b.lines)
            if (l.took)
                agree(QStringLiteral("%1 line %2").arg(head).arg(l.no), QStringLiteral("AfterAmt"), l.take, l.rowTake,
                      QStringLiteral("line row"));
    }
    for (const Return &r : books.returns)
        agree(QStringLiteral("return ") + r.returnNo, QStringLiteral("FAReceAmt"), r.due, r.rowAmount,
              QStringLiteral("row (return_amt_cents)"));
    for (const TopUp &t : books.topUps) {
        const QString head = QStringLiteral("top-up ") + t.receiveNo;
        if (t.document.contains(QLatin1String("AmtCurReceive")))
            agree(head, QStringLiteral("AmtCurReceive"), centsOf(t.document, "AmtCurReceive"), t.amount,
                  QStringLiteral("row (amt_cur_receive_cents)"));
        if (t.document.contains(QLatin1String("FavAmt")))
            agree(head, QStringLiteral("FavAmt"), centsOf(t.document, "FavAmt"), t.gift, QStringLiteral("row (fav_amt_cents)"));
    }
    return faults + keptTwice(books);
}

// What the office could have written of a document: a key it refused is no key it booked; a
// till retired settles nothing after; a document is not settled later than it was booked, by
// more than a till's clock may be ahead of the office's; its number is of its store's own
// running numbers, never past where the store's counter of its kind and day stands.
QStringList couldHaveWritten(const Books &books)
{
    QStringList faults;
    struct Doc { QString kind, no, contactId, key, createDate, bookedAt, deviceId; };
    QList<Doc> docs;
    for (const Bill &b : books.bills)
        docs << Doc{QStringLiteral("sale"), b.saleNo, b.contactId, b.key, b.createDate, b.bookedAt, b.deviceId};
    for (const Return &r : books.returns)
        docs << Doc{QStringLiteral("return"), r.returnNo, r.contactId, r.key, r.createDate, r.bookedAt, r.deviceId};
    for (const TopUp &t : books.topUps)
        docs << Doc{QStringLiteral("receive"), t.receiveNo, t.contactId, t.key, t.createDate, t.bookedAt, t.deviceId};
    const auto shown = [](const QString &kind) { return kind == QLatin1String("receive") ? QStringLiteral("top-up") : kind; };
    QHash<QString, QString> refusedUnder;   // store/kind/key: the cause
    for (const Books::Refused &r : books.refused)
        refusedUnder.insert(r.contactId + QLatin1Char('/') + r.kind + QLatin1Char('/') + r.key, r.cause);
    for (const Doc &d : docs) {
        const QString head = QStringLiteral("%1 %2 (store %3, till %4)").arg(shown(d.kind), d.no, d.contactId, d.deviceId);
        if (!d.key.isEmpty()) {
            const auto refused = refusedUnder.constFind(d.contactId + QLatin1Char('/') + d.kind + QLatin1Char('/') + d.key);
            if (refused != refusedUnder.constEnd())
                faults << QStringLiteral("%1: booked under key %2, under which the office also refused a document (%3)")
                              .arg(head, d.key, *refused);
        }
        const QString retired = books.retiredAt.value(d.deviceId);
        if (!retired.isEmpty() && d.createDate > retired.left(19))
            faults << QStringLiteral("%1: settled after its till was retired at %2").arg(head, retired.left(19));
        const QDateTime settled = QDateTime::fromString(d.createDate.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QDateTime booked = QDateTime::fromString(d.bookedAt.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (settled.isValid() && booked.isValid() && settled > booked.addSecs(bo::SettleSkewSeconds))
            faults << QStringLiteral("%1: settled at %2, after it was booked at %3").arg(head, d.createDate, d.bookedAt.left(19));
        bo::PrintedNumber number;
        if (!bo::parsePrintedNumber(d.no, &number))
            continue;
        if (number.kind != d.kind) {
            faults << QStringLiteral("%1: its number is of another kind of document").arg(head);
            continue;
        }
        const auto counter = books.lastNumbers.constFind(d.contactId + QLatin1Char('/') + d.kind + QLatin1Char('/') + number.day);
        if (books.countersKept && (counter == books.lastNumbers.constEnd() || number.number > *counter))
            faults << QStringLiteral("%1: number %2 of day %3 is past its store's own running numbers (at %4 that day)")
                          .arg(head)
                          .arg(number.number)
                          .arg(number.day)
                          .arg(counter == books.lastNumbers.constEnd() ? 0 : *counter);
    }
    return faults;
}

// The store's rounding moves an amount by less than one yuan, whatever its kind.
constexpr qint64 RoundingBound = 100;

QStringList billTenders(const Books &books)
{
    QStringList faults;
    for (const Bill &b : books.bills) {
        const qint64 tenders[5] = {b.cash, b.bank, b.stored, b.alipay, b.weChat};
        static const char *const Keys[5] = {"CashAmt", "BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt"};
        for (int t = 0; t < 5; ++t)
            if (tenders[t] < 0)
                faults << QStringLiteral("bill %1: %2 %3, below zero").arg(b.saleNo, QLatin1String(Keys[t]), money(tenders[t]));
        if (std::llabs(b.fraction) >= RoundingBound)
            faults << QStringLiteral("bill %1: the rounding (FractionAmt) moved it by %2").arg(b.saleNo, money(b.fraction));
        if (b.tenders() == b.took())
            continue;
        faults << QStringLiteral("bill %1: tenders %2 (cash %3, card %4, stored value %5, phone %6)"
                                 " but it took %7 (due %8, arrears %9)")
                      .arg(b.saleNo, money(b.tenders()), money(b.cash), money(b.bank), money(b.stored),
                           money(b.phone()), money(b.took()), money(b.due), money(b.arrears));
    }
    return faults;
}

QStringList billLines(const Books &books, const Openings &openings)
{
    QStringList faults;
    for (const Bill &b : books.bills) {
        if (openings.bills.contains(b.saleId))
            continue;
        if (b.docLines == 0 && (b.due != 0 || b.tenders() != 0)) {
            faults << QStringLiteral("bill %1: takes %2, but its document carries no lines").arg(b.saleNo, money(b.due));
            continue;
        }
        for (const Line &l : b.lines) {
            const QString head = QStringLiteral("bill %1 line %2").arg(b.saleNo).arg(l.no);
            if (l.inDocument && l.lineId.isEmpty())
                faults << head + QStringLiteral(": no line row holds it");
            else if (!l.inDocument)
                faults << head + QStringLiteral(": its row is not in the bill's document");
            else if (std::fabs(l.docCount - l.count) > CountEpsilon)
                faults << head + QStringLiteral(": SaleCount %1 in its document, %2 in its row").arg(l.docCount).arg(l.count);
            // A line sells some pieces: a count of none or below is no sale (nor a return).
            if (l.inDocument && l.docCount < CountEpsilon) {
                faults << head + QStringLiteral(": sells %1 pieces (SaleCount), counts are above 0").arg(l.docCount);
                continue;
            }
            // A line asks its pieces at its price: to the cent, and to what a weighed piece's
            // thousandth may move it.
            if (l.inDocument && l.priced
                && std::fabs(l.asked - l.docCount * l.exactPrice * 100) > 1 + std::fabs(l.exactPrice) * 0.05 + 1e-6)
                faults << head + QStringLiteral(": asks %1 (SaleAmt) for %2 at %3").arg(money(l.asked)).arg(l.docCount).arg(money(l.price));
        }
        if (!b.linesTook)
            continue;
        const qint64 lines = b.lineTakes();
        if (lines != b.paidAndOwed())
            faults << QStringLiteral("bill %1: its %2 lines (AfterAmt) add up to %3, but the customer paid %4 and owed %5")
                          .arg(b.saleNo)
                          .arg(b.lines.size())
                          .arg(money(lines), money(b.tenders()), money(b.arrears));
        // What the lines' own counts and prices ask bounds what they take: discounts only
        // lower it, the store's rounding may raise the bill by what it says it added.
        qint64 asked = 0;
        bool lineOver = false;
        for (const Line &l : b.lines) {
            asked += l.asked;
            if (l.take <= l.asked + b.roundedUp)
                continue;
            lineOver = true;
            faults << QStringLiteral("bill %1 line %2: takes %3, more than its count and price ask (%4)%5")
                          .arg(b.saleNo)
                          .arg(l.no)
                          .arg(money(l.take), money(l.asked),
                               b.roundedUp > 0 ? QStringLiteral(" and the %1 the rounding added").arg(money(b.roundedUp))
                                               : QString());
        }
        if (!lineOver && lines > asked + b.roundedUp)
            faults << QStringLiteral("bill %1: its lines take %2, more than their counts and prices ask (%3)%4")
                          .arg(b.saleNo, money(lines), money(asked),
                               b.roundedUp > 0 ? QStringLiteral(" and the %1 the rounding added").arg(money(b.roundedUp))
                                               : QString());
    }
    return faults;
}

// A member's bill earns points as the selling window counts them: its point-earning lines'
// subtotals, less the whole-bill discount (a rate of them, or their share of an amount),
// over the store's rule, whole points. A full reduction only lowers it, so without it the
// count bounds what the bill may give.
QStringList billPoints(const Books &books, const Openings &openings)
{
    QStringList faults;
    for (const Bill &b : books.bills) {
        if (b.clientId.isEmpty() || !b.pointsKept || openings.bills.contains(b.saleId))
            continue;
        const double storeRule = books.pointRule.value(b.contactId);
        double pointable = 0;
        bool ruled = false;
        // Nothing taken off its point-earning lines (no full reduction, no rounding down):
        // each took what it asks.
        bool whole = true;
        for (const Line &l : b.lines) {
            ruled = ruled || l.ruled;
            if (l.rule <= 0)
                continue;
            whole = whole && l.took && l.take == l.asked;
            pointable += l.asked / 100.0;
            if (std::fabs(l.rule - storeRule) > 1e-9)
                faults << QStringLiteral("bill %1 line %2: earns points at a rule of %3, the store's is %4")
                              .arg(b.saleNo)
                              .arg(l.no)
                              .arg(l.rule)
                              .arg(storeRule);
        }
        if (!ruled)
            continue;
        double base = pointable;
        if (b.amountOff) {
            const double total = b.listed / 100.0;
            base = total > 0 ? pointable - pointable * (b.favAmt / 100.0) / total : 0;
        } else {
            base = pointable * b.rate / 100;
        }
        const qint64 most = storeRule > 0 && base > 0 ? qint64(std::floor(base / storeRule + 1e-7)) : 0;
        // Without a whole-bill discount or anything else taken off, the rule gives the points
        // exactly; with one, the count bounds them.
        const bool exact = whole && b.rate > 100 - 1e-9 && b.favAmt == 0;
        if (exact ? b.points != most : (b.points > most || b.points < 0))
            faults << QStringLiteral("bill %1: gave %2 points, but its lines earn %3%4")
                          .arg(b.saleNo)
                          .arg(b.points)
                          .arg(exact ? QString() : QStringLiteral("at most "))
                          .arg(most);
    }
    return faults;
}

// The points a return takes back, as the return window counts them: against a bill its
// point-earning lines' pieces at their price after discount (less the bill's full
// reduction), free its point-earning lines' subtotals; less the window's own whole-bill
// discount (a rate of it, or its share of an amount); over the rule, whole points.
qint64 returnPointsDue(const Return &r)
{
    double base = r.pointBase;
    if (!r.saleId.isEmpty() && r.fullReduction > 0)
        base -= r.fullReduction / 100.0;
    if (r.favAmt > 0) {
        const double total = r.listed / 100.0;
        if (total > 0)
            base -= base / total * (r.favAmt / 100.0);
    } else {
        base = base * r.rate / 100;
    }
    if (r.pointRule <= 0 || base <= 0)
        return 0;
    return qint64(std::floor(base / r.pointRule + 1e-7));
}

QString memberCode(const Books &books, const QString &clientId)
{
    for (const Member &m : books.members)
        if (m.id == clientId)
            return m.code;
    return clientId;
}

// The points a bill gave follow what its point-earning lines took: the first pieces of a line
// back take their share of its take (to the nearest cent, all of it with the last piece), and
// the returns of the bill together, in the order they were booked, have taken back that share
// of its points, whole points down. So each part takes what the bill's returns have taken
// with it less what they had taken before it, and the parts add up to what the bill gave.
// By return id, for the member's returns against a bill that says its points.
QHash<QString, qint64> pointsOfParts(const Books &books)
{
    QHash<QString, qint64> out;
    QHash<QString, QHash<int, double>> backSoFar;   // by sale id: pieces back per line
    for (const Return &r : books.returns) {
        const Bill *b = books.billOf(r);
        if (!b || r.clientId.isEmpty() || !b->pointsKept || r.voided)
            continue;
        qint64 earning = 0;
        for (const Line &l : b->lines)
            if (l.rule > 0 && l.took)
                earning += l.take;
        QHash<int, double> &so = backSoFar[b->saleId];
        const auto pointsAt = [&](const QHash<int, double> &back) {
            qint64 took = 0;
            for (int i = 0; i < b->lines.size(); ++i)
                if (b->lines.at(i).rule > 0 && b->lines.at(i).took)
                    took += b->lines.at(i).takeOf(back.value(i));
            return earning > 0 ? qint64(std::floor(double(b->points) * double(took) / double(earning) + 1e-9)) : 0;
        };
        const qint64 before = pointsAt(so);
        for (const auto &piece : r.back)
            so[piece.first] += piece.second;
        if (earning > 0)
            out.insert(r.returnId, qMax<qint64>(0, pointsAt(so) - before));
    }
    return out;
}

// The return window counted what its lines take back, capped by the points she held as the
// counter read them, where it read them.
bool countedAsDue(const Return &r, qint64 due)
{
    return r.counted == due || (r.heldAtCounter >= 0 && r.counted == DocumentRules::pointsTakenBack(due, r.heldAtCounter));
}

QStringList returnAmounts(const Books &books)
{
    const QHash<QString, qint64> partPoints = pointsOfParts(books);
    QStringList faults;
    for (const Return &r : books.returns) {
        const QString head = QStringLiteral("return ") + r.returnNo;
        const qint64 tenders[3] = {r.cash, r.bank, r.stored};
        static const char *const Keys[3] = {"CashAmt", "BankAmt", "PreAmt"};
        for (int t = 0; t < 3; ++t)
            if (tenders[t] < 0)
                faults << QStringLiteral("%1: %2 %3, below zero").arg(head, QLatin1String(Keys[t]), money(tenders[t]));
        if (r.phone < 0)
            faults << QStringLiteral("%1: a phone payment of %2, below zero").arg(head, money(r.phone));
        if (std::llabs(r.fraction) >= RoundingBound)
            faults << QStringLiteral("%1: the rounding (FractionAmt) moved it by %2").arg(head, money(r.fraction));
        if (const Bill *b = books.billOf(r)) {
            // A return is booked after its bill: by the office's order where the books keep
            // it, else by the dates (a till's clock may differ from another's).
            if (r.seq >= 0 && b->seq >= 0) {
                if (r.seq < b->seq)
                    faults << QStringLiteral("%1: booked before bill %2, which it returns").arg(head, b->saleNo);
            } else if (r.createDate < b->createDate) {
                faults << QStringLiteral("%1 at %2: dated before bill %3 (%4), which it returns")
                              .arg(head, r.createDate, b->saleNo, b->createDate);
            }
            if (!b->clientId.isEmpty() && !r.clientId.isEmpty() && r.clientId != b->clientId)
                faults << QStringLiteral("%1: gives back to member %2 what bill %3 took from member %4")
                              .arg(head, memberCode(books, r.clientId), b->saleNo, memberCode(books, b->clientId));
        }
        if (!r.clientId.isEmpty() && r.docLines > 0 && !partPoints.contains(r.returnId)) {
            // Without a whole-bill discount or full reduction, on the return or on its bill,
            // its lines say the points exactly; with one, the discount only lowers them.
            const Bill *b = books.billOf(r);
            const bool discounted = r.favAmt > 0 || r.rate < 100 - 1e-9 || r.fullReduction > 0
                                    || (b && (b->amountOff || b->rate < 100 - 1e-9));
            const qint64 points = returnPointsDue(r);
            const qint64 most = r.pointRule > 0 ? qint64(std::floor(r.pointBase / r.pointRule + 1e-7)) : 0;
            if (discounted ? (r.counted < 0 || r.counted > most) : !countedAsDue(r, points))
                faults << QStringLiteral("%1: took back %2 points, but its lines take back %3%4 (%5 of them earn points at"
                                         " a rule of %6)")
                              .arg(head)
                              .arg(r.counted)
                              .arg(discounted ? QStringLiteral("at most ") : QString())
                              .arg(discounted ? most : points)
                              .arg(r.pointBase, 0, 'f', 2)
                              .arg(r.pointRule);
        } else if (partPoints.contains(r.returnId) && !countedAsDue(r, partPoints.value(r.returnId))) {
            faults << QStringLiteral("%1: took back %2 points, but its part of bill %3 takes back %4")
                          .arg(head)
                          .arg(r.counted)
                          .arg(books.billOf(r)->saleNo)
                          .arg(partPoints.value(r.returnId));
        }
        if (r.owedWritten >= 0 && r.owedWritten != r.cleared)
            faults << QStringLiteral("%1: OwedClearedAmt %2, but its documents give %3")
                          .arg(head, money(r.owedWritten), money(r.cleared));
        if (!r.saleId.isEmpty()) {
            const Bill *b = books.billOf(r);
            if (!b)
                faults << QStringLiteral("%1: against sale %2, which is not booked").arg(head, r.saleId);
            else if (b->contactId != r.contactId)
                faults << QStringLiteral("%1: against bill %2 of another store").arg(head, b->saleNo);
        }
        for (const QString &other : r.lineBills)
            faults << QStringLiteral("%1: takes back goods of bill %2, against %3")
                          .arg(head, other,
                               r.saleId.isEmpty() ? QStringLiteral("no bill")
                                                  : QStringLiteral("bill ") + (books.billOf(r) ? books.billOf(r)->saleNo : r.saleId));
        if (r.given() != r.due)
            faults << QStringLiteral("%1: gave back %2 (cash %3, card %4, stored value %5, onto the account %6),"
                                     " but it was due %7")
                          .arg(head, money(r.given()), money(r.cash + r.phone), money(r.bank), money(r.stored),
                               money(r.credited), money(r.due));
        for (const double count : r.lineCounts)
            if (count < CountEpsilon)
                faults << QStringLiteral("%1: a line takes back %2 pieces, counts are above 0").arg(head).arg(count);
        if (r.lineCount > 0 && r.lineAmounts != r.due && r.lineAmounts != r.due - r.fraction)
            faults << QStringLiteral("%1: its %2 lines give back %3, but it was due %4")
                          .arg(head)
                          .arg(r.lineCount)
                          .arg(money(r.lineAmounts), money(r.due));
    }
    return faults;
}

QStringList billReturns(const Books &books)
{
    QHash<QString, QList<const Return *>> bySale;
    for (const Return &r : books.returns)
        if (!r.saleId.isEmpty())
            bySale[r.saleId] << &r;
    QStringList faults;
    for (const Bill &b : books.bills) {
        const QList<const Return *> taken = bySale.value(b.saleId);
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
        const qint64 cashPot = b.cash + (b.clientId.isEmpty() ? b.phone() : 0);
        const qint64 prePot = b.stored + (b.clientId.isEmpty() ? 0 : b.phone());
        const bool billPooled = books.pooling.contains(b.contactId);
        QStringList numbers;
        qint64 given = 0, cash = 0, bank = 0, stored = 0, accountBack = 0, owedBack = 0;
        qint64 keptCash = 0;   // cash of the returns that keep stored value apart
        bool somePooled = false;
        bool memberOnAll = true;
        bool lowered = false;
        qint64 pointsTaken = 0;
        qint64 pointsCounted = 0;   // as the return window counted them, before what she had spent
        for (const Return *r : taken) {
            numbers << r->returnNo;
            given += r->given();
            cash += r->cash + r->phone;
            bank += r->bank;
            stored += r->stored;
            if (!b.clientId.isEmpty() && r->clientId == b.clientId)
                accountBack += r->stored + r->credited;
            owedBack += r->owedBack;
            const bool pooled = billPooled || r->clientId.isEmpty();
            somePooled = somePooled || pooled;
            if (!pooled)
                keptCash += r->cash + r->phone;
            memberOnAll = memberOnAll && !b.clientId.isEmpty() && r->clientId == b.clientId;
            lowered = lowered || books.ownDiscount(*r) || r->pricedDown;
            pointsTaken += r->points;
            pointsCounted += r->counted;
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
        // The stored-value row gives back onto the account what the bill took from it and what
        // was owed on it (the refund dialog's account part): that part was never money. What of
        // it then clears a debt, on this bill or another, is the member's account's to say.
        const QString owedToo = b.arrears > 0 ? QStringLiteral(" and the %1 owed on it").arg(money(b.arrears)) : QString();
        if (stored > prePot + b.arrears) {
            tenderFault = true;
            faults << QStringLiteral("%1: gave back %2 to stored value of the %3 it took from stored value%4")
                          .arg(head, money(stored), money(prePot), owedToo);
        }
        if (!tenderFault && somePooled && cash + stored > cashPot + prePot + b.arrears)
            faults << QStringLiteral("%1: gave back %2 in cash and stored value of the %3 they took%4")
                          .arg(head, money(cash + stored), money(cashPot + prePot), owedToo);
        // The floor: every piece back, every cent back; the stored value back onto the account
        // (where the dialog keeps it apart) and the debt cleared. Cash and card may come back
        // onto the member's account, the member's own choice: with all of it given back, the
        // stored value put back and the debt cleared, no tender is short of anything.
        if (b.wholeReturned() && !lowered) {
            const QString whole = head + QStringLiteral(": came back whole but ");
            if (given < b.due)
                faults << whole + QStringLiteral("gave back %1 of the %2 it was due").arg(money(given), money(b.due));
            if ((!somePooled || prePot == 0) && accountBack - owedBack < prePot)
                faults << whole + QStringLiteral("put back %1 of stored value of the %2 it took from stored value")
                                      .arg(money(accountBack - owedBack), money(prePot));
            if (owedBack < b.arrears)
                faults << whole + QStringLiteral("put back onto the account %1 of the %2 the member owed on it")
                                      .arg(money(owedBack), money(b.arrears));
        }
        // Each line whose goods all came back, of a bill whose lines add up (an older bill's
        // may not: a line of it then comes back a cent apart from what it says it took).
        if (!lowered && b.lineTakes() == b.paidAndOwed())
            for (const Line &l : b.lines)
                if (l.took && !l.lineId.isEmpty() && l.count > 0 && l.left < CountEpsilon
                    && std::llabs(l.refunded - l.take) > l.roundedBack + std::llabs(b.fraction))
                    faults << QStringLiteral("bill %1 line %2: came back whole but its returns gave back %3 of the %4 it took")
                                  .arg(b.saleNo)
                                  .arg(l.no)
                                  .arg(money(l.refunded), money(l.take));
        // Points: never more back than the bill gave; all of them once the bill came back
        // whole, goods and money, from its member.
        if (!b.pointsKept)
            continue;
        if (pointsTaken > b.points)
            faults << QStringLiteral("%1: took back %2 of the %3 points it gave").arg(head).arg(pointsTaken).arg(b.points);
        else if (pointsCounted < b.points && memberOnAll && given == b.due && b.wholeReturned())
            faults << QStringLiteral("%1: came back whole but took back %2 of the %3 points it gave")
                          .arg(head)
                          .arg(pointsCounted)
                          .arg(b.points);
    }
    return faults;
}

// Who a document is for: the member its row names is its document's, and of its own store;
// a guest pays nothing from stored value; a top-up stores more than nothing, gives no less
// than nothing, each below 1000000, and is paid one of the four ways; a member is let owe
// only once her card is spent.
QStringList memberDocuments(const Books &books, const Openings &openings)
{
    QHash<QString, const Member *> byId;
    for (const Member &m : books.members)
        byId.insert(m.id, &m);
    QStringList faults;
    const auto named = [&](const QString &head, const QString &rowClient, bool docNames, const QString &docClient,
                           const QString &contactId) {
        if (docNames && docClient != rowClient)
            faults << QStringLiteral("%1: its row names member %2, its document %3")
                          .arg(head,
                               rowClient.isEmpty() ? QStringLiteral("none") : memberCode(books, rowClient),
                               docClient.isEmpty() ? QStringLiteral("none") : memberCode(books, docClient));
        if (rowClient.isEmpty())
            return;
        const Member *m = byId.value(rowClient);
        if (!m)
            faults << QStringLiteral("%1: its member %2 is no member").arg(head, rowClient);
        else if (m->contactId != contactId)
            faults << QStringLiteral("%1: for member %2 of another store").arg(head, m->code);
    };
    for (const Bill &b : books.bills) {
        if (openings.bills.contains(b.saleId))
            continue;
        const QString head = QStringLiteral("bill ") + b.saleNo;
        named(head, b.clientId, b.docNamesClient, b.docClientId, b.contactId);
        if (b.clientId.isEmpty() && b.stored > 0)
            faults << QStringLiteral("%1: a guest's, yet paid %2 from stored value").arg(head, money(b.stored));
    }
    for (const Return &r : books.returns) {
        if (openings.others.contains(r.returnId))
            continue;
        const QString head = QStringLiteral("return ") + r.returnNo;
        named(head, r.clientId, r.docNamesClient, r.docClientId, r.contactId);
        if (r.clientId.isEmpty() && r.stored > 0)
            faults << QStringLiteral("%1: a guest's, yet gave back %2 to stored value").arg(head, money(r.stored));
    }
    for (const TopUp &t : books.topUps) {
        if (openings.others.contains(t.receiveId))
            continue;
        const QString head = QStringLiteral("top-up ") + t.receiveNo;
        named(head, t.clientId, t.document.contains(QLatin1String("ClientId")),
              t.document.value(QLatin1String("ClientId")).toString().trimmed(), t.contactId);
        if (t.amount <= 0 || t.amount >= 100000000)
            faults << QStringLiteral("%1: stores %2; a top-up is above 0 and below 1000000").arg(head, money(t.amount));
        if (t.gift < 0 || t.gift >= 100000000)
            faults << QStringLiteral("%1: gives %2; a gift is 0 or more and below 1000000").arg(head, money(t.gift));
        if (t.type < 1 || t.type > 4)
            faults << QStringLiteral("%1: paid in a way %2 that is none of cash, card, Alipay, WeChat Pay").arg(head).arg(t.type);
    }
    return faults + cardFaults(books);
}

QStringList memberAccounts(const Books &books, const Openings &openings)
{
    const QHash<QString, Moves> moved = moves(books);
    QStringList faults;
    for (const Member &member : books.members) {
        const qint64 opening = openings.balances.value(member.id);
        const Moves m = moved.value(member.id);
        const qint64 expected = opening + m.net();
        if (member.account == expected) {
            // One balance: she holds what it is above 0, or owes what it is below, never both.
            if (!openings.split.contains(member.id)
                && (member.held != qMax<qint64>(0, expected) || member.owed != qMax<qint64>(0, -expected)))
                faults << QStringLiteral("member %1 %2: holds %3 and owes %4, but her balance %5 says she holds %6 and owes %7")
                              .arg(member.code, member.name, money(member.held), money(member.owed), money(expected),
                                   money(qMax<qint64>(0, expected)), money(qMax<qint64>(0, -expected)));
            continue;
        }
        faults << QStringLiteral("member %1 %2: account %3, but opening %4 + top-ups %5 - stored value %6"
                                 " - arrears %7 on bills + %8 given back by returns = %9")
                      .arg(member.code, member.name, money(member.account), money(opening), money(m.topUps),
                           money(m.stored), money(m.arrears), money(m.returned), money(expected));
    }
    return faults;
}

QStringList memberPoints(const Books &books, const Openings &openings)
{
    const QHash<QString, Moves> moved = moves(books);
    QStringList faults;
    for (const Member &member : books.members) {
        // A member added since the books opened opened with nothing: no balance, no points.
        const qint64 opening = openings.points.value(member.id);
        const Moves m = moved.value(member.id);
        if (member.points == opening + m.pointsNet())
            continue;
        faults << QStringLiteral("member %1 %2: %3 points, but opening %4 + %5 given by bills - %6 taken back by"
                                 " returns = %7")
                      .arg(member.code, member.name)
                      .arg(member.points)
                      .arg(opening)
                      .arg(m.pointsGiven)
                      .arg(m.pointsTaken)
                      .arg(opening + m.pointsNet());
    }
    return faults;
}

enum Tender { Cash, Bank, Pre, Alipay, WeChat, TenderCount };

// A login period's figures as its documents give them, in cents.
struct Period
{
    qint64 sales[TenderCount] = {};
    qint64 refunds[TenderCount] = {};
    qint64 due = 0;        // what the customers paid and owed
    qint64 returned = 0;   // what the returns came to, owed part and all, as the sales' amount
    int saleCount = 0, returnCount = 0;
    qint64 topUps[4] = {};   // by how they were paid: cash, card, Alipay, WeChat Pay
    qint64 gifts = 0;
    QStringList late;      // documents booked in it after its handover
    // Each document of it, named, with what it adds to the figures a handover reads (see
    // Shares): the one a handover is short of, or over by, is named.
    QList<QPair<QString, QVector<qint64>>> documents;
};

// The figures of a handover a single document moves: its counts, amounts and tenders.
enum Share { SaleCountShare, DueShare, TenderShare, ReturnCountShare = TenderShare + TenderCount, ReturnedShare,
             TopUpShare, GiftShare = TopUpShare + 4, ShareCount };

QStringList handovers(const Books &books)
{
    if (books.handed.isEmpty())
        return {};
    QHash<QString, Period> periods;
    QHash<QString, const Handover *> handoverOf;
    for (const Handover &h : books.handed) {
        periods.insert(h.shiftId, Period());
        handoverOf.insert(h.shiftId, &h);
    }
    // Booked in the period after its handover was: by the office's booking order where the
    // books keep it for both, else by the dates.
    const auto after = [&handoverOf](const QString &shiftId, qint64 seq, const QString &date) {
        const Handover *h = handoverOf.value(shiftId);
        return seq >= 0 && h->seq >= 0 ? seq > h->seq : date > h->handedAt;
    };
    const auto when = [](qint64 seq, const QString &bookedAt, const QString &date) {
        return seq >= 0 ? QStringLiteral(", settled at %1 and booked at %2,").arg(date, bookedAt) : QStringLiteral(" at ") + date;
    };
    // Every document booked in the period counts: the counter writes none back, so a bill
    // marked so is still money the counter took.
    for (const Bill &b : books.bills) {
        if (!periods.contains(b.shiftId))
            continue;
        Period &p = periods[b.shiftId];
        p.sales[Cash] += b.cash;
        p.sales[Bank] += b.bank;
        p.sales[Pre] += b.stored;
        p.sales[Alipay] += b.alipay;
        p.sales[WeChat] += b.weChat;
        p.due += b.paidAndOwed();
        ++p.saleCount;
        QVector<qint64> share(ShareCount, 0);
        share[SaleCountShare] = 1;
        share[DueShare] = b.paidAndOwed();
        const qint64 tenders[TenderCount] = {b.cash, b.bank, b.stored, b.alipay, b.weChat};
        for (int t = 0; t < TenderCount; ++t)
            share[TenderShare + t] = tenders[t];
        p.documents << qMakePair(QStringLiteral("sale %1 (till %2, cashier %3)").arg(b.saleNo, b.deviceId, b.userId), share);
        if (after(b.shiftId, b.seq, b.createDate))
            p.late << QStringLiteral("sale %1%2").arg(b.saleNo, when(b.seq, b.bookedAt, b.createDate));
    }
    for (const Return &r : books.returns) {
        if (!periods.contains(r.shiftId))
            continue;
        Period &p = periods[r.shiftId];
        p.refunds[Cash] += r.cash;
        p.refunds[Bank] += r.bank;
        p.refunds[Pre] += r.storedBack();
        p.refunds[Alipay] += r.phone;   // a return has no phone tender; should one come, it counts here
        p.returned += r.due;
        ++p.returnCount;
        QVector<qint64> share(ShareCount, 0);
        share[ReturnCountShare] = 1;
        share[ReturnedShare] = r.due;
        share[TenderShare + Cash] = -r.cash;
        share[TenderShare + Bank] = -r.bank;
        share[TenderShare + Pre] = -r.storedBack();
        share[TenderShare + Alipay] = -r.phone;
        p.documents << qMakePair(QStringLiteral("return %1 (till %2, cashier %3)").arg(r.returnNo, r.deviceId, r.userId), share);
        if (after(r.shiftId, r.seq, r.createDate))
            p.late << QStringLiteral("return %1%2").arg(r.returnNo, when(r.seq, r.bookedAt, r.createDate));
    }
    for (const TopUp &t : books.topUps) {
        if (!periods.contains(t.shiftId))
            continue;
        Period &p = periods[t.shiftId];
        p.topUps[(t.type >= 1 && t.type <= 4) ? t.type - 1 : 0] += t.amount;
        p.gifts += t.gift;
        QVector<qint64> share(ShareCount, 0);
        share[TopUpShare + ((t.type >= 1 && t.type <= 4) ? t.type - 1 : 0)] = t.amount;
        share[GiftShare] = t.gift;
        p.documents << qMakePair(QStringLiteral("top-up %1 (till %2, cashier %3)").arg(t.receiveNo, t.deviceId, t.userId), share);
        if (after(t.shiftId, t.seq, t.createDate))
            p.late << QStringLiteral("top-up %1%2").arg(t.receiveNo, when(t.seq, t.bookedAt, t.createDate));
    }

    static const char *const TenderKeys[TenderCount] = {"CashAmt", "BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt"};
    static const char *const TopUpKeys[4] = {"PreCashAmt", "PreBankAmt", "PreAlipayAmt", "PreWeChatAmt"};
    QStringList faults;
    for (const Handover &h : books.handed) {
        const Period &p = periods.value(h.shiftId);
        const QJsonObject &shown = h.figures;
        // What its figures fall short of its documents by, or go over: where that is one
        // document's whole share, the handover names it.
        QVector<qint64> off(ShareCount, 0);
        off[SaleCountShare] = p.saleCount - qRound64(numberOf(shown, "SaleCount"));
        off[DueShare] = p.due - centsOf(shown, "FAReceAmt");
        for (int t = 0; t < TenderCount; ++t)
            off[TenderShare + t] = p.sales[t] - p.refunds[t] - centsOf(shown, TenderKeys[t]);
        off[ReturnCountShare] = p.returnCount - qRound64(numberOf(shown, "ReturnCount"));
        off[ReturnedShare] = p.returned - centsOf(shown, "ReturnTotalAmt");
        for (int t = 0; t < 4; ++t)
            off[TopUpShare + t] = p.topUps[t] - centsOf(shown, TopUpKeys[t]);
        off[GiftShare] = p.gifts - centsOf(shown, "ClientGivingAmt");
        QString missing;
        if (off != QVector<qint64>(ShareCount, 0)) {
            QVector<qint64> over(off);
            for (qint64 &v : over)
                v = -v;
            // Of documents alike, the latest: the one its handover was counted before.
            for (const auto &document : p.documents) {
                if (document.second == off)
                    missing = QStringLiteral(", short by %1").arg(document.first);
                else if (document.second == over)
                    missing = QStringLiteral(", over by %1 again").arg(document.first);
            }
        }
        const QString head = QStringLiteral("handover at %1 (period from %2, %3 sales, %4 returns%5)")
                                 .arg(handoverNamed(books, h), h.startDate)
                                 .arg(p.saleCount)
                                 .arg(p.returnCount)
                                 .arg(missing);
        const auto check = [&](const QString &figure, qint64 booked, qint64 documents, const QString &how) {
            if (booked != documents)
                faults << QStringLiteral("%1: %2 %3, but its documents give %4%5")
                              .arg(head, figure, money(booked), money(documents), how);
        };
        const auto count = [&](const char *key, int documents) {
            const qint64 booked = qRound64(numberOf(shown, key));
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
        check(QStringLiteral("ReturnTotalAmt"), centsOf(shown, "ReturnTotalAmt"), p.returned, QString());
        qint64 topUps = 0;
        for (int t = 0; t < 4; ++t) {
            topUps += p.topUps[t];
            check(QLatin1String(TopUpKeys[t]), centsOf(shown, TopUpKeys[t]), p.topUps[t], QString());
        }
        check(QStringLiteral("ClientTopUpAmt"), centsOf(shown, "ClientTopUpAmt"), topUps, QString());
        check(QStringLiteral("ClientGivingAmt"), centsOf(shown, "ClientGivingAmt"), p.gifts, QString());
        // What the counter posted: the cash to hand over and the top-ups.
        check(QStringLiteral("posted TotalCashAmt"), h.postedCash, p.sales[Cash] - p.refunds[Cash] + p.topUps[0],
              QStringLiteral(" (cash %1 and top-ups in cash %2)")
                  .arg(money(p.sales[Cash] - p.refunds[Cash]), money(p.topUps[0])));
        check(QStringLiteral("posted RechargeAmt"), h.postedRecharge, topUps, QString());
        for (const QString &late : p.late)
            faults << QStringLiteral("%1: %2 is booked in the period after its handover").arg(head, late);
    }
    return faults;
}

// Per line of a bill: no more pieces back than were sold, what is left to return is what was
// sold less what came back, and no more money back for the pieces returned than those pieces
// took (but for what the rounding of its bill and of its returns moved, and half a cent a
// piece where a part is refunded at the line's price after its discounts).
QStringList lineReturns(const Books &books)
{
    QStringList faults;
    for (const Bill &b : books.bills)
        for (const Line &l : b.lines) {
            if (l.lineId.isEmpty() || (l.inDocument && l.docCount < CountEpsilon))
                continue;
            const QString head = QStringLiteral("bill %1 line %2").arg(b.saleNo).arg(l.no);
            if (l.returned > l.count + CountEpsilon)
                faults << head + QStringLiteral(": its returns took back %1 of the %2 sold").arg(l.returned).arg(l.count);
            else if (std::fabs(l.left - (l.count - l.returned)) > CountEpsilon)
                faults << head + QStringLiteral(": %1 left to return, but %2 sold less %3 taken back is %4")
                                     .arg(l.left)
                                     .arg(l.count)
                                     .arg(l.returned)
                                     .arg(l.count - l.returned);
            // (A line back whole is held to what it took exactly, with its bill.)
            if (!l.took || l.left < CountEpsilon)
                continue;
            const qint64 rounding = l.roundedBack + std::llabs(b.fraction);
            if (l.returned > l.count - CountEpsilon) {
                if (l.refunded > l.take + rounding)
                    faults << head + QStringLiteral(": its returns gave back %1 of the %2 it took").arg(money(l.refunded), money(l.take));
            } else if (l.refunded > l.takeOf(l.returned) + rounding + 1 + qint64(std::ceil(l.returned / 2))) {
                faults << head + QStringLiteral(": its returns gave back %1 for %2 of the %3 sold, which took %4 of its %5")
                                     .arg(money(l.refunded))
                                     .arg(l.returned)
                                     .arg(l.count)
                                     .arg(money(l.takeOf(l.returned)), money(l.take));
            }
        }
    return faults;
}

// Every document is booked in one login period of its own store, at or after its start; a
// bill is stored once, under the counter's key the office recorded for it, and stands (the
// counter never writes a bill back).
QStringList documentPeriods(const Books &books, const Openings &openings)
{
    QStringList faults;
    // The period is the till's own: its cashier and device posted the document. It was open
    // when the office booked the document (by the office's own clock, which also opened the
    // period; a kept document may have been settled in an earlier one). Its number carries
    // the day it was settled, its date.
    struct Posted { QString what, shiftId, contactId, date, userId, deviceId, bookedAt, number, sobId; };
    static const QRegularExpression numbered(QStringLiteral("^[A-Z]+(\\d{8})\\d+$"));
    const auto within = [&](const Posted &d) {
        const QString head = QStringLiteral("%1 at %2").arg(d.what, d.date);
        const auto p = books.periods.constFind(d.shiftId);
        if (d.shiftId.isEmpty() || p == books.periods.constEnd()) {
            faults << head + QStringLiteral(" is in no login period");
        } else if (p->contactId != d.contactId) {
            faults << head + QStringLiteral(" is in a login period of another store");
        } else {
            if (p->userId != d.userId || p->deviceId != d.deviceId)
                faults << QStringLiteral("%1 (cashier %2, device %3) is in the login period of cashier %4, device %5")
                              .arg(d.what, d.userId, d.deviceId, p->userId, p->deviceId);
            if (!d.bookedAt.isEmpty() && d.bookedAt < p->start)
                faults << head + QStringLiteral(" was booked at %1, before its login period began (%2)").arg(d.bookedAt, p->start);
        }
        const QRegularExpressionMatch day = numbered.match(d.number);
        if (day.hasMatch() && day.captured(1) != QString(d.date).remove(QLatin1Char('-')).left(8))
            faults << head + QStringLiteral(": its number is of the day %1").arg(day.captured(1));
        // Its account set is one of its own store's, as its period is, and so are the till and
        // the cashier that posted it (and whose period it is).
        const auto set = books.accountSets.constFind(d.sobId);
        if (!d.sobId.isEmpty() && set != books.accountSets.constEnd() && *set != d.contactId)
            faults << QStringLiteral("%1: booked to account set %2 of another store").arg(d.what, d.sobId);
        else if (!d.sobId.isEmpty() && set == books.accountSets.constEnd())
            faults << QStringLiteral("%1: booked to account set %2, none of the books'").arg(d.what, d.sobId);
        const auto till = books.deviceStores.constFind(d.deviceId);
        if (till != books.deviceStores.constEnd() && *till != d.contactId)
            faults << QStringLiteral("%1: posted at till %2 of another store").arg(d.what, d.deviceId);
        const auto cashier = books.userStores.constFind(d.userId);
        if (cashier != books.userStores.constEnd() && *cashier != d.contactId)
            faults << QStringLiteral("%1: posted by cashier %2 of another store").arg(d.what, d.userId);
    };
    for (const Bill &b : books.bills) {
        if (openings.bills.contains(b.saleId) || openings.others.contains(b.saleId))
            continue;
        const QString what = QStringLiteral("sale ") + b.saleNo;
        within({what, b.shiftId, b.contactId, b.createDate, b.userId, b.deviceId, b.bookedAt, b.saleNo,
                b.row.value("sob_id").toString()});
        if (!b.key.isEmpty()) {
            const QString stored = books.keyedSale.value(b.contactId + QLatin1Char('/') + b.key);
            if (stored != b.saleId)
                faults << (stored.isEmpty()
                               ? QStringLiteral("%1: the office keeps no bill under its key %2").arg(what, b.key)
                               : QStringLiteral("%1: the office keeps sale %2 under its key %3")
                                     .arg(what,
                                          books.billAt.contains(stored) ? books.bills.at(books.billAt.value(stored)).saleNo
                                                                        : stored,
                                          b.key));
        }
    }
    for (const Return &r : books.returns)
        if (!openings.others.contains(r.returnId))
            within({QStringLiteral("return ") + r.returnNo, r.shiftId, r.contactId, r.createDate, r.userId, r.deviceId,
                    r.bookedAt, r.returnNo, r.row.value("sob_id").toString()});
    for (const TopUp &t : books.topUps)
        if (!openings.others.contains(t.receiveId))
            within({QStringLiteral("top-up ") + t.receiveNo, t.shiftId, t.contactId, t.createDate, t.userId, t.deviceId,
                    t.bookedAt, t.receiveNo, t.row.value("sob_id").toString()});
    return faults;
}

// A count of pieces as the findings show it: to a thousandth, without trailing zeros.
QString piecesShown(double pieces)
{
    return QString::number(std::round(pieces * 1000) / 1000, 'g', 15);
}

// What the documents an earlier release booked without moving stock (Openings::stockUnmoved)
// would have moved of it: not held to its stock.
double unmovedOf(const Books::Stock &s, const Openings &openings)
{
    double unmoved = 0;
    for (const Books::Stock::Move &m : s.moves)
        if (openings.stockUnmoved.contains(s.contactId + QLatin1Char('/') + m.document))
            unmoved += m.pieces;
    return unmoved;
}

// A product's stock is its opening plus what its documents moved, nothing else (see
// DocumentRules): a product the openings do not name came into the catalogue since, with the
// stock it came with, and is not held to it.
QStringList stockMoves(const Books &books, const Openings &openings)
{
    QStringList faults;
    for (const Books::Stock &s : books.stock) {
        const auto opening = openings.stock.constFind(s.contactId + QLatin1Char('/') + s.productId);
        if (opening == openings.stock.constEnd())
            continue;
        const double expected = *opening + s.moved() - unmovedOf(s, openings);
        if (std::fabs(s.stands - expected) < DocumentRules::StockEpsilon)
            continue;
        // The document that accounts for it, where one does: its move lost, or made twice.
        const double off = s.stands - expected;
        QString which;
        for (const Books::Stock::Move &m : s.moves) {
            if (std::fabs(off + m.pieces) < DocumentRules::StockEpsilon)
                which = QStringLiteral("as though %1 had not moved it").arg(m.document);
            else if (std::fabs(off - m.pieces) < DocumentRules::StockEpsilon)
                which = QStringLiteral("as though %1 had moved it twice").arg(m.document);
            if (!which.isEmpty())
                break;
        }
        if (which.isEmpty())
            which = s.moves.isEmpty() ? QStringLiteral("no document moved it")
                                      : QStringLiteral("%1 documents moved it, the last %2").arg(s.moves.size()).arg(s.moves.last().document);
        faults << QStringLiteral("store %1: product %2 (%3) stands at %4, but its opening %5 - %6 sold + %7 returned"
                                 " + %8 by goods-flow documents = %9: %10 %11, moved without a document (%12)")
                      .arg(s.contactId, s.name, s.productId, piecesShown(s.stands), piecesShown(*opening), piecesShown(s.sold),
                           piecesShown(s.returned), piecesShown(s.flowed), piecesShown(expected))
                      .arg(piecesShown(std::fabs(off)), off > 0 ? QStringLiteral("more") : QStringLiteral("fewer"), which);
    }
    return faults;
}

QStringList keptBills(const Books &books, const QString &ledgerDb)
{
    if (!QFile::exists(ledgerDb))
        return {};
    wire::ledger::Reader ledger(ledgerDb);
    QList<wire::ledger::Pending> refused;
    if (ledger.fault().isEmpty() && !ledger.holdsLedger())
        return {};
    // A ledger that does not read is said so, never read as one that kept nothing.
    if (!ledger.pending(&refused, QLatin1String(wire::ledger::RefusedState)))
        return {QStringLiteral("the till's ledger %1 does not read: %2").arg(ledgerDb, ledger.fault())};
    // A balance short, arrears the store does not allow, a stock, more back than is left to
    // return, a refund its tenders do not add up to, a bill without goods: all known at the
    // counter before it kept the document. Save where the office decided it against her
    // account as it stood when the document landed (another till, a return since), and kept
    // that refusal under its key: that is read against her account at its place (see
    // settleByBooking).
    static const QRegularExpression knowable(QStringLiteral("余额|欠款|库存|数量|金额|没有商品"));
    QStringList faults;
    for (const wire::ledger::Pending &row : qAsConst(refused)) {
        const QString &message = row.message;
        if (!message.contains(knowable) || books.refusedKeys.contains(row.key + QLatin1Char('/') + message))
            continue;
        const QJsonObject document = parsed(QVariant(row.document));
        faults << QStringLiteral("kept %1 no. %2 (key %3, due %4, stored value %5) refused: %6")
                      .arg(row.kind, QString::number(row.seq), row.key, money(centsOf(document, "FAReceAmt")),
                           money(centsOf(document, "PreAmt")), message);
    }
    return faults;
}

// What releases before this one booked outside any login period (their demo's days, booked
// so, their returns to no tender account) is the books' opening, an older program's doing, as
// a document booked before the books opened is. The office never books outside a period, so
// a document after the mark the office recorded is held to it whatever its number or date.
Openings withEarlierReleases(const Books &books, Openings openings)
{
    const auto earlier = [&books](qint64 seq, const QString &shiftId) {
        return books.earlierReleasesThrough >= 0 && seq <= books.earlierReleasesThrough && shiftId.isEmpty();
    };
    // Those releases booked their demo's documents without moving stock either.
    for (const Bill &b : books.bills)
        if (earlier(b.seq, b.shiftId)) {
            openings.bills.insert(b.saleId);
            openings.stockUnmoved.insert(b.contactId + QStringLiteral("/sale ") + b.saleNo);
        }
    for (const Return &r : books.returns)
        if (earlier(r.seq, r.shiftId)) {
            openings.others.insert(r.returnId);
            openings.stockUnmoved.insert(r.contactId + QStringLiteral("/return ") + r.returnNo);
        }
    for (const TopUp &t : books.topUps)
        if (earlier(t.seq, t.shiftId))
            openings.others.insert(t.receiveId);
    return openings;
}

} // namespace

Outcome check(const QString &officeDb, const QString &ledgerDb, const Openings &given)
{
    Outcome outcome;
    if (!given.unread.isEmpty()) {
        outcome.notDone = QStringLiteral("the openings: %1").arg(given.unread);
        return outcome;
    }
    try {
        Books books(officeDb);
        const Openings openings = withEarlierReleases(books, given);
        settleClearing(books, openings);
        QList<Finding> &found = outcome.findings;
        const auto add = [&found](const char *kind, const QStringList &lines) {
            for (const QString &line : lines)
                found << Finding{QLatin1String(kind), line};
        };
        add("documents", documents(books) + couldHaveWritten(books));
        add("periods", documentPeriods(books, openings));
        add("tenders", tenderAccounts(books, openings) + billTenders(books));
        add("bills", billLines(books, openings) + billPoints(books, openings));
        add("returns", returnAmounts(books) + billReturns(books) + lineReturns(books));
        add("members", memberDocuments(books, openings));
        add("accounts", memberAccounts(books, openings) + books.topUpFaults);
        add("points", memberPoints(books, openings) + books.pointFaults);
        add("handovers", handovers(books));
        add("stock", stockMoves(books, openings));
        add("kept", keptBills(books, ledgerDb) + books.refusalFaults);
        add(KeptBeyondAccount, keptBeyond(books));
    } catch (const bo::DbFault &fault) {
        // What did not read checked nothing: no finding of what did stands for the books.
        outcome.findings.clear();
        outcome.notDone = fault.what;
    }
    return outcome;
}

QList<Finding> findings(const QString &officeDb, const QString &ledgerDb, const Openings &openings)
{
    const Outcome outcome = check(officeDb, ledgerDb, openings);
    if (!outcome.done())
        return {Finding{QLatin1String(NotDone), QStringLiteral("the books audit: not done: ") + outcome.notDone}};
    return outcome.findings;
}

QStringList audit(const QString &officeDb, const QString &ledgerDb, const Openings &openings)
{
    QStringList faults;
    for (const Finding &finding : findings(officeDb, ledgerDb, openings))
        faults << finding.text;
    return faults;
}

Openings openingsNow(const QString &officeDb)
{
    Openings openings;
    std::unique_ptr<const Books> read;
    try {
        read = std::make_unique<const Books>(officeDb);
    } catch (const bo::DbFault &fault) {
        openings.unread = fault.what;
        return openings;
    }
    const Books &books = *read;
    const QHash<QString, Moves> moved = moves(books);
    for (const Member &m : books.members) {
        openings.balances.insert(m.id, m.account - moved.value(m.id).net());
        openings.points.insert(m.id, m.points - moved.value(m.id).pointsNet());
        if (m.held > 0 && m.owed > 0)
            openings.split.insert(m.id);
    }
    for (const Bill &b : books.bills)
        openings.bills.insert(b.saleId);
    for (const Return &r : books.returns)
        openings.others.insert(r.returnId);
    for (const TopUp &t : books.topUps)
        openings.others.insert(t.receiveId);
    // The stock as it stands is the opening, less what the documents since moved: an earlier
    // release's documents that moved none (see withEarlierReleases) are not taken off it.
    const Openings earlier = withEarlierReleases(books, Openings());
    for (const Books::Stock &s : books.stock)
        openings.stock.insert(s.contactId + QLatin1Char('/') + s.productId,
                              s.stands - s.moved() + unmovedOf(s, earlier));
    return openings;
}

Openings openingsOfFirstDay()
{
    return openingsOfSeed(QStringLiteral(":/backoffice/demo_store.json"));
}

Openings openingsOfSeed(const QString &seedJson)
{
    QFile file(seedJson);
    Openings openings;
    if (!file.open(QIODevice::ReadOnly)) {
        openings.unread = QStringLiteral("the seed %1 does not open: %2").arg(seedJson, file.errorString());
        return openings;
    }
    QJsonParseError error{};
    const QJsonObject seed = QJsonDocument::fromJson(numbersKept(file.readAll()), &error).object();
    if (error.error != QJsonParseError::NoError)
        openings.unread = QStringLiteral("the seed %1 does not read: %2").arg(seedJson, error.errorString());
    // Every store of the seed opens with the seed's catalogue and its stock.
    for (const QJsonValue &merchant : seed.value(QStringLiteral("Merchants")).toArray()) {
        const QString store = merchant.toObject().value(QStringLiteral("Store")).toObject().value(QStringLiteral("ContactId")).toString();
        openings.stock.insert(store + QLatin1Char('/') + bo::noCodeProductId(), 0);
        for (const QJsonValue &product : seed.value(QStringLiteral("Products")).toArray()) {
            const QJsonObject p = product.toObject();
            openings.stock.insert(store + QLatin1Char('/') + bo::seededProductId(store, p.value(QStringLiteral("Key")).toString()),
                                  numberOf(p, "Stock"));
        }
    }
    for (const QJsonValue &merchant : seed.value(QStringLiteral("Merchants")).toArray())
        for (const QJsonValue &member : merchant.toObject().value(QStringLiteral("Members")).toArray()) {
            const QJsonObject m = member.toObject();
            const QString id = m.value(QStringLiteral("ClientId")).toString();
            openings.balances.insert(id, centsOf(m, "PreAmt") - centsOf(m, "ReceAmt"));
            if (centsOf(m, "PreAmt") > 0 && centsOf(m, "ReceAmt") > 0)
                openings.split.insert(id);
            openings.points.insert(id, pointsOf(m));
        }
    return openings;
}

} // namespace BooksAudit
