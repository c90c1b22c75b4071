#pragma once

#include "Sale/Promotion.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

// A small store for promotion tests: products with their price rules and gift activities,
// and the selling window's order of calls around the promotions (scan, coupon change,
// total refresh), run on a plain cart without a window.
//
// Products (barcode: price, favour):
//   1001  10.00  gift "G-B2G1": buy 2 of it, get 1 of it; member price 8
//   2001  20.00  gift "G-SEP": buy 2 of it, get one 3001
//   2002  15.00  gift "G-REV": get one 3001 for each 2002 (the gift is the group's first entry)
//   2101  20.00  gift "G-MP": buy 2 of it, get one 3001; member price 16
//   3001   3.00  the gift of "G-SEP" (gift only); member price 2.5
//   4001   5.00  gift "G-CPN", tied to coupon "CPN-1": buy 2 of it, get 1 of it
//   6001  10.00  gift "A-2": buy 1 of it, get one 6003
//   6003  10.00  gift "A-1": buy 1 of it, get one 6002 (so 6003 is bought in "A-1" and
//                given in "A-2": the smaller id uses its units first)
//   6002   4.00  the gift of "A-1"
//   6201  10.00  gift "B-1": buy 1 of it, get one 6203
//   6202  10.00  gift "B-2": buy 1 of it, get one 6203
//   6203   4.00  the gift of both "B-1" and "B-2"
//   7001  30.00  full reduction "F-1": 10 off from 100, once
//   7004  20.00  full reduction "F-1" as well
//   7002  25.00  full reduction "F-2": 5 off per 50
//   7003  10.00  full reduction "F-0": threshold 0, 2 off, repeating
//   8001  40.00  whole-bill reduction: 10 off from 100, once
//   8002  25.00  whole-bill reduction: 5 off per 50
//   8003  10.00  whole-bill reduction: threshold 0, 3 off, repeating
//   7501  20.00  time-limited 80 %, tied to a coupon ("T-CPN")
//   7502  15.00  time-limited 80 %, tied to the same coupon
//   9001  12.50  no favour
//   9002  10.00  member price 9
namespace PromotionFixture {

QJsonObject product(const QString &barCode);       // the look-up row with its price rule
QJsonObject giftActivity(const QString &barCode);  // the gift request's "Data"; empty: none

// The selling window's state around a cart.
struct Bill
{
    Promotion::Cart cart;

    // Member on the bill with the rate in percent (empty id: a guest), the store's fold
    // setting; set before the first scan.
    void setMember(const QString &clientId, double rate);
    void setFold(int fold);

    // A barcode scanned: joins its line or becomes a new one, then the re-pricing, the
    // gift engine and the totals, in the order the selling window runs them.
    void scan(const QString &barCode);
    // A coupon applied (type 1) or withdrawn (2) at checkout.
    void coupon(const QString &activityId, int type);
    // A line removed.
    void remove(int row);
    // The totals as the window shows them after a refresh.
    void refresh();

    QString totalAmt;
    QString fareceAmt;
    QString fullReduceLabel;   // empty: the label is hidden
};

// One line as "barcode|quantity|c7|c8|c9|c18|c28|c31|c32|c33".
QString lineText(const Promotion::Cart &cart, int row);
QStringList linesText(const Promotion::Cart &cart);

// Runs a step text on the bill: "scan B", "coupon+ ID", "coupon- ID", "remove N".
void run(Bill &bill, const QString &step);

} // namespace PromotionFixture
