#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The books' rules, read over the back office's tables and the counter's ledger of kept
// documents as an accountant reads them after a day. Each check returns one line per
// fault, naming the document, where it is (its store, and its till and cashier) and its
// figures; an empty list is books that add up.
// Money is compared in whole cents. The books are only read (a server may serve them
// meanwhile): the tests audit what they booked, and the operator's "backoffice-server --check"
// audits a store's books from their first day.
namespace BooksAudit {

// Each member's opening, by client id: the balance in cents (stored value less what is
// owed) and the points. A member missing here opened at 0.00 (a member added at the
// counter); its points are the office's to set until a document names it, so they are not
// checked.
struct Openings
{
    QHash<QString, qint64> balances;
    QHash<QString, qint64> points;
    // The sale bills already booked when the books opened (by sale id): another till's or
    // an older program's doing, whose lines are not the day's to answer for.
    QSet<QString> bills;
    // The returns and top-ups already booked then (by id): their login periods are not the
    // day's either.
    QSet<QString> others;
    // The members whose account stood split when the books opened, holding stored value and
    // owing at once: what each part of it should be is not the day's to say.
    QSet<QString> split;
    // Each product's stock, by "store/product id": one it does not name is not held to its
    // documents (it came into the catalogue since, with its own stock).
    QHash<QString, double> stock;
    // Documents an earlier release booked without moving stock (its demo's days), as
    // "store/sale XS…" or "store/return TH…": their lines are not held to the stock.
    QSet<QString> stockUnmoved;
    // Why they could not be read (the books or the seed they are taken from): an audit from
    // them is not done.
    QString unread;
};

// The books' rules, one fault a line, each checked by audit(). Money is read to the cent
// from the digits the documents and rows were written with.
//
// Where the books keep the office's booking order ("book_seq", one counter over every kind of
// document and every store, and "booked_at", the office's clock), each member's documents are
// read in it, never by a counter's clock; on books without it, by their dates.
//
// Every document is booked once (its number, and the counter's key it was posted under,
// once in its store), and every figure booked twice agrees: a document's row and its document
// (number, id, store, cashier, device, date, amounts), a bill's tenders in its row and its document,
// each line's row and the document's line (goods, unit, bar code, count, what it took), a
// return line's row and its line, a top-up's columns and its document, a handover's row and
// its period's (when it ended, what the counter posted), and its figures' start, end and
// top-ups by how they were paid.
//
// Every document is booked in a login period of its own till: its store's, its cashier's and
// device's, open when the office booked it (a kept document may have been settled in an
// earlier one); its number carries the day it was settled. A return is booked after the bill
// it returns, and takes back the goods, in the unit, its bill's line sold. A bill is the one
// the office keeps under its counter's key.
//
// A bill's or a return's pay type ("payType") names each tender it used once (a return only
// cash, card and stored value), every tender that carries money among them, and the document
// is booked to an account ("CashAccountId", …) for each tender named and for no other.
//
// A bill's tenders (cash as booked, which is already net of the change; card; stored value;
// phone) add up to what it took: what was due, less what a member was let owe. No tender of
// a bill or a return is below zero, and the store's rounding moves neither by a yuan.
//
// A bill's lines ("AfterAmt") add up to what the customer paid and owed on it; no line takes
// more than its own count and price ask ("SaleAmt"), save what the store's rounding added
// to the bill ("FractionAmt"); nor do all of them (a bill stored before its lines carried
// what they took, or booked before the books opened, is not read). The document's lines are
// the bill's line rows, each with its count; each asks its pieces at its price.
//
// A member's bill gives the points its point-earning lines earn at the store's rule: their
// subtotals, over the rule, whole points, where nothing was taken off them; with a whole-bill
// discount (less its share) or a full reduction, no more than that. They earn at the store's
// rule.
//
// A line sells, and a return line takes back, more than no pieces.
//
// Per line of a bill: its returns take back no more pieces than were sold, what is left to
// return is what was sold less what came back, and no more money comes back for the pieces
// returned than those pieces took.
//
// A document's member row names the member its document names, a member of its own store.
// A guest pays nothing from stored value and is given none back. A top-up stores more than
// 0 and less than 1000000, gives 0 or more and less than 1000000, and is paid in cash, by
// card, Alipay or WeChat Pay. A member's bill spends no more stored value than her card holds,
// and lets her owe only once her card is spent: as her account stood when the office booked it;
// a bill the counter kept while the office was away ("ClientKept") is held to it as the
// counter's dates order her documents (the counter went by what it knew), and in the booking
// order as below.
//
// Each return gives back its own amount: its tenders and what went onto the member's account
// add up to what it was due, and so do its lines (before or after the store's rounding). A
// return against a bill is against a bill of its own store, and gives back to the bill's own
// member. A member's return takes back the points its lines earned, as the return window
// counts them.
//
// What a return puts onto its member's account (its stored-value tender and the short part
// of its refund) clears what she owes as her account stands when it is booked, never more,
// whichever bill her debt is on (her documents in the order the office booked them, kept
// ones landing late included); the rest is stored value given back. Where the office wrote what it cleared ("OwedClearedAmt"), it
// agrees.
//
// A bill's returns give back no more than was due on it in all, no more in money than it
// took (what a member was let owe comes back onto the account only), and through each
// tender no more than it paid: cash (with a guest's phone payment), card, the stored-value
// row no more than the stored value it took (with a member's phone payment) and what was
// owed on it, whatever that then clears. A bill's stored value may come back as cash where the refund dialog
// cannot keep it apart: a return without the member (that return only), the chain
// edition, a store without stored value.
// A bill whose goods have all come back gave back exactly what it took: its stored value
// and its owed part back onto the account (whatever that then clears), its cash and card as
// paid or, the member's own
// choice, onto the account; and each line whose goods have all come back exactly what it
// took. A return lowered in the return window (a rate or an amount the bill did not have,
// or a line priced below what it was sold at) may give back less.
// Its returns take back no more points than it gave the member, and a bill that came back
// whole, money and goods, with its member on every return, took back all of them (a bill
// stored before bills said what points they gave is not read for points).
//
// A member's account is its opening plus the top-ups (amount and gift), less the stored
// value and the arrears booked on bills, plus what returns gave back to it (stored value
// and the short part of a refund put on the account); nothing else moves it. It is one
// balance: she holds what it is above 0 and owes what it is below, never both (a member
// whose account stood split when the books opened is not held to it).
//
// A member's points are its opening plus what the bills naming it gave, less what the
// returns naming it took back; nothing else moves them. A member added since the books
// opened opened with no balance and no points.
//
// A handover's figures, read from the documents of its login period: each tender as the
// bills took it less what the returns gave back through it; the stored value as the
// members' accounts moved by them (a return puts back onto the account what the member
// paid from it, or took onto it as a refund; what clears her debt is no stored value, as
// the debt was none on the sale); the sales' amount as the customers
// paid and owed it; the returns' amount as what they came to, owed part and all; the
// top-ups by how they were paid; and the counter's cash to hand over and top-ups as it
// posted them; every document booked in the period counts (the counter writes none back). No
// document is booked in a period after its handover was (in the office's booking order).
//
// No kept document was refused for a reason the counter could have known before it kept
// it: a balance (stored value short, arrears not allowed), a stock, more back than is left to
// return, a refund its tenders do not add up to, a bill without goods.
//
// In the office's booking order (books that keep it): a member's points are never taken below
// zero; a top-up says what her account stood at when it was booked: the debt it names
// ("Arrears") is what she owed then, and what it says remained is what her account held after
// it (once she owed nothing, "RemainPreAmt"; where it paid a debt, what stayed once that was
// paid, "arrearsRemainPreAmt", and "RemainPreAmt" the money paid in). A document's account set
// is one of its own store's.
//
// A kept document spends no stored value her account did not hold, and runs up no debt while it
// held some, at its place in the booking order, as a document settled at once is held to: the
// office refuses such a document as it lands (findings of their own kind, KeptBeyondAccount,
// which books of an earlier release, that booked kept bills as they stood, may hold). A kept
// bill the office refused for her account was one her account could not take at the
// refusal's place in the booking order: it spent more stored value than she held, ran up a
// debt while she held some, or one where the store lets no member owe. A counter's kept
// document refused for a balance is no counter's fault where the office recorded that refusal
// under its key: it was decided against the books as they stood when it landed.
//
// A product's stock is its opening plus what its documents moved (DocumentRules): its bills'
// lines out, its returns' lines back, the goods-flow documents confirmed at its store in or
// out; stock moved without a document is named with its product, its store and the last
// document that moved it.
//
// findings() checks them all, each finding with its kind; audit() gives the text of every
// finding the books must never hold. ledgerDb may name a file that does not exist, or none
// (nothing was kept).
struct Finding
{
    QString kind;   // which rules it breaks: "documents", "periods", "tenders", "bills", ...
    QString text;   // what the audit says, naming the documents and their figures
};
inline constexpr char KeptBeyondAccount[] = "kept beyond the account";
// The one finding of an audit that could not read all it holds the books to (the books, a
// table, a column, the openings): it checked nothing, and says what did not read.
inline constexpr char NotDone[] = "not done";
struct Outcome
{
    QList<Finding> findings;
    QString notDone;   // what did not read; empty where all of it did
    bool done() const { return notDone.isEmpty(); }
};
// The books audited: every finding, or (nothing else) what did not read.
Outcome check(const QString &officeDb, const QString &ledgerDb, const Openings &openings);
// The findings of check(); an audit not done is one finding of kind NotDone, "the books
// audit: not done: …", so that whoever expects none fails.
QList<Finding> findings(const QString &officeDb, const QString &ledgerDb, const Openings &openings);
QStringList audit(const QString &officeDb, const QString &ledgerDb, const Openings &openings);

// The openings that make the books as they stand now balance: each account less what the
// documents booked so far did to it. Taken when a test starts, so that its end checks what
// the test's own documents did.
Openings openingsNow(const QString &officeDb);
// The balances the demo stores' seed gives its members: the books' first day, before any
// document (the seed's own documents included, each booked as the office books one).
Openings openingsOfSeed(const QString &seedJson);
// The same from the seed this release makes new books from: every store's books start from it,
// so whole books are audited from these (a member added since opened with nothing).
Openings openingsOfFirstDay();

} // namespace BooksAudit
