#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QWidget;

// How much of one back-office answer a picker lays out. The member look-up, the coupon
// match and the return window's bill search come without paging, and a store's back office
// may answer a phone fragment with thousands of rows: laying them all out (a widget or a
// card per row) keeps the counter busy for minutes. A picker shows the first rows of the
// answer, in its usual layout, its count of the whole answer, and the line below saying how
// many more there are and how to narrow the search.
namespace LongList {

// The rows a picker lays out at most.
constexpr int MaxMembers = 100;   // the member pickers (three labels a row in the look-up)
constexpr int MaxBills = 200;     // the return window's bill picker
constexpr int MaxCoupons = 50;    // the coupon cards matched to a member

// The line under a list cut at `shown` of `total` rows; empty while nothing is left out.
QString membersNote(int shown, int total);   // "仅列出前100个会员，另有8900个未列出，请输入更完整的卡号、电话或姓名"
QString billsNote(int shown, int total);     // "仅列出前200张单据，另有9800张未列出，请输入完整的单据编号"
QString couponsNote(int shown, int total);   // "仅列出前50张活动券，另有9950张未列出，请输入券码"

// The picker's note label "moreNote" in parent at place, made on first use: shown with the
// text, hidden when the text is empty. Returns whether it is shown.
bool showNote(QWidget *parent, const QRect &place, const QString &text);
// The note along the bottom of list, which gives up that strip of its designed height while
// the note shows and has all of it back otherwise.
bool noteUnder(QWidget *list, int designedHeight, const QString &text);
constexpr int NoteHeight = 18;

// The count label sized for its text (the count of a long answer has more digits than the
// form left room for), and the widget of its line widened to fit; neither ever narrower
// than designed.
void fitCount(QLabel *count);

} // namespace LongList
