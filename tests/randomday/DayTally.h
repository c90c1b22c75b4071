#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct PayScreen;

// The random day's own tally, kept by hand as a cashier's notebook: what each settlement
// dialog showed when it was confirmed, what was paid and what the office booked for it,
// bill by bill and period by period. It reads neither the office's formulas nor the
// counter's: each figure it checks is one the screen showed or the day typed. Money in
// whole cents. Every check returns one line per fault; none is a day that went as shown.
namespace RandomDay {

struct Tenders
{
    qint64 cash = 0, bank = 0, stored = 0, phone = 0;
    qint64 sum() const { return cash + bank + stored + phone; }
    Tenders &operator+=(const Tenders &o)
    {
        cash += o.cash, bank += o.bank, stored += o.stored, phone += o.phone;
        return *this;
    }
    QString text() const;
};

// A document's tenders as the office booked them (cash net of the change).
Tenders bookedTenders(const QJsonObject &document);
qint64 bookedCents(const QJsonObject &document, const char *key);

// A settlement dialog (the sale's or the refund's) as it stood when the cashier confirmed it.
struct Screen
{
    qint64 due = 0;       // the amount due it showed
    Tenders rows;         // its rows by tender
    qint64 change = 0;    // the change it showed
    QString text;         // its rows as shown, for a report
    qint64 paid() const { return rows.sum() - change; }
};
Screen screenOf(const PayScreen &shown);

// What a settlement step meant to do with the dialog's rows, checked before it is confirmed:
// one tender for the whole amount, or typed amounts. The day presses the keys that mean it in
// the dialog as it stands (combined pay left first for one tender alone), so each is held to
// all of it.
struct Meant
{
    enum Kind { AsProposed, OneTender, Typed, Split } kind = AsProposed;
    int tender = 0;        // CheckoutMath's tender kind for OneTender and Typed
    qint64 amount = 0;     // Typed: what was typed into the tender's row; Split: row one
    QString what;          // the keys, for a report
    // A member's refund: what the bill owed, or paid from the account, goes back onto the
    // account, so one tender for the whole may show less than is due (the tally of the
    // return then holds the account to the rest).
    bool accountTakesRest = false;
};
// The faults of a dialog's rows against what the step meant: empty when the rows are it.
QString unmeant(const Meant &meant, const Screen &shown);

// One line of a cart as the selling window shows it.
struct CartRow
{
    int row = 0;
    QString number, code, name, productId, remark;
    double count = 0, price = 0;
    qint64 subtotal = 0;
    bool gift() const { return remark.contains(QStringLiteral("赠品")); }
    QString text() const;
};
// A cart's rows against the goods the day put on it (counts by barcode; codes the day does
// not count are left out): no blank row, no line free but a gift, every good as many times
// as it went on.
QStringList cartFaults(const QList<CartRow> &rows, const QMap<QString, double> &wanted);
// A parked bill as it came back against the cart it left as.
QStringList parkedFaults(const QList<CartRow> &before, const QList<CartRow> &after);

// The return window's whole-bill box as the cashier left it, and as the bill loaded it.
struct OwnDiscount
{
    bool loadedAmount = false;   // the bill came in amount mode (its discount amount in the box)
    QString loadedText;          // what the box showed for the bill before the cashier touched it
    bool switched = false;       // the mode button was pressed since (only said in reports)
    bool amount = false;         // the box's mode now
    QString typed;               // what the box holds now ("" emptied)
};
// What a return against a bill gives back once the cashier set a discount of her own in the
// box, from what its goods took before she did: an empty box none; a rate its part of it,
// against the bill's own rate while the box is in the mode the bill came in, a rate, else
// against 100 (never more than the goods took); an amount whatever of it passes the amount
// the box showed for the bill while in the mode the bill came in, an amount (else all of it).
// The mode and the text alone decide: how often the mode button was pressed does not.
qint64 refundAfterOwnDiscount(qint64 took, const OwnDiscount &box);

class Tally
{
public:
    // A sale booked: the office's document against the dialog. owedMeant: the cashier paid
    // short on purpose, the rest onto the member's account.
    QStringList sale(const QString &saleNo, const Screen &shown, const QJsonObject &booked, bool owedMeant);
    // A bill the day did not sell (the demo stores' earlier bills), as the office booked it,
    // with the returns booked against it before the day.
    void knowBill(const QString &saleNo, const QJsonObject &booked, bool member, const QList<QJsonObject> &returns);
    bool knows(const QString &saleNo) const { return m_bills.contains(saleNo); }
    // A return booked against the bill (empty: a free return). allBack: the bill has no goods
    // left to return now; proposed: its tenders were the dialog's own; lowered: the cashier
    // lowered the refund in the return window.
    // owesNow: what the member owed on the account as the return was booked (-1: not known,
    // then the bill's own debt left; a guest's return none); what goes onto the account
    // clears it, whichever bill it is on, and no further.
    QStringList refund(const QString &saleNo, const Screen &shown, const QJsonObject &booked, bool owedMeant,
                       bool allBack, bool proposed, bool lowered, qint64 owesNow = -1);
    // A top-up booked (the office's amount, gift and type) against what was typed, and the
    // member's account before and after.
    QStringList topUp(qint64 typed, qint64 gift, bool card, qint64 bookedAmount, qint64 bookedGift, int bookedType,
                      qint64 balanceBefore, qint64 balanceAfter);
    // A handover's figures against the period's tally; the next period starts empty.
    QStringList handover(const QJsonObject &figures);

private:
    struct Bill
    {
        qint64 took = 0;      // what was due on it
        qint64 owed = 0;      // what the member was let owe on it
        Tenders paid;
        Tenders refunded;
        qint64 returned = 0;  // the returns' whole amounts
        qint64 cleared = 0;   // of its owed part, what came back clearing the member's debt
        QStringList returns;
        bool allProposed = true, lowered = false, closed = false;
    };
    struct Period
    {
        Tenders sales, refunds;
        qint64 due = 0, returnsDue = 0, topUpCash = 0, topUpBank = 0, gifts = 0;
        int saleCount = 0, returnCount = 0;
    };
    QHash<QString, Bill> m_bills;
    Period m_period;
};

} // namespace RandomDay
