#include "Ledger/MemberAccount.h"

#include "Ledger/PendingBills.h"
#include "MoneyRules/CheckoutMath.h"
#include "MoneyRules/JsonNumber.h"

namespace MemberAccount {

QHash<QString, double> heldByMember(const PendingBills &ledger)
{
    const QString sale = QString::fromLatin1(PendingBills::saleKind().name);
    QHash<QString, double> held;
    for (PendingBills::State state : {PendingBills::State::Open, PendingBills::State::Waiting}) {
        for (const PendingBills::Entry &e : ledger.entries(state)) {
            const QString clientId = e.document.value(QStringLiteral("ClientId")).toVariant().toString().trimmed();
            if (e.kind != sale || clientId.isEmpty())
                continue;
            // As the back office books a sale: the stored value comes off what was paid in,
            // what the bill leaves unpaid is owed.
            const double arrears = jsonNumber(e.document, QStringLiteral("FAReceAmt"))
                - jsonNumber(e.document, QStringLiteral("ReceAmt"));
            held[clientId] += jsonNumber(e.document, QStringLiteral("PreAmt")) + (arrears > 0 ? arrears : 0.0);
        }
    }
    for (auto it = held.begin(); it != held.end(); ++it)
        it.value() = CheckoutMath::money(it.value());
    return held;
}

double held(const PendingBills &ledger, const QString &clientId)
{
    if (clientId.trimmed().isEmpty())
        return 0.0;
    return heldByMember(ledger).value(clientId.trimmed(), 0.0);
}

double counterAccount(double backOfficeAccount, double held)
{
    return CheckoutMath::money(backOfficeAccount - held);
}

double counterAccount(double backOfficeAccount, const QString &clientId)
{
    if (clientId.trimmed().isEmpty())
        return CheckoutMath::money(backOfficeAccount);
    const PendingBills ledger;
    return counterAccount(backOfficeAccount, held(ledger, clientId));
}

double spendable(double account)
{
    return account > 0 ? account : 0.0;
}

} // namespace MemberAccount
