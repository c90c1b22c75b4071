#pragma once

#include "BoDatabase.h"

#include <QStringList>

namespace bo {

// Every row a till's catalogue copy keeps carries a change mark ("change_seq"): one number
// of the office, raised on each insert and update of such a row and written by the books
// themselves (triggers), so no answer that writes a product or a price has to remember it. A
// deleted row leaves its key in "catalogue_gone" under a mark of its own. A till asks for
// what changed since the last mark it holds and gets exactly that.
//
// Creates what is missing (columns, indexes, triggers) inside the caller's transaction and
// gives rows of earlier books their first mark. Both engines.
void addChangeMarks(Connection &db);
// PostgreSQL: the triggers that tell every server (bo::ChangeNotices) of a change of a store's
// account sets, which a till's polls read, and of a login ended. Called by addChangeMarks.
void addChangeNotices(Connection &db);

// The tables a till's copy keeps, in the order it applies them (an activity before its
// items). "activity_item" has no key of its own: its rows travel with their activity.
struct CopiedTable
{
    const char *name;
    const char *key;   // the column that names a row within the store
    // The only columns the till keeps, comma-separated; none: every column. Only a change of
    // one of them marks the row (a member's points and stored value move with every sale and
    // stay at the office).
    const char *columns = nullptr;
};
const std::vector<CopiedTable> &copiedTables();
// The columns of a copied table that travel to a till, of those the books have.
QStringList copiedColumns(Connection &db, const QString &table);
// The table of the keys of deleted rows, as the download names it.
inline constexpr char GoneTable[] = "catalogue_gone";
inline constexpr char ItemTable[] = "activity_item";

// The prices of the copied tables travel as tills of every release read them: yuan, under the
// column's name without "_cents" ("sale_price": 2.5), while the books and the till's copy keep
// whole cents ("sale_price_cents": 250). The download turns one into the other on each side.
// The wire's name of a column of the books, and the books' name of a column of the wire.
QString wireColumn(const QString &table, const QString &column);
QString booksColumn(const QString &table, const QString &wireColumn);
// Whether a column of the books (by its books' name) is one of those prices.
bool travelsAsYuan(const QString &table, const QString &column);

} // namespace bo
