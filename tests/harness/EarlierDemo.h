#pragma once

#include "DocumentRules.h"
#include "FilePeek.h"

// The demo's days as the releases before the login periods' rule booked them: in no login
// period (no period, no handover), their returns to no tender account, and no stock moved by
// them (the stock as they left it). Made on books of this release's form, before they are
// turned into an earlier release's (the upgrade tests' own turns) or their version lowered.
inline bool asEarlierReleasesBookedTheDemo(FilePeek &db)
{
    bool done = true;
    for (const char *table : {"sale_bill", "sale_return", "client_receive"})
        done = db.exec(QStringLiteral("UPDATE %1 SET shift_id = ''").arg(QLatin1String(table))) && done;
    done = db.exec(QStringLiteral("DELETE FROM shift_handover")) && done;
    done = db.exec(QStringLiteral("DELETE FROM user_shift")) && done;
    for (const char *key : {"CashAccountId", "BankAccountId", "PreAccountId", "AlipayAccountId", "WeChatAccountId"})
        db.dropJsonKey(QStringLiteral("sale_return"), QStringLiteral("return_id"), QStringLiteral("return_json"), key);
    const QString perPiece = QString::fromLatin1(DocumentRules::StockPerPieceSql).arg(QLatin1Char('u'));
    done = db.exec(QStringLiteral(
               "UPDATE product SET cur_store_count = cur_store_count"
               " + COALESCE((SELECT SUM(l.sale_count * %1) FROM sale_line l JOIN sale_bill d ON d.sale_id = l.sale_id"
               " LEFT JOIN product_unit u ON u.contact_id = d.contact_id AND u.unit_id = l.unit_id"
               " WHERE d.contact_id = product.contact_id AND l.product_id = product.product_id), 0)"
               " - COALESCE((SELECT SUM(l.return_count * %1) FROM return_line l JOIN sale_return d ON d.return_id = l.return_id"
               " LEFT JOIN product_unit u ON u.contact_id = d.contact_id AND u.unit_id = l.unit_id"
               " WHERE d.contact_id = product.contact_id AND l.product_id = product.product_id), 0)")
                       .arg(perPiece))
        && done;
    // Books no server of this release has opened: no mark of how far those releases booked.
    return db.exec(QStringLiteral("DELETE FROM meta WHERE key = 'earlier_releases_booked_through'")) && done;
}
