#include "BooksAuditBooks.h"

#include "WireLedger.h"

#include <QFile>
#include <QRegularExpression>

namespace BooksAudit::detail {

QStringList keptBills(const Books &books, const QString &ledgerDb)
{
    if (!QFile::exists(ledgerDb))
        return {};
    wire::ledger::Reader ledger(ledgerDb);
    QList<wire::ledger::Pending> refused;
    if (ledger.fault().isEmpty() && !ledger.holdsLedger())
        return {};
    // A ledger that does not read is said so, never read as one that kept nothing.
    if (!ledger.pending(&refused, QLatin1String(wire::ledger::RefusedState)))
        return {QStringLiteral("the till's ledger %1 does not read: %2").arg(ledgerDb, ledger.fault())};
    // A balance short, arrears the store does not allow, a stock, more back than is left to
    // return, a refund its tenders do not add up to, a bill without goods: all known at the
    // counter before it kept the document. Save where the office decided it against her
    // account as it stood when the document landed (another till, a return since), and kept
    // that refusal under its key: that is read against her account at its place (see
    // settleByBooking).
    static const QRegularExpression knowable(QStringLiteral("余额|欠款|库存|数量|金额|没有商品"));
    QStringList faults;
    for (const wire::ledger::Pending &row : qAsConst(refused)) {
        const QString &message = row.message;
        if (!message.contains(knowable) || books.refusedKeys.contains(row.key + QLatin1Char('/') + message))
            continue;
        const QJsonObject document = parsed(QVariant(row.document));
        // Where the till kept it: its store, and the till and cashier its document names.
        const Where where{row.contactId.isEmpty() ? numberText(document.value(QLatin1String("ContactId"))) : row.contactId,
                          numberText(document.value(QLatin1String("DeviceId"))),
                          numberText(document.value(QLatin1String("UserId")))};
        faults << QStringLiteral("%1 refused: %2")
                      .arg(named(QStringLiteral("kept %1 no. %2").arg(row.kind).arg(row.seq), where,
                                 QStringLiteral("key %1, due %2, stored value %3")
                                     .arg(row.key, money(centsOf(document, "FAReceAmt")), money(centsOf(document, "PreAmt")))),
                           message);
    }
    return faults;
}

} // namespace BooksAudit::detail
