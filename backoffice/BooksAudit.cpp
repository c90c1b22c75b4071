#include "BooksAudit.h"

#include "BoSchema.h"
#include "BooksAuditBooks.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <memory>

namespace BooksAudit {

using namespace detail;

namespace {

// What releases before this one booked outside any login period (their demo's days, booked
// so, their returns to no tender account) is the books' opening, an older program's doing, as
// a document booked before the books opened is. The office never books outside a period, so
// a document after the mark the office recorded is held to it whatever its number or date.
Openings withEarlierReleases(const Books &books, Openings openings)
{
    const auto earlier = [&books](qint64 seq, const QString &shiftId) {
        return books.earlierReleasesThrough >= 0 && seq <= books.earlierReleasesThrough && shiftId.isEmpty();
    };
    // Those releases booked their demo's documents without moving stock either.
    for (const Bill &b : books.bills)
        if (earlier(b.seq, b.shiftId)) {
            openings.bills.insert(b.saleId);
            openings.stockUnmoved.insert(b.contactId + QStringLiteral("/sale ") + b.saleNo);
        }
    for (const Return &r : books.returns)
        if (earlier(r.seq, r.shiftId)) {
            openings.others.insert(r.returnId);
            openings.stockUnmoved.insert(r.contactId + QStringLiteral("/return ") + r.returnNo);
        }
    for (const TopUp &t : books.topUps)
        if (earlier(t.seq, t.shiftId))
            openings.others.insert(t.receiveId);
    return openings;
}

} // namespace

Outcome check(const QString &officeDb, const QString &ledgerDb, const Openings &given)
{
    Outcome outcome;
    if (!given.unread.isEmpty()) {
        outcome.notDone = QStringLiteral("the openings: %1").arg(given.unread);
        return outcome;
    }
    try {
        Books books(officeDb);
        const Openings openings = withEarlierReleases(books, given);
        settleClearing(books, openings);
        QList<Finding> &found = outcome.findings;
        const auto add = [&found](const char *kind, const QStringList &lines) {
            for (const QString &line : lines)
                found << Finding{QLatin1String(kind), line};
        };
        add("documents", documents(books) + couldHaveWritten(books));
        add("periods", documentPeriods(books, openings));
        add("tenders", tenderAccounts(books, openings) + billTenders(books));
        add("bills", billLines(books, openings) + billPoints(books, openings));
        add("returns", returnAmounts(books) + billReturns(books) + lineReturns(books));
        add("members", memberDocuments(books, openings));
        add("accounts", memberAccounts(books, openings) + books.topUpFaults);
        add("points", memberPoints(books, openings) + books.pointFaults);
        add("handovers", handovers(books));
        add("stock", stockMoves(books, openings));
        add("kept", keptBills(books, ledgerDb) + books.refusalFaults);
        add(KeptBeyondAccount, keptBeyond(books));
    } catch (const bo::DbFault &fault) {
        // What did not read checked nothing: no finding of what did stands for the books.
        outcome.findings.clear();
        outcome.notDone = fault.what;
    }
    return outcome;
}

QList<Finding> findings(const QString &officeDb, const QString &ledgerDb, const Openings &openings)
{
    const Outcome outcome = check(officeDb, ledgerDb, openings);
    if (!outcome.done())
        return {Finding{QLatin1String(NotDone), QStringLiteral("the books audit: not done: ") + outcome.notDone}};
    return outcome.findings;
}

QStringList audit(const QString &officeDb, const QString &ledgerDb, const Openings &openings)
{
    QStringList faults;
    for (const Finding &finding : findings(officeDb, ledgerDb, openings))
        faults << finding.text;
    return faults;
}

Openings openingsNow(const QString &officeDb)
{
    Openings openings;
    std::unique_ptr<const Books> read;
    try {
        read = std::make_unique<const Books>(officeDb);
    } catch (const bo::DbFault &fault) {
        openings.unread = fault.what;
        return openings;
    }
    const Books &books = *read;
    const QHash<QString, Moves> moved = moves(books);
    for (const Member &m : books.members) {
        openings.balances.insert(m.id, m.account - moved.value(m.id).net());
        openings.points.insert(m.id, m.points - moved.value(m.id).pointsNet());
        if (m.held > 0 && m.owed > 0)
            openings.split.insert(m.id);
    }
    for (const Bill &b : books.bills)
        openings.bills.insert(b.saleId);
    for (const Return &r : books.returns)
        openings.others.insert(r.returnId);
    for (const TopUp &t : books.topUps)
        openings.others.insert(t.receiveId);
    // The stock as it stands is the opening, less what the documents since moved: an earlier
    // release's documents that moved none (see withEarlierReleases) are not taken off it.
    const Openings earlier = withEarlierReleases(books, Openings());
    for (const Books::Stock &s : books.stock)
        openings.stock.insert(s.contactId + QLatin1Char('/') + s.productId,
                              s.stands - s.moved() + unmovedOf(s, earlier));
    return openings;
}

Openings openingsOfFirstDay()
{
    return openingsOfSeed(QStringLiteral(":/backoffice/demo_store.json"));
}

Openings openingsOfSeed(const QString &seedJson)
{
    QFile file(seedJson);
    Openings openings;
    if (!file.open(QIODevice::ReadOnly)) {
        openings.unread = QStringLiteral("the seed %1 does not open: %2").arg(seedJson, file.errorString());
        return openings;
    }
    QJsonParseError error{};
    const QJsonObject seed = QJsonDocument::fromJson(numbersKept(file.readAll()), &error).object();
    if (error.error != QJsonParseError::NoError)
        openings.unread = QStringLiteral("the seed %1 does not read: %2").arg(seedJson, error.errorString());
    // Every store of the seed opens with the seed's catalogue and its stock.
    for (const QJsonValue &merchant : seed.value(QStringLiteral("Merchants")).toArray()) {
        const QString store = merchant.toObject().value(QStringLiteral("Store")).toObject().value(QStringLiteral("ContactId")).toString();
        openings.stock.insert(store + QLatin1Char('/') + bo::noCodeProductId(), 0);
        for (const QJsonValue &product : seed.value(QStringLiteral("Products")).toArray()) {
            const QJsonObject p = product.toObject();
            openings.stock.insert(store + QLatin1Char('/') + bo::seededProductId(store, p.value(QStringLiteral("Key")).toString()),
                                  numberOf(p, "Stock"));
        }
    }
    for (const QJsonValue &merchant : seed.value(QStringLiteral("Merchants")).toArray())
        for (const QJsonValue &member : merchant.toObject().value(QStringLiteral("Members")).toArray()) {
            const QJsonObject m = member.toObject();
            const QString id = m.value(QStringLiteral("ClientId")).toString();
            openings.balances.insert(id, centsOf(m, "PreAmt") - centsOf(m, "ReceAmt"));
            if (centsOf(m, "PreAmt") > 0 && centsOf(m, "ReceAmt") > 0)
                openings.split.insert(id);
            openings.points.insert(id, pointsOf(m));
        }
    return openings;
}

} // namespace BooksAudit
