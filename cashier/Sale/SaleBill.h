#pragma once

#include <QJsonObject>
#include <QString>
#include <QVector>

class QAbstractItemModel;

// The sale bill as the back office keeps it: the header and one record per cart line, built
// from the cart and from what the selling window's fields show, then completed with the
// payment before it is posted and with the back office's answer after it was saved.
//
// Building the bill also spreads the whole-bill discount and the full reduction over the
// lines ("AfterAmt", "AfterPrice"): each line's amount is rounded to the cent on its own and
// the line with the largest amount takes what the rounding left over, so that the lines add
// up to what the customer pays. lineTakes decides it; the cart shows the same figures, so a
// line is booked at what the cashier saw it take.
//
// Plain functions: the selling window calls them with its cart and field texts; tests call
// them without a window.
namespace SaleBill {

// What the bill is made of.
struct Inputs
{
    const QAbstractItemModel *cart = nullptr;
    int lineCount = 0;             // rows 0 .. lineCount - 1 of the cart are the bill's lines
    QString totalText;             // bill total before the whole-bill discount and full reduction
    QString discountText;          // whole-bill discount input: a rate in percent or an amount
    int discountMode = 0;          // 0 rate, 1 amount
    QString pointsText;            // points this bill earns
    QString amountDueText;         // amount due, as the window shows it
    QString clientId;              // empty for a guest
    QString clientName;            // the member's name, or the guest caption
    double fullReduceTotal = 0.0;  // whole-bill full reduction, 0 when none
    double pointRule = 0.0;        // the store's amount per point (see storePointRule)

    // The login record.
    QString contactId;
    QString sobId;
    QString userId;
    QString deviceId;
};

// Inputs with the login record filled in from the logged-in user.
Inputs inputsFromLogin();

// The store setting "PointRule" as a number; the window keeps it and hands it back in Inputs.
double storePointRule();

// What the whole-bill discount field must show before the bill is built: in rate mode an
// empty or zero rate (or one that is no number) means no discount and becomes "100"; any
// other text stays. The window writes it into the field first, so that the amount due it
// then hands over (Inputs::amountDueText) is the one of that rate.
QString discountFieldText(int discountMode, const QString &discountText);

// What each line takes of the bill: its amount less its share of the whole-bill discount
// and of the full reduction, in cents. The line amount is rounded as a whole (never through
// a rounded unit price, which would move a cent between lines that need none), and the
// largest line (the first of equal ones) takes what the rounding left, so that the lines
// add up to what the bill takes. A line with nothing off takes its amount.
struct LineTakes
{
    QVector<double> amounts;     // one per line, in cart order
    int remainderLine = -1;      // the line that took the remainder (-1 for an empty cart)
    double remainder = 0.0;
};
LineTakes lineTakes(const Inputs &in);

struct Built
{
    QJsonObject bill;
    // What the discount field shows afterwards: an empty or zero rate becomes "100".
    QString discountText;
    // The line that took the rounding remainder (-1 for an empty cart), and the remainder.
    int remainderLine = -1;
    double remainder = 0.0;
};

// The bill of the cart. An empty cart gives a header with an empty "ProductList".
Built build(const Inputs &in);

// The bill completed with the payment record, as it is posted: the tender amounts, the
// rounding, the total quantity, the full reduction and the counter's key of the bill
// ("ClientBillKey"), which the caller keeps for every retry of the same bill.
//
// What the bill took is the amount due as settled ("FAReceAmt", after the store's rounding
// too): where the lines' "AfterAmt" come to another figure (the store rounds the amount due
// to the jiao or the yuan), that figure is shared over them in proportion to what each
// took before (CheckoutMath::shareCents), so that the lines add up to exactly what the bill took and a
// return can give back each line's share without working anything out again.
QJsonObject withPayment(const QJsonObject &bill, const QJsonObject &payment, const QString &productCountText,
                        double fullReduceTotal, const QString &contactId, const QString &clientKey);

// The member's stored value and debt after the sale, as the receipt and the notices show
// them ("ClientBalance", "ClientArrears"). memberBalance is the member's balance before the
// sale as the checkout was given it (negative: owed; 0 for a guest).
//  - Paid partly by stored value: the balance the card keeps, or, when the card is empty,
//    the debt.
//  - Not paid by stored value: the card is untouched, so a member with money on it keeps
//    that balance; otherwise the debt.
// The debt is the earlier debt plus what this bill left unpaid; change handed back is not
// paid towards it.
struct MemberFigures
{
    double balance = 0.0;
    double arrears = 0.0;
};
MemberFigures memberFigures(const QJsonObject &payment, double memberBalance);

// The saved bill: the posted bill with what only the receipt and the notices read (points,
// member code, the back office's number and date, balance and debt). pointsText is the
// bill's points, allPointsText the member's points before the sale. For a member's bill the
// back office's answer may give her account and points after booking ("Data"."Balance",
// negative: owed, and "Data"."TotalPoints"): where they read, they are the balance, the debt
// and the points shown; elsewhere (an older office, a kept bill's stand-in) memberFigures and
// the points before the sale plus the bill's.
QJsonObject withSaveReply(const QJsonObject &postedBill, const QJsonObject &reply, const QJsonObject &payment,
                          double memberBalance, const QString &pointsText, const QString &allPointsText,
                          const QString &clientCode);

} // namespace SaleBill
