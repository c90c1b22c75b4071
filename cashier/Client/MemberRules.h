#pragma once

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <optional>

// The member rules the member windows and the selling window share, as plain functions:
// reading a member's rate, the birthday mark, the checks of the new-member and the editing
// forms with their messages, the request bodies they post, and the points-and-balance
// answer of the member on the bill.
namespace MemberRules {

// A member's discount rate in percent under key ("DiscountRate" of a member, "Rate" of an
// edit). Only a JSON number from 0 to 100 reads as itself; anything else (missing, a text,
// a rate beyond 100 or below 0) reads as 100, no discount: a rate that does not read must
// never price every line of the bill at 0 or below.
double rateOf(const QJsonObject &record, const QString &key);

// A rate in percent as the back office sends it (a number or a number text): from 0 to 100,
// else unreadable.
std::optional<double> readRate(const QJsonValue &value);
// The member look-up's answer in place: every member's "DiscountRate" must read (readRate)
// and is written back as a JSON number. False when one does not: the answer is refused.
bool readMemberRates(QJsonObject *reply);
// The look-up's failure message for such an answer.
QString unreadableRateMessage();   // "会员折扣率数据异常"

// A rank's rate ("DiscountRate" of a rank record, a number text or a number) as the rate
// field shows it; empty when it does not read (readRate).
QString rankRateText(const QJsonObject &rank);

// Today as the member's birthday is written: month "-" day without leading zeros, in the
// Gregorian calendar for birthType 0 and in the lunar calendar otherwise ("0-0" outside
// the lunar table).
QString todayText(int birthType, const QDate &today);
// Whether the member's stored birthday is today: an exact text match ("05-06" never is).
bool isBirthday(const QString &clientBirth, int birthType, const QDate &today);

// Names: letters A-Z and a-z, digits, "-", "_" and every character from U+0080 on.
bool isNameAcceptable(const QString &name);
// Mobile numbers: digits only; an empty number passes.
bool isPhoneAcceptable(const QString &phone);
// Points a member may be given: a number from 0 below one billion ("1280.00" passes).
bool isPointsAcceptable(const QString &points);

// A refused save: the message (a kind-2 notice) and the object name of the field that gets
// the focus (empty: the focus stays where it is). An empty message: every check passed.
struct Refusal
{
    QString message;
    QString focus;
    bool selectAll = false;   // the focused field's text is selected
    bool refused() const { return !message.isEmpty(); }
};

// What the new-member form holds when the cashier saves.
struct NewMember
{
    QString cardNo;
    QString name;
    QString tel;
    QString month;
    QString day;
    QString rankId;
    QString discount;
    QString initPoints;
    int birthType = 0;
};

// The Gregorian check of a new member's birthday (both fields given): month 1..12, day up
// to the month's length, 29 February allowed.
bool isNewBirthdayValid(const QString &month, const QString &day);
// The new-member checks in their order; the first that fails.
Refusal checkNewMember(const NewMember &input);
// The add-member request's parameters, in the order the back office reads them.
QJsonObject newMemberRequest(const NewMember &input, const QString &contactId, const QString &sobId,
                             const QString &userId);

// What the editing form holds when the cashier saves.
struct MemberEdit
{
    QString clientId;
    bool cardUnlocked = false;   // the member is not in use: the card number may change
    QString loadedCard;
    QString card;                // the card box, untrimmed
    QString name;                // untrimmed
    QString tel;                 // trimmed
    QString month;               // trimmed
    QString day;                 // trimmed
    QString discount;            // trimmed
    QString points;
    QString rankId;
    int birthType = 0;
};

// The editing checks in their order; the first that fails.
Refusal checkMemberEdit(const MemberEdit &input);
// The edit record posted and handed on after a save.
QJsonObject memberEditRecord(const MemberEdit &input);

// The points and balance of the member on the bill, from the asynchronous answer.
struct PointsAndBalance
{
    QString points;        // "allIntegral"
    int balanceType = 1;   // 1 balance, 2 the member owes
    QString title;         // "余额" or "欠款"
    QString amount;        // the money text, never negative
};
// Whether the answer is the successful one for this member: "IsSuccess" the JSON true and
// "Data"."ClientInfo"."ClientId" the member's id. An answer for a member who has left or
// been replaced, and an answer that names no member, are not.
bool isPointsAnswerFor(const QJsonObject &reply, const QString &clientId);
// The till's catalogue copy answered for her while the office was away: her points and stored
// value are not known (shown as such, never as 0).
bool isTillCopyAnswerFor(const QJsonObject &reply, const QString &clientId);
// heldByLedger: what this counter's ledger still holds for the member (MemberAccount::held);
// the balance shown is the member's account less it (MemberAccount::counterAccount).
PointsAndBalance pointsAndBalance(const QJsonObject &reply, double heldByLedger = 0.0);
// The member's account (negative: she owes) the same answer gives, as this counter stands with
// it: the back office's figure less heldByLedger.
double counterAccountOf(const QJsonObject &reply, double heldByLedger = 0.0);
// Why a member's look-up failed, for "获取会员信息失败：…": the back office's cause when it
// refused (a readable failure with a "Message"), else that it could not be reached (reachable:
// whether the broker's channel was up).
QString lookUpFailureCause(const QJsonObject &reply, bool reachable);

} // namespace MemberRules
