#pragma once

#include <QJsonObject>
#include <QString>

// The figures of the products a barcode look-up ("queryProductByBarCode") returns, read
// once where the reply comes in: the sale price, the stock and the unit ratio of every row
// must read (ReplyNumber) and are written back into the row as JSON numbers, so whatever
// later prices, merges or stock-checks the product sees the figure that was checked ("10.00"
// sent as text is 10, not 0). A row with an unreadable figure refuses the whole look-up:
// nothing of it may reach the cart or a picker.
namespace ProductLookUp {

// The cashier's notice for a refused look-up.
QString unreadableNotice();

// One row in place; the key of the first unreadable figure, empty when the row may be used.
QString readRow(QJsonObject *row);

struct Reply
{
    bool readable = true;
    QString field;         // the unreadable key when not readable
    QJsonObject reply;     // the reply with every row read (as it came when not readable)
};
// A look-up reply. A failed reply, or one whose "Data" is no array, passes unchanged: its
// own failure handling applies. An unreadable row is logged with the request and the key.
Reply read(const QJsonObject &reply);

} // namespace ProductLookUp
