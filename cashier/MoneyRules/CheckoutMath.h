#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// The settlement dialog's arithmetic, as plain functions: the rounding of the amount due,
// the totals and change, the over-payment threshold, the payment record, the coupon
// receipts and the quick amounts. The dialog calls these with what its fields and labels
// show; tests call them without a window.
namespace CheckoutMath {

// Tender kinds; their digits make up "payType" and their titles name them in a row.
enum TenderKind { Cash = 1, BankCard = 2, ValueCard = 3, Alipay = 4, WeChatPay = 5 };
QString tenderTitle(int kind);
// The kind a row title names; 0 for anything else.
int tenderOfTitle(const QString &title);

// A text read as a number; 0 when it is none.
double readNumber(const QString &text);
// Money-rounded: through the money text and back.
double money(double value);
// The same amount in whole cents: sums and differences of cents are exact, where the same
// sums in yuan leave residues such as -3.55e-15 behind.
qint64 moneyCents(double value);

// Whole cents shared in proportion to weights (in cents, none below 0): each share is its
// exact part cut to the cent, and the cents the cuts left go one each to the shares cut
// most (of equal cuts, the larger weight, then the earlier). The shares add up to exactly
// total, each within a cent of its exact part, so a share never passes its weight where
// total does not pass the weights' sum. Without any weight, the first share takes it all.
QVector<qint64> shareCents(const QVector<qint64> &weights, qint64 total);

// The store setting "Fraction" as the dialog keeps it (-1 behaves as 1).
int effectiveFraction(int setting);

struct Rounded {
    QString text;          // the rounded amount text, before money formatting
    double rounded = 0;    // that text read as a number
    double fractionAmt = 0;// rounded minus the amount as given
    QString shown;         // what the amount-due label shows
};
// The amount due rounded by the store's mode: 1 as given, 2 whole units cut, 3 one decimal
// cut, 4 whole units rounded half up, 5 one decimal rounded, anything else six significant
// digits.
Rounded roundReceivable(const QString &amountText, int fraction);

struct Totals {
    double total = 0;      // both rows
    double change = 0;     // total - due at money precision; negative when short
};
Totals totals(double row1, double row2, double due);
// Paying this much over the amount due asks whether to go on (100 or more).
bool overpayAsks(double row1, double row2, double due);
constexpr double OverpayLimit = 100.0;
// The largest note. More than that over the amount due is no amount a till takes or pays
// out (nobody hands over a whole note more than needed): such an amount is a slip of the
// keys (a bill number typed into an amount) and is refused outright, never asked about.
constexpr double LargestNote = 100.0;
bool overpayRefused(double row1, double row2, double due);

// The arrears question for a shortfall.
QString arrearsQuestion(double shortfall);

// One tender row as the dialog shows it: its title names the tender, its field the amount.
struct PayRow {
    QString title;
    double amount = 0;
    bool shown = false;
};

// What the shown rows book: the tenders they name with their amounts, as the cashier reads
// them. This is the one way from the dialog's rows to a booked bill, for the settlement and
// the refund alike, so that what is booked cannot drift from what was shown: a hidden row,
// whatever it still holds, books nothing, and a ticked tender button without a row (or a row
// without its ticked button) refuses the settlement instead of guessing.
struct Tendered {
    QString payType;          // the shown tenders' digits, in the order 3, 1, 2, 4, 5
    double amounts[6] = {};   // per TenderKind, as its row reads (cash before the change)
    double total = 0;         // the shown rows
    double change = 0;        // total - due at money precision; negative when short
    QString problem;          // why the rows cannot be booked; empty when they can
    double amount(int kind) const { return kind > 0 && kind < 6 ? amounts[kind] : 0.0; }
    bool has(int kind) const { return payType.contains(QChar(QLatin1Char(char('0' + kind)))); }
};
Tendered tendered(const PayRow &row1, const PayRow &row2, double due, const QString &tickedDigits);

// Everything the payment record is made from, as the dialog shows it.
struct PaymentInputs {
    PayRow row1, row2;
    QString ticked;             // the chosen tenders' digits (the buttons that look chosen)
    double due = 0;             // amount-due label
    double fractionAmt = 0;
    double usableBalance = 0;
    double memberBalance = 0;
    bool isPrint = false;
    QJsonObject printSet;
};
// "payType": the chosen tenders' digits in the order 3, 1, 2, 4, 5.
QString payTypeDigits(bool cash, bool bank, bool valueCard, bool alipay, bool weChat);
// The record without "Coupon" (the chain edition's record, and the single-store record
// before its coupon receipts are added), made from the shown rows (see tendered).
QJsonObject paymentRecord(const PaymentInputs &in);

// "yyyy-MM-dd" of a time in milliseconds since the epoch, in local time (cut to whole ms).
QString epochDate(double milliseconds);
// The coupon receipts of a coupon-receipt reply: one per earned coupon, in order; none
// unless "IsSuccess" is the JSON true.
QJsonArray couponPrintRecords(const QJsonObject &reply, const QJsonObject &printSet);
// {"CouponId"} of every chosen coupon card, in the cards' order.
QList<QJsonObject> selectedCoupons(const QVector<QJsonObject> &cards);

// The activity ids of a request text: each id followed by ","; the rest after the last
// comma is ignored.
QStringList activityIds(const QString &text);

// How a quick amount reads the field it adds to.
enum class QuickBase {
    WholeNumber,   // the checkout: a whole number, 0 for any other text (decimals too); written whole
    Shown,         // the refund: the amount shown, read as money; written as money
};
// A quick amount added to a field's text.
QString quickAmount(const QString &fieldText, int amount, QuickBase base = QuickBase::WholeNumber);

} // namespace CheckoutMath
