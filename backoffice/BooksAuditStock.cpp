#include "BooksAuditBooks.h"

#include "DocumentRules.h"

#include <algorithm>
#include <cmath>

namespace BooksAudit::detail {

namespace {

// A count of pieces as the findings show it: to a thousandth, without trailing zeros.
QString piecesShown(double pieces)
{
    return QString::number(std::round(pieces * 1000) / 1000, 'g', 15);
}

} // namespace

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
        faults << QStringLiteral("%1 stands at %2, but its opening %3 - %4 sold + %5 returned"
                                 " + %6 by goods-flow documents = %7: %8 %9, moved without a document (%10)")
                      .arg(named(QStringLiteral("product ") + s.name, Where{s.contactId}, QStringLiteral("id ") + s.productId),
                           piecesShown(s.stands), piecesShown(*opening), piecesShown(s.sold), piecesShown(s.returned),
                           piecesShown(s.flowed), piecesShown(expected))
                      .arg(piecesShown(std::fabs(off)), off > 0 ? QStringLiteral("more") : QStringLiteral("fewer"), which);
    }
    return faults;
}

} // namespace BooksAudit::detail
