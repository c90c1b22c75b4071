#pragma once

// Books as releases before version 5 kept money: yuan in floating-point columns (REAL on
// SQLite, DOUBLE PRECISION on PostgreSQL) under the amounts' own names, and each sale's tenders
// a second time in whole cents in sale_bill_cents. yuanBooks() gives the statements that turn
// books of today's form into that, figures unchanged (an upgrade test and the upgrade's
// benchmark start from them). yuanCatalogue() gives those that turn the catalogue's prices
// back into yuan alone, as books of version 5 kept them.
#include <QString>
#include <QStringList>
#include <iterator>

struct YuanColumn
{
    const char *table;
    const char *name;
    const char *rule;
};

inline QStringList yuanColumns(bool postgres, const YuanColumn *columns, int count)
{
    const QString real = postgres ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    QStringList out;
    for (int i = 0; i < count; ++i) {
        const YuanColumn &c = columns[i];
        const QString table = QLatin1String(c.table), name = QLatin1String(c.name);
        out << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3 %4").arg(table, name, real, QLatin1String(c.rule))
            << QStringLiteral("UPDATE %1 SET %2 = %2_cents / 100.0").arg(table, name)
            << QStringLiteral("ALTER TABLE %1 DROP COLUMN %2_cents").arg(table, name);
    }
    return out;
}

inline QStringList yuanCatalogue(bool postgres)
{
    static const YuanColumn Columns[] = {
        {"product_unit", "sale_price", "NOT NULL DEFAULT 0"},
        {"product_unit", "client_price", ""},
        {"activity", "full_amt", "NOT NULL DEFAULT 0"},
        {"activity", "dis_amt", "NOT NULL DEFAULT 0"},
        {"activity_item", "special_price", ""},
    };
    return yuanColumns(postgres, Columns, int(std::size(Columns)));
}

inline QStringList yuanBooks(bool postgres)
{
    static const YuanColumn Columns[] = {
        {"client", "pre_amt", "NOT NULL DEFAULT 0"},
        {"client", "rece_amt", "NOT NULL DEFAULT 0"},
        {"user_shift", "total_cash_amt", ""},
        {"user_shift", "recharge_amt", ""},
        {"sale_bill", "sale_amt", "DEFAULT 0"},
        {"sale_bill", "fa_rece_amt", "DEFAULT 0"},
        {"sale_return", "return_amt", "DEFAULT 0"},
        {"client_receive", "amt_cur_receive", "NOT NULL DEFAULT 0"},
        {"client_receive", "fav_amt", "NOT NULL DEFAULT 0"},
        {"client_receive", "arrears", "NOT NULL DEFAULT 0"},
        {"client_receive", "remain_pre_amt", "NOT NULL DEFAULT 0"},
        {"client_receive", "arrears_remain_pre_amt", "NOT NULL DEFAULT 0"},
        {"shift_handover", "total_cash_amt", ""},
        {"shift_handover", "recharge_amt", ""},
    };
    QStringList out;
    out << QStringLiteral("DROP INDEX IF EXISTS idx_sale_shift_tenders")
        << QStringLiteral("DROP INDEX IF EXISTS idx_sale_user_tenders")
        << QStringLiteral("CREATE TABLE sale_bill_cents (sale_id TEXT PRIMARY KEY REFERENCES sale_bill(sale_id),"
                          " cash BIGINT NOT NULL DEFAULT 0, bank BIGINT NOT NULL DEFAULT 0, pre BIGINT NOT NULL DEFAULT 0,"
                          " alipay BIGINT NOT NULL DEFAULT 0, wechat BIGINT NOT NULL DEFAULT 0,"
                          " fa_rece BIGINT NOT NULL DEFAULT 0)%1")
               .arg(postgres ? QString() : QStringLiteral(" WITHOUT ROWID"))
        << QStringLiteral("INSERT INTO sale_bill_cents(sale_id, cash, bank, pre, alipay, wechat, fa_rece)"
                          " SELECT sale_id, cash_cents, bank_cents, pre_cents, alipay_cents, wechat_cents,"
                          " COALESCE(fa_rece_amt_cents, 0) FROM sale_bill");
    for (const char *tender : {"cash_cents", "bank_cents", "pre_cents", "alipay_cents", "wechat_cents"})
        out << QStringLiteral("ALTER TABLE sale_bill DROP COLUMN %1").arg(QLatin1String(tender));
    out << yuanColumns(postgres, Columns, int(std::size(Columns))) << yuanCatalogue(postgres);
    out << QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sale_shift_void ON sale_bill(shift_id, write_back, sale_id)")
        << QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sale_user_void ON sale_bill(user_id, device_id, create_date,"
                          " write_back, sale_id)");
    return out;
}
