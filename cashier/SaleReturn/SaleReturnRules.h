#pragma once

#include "MoneyRules/CheckoutMath.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVector>
#include <optional>

// The return window's and the refund dialog's arithmetic as plain functions: the line
// checks, the bill discount and its spread over the lines, the points taken back, the
// refund's preset tenders, its shortfall rules and its record. The windows call these with
// what their cells and fields show; tests call them without a window.
namespace SaleReturnRules {

// Money text (two decimals) and count text (the store's count places).
QString moneyText(double value);
QString countText(double value);
// A cell or field read as a number; 0 when it is none.
double readNumber(const QString &text);

// A return quantity above what is left of the sold line, compared at count precision (the
// count text of both): 1.234 sold comes back whole, 1.236 of 1.235 is refused. A
// returnable of -1 (a free line) caps nothing.
bool aboveReturnable(double count, double returnable);

// The line checks of one return line, in the window's order; the message of the first that
// fails, empty when the line is fine.
struct LineCells {
    QString count, amount, price, returnable;
};
QString lineProblem(const LineCells &cells);

// The discount column of a free line: after / price x 100 with two decimals; a line priced
// 0 is not discounted ("100.00").
QString freeLineDiscount(double afterPrice, double salePrice);

// The rate box never holds more than 100: a higher typed rate becomes "100".
QString cappedRate(const QString &text);

// The bill discount as the box and the total give it. Rate entry (type 0): an empty box is
// 100 (no discount), a typed 0 is 0; amount entry (type 1): an empty box is 0.
struct BillDiscount {
    bool amountEntry = false;
    double rate = 100;        // rate entry: the rate applied
    double favAmount = 0;     // the discount as an amount
    double discountAmt = 0;   // the total after the bill discount
};

// The whole-bill discount box of the return window as the window holds it, beside its mode
// (type 0: a rate in percent, 1: an amount): the cashier's own value where she typed one
// (none while she typed none, or emptied the box), and the loaded bill's own figure for the
// lines on the return in the mode the bill came in: the rate it was sold at, or the amount
// the window writes there for those lines (the bill's discount amount for the whole bill,
// the amount that leaves what the lines took for a part of it). The mode and her value alone
// decide what the box stands for: in the bill's own mode hers is measured against the bill's
// figure, in the other mode against none (100 for a rate, 0 for an amount), however often the
// mode button went to and fro. A free return has no bill's figure. Neither the bill's figure
// nor the window's is hers.
struct DiscountBox {
    std::optional<double> own;
    int billType = -1;        // the mode the loaded bill came in; -1: none
    double billFigure = 100;  // the bill's own rate or amount for the lines on the return
};
// The box of a bill loaded in mode type, showing figure.
DiscountBox billBox(int type, double figure);
// What a value in mode type is measured against: the bill's figure in the bill's own mode,
// else none (100 for a rate, 0 for an amount).
double figureAgainst(int type, const DiscountBox &box);
// Her value from what she left in the box: none for an empty box, a rate above 100 is 100.
std::optional<double> typedValue(int type, const QString &text);
// The rate or amount the box stands for in mode type: hers, else what it is measured against.
double boxValue(int type, const DiscountBox &box);
// The bill discount the box gives a total (a free return's refund, the points).
BillDiscount billDiscount(int type, const DiscountBox &box, double total);
// The amount a free return refunds: the total after the bill discount, less the bill's full
// reduction.
double refundDue(int type, const DiscountBox &box, double total, double fullReduction);
// The saved bill's discount made to say what the return gives back (refund, with the full
// reduction it is short of beside it): the total after the discount is that, an amount is
// what it takes off the total (none where it takes nothing off, as where the bill's rounding
// gave a cent more), and a rate is the one the box stood for.
BillDiscount discountGiving(const BillDiscount &discount, double total, double refund, double fullReduction);
// What a return against a bill refunds under the box in mode type, of goods that took
// linesTook of a bill with left still to give back: what they took where she set nothing of
// her own; her rate's part of it against the rate it is measured against; it less her amount
// beyond the amount it is measured against. Never more
// than the goods took nor than is left of the bill; an amount of hers above what the goods
// took leaves a refund below 0, shown as it is (the return is not settled so).
double refundUnderBox(int type, const DiscountBox &box, double linesTook, double left);
// The header keys "DiscountRate" / "FavAmt" / "DiscountAmt" of the saved bill.
void writeDiscountKeys(const BillDiscount &discount, QJsonObject *bill);

// One return line in the spread of the bill discount.
struct SpreadLine {
    double returnPrice = 0, returnCount = 0, returnAmt = 0;
    double afterPrice = 0, afterAmt = 0, discountAmt = 0;
};
// Spreads favAmount over the lines by their amounts, then gives the remainder between
// discountAmt and the lines' after-amounts to the line with the largest after-amount (the
// earliest of equal ones). Returns that line's index, -1 without lines.
int spreadDiscount(QVector<SpreadLine> &lines, double favAmount, double total, double discountAmt);

// Sets the lines' after-amounts as given (each what its line gives back) and their after
// prices and discount amounts from them.
void setAfterAmounts(QVector<SpreadLine> &lines, const QVector<double> &afterAmts);

// ---- what the returned goods took ----

// One line of the sold bill: what it took of the money the bill took (after the bill's
// discount amount and its full reduction), the count sold, the count earlier returns took
// back of it, the price after the line's own discount, and the line's own subtotal as the
// bill showed it before any whole-bill discount ("SaleAmt"; 0 where the bill carries none).
struct SoldLine {
    double took = 0, saleCount = 0, returnedBefore = 0, price = 0, subtotal = 0;
    bool earnsPoints = false;   // sold under a points rule ("PointRule" above 0)
    // What earlier returns gave back of the line, where the back office says so.
    bool refundedKnown = false;
    double refunded = 0;
};
// The sold bill's lines by their "Id", of a bill that took billTook after a full reduction
// of fullReduAmt. A line took its "AfterAmt": the sale shared what the bill took over its
// lines, so they add up to it. A bill stored before that shared only the amount before the
// store's rounding: where its lines come to more than the bill took, what it took is shared
// over them by what each says it took (whole cents). A line stored without takes its amount
// less its share of the bill's discount (what its lines' amounts came to above billTook and
// the full reduction; over all lines, by amount) and, on a full-reduction line (favour type
// 5), its share of the full reduction (over those lines, by amount); the lines of such a
// bill then share what it took as above. What earlier returns took back of a line is what
// was sold less what may still come back ("NoReturnCount"); what they gave back of it, its
// "RefundedAmt" where the back office reports it.
QHash<QString, SoldLine> soldLines(const QJsonArray &productList, double billTook, double fullReduAmt);
// What a sold bill took in all, the one figure the return side bounds its refunds by: the
// amount due as the bill was settled ("FAReceAmt", rounding included): the money handed over
// and what the member was let owe on it alike, both of which a return gives back (the owed
// part onto the member's account). On a bill read without it, what its tenders add up to;
// without those either, its lines' amounts less its discount (an amount or a rate) and its
// full reduction.
double billTook(const QJsonObject &bill);
// What the member was let owe on a sold bill: its amount due less what was handed over for
// it ("ReceAmt", change already given back; where the bill has none, a negative change);
// 0 when it was paid in full.
double billOwed(const QJsonObject &bill);

// The loaded bill as a return needs it beside its lines: what it took, what the member was
// let owe on it, the points it gave, and what its earlier returns gave back per tender when
// its detail says so (a back office may not).
struct SoldBill {
    double took = 0, owed = 0;
    double points = -1;         // the points the bill gave its member; -1: its detail does not say
    bool refundedKnown = false;
    double refundedCash = 0, refundedBank = 0, refundedPre = 0;
    // What the bill's earlier returns cleared of what the member owed on it, where the office
    // says so; an office that does not leaves the dialog to its own reading.
    std::optional<double> refundedOwed;
    // The accounts the bill's cash, bank card and stored value were booked to (empty: the
    // tender was not used).
    QString cashAccount, bankAccount, preAccount;
};
SoldBill soldBill(const QJsonObject &detail);
// What earlier returns took of the bill, as its lines tell it: what each line gave back
// where that is known, else its take of its counts returned before.
double tookBefore(const QHash<QString, SoldLine> &lines);
// What is left of the whole bill after its earlier returns: what it took less what they gave
// back, as the bill's refunds per tender say where they are known; else as the earlier
// returns' lines took it (a part refunded below what its lines took, at the bill's rate or a
// lower price, then leaves that difference out of reach: never more than the bill took).
// Never below 0.
double billLeft(const SoldBill &bill, const QHash<QString, SoldLine> &lines);
// A part's refund: what its lines took, lowered to due (what the window's own whole-bill
// discount leaves of the return; the lines' take where the cashier set none), never raised,
// and never more than is left of the bill. The last part so takes exactly what is left where
// its lines took more than that (a bill whose lines took a cent more than it took).
double partRefund(double due, double linesTook, double left);
// What a rate of the cashier's own leaves of a return against a bill sold at soldRate (the
// rate the window showed): the goods' take at rate in place of soldRate, to the nearest cent.
// The bill's reductions and rounding are in the take already, shared as the sale shared
// them: the rate takes its part of what the goods took, no more.
double ownRateRefund(double linesTook, double rate, double soldRate);
// What an amount of the cashier's own leaves of a return against a bill: what the goods took
// less what it takes off beyond the amount it is measured against (shownAmount), whole cents;
// below 0 where it takes off more than the goods took.
double ownAmountRefund(double linesTook, double amount, double shownAmount);
// What the first q of a sold line took: its share to the cent below, all of it for the whole
// line. The parts of a line returned one after another each take the difference, so they add
// up to exactly what the line took, the last part taking what is left.
double tookByFirst(const SoldLine &sold, double q);
// What count more of a sold line, returned at subtotal, took: the difference of what the
// first (earlier returns + count) and the first (earlier returns) took, lowered as the
// return's price is lowered below the sold price. Where what earlier returns gave back of
// the line is known, never more than is left of it. A part an earlier return gave back short
// of its share (priced lower by the cashier) is not made up by a later one.
double returnedPartTook(const SoldLine &sold, double count, double subtotal);
// The subtotal a return line shows for count more of a sold line at afterPrice: at the sold
// price, its share of the line's own subtotal, shared as what it took is (earlier returns
// counted, the last part taking what is left), so that the parts add up to what the bill
// showed for the line; at another price, or where the bill carries no line subtotal, count
// x afterPrice.
double returnedPartSubtotal(const SoldLine &sold, double count, double afterPrice);
// The bill discount amount under which a return refunds what its lines took (never more
// than is left of the bill, billLeft), the full reduction still in force included; never
// below 0.
double discountLeavingLinesTook(double total, double took, double billLeft, double fullReduction);
// What a return against a bill refunds: what the bill discount and the full reduction leave
// of its total, never more than what its lines took.
double refundAgainstBill(double due, double linesTook);
// What each returned line gives back of a refund: its take, shared down in proportion when
// the refund is less than the lines took, the cents left going to the line that took most,
// so that they add up to the refund and no line gives back more than it took.
QVector<double> linesRefund(const QVector<double> &took, double refund);

// The account ids a return names, "CashAccountId", "BankAccountId" and "PreAccountId": for
// each tender its refund used (payType "1", "2", "3"), the account the bill's same tender was
// booked to where the bill used it (else empty, for the back office to book to the store's
// own); empty for a tender it did not use.
QJsonObject returnAccounts(const QString &payType, const SoldBill &bill);

// Points the parts of a bill take back: the bill's points shared by what its point-earning
// lines took, by the first counts returned as the money is (floor of the share; all of them
// once every count is back). A part takes what the first (earlier + its counts) take less
// what the first (earlier) took, so the parts add up to exactly what the bill gave, the
// last part taking what is left. `returned` and `counts` are counts by sold line id.
int pointsByFirst(const QHash<QString, SoldLine> &lines, double billPoints, const QHash<QString, double> &returned);
int partPoints(const QHash<QString, SoldLine> &lines, double billPoints, const QHash<QString, double> &counts);

// Points the return takes back: floor(S / rule) where S is the qualifying amount after the
// bill discount; 0 when S or the rule is not above 0 (and in amount entry with a total of 0).
int returnPoints(double qualifying, double rule, const BillDiscount &discount, double total);
// What the return takes back of those: no more than she holds, as the office books it
// (DocumentRules::pointsTakenBack); held below 0: her points were not read, the count stands.
int pointsTakenBack(int counted, double held);

// What the cashier is told when a settled return could not be kept for sending (the local
// storage cannot be written): it stays on the screen.
QString notKeptText();

// ---- the refund dialog ----

// How the refund dialog rounds the amount to refund, for the store's "Fraction" setting: a
// return against a bill gives back shares of what the bill took, the store's rounding
// already in them, so it is not rounded again (mode 1); a free return is rounded as a sale.
int refundFraction(bool againstBill, int storeFraction);

// "payType": stored value, cash, bank card, in this order.
QString payTypeDigits(bool valueCard, bool cash, bool bank);

// The tenders the dialog opens with. A whole unchanged bill is refunded the way it was paid:
// one tender, or the two it was split over; a bill paid with all three is refunded as one
// that is not whole (else its stored value would be dropped and the refund settle short).
//
// The chain edition's till refunds no stored value: what the bill took from the card comes
// back in cash, and a part of a bill also goes back the way the bill was paid (bank card to
// the card, cash to cash; a bill split over both gives cash back up to what it took in cash,
// the rest to the card).
struct Preset {
    bool cash = false, bank = false, valueCard = false, groupPay = false;
    bool row1Shown = true, row2Shown = false;
    QString title1, title2;
    double row1 = 0, row2 = 0;
};
Preset presetTenders(const QJsonObject &request, double receivable, bool isClient, int isMemberStore,
                     bool chain = false);

// Why a refund short of the amount due is refused; empty when it may be settled.
QString shortfallRefusal(double due, double actual, int allowMemberArrears, const QString &clientId,
                         bool online, double balance);
// The refusal of a refund no till pays out (more than the largest note over the amount due:
// an amount typed by mistake), naming the figure; empty when the refund may go on.
QString overRefundRefusal(double row1, double row2, double due);

// A quick amount added to a pay field: the amount shown plus n, as money.
QString quickAmount(const QString &fieldText, int n);

// The refund record the dialog answers with, made from the shown rows (CheckoutMath::tendered):
// each tender as its row reads, a hidden row refunding nothing.
struct RefundInputs {
    CheckoutMath::PayRow row1, row2;
    QString ticked;             // the chosen tenders' digits
    double due = 0, fractionAmt = 0, balance = 0;
    bool isPrint = false;
    QJsonObject printSet;
};
QJsonObject refundRecord(const RefundInputs &in);

// The member's account after a booked refund, as the back office books it: the account the
// dialog read ("ClientRemainAmt"), plus the stored value refunded ("PreAmt") and the part of
// the refund short of its amount due ("FAReceAmt" less "ReceAmt": what the bill took from the
// account, or what the member chose to leave on it). Without a member no account takes any.
double accountAfterRefund(const QJsonObject &refund, bool member);
// What is left on the member's stored value after the refund: that account while it holds
// money, else nothing (what is owed is not stored value).
double storedValueAfterRefund(const QJsonObject &refund, bool member);

// What the return window says when the bill to return from cannot be asked of the back
// office (out of reach, or no answer came), with the cause.
QString officeAwayText(const QString &cause);

} // namespace SaleReturnRules
